// A full recorded day for the benchmarks: 86,400 records a second apart, with currents, voltages, powers and
// temperatures that move through the day, a link drop and alarms that come and go.
#pragma once

#include <filesystem>

#include "db_format.h"

namespace qav::bench {

constexpr int kDayRecords = 86400;

database::_tagSTRUCT_DATA DayRecord(int second);
void WriteFullDay(const std::filesystem::path& file);

}  // namespace qav::bench
