// qav510 export: a day file to CSV and to a workbook, its failures and its usage errors.
#include <gtest/gtest.h>

#include "db_fixtures.h"
#include "run_tool.h"
#include "temp_dir.h"

namespace qav::cli {
namespace {

using qav::test::RunTool;
using qav::test::TempDir;

// Two records one second apart, 13:05:09 and 13:05:10, go into a day file whose name and date both
// read 9 March 2024. The first record's first value is set to 125 so its rendering can be checked.
TEST(ExportCommand, WritesTheDayAsCsvOrWorkbook) {
    TempDir home;
    std::vector<database::_tagSTRUCT_DATA> records = {database::test::Record(13, 5, 9),
                                                      database::test::Record(13, 5, 10)};
    records[0].nValue[0] = 125;
    database::test::WriteDay(home / "09032024.db", {9, 3, 2024}, records);
    const QString day = QString::fromStdString((home / "09032024.db").string());

    const auto csv =
        RunTool({"export", day, QString::fromStdString((home / "day.csv").string())}, home.Path());
    EXPECT_EQ(csv.status, 0) << csv.err.toStdString();
    // When the table goes to a file, the row count goes to standard output as one tab-separated
    // line.
    EXPECT_EQ(csv.out, "rows\t2\n");
    EXPECT_EQ(csv.err, QString()) << "no progress when standard error is not a terminal";
    const QStringList lines = QString::fromStdString(qav::test::FileBytes(home / "day.csv")).split("\r\n");
    ASSERT_EQ(lines.size(), 4);  // header, two rows, the empty rest after the last line break
    EXPECT_TRUE(lines[0].startsWith("Дата;Время;Действующее значение фазного тока Ф1, А;"));
    // The raw 125 appears as 12.5, with one decimal place, and the next value of that record shows
    // as 0.
    EXPECT_TRUE(lines[1].startsWith("09.03.2024;13:05:09;12.5;0;"));

    const auto xlsx =
        RunTool({"export", day, QString::fromStdString((home / "day.xlsx").string())}, home.Path());
    EXPECT_EQ(xlsx.status, 0) << xlsx.err.toStdString();
    // A workbook is a zip archive, so its first two bytes are the zip signature PK.
    EXPECT_EQ(qav::test::FileBytes(home / "day.xlsx").substr(0, 2), "PK");
}

TEST(ExportCommand, FailuresAndUsage) {
    TempDir home;
    // Two bytes that cannot be a day file reach the corruption message, not the open failure that
    // a missing file gives.
    qav::test::WriteBytes(home / "bad.db", "DB");
    const QString out = QString::fromStdString((home / "t.xlsx").string());
    const struct {
        QStringList args;
        int status;
        QString err;
    } cases[] = {
        {{"export", QString::fromStdString((home / "bad.db").string()), out},
         1,
         "Файл \"bad.db\" поврежден.\r\n"},
        {{"export", QString::fromStdString((home / "none.db").string()), out},
         1,
         "Невозможно открыть файл базы данных.\r\n"},
        {{"export", "x.db", "t.xls"}, 2, ""},
        {{"export", "x.db"}, 2, ""},
    };
    for (const auto& c : cases) {
        const auto run = RunTool(c.args, home.Path());
        EXPECT_EQ(run.status, c.status) << c.args.join(' ').toStdString();
        // Usage errors leave the expected message empty, so only their status 2 is checked.
        if (!c.err.isEmpty()) {
            EXPECT_EQ(run.err, c.err);
        }
    }
    // No case, failing or refused, leaves the output workbook behind.
    EXPECT_FALSE(std::filesystem::exists(home / "t.xlsx"));
}

}  // namespace
}  // namespace qav::cli
