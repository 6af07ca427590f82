// The database dialog's rules without a window: the list of days, the channels' scales and scale groups,
// the alarm history of a day, the checks of its edits, and its message boxes.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "chart_view.h"
#include "db_format.h"
#include "prompt.h"

namespace qav::database {

// One listed day.
struct DbListEntry {
    QString name;  // "09032024.db"
    QString date;  // header date "09.03.2024"
    QString time;  // first record "13:05:09"
};

// A file of the folder that is not a valid day: listed, and offered for deletion (damaged_days.h).
struct DbListProblem {
    QString name;
    DbVerdict verdict;
};

struct DbFolderScan {
    std::vector<DbListEntry> entries;  // newest date first
    std::vector<DbListProblem> problems;
};

// The ".db" files of `folder`; files that do not open (vanished, not regular) are left out.
DbFolderScan ScanDbFolder(const std::filesystem::path& folder);
// Sorts by the "%d.%d.%d" date text, newest first.
void SortByDateNewestFirst(std::vector<DbListEntry>& entries);

platform::PromptRequest DeleteQuestion(const DbListEntry& entry);
platform::PromptRequest DeleteAllQuestion();
platform::PromptRequest DeleteFailedBox(const QString& name);
platform::PromptRequest DamagedLoadBox(const QString& name);

// The scale group (1..15) whose rows share one maximum; 0 for a row outside every group and for no row (-1).
int ScaleGroupOf(int row);
// The value charted for raw value v of `row`: the counters of rows 27..29 count as 0 beyond their ranges.
int32_t ChartedValue(int row, int32_t v);

// The measurement row of each channel, -1 for none.
using ChannelRows = std::array<int, kChartChannels>;

struct ChannelScales {
    std::array<int32_t, kChartChannels> maximum{};
    std::array<int32_t, kChartChannels> minimum{};
    std::array<float, kChartChannels> displayed{};  // the "Макс:" edits, physical units
};

// Rescales the channels marked in `which` from the records (their own maxima), then equalises the groups.
void RescaleChannels(std::span<const _tagSTRUCT_DATA> records, const ChannelRows& rows,
                     const std::array<bool, kChartChannels>& which, ChannelScales& scales);
// Channels in the same scale group share the largest of their maxima; the displayed maxima stay.
void EqualizeGroupMaxima(const ChannelRows& rows, std::array<int32_t, kChartChannels>& maximum);
// The divisor of each channel's row, 1 without one.
std::array<int32_t, kChartChannels> ChannelDivisors(const ChannelRows& rows);

// An alarm that came up during the day.
struct AlarmEvent {
    int alarm;
    int seconds;  // since midnight
};
// Every rising edge of every alarm, in file order.
std::vector<AlarmEvent> AlarmHistory(std::span<const _tagSTRUCT_DATA> records);
QString AlarmTimeText(int seconds);
// "h:m:s" with hours 0..23 and minutes and seconds 0..59; nothing for other text.
std::optional<std::array<int, 3>> ParseAlarmTime(const QString& text);

// A channel selector's entry for a measurement row: "description, short name, unit".
QString ChannelEntryText(int row);
// The chart legend's name of a measurement row: "description, unit", or the description alone without a unit.
QString ChannelLegendText(int row);

// A text left in a number field that is not a number: the field shows `stored` again, and the box says so.
platform::PromptRequest NotANumberBox(const QString& field, const QString& text, const QString& stored);

// The recording interval kept to 1..86400 seconds; the hidden refresh interval to at most 300.
int ClampRecordInterval(int seconds);
int ClampRefreshInterval(int seconds);

}  // namespace qav::database
