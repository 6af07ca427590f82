// What the day chart's cursor reads: a channel's recorded value at a time of the loaded day.
#pragma once

#include <optional>
#include <span>

#include "db_format.h"

namespace qav::database {

// The value of measurement `row` in physical units as the last record at or before `seconds` (since
// midnight) holds it, as the chart draws it; nothing for no row (-1), before the first record, after the
// last, or where that record was taken without the link. The records are in the order of their times.
std::optional<double> RecordedValueAt(std::span<const _tagSTRUCT_DATA> records, int row, double seconds);

}  // namespace qav::database
