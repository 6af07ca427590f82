// The database dialog's rules: the list of days and its order, the problems found in the folder, scale
// groups and maxima, the charted value of the countdown rows, the alarm history, the edits' limits.
#include <gtest/gtest.h>

#include "damaged_days.h"
#include "day_reading.h"
#include "db_fixtures.h"
#include "history_rules.h"
#include "temp_dir.h"

namespace qav::database {
namespace {

using qav::test::TempDir;
using test::Record;

TEST(HistoryRules, ListsValidDaysNewestFirstAndReportsTheOthers) {
    TempDir dir;
    // The three good days are listed newest first by date, not by name. Each shows the time of its
    // record, or 00:00:00 for a day with none. The bad-version and too-short files become
    // problems, and notes.txt is neither listed nor reported.
    test::WriteDay(dir / "01022024.db", {1, 2, 2024}, {Record(7, 0, 1)});
    test::WriteDay(dir / "15012024.db", {15, 1, 2024}, {});
    test::WriteDay(dir / "02022024.db", {2, 2, 2024}, {Record(0, 0, 5)});
    std::string oldVersion = test::Bytes(EncodeDbHeader({3, 2, 2024}));
    oldVersion[7] = 0x27;
    qav::test::WriteBytes(dir / "old.db", oldVersion);
    qav::test::WriteBytes(dir / "short.db", "DB");
    qav::test::WriteBytes(dir / "notes.txt", "not a day");

    DbFolderScan scan = ScanDbFolder(dir.Path());
    ASSERT_EQ(scan.entries.size(), 3u);
    EXPECT_EQ(scan.entries[0].date, "02.02.2024");
    EXPECT_EQ(scan.entries[0].time, "00:00:05");
    EXPECT_EQ(scan.entries[1].name, "01022024.db");
    EXPECT_EQ(scan.entries[2].time, "00:00:00");
    ASSERT_EQ(scan.problems.size(), 2u);
    // Problems come in folder order, which is not fixed, so they are sorted by name before the
    // question is compared.
    std::sort(scan.problems.begin(), scan.problems.end(),
              [](const DbListProblem& a, const DbListProblem& b) { return a.name < b.name; });
    EXPECT_EQ(DamagedDaysQuestion(scan.problems),
              (platform::PromptRequest{
                  "Файлы базы данных повреждены или не соответствуют текущей версии программы:\r\n"
                  "\"old.db\" (другая версия)\r\n\"short.db\" (поврежден)\r\nУдалить их?",
                  "Ошибка", platform::PromptIcon::Error, platform::PromptButtons::YesNo, 1}));

    // Each file is told once and asked once, however often the folder is listed.
    DamagedDays damaged;
    EXPECT_EQ(damaged.TakeUntold(scan.problems).size(), 2u);
    EXPECT_TRUE(damaged.TakeUntold(scan.problems).empty());
    // TakeUnasked keeps its own record apart from TakeUntold. After old.db is asked alone, the
    // full list leaves only short.db.
    EXPECT_EQ(damaged.TakeUnasked({scan.problems[0]}).size(), 1u);
    const std::vector<DbListProblem> later = damaged.TakeUnasked(scan.problems);
    ASSERT_EQ(later.size(), 1u);
    EXPECT_EQ(later[0].name, "short.db");
    // A folder that does not exist lists nothing.
    EXPECT_TRUE(ScanDbFolder(dir / "missing").entries.empty());
}

TEST(HistoryRules, ScaleGroups) {
    // Consecutive rows share a group, mostly three at a time, while rows 36–39 pair up. Group 0
    // marks rows outside any group, such as 12–14, 24–29, 40, 53 and 54.
    const int expected[55] = {1,  1,  1, 2,  2,  2,  3,  3,  3,  4,  4,  4,  0,  0,  0,  5, 5, 5,  6,
                              6,  6,  7, 7,  7,  0,  0,  0,  0,  0,  0,  8,  8,  8,  9,  9, 9, 10, 10,
                              11, 11, 0, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15, 0, 0};
    for (int row = 0; row < 55; ++row) {
        EXPECT_EQ(ScaleGroupOf(row), expected[row]) << "row " << row;
    }
    // A row out of range, here -1, falls in no group.
    EXPECT_EQ(ScaleGroupOf(-1), 0);
}

TEST(HistoryRules, ChannelsOfOneGroupShareTheLargestMaximum) {
    std::vector<_tagSTRUCT_DATA> records(2);
    records[0].nValue[0] = 500;
    records[1].nValue[1] = 800;
    records[0].nValue[28] = 65535;  // an idle countdown: charted as 0
    records[1].nValue[28] = 20;
    records[0].nValue[32] = -1200;
    // Rows 0 and 1 are in group 1, row 28 in no group, row 32 in group 8, and -1 is an empty slot.
    const ChannelRows rows = {0, 1, 28, 32, -1};
    ChannelScales scales;
    RescaleChannels(records, rows, {true, true, true, true, true}, scales);
    // Rows 0 and 1 both take 800, the larger of their peaks 500 and 800. Row 28 peaks at 20
    // because its 65535 charts as 0. Row 32 keeps its minimum -1200 with maximum 0, and the empty
    // slot stays at 0.
    EXPECT_EQ(scales.maximum, (std::array<int32_t, 5>{800, 800, 20, 0, 0}));
    EXPECT_EQ(scales.minimum, (std::array<int32_t, 5>{0, 0, 0, -1200, 0}));
    // Each displayed figure is the channel's own peak over its divisor: 500 / 10 and 800 / 10, not
    // the shared 800.
    EXPECT_FLOAT_EQ(scales.displayed[0], 50.0f);
    EXPECT_FLOAT_EQ(scales.displayed[1], 80.0f);
    EXPECT_EQ(ChannelDivisors(rows), (std::array<int32_t, 5>{10, 10, 1, 100, 1}));

    const struct {
        int row;
        int32_t raw;
        int32_t charted;
    } cases[] = {{27, 900, 900}, {27, 901, 0}, {28, 600, 600}, {28, 601, 0},
                 {29, 899, 899}, {29, 900, 0}, {0, 5000, 5000}};
    // Each countdown row has its own ceiling, above which it charts as 0: above 900 for row 27,
    // above 600 for row 28, and from 900 on for row 29. Row 0 passes 5000 unchanged.
    for (const auto& c : cases) {
        EXPECT_EQ(ChartedValue(c.row, c.raw), c.charted) << c.row << " " << c.raw;
    }
}

TEST(HistoryRules, EveryRisingEdgeOfAnAlarmIsOneHistoryRow) {
    std::vector<_tagSTRUCT_DATA> records;
    for (int i = 0; i < 15; ++i) {
        records.push_back(Record(10, 0, i));
        // Alarm 5 is on for seconds 3–7 and 12–14, and alarm 39 only at 14. That gives three
        // rising edges: 5 at 10:00:03, 5 at 10:00:12 and 39 at 10:00:14. Staying on adds no row.
        records.back().bAlarm[5] = (i >= 3 && i <= 7) || i >= 12;
        records.back().bAlarm[39] = i == 14;
    }
    const std::vector<AlarmEvent> events = AlarmHistory(records);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].alarm, 5);
    EXPECT_EQ(AlarmTimeText(events[0].seconds), "10:00:03");
    EXPECT_EQ(AlarmTimeText(events[1].seconds), "10:00:12");
    EXPECT_EQ(events[2].alarm, 39);
}

TEST(HistoryRules, EditsAndTimeTexts) {
    // The record interval is held between 1 s and 86400 s, and the refresh interval is capped at
    // 300.
    EXPECT_EQ(ClampRecordInterval(0), 1);
    EXPECT_EQ(ClampRecordInterval(90000), 86400);
    EXPECT_EQ(ClampRecordInterval(60), 60);
    EXPECT_EQ(ClampRefreshInterval(500), 300);
    EXPECT_EQ(ParseAlarmTime("13:05:09"), (std::array<int, 3>{13, 5, 9}));
    // An alarm time needs all three fields, digits only, hours under 24 and minutes under 60.
    for (const char* bad : {"", "13:05", "24:00:00", "12:60:00", "a:b:c", "-1:00:00"}) {
        EXPECT_FALSE(ParseAlarmTime(bad)) << bad;
    }
    EXPECT_EQ(ChannelEntryText(0), "Действующее значение фазного тока Ф1, Phase i1, А");

    std::vector<DbListEntry> list = {
        {"a", "01.02.2024", ""}, {"b", "15.01.2024", ""}, {"c", "02.02.2024", ""}};
    // Order follows the date text read as a date: 02.02.2024, then 01.02.2024, then 15.01.2024.
    SortByDateNewestFirst(list);
    EXPECT_EQ(list[0].name + list[1].name + list[2].name, "cab");
}

// The cursor reads the record in force at its time, in physical units; nothing outside the records, without
// a row, or while the link was down.
TEST(DayReading, TheRecordInForceAtATime) {
    std::vector<_tagSTRUCT_DATA> records = {Record(10, 0, 0), Record(10, 0, 10), Record(10, 0, 20, 0),
                                            Record(10, 0, 30)};
    records[0].nValue[0] = 125;  // phase current 1 in tenths: 12.5 A
    records[1].nValue[0] = 130;
    records[3].nValue[0] = 140;
    const double ten = 36000;
    // 10:00:00 is 36000 s into the day. A record holds until the next one's second, so 9.5 s later
    // still reads record 0, and its divisor 10 turns 125 into 12.5.
    EXPECT_EQ(RecordedValueAt(records, 0, ten), 12.5);
    EXPECT_EQ(RecordedValueAt(records, 0, ten + 9.5), 12.5);
    EXPECT_EQ(RecordedValueAt(records, 0, ten + 10), 13.0);
    // The record at 10:00:20 has link 0, so the span it covers reads nothing.
    EXPECT_EQ(RecordedValueAt(records, 0, ten + 25), std::nullopt) << "the link was down";
    EXPECT_EQ(RecordedValueAt(records, 0, ten + 30), 14.0);
    EXPECT_EQ(RecordedValueAt(records, 0, ten - 1), std::nullopt) << "before the first record";
    // Past the last record's time nothing is read: 10:00:31 already gives no value.
    EXPECT_EQ(RecordedValueAt(records, 0, ten + 31), std::nullopt) << "after the last";
    // Row -1 and an empty record list both read nothing.
    EXPECT_EQ(RecordedValueAt(records, -1, ten), std::nullopt);
    EXPECT_EQ(RecordedValueAt({}, 0, ten), std::nullopt);
}

TEST(HistoryRules, LegendNamesLeaveOutTheShortName) {
    EXPECT_EQ(ChannelEntryText(0), "Действующее значение фазного тока Ф1, Phase i1, А");
    // The legend keeps the entry's name and unit and drops its Phase i1 part.
    EXPECT_EQ(ChannelLegendText(0), "Действующее значение фазного тока Ф1, А");
}

}  // namespace
}  // namespace qav::database
