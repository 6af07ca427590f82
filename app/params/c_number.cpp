/*
 * Parses the leading signed integer of a text the way the C conversions do: blanks are skipped,
 * parsing stops at the first non-digit, and the result saturates at the 32-bit limits instead of
 * overflowing.
 */
#include "c_number.h"

#include <algorithm>
#include <limits>

namespace qav::params {

namespace {

// The text after leading blanks and a sign; whether the sign was a minus.
std::string_view Unsigned(std::string_view text, bool& negative) {
    const auto start = text.find_first_not_of(" \t\n\v\f\r");
    text.remove_prefix(start == std::string_view::npos ? text.size() : start);
    negative = !text.empty() && text.front() == '-';
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        text.remove_prefix(1);
    }
    return text;
}

}  // namespace

int32_t LeadingInteger(std::string_view text) {
    bool negative = false;
    text = Unsigned(text, negative);
    int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            break;
        }
        // The cap keeps the accumulator far inside int64 however many digits follow; "99999999999"
        // stops at 2^32 and then clamps to 2147483647, and "-5000000000" clamps to the int32
        // minimum.
        value = std::min<int64_t>(value * 10 + (c - '0'), int64_t{1} << 32);
    }
    value = negative ? -value : value;
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

}  // namespace qav::params
