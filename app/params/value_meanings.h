// The meanings of an enumerated parameter's values, taken from its own description ("0-работа защиты
// запрещена\r\n1-...; 2-..."), so that the editor offers them in a drop-down list and no second list of texts
// exists.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

#include "parameter_catalogue.h"

namespace qav::params {

struct ValueMeaning {
    int32_t value;
    QString text;  // the description's words for it, without the number

    bool operator==(const ValueMeaning&) const = default;
};

// One meaning for every value from min to max, in order; nothing when the description does not list each of
// them exactly once (a description that only explains, a range such as "1-9", a tenths row).
std::vector<ValueMeaning> ValueMeanings(const ParameterDef& def);

// "2 – работа защиты разрешена, АПВ после срабатывания разрешено."
QString MeaningItemText(const ValueMeaning& meaning);

}  // namespace qav::params
