/*
 * Splits the text at commas, reads each item as one address or a dash-joined range, expands ranges
 * into the list, then sorts and removes duplicates; one bad item rejects the whole list.
 */
#include "address_list.h"

#include <algorithm>
#include <charconv>

namespace qav::feed {
namespace {

std::optional<int> Address(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars must consume the whole text: "3x" or " 3" fails, as does an empty part, as in
    // "1,,2", "-5" or a trailing comma.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 1 ||
        value > 247) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::optional<std::vector<int>> ParseAddressList(std::string_view text) {
    std::vector<int> addresses;
    while (true) {
        const std::size_t comma = text.find(',');
        const std::string_view item = text.substr(0, comma);
        const std::size_t dash = item.find('-');
        const std::optional<int> first = Address(item.substr(0, dash));
        // A second dash stays in the last part and fails, so "1-2-3" is rejected.
        const std::optional<int> last =
            dash == std::string_view::npos ? first : Address(item.substr(dash + 1));
        if (!first || !last || *first > *last) {
            return std::nullopt;
        }
        for (int a = *first; a <= *last; ++a) {
            addresses.push_back(a);
        }
        if (comma == std::string_view::npos) {
            break;
        }
        text.remove_prefix(comma + 1);
    }
    std::sort(addresses.begin(), addresses.end());
    addresses.erase(std::unique(addresses.begin(), addresses.end()), addresses.end());
    return addresses;
}

}  // namespace qav::feed
