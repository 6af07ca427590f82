// Numbers read from text the way the C library's conversions read them: the leading number, if any, after
// blanks; anything else gives 0.
#pragma once

#include <cstdint>
#include <string_view>

namespace qav::params {

// Optional sign and leading digits ("12abc" → 12, "abc" → 0); beyond the 32-bit range, its ends.
int32_t LeadingInteger(std::string_view text);

}  // namespace qav::params
