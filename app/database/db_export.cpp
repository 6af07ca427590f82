/*
 * Turns a day file into a table. ExportDay opens and checks the day, opens the output, picks a
 * TableWriter for the format, then feeds it one ExportRow per record that DbRecordReader yields.
 * The xlsx writer uses libxlsxwriter, the CSV writer stdio; each keeps the text of its latest
 * error for the result. At the end the writer is closed and destroyed before the OutputFile is
 * committed, so the output holds the finished table when it is put in place. The column names are
 * built once from the measurement table and shared by both writers.
 */
#include "db_export.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>

#include "QAV508DLL.h"
#include "db_file.h"
#include "output_file.h"

namespace qav::database {

namespace {

const QString kDbCaption = QStringLiteral("База данных КАВ-510");
// Progress is reported every 1000 rows, e.g. at 1000 and 2000 for 2500 rows, then once more at the
// end with 2500.
constexpr int64_t kProgressStep = 1000;

// Where one export's rows go.
class TableWriter {
public:
    virtual ~TableWriter() = default;
    // The header row; false when the table cannot be created.
    virtual bool Open(platform::OutputFile& output) = 0;
    // False at the first cell that fails; Description then tells why.
    virtual bool AddRow(const ExportRow& row) = 0;
    // Completes the table in the output; false when it cannot be written.
    virtual bool Close() = 0;
    // What a failed AddRow means: the library refused the row, or the output could not take it.
    virtual ExportResult::Status RowFailure() const = 0;
    // Names who failed, shown beside Description in the failure text.
    virtual QString Source() const = 0;
    virtual QString Description() const = 0;
};

class XlsxWriter final : public TableWriter {
public:
    // A writer destroyed without Close, after a failed or cancelled export, still releases its
    // workbook and scratch descriptor here.
    ~XlsxWriter() override {
        if (book_ != nullptr) {
            workbook_close(book_);
        }
        if (scratch_ >= 0) {
            ::close(scratch_);
        }
    }
    bool Open(platform::OutputFile& output) override {
        output_ = &output;
        // The workbook is written by name and sought in; a stream gets it from a scratch file when complete.
        std::optional<std::filesystem::path> path = output.ReopenPath();
        // Without a path the workbook goes to an anonymous scratch file reached through
        // /proc/self/fd, and Close copies it into the output's descriptor.
        if (!path) {
            scratch_ = platform::OpenScratchFile();
            if (scratch_ < 0) {
                error_ = QString::fromLocal8Bit(std::strerror(errno));
                return false;
            }
            path = "/proc/self/fd/" + std::to_string(scratch_);
        }
        // Constant memory: rows go to a temporary file as they are written, so a day takes no more memory
        // than a row.
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        options.use_zip64 = LXW_TRUE;
        book_ = workbook_new_opt(path->c_str(), &options);
        // If workbook_new_opt fails, sheet_ stays null too, and one error text covers both
        // failures.
        sheet_ = book_ != nullptr ? workbook_add_worksheet(book_, "Table1") : nullptr;
        if (sheet_ == nullptr) {
            error_ = QStringLiteral("не удалось создать книгу");
            return false;
        }
        const QStringList& names = ExportColumnNames();
        for (int c = 0; c < names.size(); ++c) {
            if (!Check(worksheet_write_string(sheet_, 0, static_cast<lxw_col_t>(c),
                                              names[c].toUtf8().constData(), nullptr))) {
                return false;
            }
        }
        return true;
    }
    bool AddRow(const ExportRow& row) override {
        // Row 0 holds the header, so the increment comes first and the first record lands in row
        // 1.
        ++row_;
        bool ok = Check(worksheet_write_string(sheet_, row_, 0, row.date, nullptr)) &&
                  Check(worksheet_write_string(sheet_, row_, 1, row.time, nullptr));
        // The loop stops at the first failed cell because ok is tested before each write.
        for (int i = 0; ok && i < kValueCount; ++i) {
            ok = Check(worksheet_write_number(sheet_, row_, static_cast<lxw_col_t>(i + 2),
                                              row.values[static_cast<std::size_t>(i)], nullptr));
        }
        return ok;
    }
    bool Close() override {
        // book_ is cleared at once so the destructor never closes the workbook a second time, even
        // when this close failed.
        const lxw_error result = workbook_close(book_);
        book_ = nullptr;
        if (!Check(result)) {
            return false;
        }
        // Only a scratch workbook is copied; one written by path is already in the output.
        if (scratch_ >= 0 && !platform::CopyFileContent(scratch_, output_->Descriptor())) {
            error_ = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        return true;
    }
    ExportResult::Status RowFailure() const override { return ExportResult::CannotAddRow; }
    QString Source() const override { return QStringLiteral("xlsxwriter"); }
    QString Description() const override { return error_; }

private:
    bool Check(lxw_error result) {
        if (result == LXW_NO_ERROR) {
            return true;
        }
        error_ = QString::fromUtf8(lxw_strerror(result));
        return false;
    }

    platform::OutputFile* output_ = nullptr;
    int scratch_ = -1;
    lxw_workbook* book_ = nullptr;
    lxw_worksheet* sheet_ = nullptr;
    lxw_row_t row_ = 0;
    QString error_;
};

// Text for tools that read tables: UTF-8, ';' between cells, a decimal point, one line per row.
class CsvWriter final : public TableWriter {
public:
    ~CsvWriter() override {
        if (file_ != nullptr) {
            std::fclose(file_);
        }
    }
    bool Open(platform::OutputFile& output) override {
        // The descriptor is duplicated so that fclose closes the copy and leaves the OutputFile's
        // own descriptor open for Commit; F_DUPFD_CLOEXEC keeps the copy out of child processes.
        const int fd = ::fcntl(output.Descriptor(), F_DUPFD_CLOEXEC, 0);
        file_ = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
        if (file_ == nullptr) {
            // fdopen failed, so no FILE owns the duplicate and it is closed here.
            if (fd >= 0) {
                ::close(fd);
            }
            return Fail();
        }
        const QStringList& names = ExportColumnNames();
        QByteArray line;
        for (int c = 0; c < names.size(); ++c) {
            // Only the header goes through Quoted; the data cells are the formatted date, time and
            // numbers.
            line += (c > 0 ? ";" : "") + Quoted(names[c].toUtf8());
        }
        line += "\r\n";
        return Put(line.constData(), static_cast<std::size_t>(line.size()));
    }
    bool AddRow(const ExportRow& row) override {
        // 64 bytes cover date, time and their separator; 32 per value cover the ';' and the
        // longest shortest-form double text, 24 characters.
        char line[64 + kValueCount * 32];
        std::size_t n =
            static_cast<std::size_t>(std::snprintf(line, sizeof line, "%s;%s", row.date, row.time));
        for (double v : row.values) {
            line[n++] = ';';
            // to_chars without a format writes the shortest text that reads back as the same
            // double, always with a decimal point, e.g. 0.998. Its end limit leaves two bytes for
            // the line break.
            n = static_cast<std::size_t>(std::to_chars(line + n, line + sizeof line - 2, v).ptr - line);
        }
        line[n++] = '\r';
        line[n++] = '\n';
        return Put(line, n);
    }
    bool Close() override {
        // Flush and close are both attempted even when the flush fails; if both fail, the close's
        // error text is the one kept.
        const bool ok = std::fflush(file_) == 0 || Fail();
        const bool closed = std::fclose(file_) == 0 || Fail();
        file_ = nullptr;
        return ok && closed;
    }
    ExportResult::Status RowFailure() const override { return ExportResult::CannotWrite; }
    QString Source() const override { return QStringLiteral("CSV"); }
    QString Description() const override { return error_; }

private:
    static QByteArray Quoted(const QByteArray& cell) {
        // A cell with ';', a quote or a newline is wrapped in quotes with its quotes doubled, e.g.
        // a"b becomes "a""b".
        if (!cell.contains(';') && !cell.contains('"') && !cell.contains('\n')) {
            return cell;
        }
        QByteArray quoted = cell;
        quoted.replace("\"", "\"\"");
        return '"' + quoted + '"';
    }
    bool Put(const char* bytes, std::size_t size) {
        // A short fwrite counts as a failure, with errno's text.
        return std::fwrite(bytes, 1, size, file_) == size || Fail();
    }
    bool Fail() {
        error_ = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }

    std::FILE* file_ = nullptr;
    QString error_;
};

std::unique_ptr<TableWriter> WriterFor(ExportFormat format) {
    // Every format other than Csv gets the xlsx writer.
    if (format == ExportFormat::Csv) {
        return std::make_unique<CsvWriter>();
    }
    return std::make_unique<XlsxWriter>();
}

ExportResult WriterFailure(ExportResult::Status status, const TableWriter& writer, int64_t rows) {
    return {status, rows, writer.Source(), writer.Description()};
}

}  // namespace

const QStringList& ExportColumnNames() {
    // Built on first use by a static initializer: date and time, then one "description, unit"
    // column per entry of dll_nMeasureInfo.
    static const QStringList names = [] {
        QStringList list{QStringLiteral("Дата"), QStringLiteral("Время")};
        for (const _tagSTRUCT_MEASURE_INFO& info : dll_nMeasureInfo) {
            list << QString::fromUtf16(info.szDescription) + QStringLiteral(", ") +
                        QString::fromUtf16(info.szUnit);
        }
        return list;
    }();
    return names;
}

ExportRow MakeExportRow(const DbDate& date, const _tagSTRUCT_DATA& record) {
    ExportRow row{};
    // %.2d pads to two digits, so 9 March 2024 gives "09.03.2024".
    std::snprintf(row.date, sizeof row.date, "%.2d.%.2d.%.4d", date.day, date.month, date.year);
    std::snprintf(row.time, sizeof row.time, "%.2d:%.2d:%.2d", record.stTime.wHour, record.stTime.wMinute,
                  record.stTime.wSecond);
    for (int i = 0; i < kValueCount; ++i) {
        // A zero divisor is taken as 1; the quotient is taken in double, e.g. 998 with divisor
        // 1000 gives 0.998.
        const uint32_t divisor = dll_nMeasureInfo[i].nDivisor == 0 ? 1 : dll_nMeasureInfo[i].nDivisor;
        row.values[static_cast<std::size_t>(i)] = record.nValue[i] / static_cast<double>(divisor);
    }
    return row;
}

ExportFormat ExportFormatOf(const std::filesystem::path& out) {
    // Only the last extension counts: "day.CSV" is Csv, while "day.csv.xlsx" and a name with no
    // extension are Xlsx.
    return QString::fromStdString(out.extension().string())
                       .compare(QStringLiteral(".csv"), Qt::CaseInsensitive) == 0
               ? ExportFormat::Csv
               : ExportFormat::Xlsx;
}

ExportResult ExportDay(const std::filesystem::path& db, const std::filesystem::path& out,
                       const ExportProgress& progress, const std::atomic<bool>* cancel) {
    return ExportDay(db, out, ExportFormatOf(out), progress, cancel);
}

ExportResult ExportDay(const std::filesystem::path& db, const std::filesystem::path& out, ExportFormat format,
                       const ExportProgress& progress, const std::atomic<bool>* cancel) {
    // The day is opened and checked before the output is opened, so a missing or damaged day
    // creates no output.
    const DbFile file(db);
    if (!file.IsOpen()) {
        return {ExportResult::CannotOpenDb};
    }
    if (CheckDbHeader(file) != DB_VALID) {
        return {ExportResult::Damaged};
    }
    DbRecordReader reader(file);
    platform::OutputFile output(out);
    if (!output.IsOpen()) {
        return {ExportResult::CannotCreate, 0, QStringLiteral("open"),
                QString::fromLocal8Bit(std::strerror(output.Error()))};
    }
    std::unique_ptr<TableWriter> writer = WriterFor(format);
    // A writer that cannot start reports CannotCreate with its own source and text, and no rows.
    if (!writer->Open(output)) {
        return WriterFailure(ExportResult::CannotCreate, *writer, 0);
    }
    int64_t rows = 0;
    _tagSTRUCT_DATA record;
    ExportResult result{ExportResult::Done};
    // Next ends at the reader's count or at a record it cannot read; either way the loop ends with
    // the rows so far and the result stays Done.
    while (reader.Next(record)) {
        // Tested before each row, so once cancel is set no further row is written, and the writer
        // is neither closed nor committed.
        if (cancel != nullptr && cancel->load()) {
            result = {ExportResult::Cancelled};
            break;
        }
        if (!writer->AddRow(MakeExportRow(reader.Date(), record))) {
            // rows counts only rows written; the failing row is not among them.
            result = WriterFailure(writer->RowFailure(), *writer, rows);
            break;
        }
        ++rows;
        if (progress && rows % kProgressStep == 0) {
            progress(rows, reader.Count());
        }
    }
    // Close runs only after a loop that neither failed nor was cancelled.
    if (result.status == ExportResult::Done && !writer->Close()) {
        result = WriterFailure(ExportResult::CannotWrite, *writer, rows);
    }
    // Destroying the writer here releases its FILE or workbook before the output is committed or
    // dropped.
    writer.reset();
    if (result.status == ExportResult::Done && !output.Commit()) {
        result = {ExportResult::CannotWrite, rows, QStringLiteral("write"),
                  QString::fromLocal8Bit(std::strerror(output.Error()))};
    }
    // Set on every path, since the Cancelled result was built without a count.
    result.rows = rows;
    if (progress) {
        // The total is read again at the end; it is smaller than at the start when a record could
        // not be read.
        progress(rows, reader.Count());
    }
    return result;
}

QString DefaultExportName(const QString& dbName) {
    // Only a dot after the first character counts: "09032024.db" gives "Table_09032024.xlsx",
    // while ".db" and "day" keep the whole name.
    const qsizetype dot = dbName.lastIndexOf(QLatin1Char('.'));
    return QStringLiteral("Table_") + (dot > 0 ? dbName.left(dot) : dbName) + QStringLiteral(".xlsx");
}

std::optional<platform::PromptRequest> ExportFailureBox(const ExportResult& result, const QString& dbName,
                                                        const QString& out) {
    using platform::PromptIcon;
    const QString text = ExportFailureText(result, dbName, out);
    // Done and Cancelled give no box; Damaged uses a generic error caption, the other failures the
    // database caption.
    switch (result.status) {
        case ExportResult::Done:
        case ExportResult::Cancelled:
            return std::nullopt;
        case ExportResult::CannotOpenDb:
            return platform::PromptRequest{text, kDbCaption, PromptIcon::Error};
        case ExportResult::Damaged:
            return platform::PromptRequest{text, QStringLiteral("Ошибка"), PromptIcon::Warning};
        case ExportResult::CannotCreate:
        case ExportResult::CannotWrite:
        case ExportResult::CannotAddRow:
            return platform::PromptRequest{text, kDbCaption, PromptIcon::Warning, platform::PromptButtons::Ok,
                                           0,    true};
    }
    return std::nullopt;
}

QString ExportFailureText(const ExportResult& result, const QString& dbName, const QString& out) {
    // CannotCreate and CannotWrite name the output file and the failing source; CannotAddRow names
    // only the source.
    switch (result.status) {
        case ExportResult::Done:
            return {};
        case ExportResult::CannotOpenDb:
            return QStringLiteral("Невозможно открыть файл базы данных.");
        case ExportResult::Damaged:
            return QStringLiteral("Файл \"") + dbName + QStringLiteral("\" поврежден.");
        case ExportResult::CannotCreate:
            return QStringLiteral("Невозможно создать файл.\r\n('%1')\r\n\r\n%2:\r\n%3")
                .arg(out, result.source, result.description);
        case ExportResult::CannotWrite:
            return QStringLiteral("Невозможно записать файл.\r\n('%1')\r\n\r\n%2:\r\n%3")
                .arg(out, result.source, result.description);
        case ExportResult::CannotAddRow:
            return QStringLiteral("Невозможно добавить данные в базу данных.\r\n\r\n%1:\r\n%2")
                .arg(result.source, result.description);
        case ExportResult::Cancelled:
            return QStringLiteral("Экспорт отменен.");
    }
    return {};
}

platform::PromptRequest ExportDoneQuestion() {
    return {QStringLiteral("Сохранение завершено успешно.\r\nОткрыть файл для просмотра?"), kDbCaption,
            platform::PromptIcon::Information, platform::PromptButtons::YesNo};
}

}  // namespace qav::database
