// A recorded day as a table: the 57 named columns, one row per record with the values in physical units,
// written as an .xlsx workbook (sheet "Table1") or as UTF-8 CSV. Shared by the database dialog and the
// command-line tool; the caller picks the thread and shows the messages.
#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

#include "db_format.h"
#include "prompt.h"

namespace qav::database {

// "Дата", "Время", then "description, unit" of the 55 measurements.
const QStringList& ExportColumnNames();

// One table row. The values are raw ÷ divisor, kept in double precision so that a cell shows 0.998 rather
// than the 0.99800002574920654 a single-precision quotient would put there.
struct ExportRow {
    char date[24];  // "09.03.2024", the same in every row
    char time[24];  // "13:05:09"
    std::array<double, kValueCount> values;
};
ExportRow MakeExportRow(const DbDate& date, const _tagSTRUCT_DATA& record);

enum class ExportFormat { Xlsx, Csv };
// Csv for a name ending in ".csv" (any case), otherwise Xlsx.
ExportFormat ExportFormatOf(const std::filesystem::path& out);

struct ExportResult {
    enum Status { Done, CannotOpenDb, Damaged, CannotCreate, CannotWrite, CannotAddRow, Cancelled };

    ExportResult(Status s = Done, int64_t n = 0, QString from = {}, QString why = {})
        : status(s), rows(n), source(std::move(from)), description(std::move(why)) {}

    Status status = Done;
    int64_t rows = 0;
    QString source;       // of a writer failure: who failed
    QString description;  // and why
};

// Progress while the rows are written: rows done and rows in all.
using ExportProgress = std::function<void(int64_t done, int64_t total)>;

// Writes the records of the day file `db` (as many as it holds when the export starts) to `out` in `format`,
// as an OutputFile: a regular file is replaced only by a complete table, so a failed export leaves an
// existing file as it was and no half table; "-" is standard output; a device or FIFO is written through. The
// .xlsx workbook is written in constant-memory mode. Setting `cancel` ends the export before its next row, as
// Cancelled, with nothing written in place of a regular file.
ExportResult ExportDay(const std::filesystem::path& db, const std::filesystem::path& out, ExportFormat format,
                       const ExportProgress& progress = {}, const std::atomic<bool>* cancel = nullptr);
// The same in the format of the name (ExportFormatOf).
ExportResult ExportDay(const std::filesystem::path& db, const std::filesystem::path& out,
                       const ExportProgress& progress = {}, const std::atomic<bool>* cancel = nullptr);

// "Table_09032024.xlsx" for 09032024.db: the file name the save dialog proposes.
QString DefaultExportName(const QString& dbName);

// The box for a failed export; none after success or when the operator cancelled.
std::optional<platform::PromptRequest> ExportFailureBox(const ExportResult& result, const QString& dbName,
                                                        const QString& out);
// The question after success: open the new file?
platform::PromptRequest ExportDoneQuestion();
// Message lines for the command line, without caption: the same texts.
QString ExportFailureText(const ExportResult& result, const QString& dbName, const QString& out);

}  // namespace qav::database
