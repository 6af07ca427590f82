// events: the program root's event archive listed, filtered and exported (text, CSV, JSON Lines).
#include <QStringList>

#include "cli_errors.h"
#include "cli_output.h"
#include "command_table.h"
#include "event_archive.h"
#include "event_format.h"
#include "event_store.h"
#include "program_root.h"

namespace qav::cli {

namespace {

// Picked by FormatOf and handled by the switch in RunEvents, which has one case for each of the
// three.
enum class Format { Text, Csv, Jsonl };

// Threshold in bytes for flushing the buffered lines; each block printed is at least this size
// except the last one.
constexpr qsizetype kOutputBlock = 64 * 1024;

// YYYY-MM-DD or YYYY-MM-DDTHH:MM in local time: the first moment it names, or with `end` the last.
QDateTime Moment(const std::string& option, const std::string& text, bool end) {
    // Only lengths 10 and 16 are parsed; any other length leaves the QDateTime invalid and ends in
    // the usage error below.
    const QString value = QString::fromStdString(text);
    QDateTime moment;
    if (value.size() == 10) {
        moment = QDateTime(QDate::fromString(value, QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
        if (end && moment.isValid()) {
            // Midnight plus one day minus one millisecond is 23:59:59.999 of the same day, so an
            // --until day takes in its whole last day.
            moment = moment.addDays(1).addMSecs(-1);
        }
    } else if (value.size() == 16) {
        moment = QDateTime::fromString(value, QStringLiteral("yyyy-MM-ddTHH:mm"));
        if (end && moment.isValid()) {
            // HH:mm plus 60 s minus 1 ms is HH:mm:59.999, so the named minute is included.
            moment = moment.addSecs(60).addMSecs(-1);
        }
    }
    // Also catches a string of the right length whose fields do not parse, such as month 13.
    if (!moment.isValid()) {
        throw UsageError{QStringLiteral("%1: ожидается дата ГГГГ-ММ-ДД или ГГГГ-ММ-ДДTЧЧ:ММ, получено %2")
                             .arg(QString::fromStdString(option), value)};
    }
    return moment;
}

// Comma-separated names, each trimmed before lookup; duplicates are kept as given, and the first
// unknown name throws with the full list of known kinds.
std::vector<archive::EventKind> Kinds(const std::string& text) {
    std::vector<archive::EventKind> kinds;
    for (const QString& name : QString::fromStdString(text).split(QLatin1Char(','))) {
        const std::optional<archive::EventKind> kind = archive::KindFromName(name.trimmed());
        if (!kind) {
            QStringList known;
            for (const archive::EventKind k : archive::AllKinds()) {
                known << archive::KindName(k);
            }
            throw UsageError{QStringLiteral("--kind: неизвестный вид события \"%1\"; виды: %2")
                                 .arg(name, known.join(QLatin1Char(',')))};
        }
        kinds.push_back(*kind);
    }
    return kinds;
}

// A missing --format means text; the match is exact and case-sensitive, so "CSV" is refused.
Format FormatOf(const std::optional<std::string>& text) {
    if (!text || *text == "text") {
        return Format::Text;
    }
    if (*text == "csv") {
        return Format::Csv;
    }
    if (*text == "jsonl") {
        return Format::Jsonl;
    }
    throw UsageError{QStringLiteral("--format: ожидается text, csv или jsonl, получено %1")
                         .arg(QString::fromStdString(*text))};
}

}  // namespace

// Every option is taken before Finish, which comes before any file is touched, so bad arguments
// fail before the archive is opened.
int RunEvents(CommandContext& context) {
    archive::EventQuery query;
    if (const auto since = context.args.TakeOption("--since")) {
        query.since = Moment("--since", *since, false);
    }
    if (const auto until = context.args.TakeOption("--until")) {
        query.until = Moment("--until", *until, true);
    }
    if (const auto kinds = context.args.TakeOption("--kind")) {
        query.kinds = Kinds(*kinds);
    }
    const Format format = FormatOf(context.args.TakeOption("--format"));
    context.args.Finish();

    // The error_code overload of exists does not throw; when it fails it returns false, and the
    // archive is then treated as absent, giving empty output.
    const std::filesystem::path file = archive::ArchivePath(platform::ProgramRoot());
    std::vector<archive::EventRecord> events;
    std::error_code error;
    // No archive yet: nothing has happened that it could hold.
    if (std::filesystem::exists(file, error)) {
        archive::EventStore store;
        archive::StoreStatus status = store.Open(file, false);
        if (status == archive::StoreStatus::Ok) {
            // Query runs only after a successful Open; a failure of either step gives one Failure
            // carrying LastError.
            status = store.Query(query, events);
        }
        if (status != archive::StoreStatus::Ok) {
            throw Failure{QStringLiteral("Архив событий %1 не читается: %2")
                              .arg(QString::fromStdString(file.string()), store.LastError())};
        }
    }
    // The lines go out in blocks: a write for every line of a month's thousands would cost more than
    // making them.
    QByteArray lines = format == Format::Csv ? archive::CsvHeader() : QByteArray();
    // With no events, CSV still prints its header, while text and JSON Lines print nothing.
    for (const archive::EventRecord& event : events) {
        switch (format) {
            case Format::Text:
                lines += archive::EventTextLine(event).toUtf8();
                lines += '\n';
                break;
            case Format::Csv:
                // Only the text and JSON cases append '\n' here.
                lines += archive::EventCsvLine(event);
                break;
            case Format::Jsonl:
                lines += archive::EventJsonLine(event);
                lines += '\n';
                break;
        }
        // The check comes after each line is added, so a block can exceed kOutputBlock by up to
        // one line.
        if (lines.size() >= kOutputBlock) {
            PrintResultBytes(lines);
            lines.resize(0);
        }
    }
    // Whatever remains below a full block.
    if (!lines.isEmpty()) {
        PrintResultBytes(lines);
    }
    return kExitSuccess;
}

}  // namespace qav::cli
