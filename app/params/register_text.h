// Parameter values as text: what a settings file may hold, what the operator may type, and the one way a
// register value is shown. A tenths row shows its register value with one decimal exactly, so the value shown
// is always the value the relay gets and the value a file keeps.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <string_view>

#include "parameter_catalogue.h"

namespace qav::params {

// A settings file's value: a whole number in register units, an optional sign, blanks around. Anything else
// ("two", "5O", "0x2", "1e2", "20.7", full-width digits) is nothing, and so is a number beyond 32 bits.
std::optional<int32_t> ParseRegisterText(std::string_view text);

// What the operator typed, as a register value: a whole number for an integer row; for a tenths row a number
// with '.' or ',' as the decimal sign, rounded half away from zero to tenths (4.06 → 41, 49.75 → 498). Blanks
// around are allowed. Nothing for any other text; a number too long for the register is nothing too.
std::optional<int32_t> ParseEditText(const ParameterDef& def, const QString& text);

// "%d" for an integer row; the register value with one decimal for a tenths row (-5 → "-0.5").
QString RegisterValueText(const ParameterDef& def, int32_t registerValue);

}  // namespace qav::params
