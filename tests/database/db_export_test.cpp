// The export of a day read back by independent readers: openpyxl for the workbook, Python's csv module for
// the text; the sheet, the 57 header names, one row per record, numbers as numbers in physical units. Then
// the failures and their messages.
#include <gtest/gtest.h>

#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <atomic>

#include "QAV508DLL.h"
#include "db_export.h"
#include "db_fixtures.h"
#include "temp_dir.h"

namespace qav::database {
namespace {

using qav::test::TempDir;
using test::Record;

// Reads a table with Python and prints it as JSON: {"sheets": [...], "rows": [[cell, ...], ...]}.
const char* kReader = R"(
import csv, json, sys
path = sys.argv[1]
if path.lower().endswith('.csv'):
    with open(path, newline='', encoding='utf-8') as f:
        rows = list(csv.reader(f, delimiter=';'))
    print(json.dumps({'sheets': [], 'rows': rows}))
else:
    import openpyxl
    book = openpyxl.load_workbook(path, read_only=True)
    rows = [list(r) for r in book['Table1'].iter_rows(values_only=True)]
    print(json.dumps({'sheets': book.sheetnames, 'rows': rows}))
)";

// Runs kReader under /usr/bin/python3 from a fresh temp folder and parses what it prints as one
// JSON object. The table path is wrapped in single quotes so that spaces in it survive the shell.
// If python3 cannot be started, the test is marked failed and an empty object is returned, so
// later size checks fail rather than crash.
QJsonObject ReadBack(const std::filesystem::path& file) {
    TempDir dir;
    qav::test::WriteBytes(dir / "reader.py", kReader);
    const std::string command =
        "/usr/bin/python3 " + (dir / "reader.py").string() + " '" + file.string() + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        ADD_FAILURE() << "cannot run python3";
        return {};
    }
    QByteArray out;
    // The reader's output is collected in 64 KiB chunks until fread returns 0 at end of stream. It
    // is parsed only after the whole output has been read.
    char buffer[65536];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        out.append(buffer, static_cast<qsizetype>(n));
    }
    // A non-zero exit fails the test here even if some JSON was printed, for example when openpyxl
    // cannot load the file or the sheet Table1 is absent.
    EXPECT_EQ(::pclose(pipe), 0) << "reader failed on " << file;
    return QJsonDocument::fromJson(out).object();
}

// These are three records of one day. Each index set here lands two columns further right in the
// export, after date and time: nValue[0] goes to column 2, nValue[33] to column 35, nValue[36] to
// column 38 and nValue[54] to column 56.
std::vector<_tagSTRUCT_DATA> ThreeRecords() {
    std::vector<_tagSTRUCT_DATA> records = {Record(13, 5, 9), Record(13, 5, 10), Record(23, 59, 59, 0)};
    records[0].nValue[0] = 125;   // phase current 1, tenths: 12.5
    records[0].nValue[33] = 998;  // cos φ, thousandths: 0.998
    records[0].nValue[36] = -5;   // temperature 1, whole degrees
    // This value is read back as 1 divided by the divisor of measurement 54, which the test takes
    // from dll_nMeasureInfo instead of writing the number in.
    records[1].nValue[54] = 1;
    return records;
}

TEST(DbExport, WorkbookAndCsvReadBackByIndependentReaders) {
    TempDir dir;
    // The bytes after the three records must not become a fourth row, which the rows == 3 check
    // confirms.
    test::WriteDay(dir / "09032024.db", {9, 3, 2024}, ThreeRecords(), "part of a record");
    // The upper-case extension checks that the format is chosen without regard to case, both by
    // ExportFormatOf and by the reader's lower().
    for (const char* name : {"Table_09032024.xlsx", "day.CSV"}) {
        const auto out = dir / name;
        std::vector<std::pair<int64_t, int64_t>> progress;
        const ExportResult result = ExportDay(dir / "09032024.db", out, [&](int64_t done, int64_t total) {
            progress.emplace_back(done, total);
        });
        ASSERT_EQ(result.status, ExportResult::Done) << name;
        EXPECT_EQ(result.rows, 3);
        // The last progress call reports every row done, here the pair (3, 3).
        EXPECT_EQ(progress.back(), std::make_pair(int64_t{3}, int64_t{3}));
        // After a successful export no ".part" file may remain beside the table.
        EXPECT_FALSE(std::filesystem::exists(out.string() + ".part"));

        const QJsonObject table = ReadBack(out);
        const bool csv = ExportFormatOf(out) == ExportFormat::Csv;
        if (!csv) {
            EXPECT_EQ(table["sheets"].toArray(), QJsonArray{"Table1"});
        }
        const QJsonArray rows = table["rows"].toArray();
        // The table holds one header row plus one row per record, so 1 + 3 = 4.
        ASSERT_EQ(rows.size(), 4) << name;
        const QJsonArray header = rows[0].toArray();
        // There are 57 columns: date, time and the 55 measurements.
        ASSERT_EQ(header.size(), 57);
        for (int c = 0; c < 57; ++c) {
            EXPECT_EQ(header[c].toString(), ExportColumnNames()[c]);
        }
        EXPECT_EQ(header[0].toString(), "Дата");
        EXPECT_EQ(header[2].toString(), "Действующее значение фазного тока Ф1, А");
        EXPECT_TRUE(header[35].toString().endsWith(", ")) << "a measurement without unit";

        // CSV cells come back as strings and workbook cells as JSON numbers, so each kind is
        // turned into a double its own way before comparing.
        auto number = [csv](const QJsonValue& cell) {
            return csv ? cell.toString().toDouble() : cell.toDouble();
        };
        const QJsonArray first = rows[1].toArray();
        ASSERT_EQ(first.size(), 57);
        for (int r = 1; r <= 3; ++r) {
            EXPECT_EQ(rows[r].toArray()[0].toString(), "09.03.2024");
        }
        EXPECT_EQ(first[1].toString(), "13:05:09");
        EXPECT_EQ(rows[3].toArray()[1].toString(), "23:59:59");
        if (!csv) {
            EXPECT_TRUE(first[2].isDouble()) << "numbers are stored as numbers";
        } else {
            // In CSV, 125 tenths is written as "12.5" and 998 thousandths as "0.998", with a point
            // as the decimal separator.
            EXPECT_EQ(first[2].toString(), "12.5");
            EXPECT_EQ(first[35].toString(), "0.998");
        }
        EXPECT_DOUBLE_EQ(number(first[2]), 12.5);
        EXPECT_DOUBLE_EQ(number(first[35]), 0.998);
        EXPECT_DOUBLE_EQ(number(first[38]), -5.0);
        // A value never set in the record, here nValue[1], exports as 0.
        EXPECT_DOUBLE_EQ(number(first[3]), 0.0);
        EXPECT_DOUBLE_EQ(number(rows[2].toArray()[56]), 1.0 / dll_nMeasureInfo[54].nDivisor);
    }
}

// Even with no records the export ends with status Done and writes the header row of 57 names.
TEST(DbExport, AnEmptyDayGivesTheHeaderRowOnly) {
    TempDir dir;
    test::WriteDay(dir / "d.db", {1, 2, 2024}, {});
    ASSERT_EQ(ExportDay(dir / "d.db", dir / "t.xlsx").status, ExportResult::Done);
    const QJsonArray rows = ReadBack(dir / "t.xlsx")["rows"].toArray();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].toArray().size(), 57);
}

// The first two failures leave old.xlsx with its bytes unchanged. bad.db is 47 bytes, one short of
// the 48-byte header, so it opens but is reported as Damaged rather than CannotOpenDb.
TEST(DbExport, FailuresLeaveAnExistingTableAsItWas) {
    TempDir dir;
    test::WriteDay(dir / "good.db", {1, 2, 2024}, ThreeRecords());
    qav::test::WriteBytes(dir / "bad.db", std::string(47, 'D'));
    qav::test::WriteBytes(dir / "old.xlsx", "the old table");

    EXPECT_EQ(ExportDay(dir / "missing.db", dir / "old.xlsx").status, ExportResult::CannotOpenDb);
    EXPECT_EQ(ExportDay(dir / "bad.db", dir / "old.xlsx").status, ExportResult::Damaged);
    EXPECT_EQ(qav::test::FileBytes(dir / "old.xlsx"), "the old table");

    // The folder "no" does not exist, so the output cannot be created, and description must carry
    // a reason for the message box.
    const ExportResult noFolder = ExportDay(dir / "good.db", dir / "no" / "t.xlsx");
    EXPECT_EQ(noFolder.status, ExportResult::CannotCreate);
    EXPECT_FALSE(noFolder.description.isEmpty());

    // An existing table is replaced by a complete one.
    ASSERT_EQ(ExportDay(dir / "good.db", dir / "old.xlsx").status, ExportResult::Done);
    // Four rows again show that the old contents gave way to a whole new table.
    EXPECT_EQ(ReadBack(dir / "old.xlsx")["rows"].toArray().size(), 4);
}

// Cancelled part-way, in either format, the export leaves no table and no part of one; an existing table
// stays as it was, and the operator is told nothing more.
TEST(DbExport, ACancelledExportLeavesNoPartialFile) {
    TempDir dir;
    std::vector<_tagSTRUCT_DATA> records;
    // These are 2500 records, one per second from 10:00:00; i stays below 3600, so the hour is
    // always 10.
    for (int i = 0; i < 2500; ++i) {
        records.push_back(Record(10 + i / 3600, i / 60 % 60, i % 60));
    }
    test::WriteDay(dir / "long.db", {1, 2, 2024}, records);
    for (const char* name : {"new.xlsx", "new.csv", "old.xlsx"}) {
        SCOPED_TRACE(name);
        const auto out = dir / name;
        if (std::string(name) == "old.xlsx") {
            qav::test::WriteBytes(out, "the old table");
        }
        // The export is handed this flag, and the callback sets it at the first progress report.
        // The export then stops before its last row, as lastDone < 2500 shows.
        std::atomic<bool> cancel{false};
        int64_t lastDone = 0;
        const ExportResult result = ExportDay(
            dir / "long.db", out,
            [&](int64_t done, int64_t) {
                lastDone = done;
                cancel = true;  // the operator presses "Отмена" at the first progress
            },
            &cancel);
        EXPECT_EQ(result.status, ExportResult::Cancelled);
        EXPECT_LT(lastDone, 2500);
        EXPECT_FALSE(std::filesystem::exists(out.string() + ".part"));
        if (std::string(name) == "old.xlsx") {
            EXPECT_EQ(qav::test::FileBytes(out), "the old table");
        } else {
            EXPECT_FALSE(std::filesystem::exists(out));
        }
        // A cancelled result produces no message box, unlike the failure statuses in
        // MessagesAndNames.
        EXPECT_FALSE(ExportFailureBox(result, "long.db", QString::fromStdString(out.string())));
    }
}

// The default name is "Table_" plus the database name without ".db" plus ".xlsx".
TEST(DbExport, MessagesAndNames) {
    EXPECT_EQ(DefaultExportName("09032024.db"), "Table_09032024.xlsx");
    const QString out = "/tmp/t.xlsx";
    const struct {
        ExportResult result;
        platform::PromptRequest box;
    } cases[] = {
        {{ExportResult::CannotOpenDb},
         {"Невозможно открыть файл базы данных.", "База данных КАВ-510", platform::PromptIcon::Error}},
        {{ExportResult::Damaged},
         {"Файл \"09032024.db\" поврежден.", "Ошибка", platform::PromptIcon::Warning}},
        {{ExportResult::CannotCreate, 0, "open", "Permission denied"},
         {"Невозможно создать файл.\r\n('/tmp/t.xlsx')\r\n\r\nopen:\r\nPermission denied",
          "База данных КАВ-510", platform::PromptIcon::Warning, platform::PromptButtons::Ok, 0, true}},
        {{ExportResult::CannotAddRow, 5, "xlsxwriter", "Error"},
         {"Невозможно добавить данные в базу данных.\r\n\r\nxlsxwriter:\r\nError", "База данных КАВ-510",
          platform::PromptIcon::Warning, platform::PromptButtons::Ok, 0, true}},
    };
    // Each failure status maps to a fixed text, title and icon. CannotCreate puts the output path
    // in quotes and parentheses, and both it and CannotAddRow append the result's two strings as
    // "first:\r\nsecond" after a blank line.
    for (const auto& c : cases) {
        EXPECT_EQ(ExportFailureBox(c.result, "09032024.db", out), c.box);
    }
    // Done gives no box at all, because the returned value converts to false.
    EXPECT_FALSE(ExportFailureBox({ExportResult::Done}, "09032024.db", out));
}

}  // namespace
}  // namespace qav::database
