// The relays a watch polls: "1,3,5-8", addresses and ranges with commas.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace qav::feed {

// The addresses ascending, each once; empty on a malformed list, an address outside 1-247 or a range whose
// first address is above its last.
std::optional<std::vector<int>> ParseAddressList(std::string_view text);

}  // namespace qav::feed
