// Numbers read from text the way the C library's conversions read them: the leading number, if any, after
// blanks; anything else gives 0. Independent of the process's locale, so the decimal point is always '.'.
#pragma once

#include <cstdint>
#include <string_view>

namespace qav::params {

// Optional sign and leading digits ("12abc" → 12, "abc" → 0); beyond the 32-bit range, its ends.
int32_t LeadingInteger(std::string_view text);
// Optional sign, digits with an optional '.' and fraction and exponent ("0.7x" → 0.7, "x" → 0).
float LeadingFloat(std::string_view text);

}  // namespace qav::params
