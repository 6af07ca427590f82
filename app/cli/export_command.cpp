// export: a recorded day as a workbook (.xlsx) or as CSV (.csv), written as the database window writes it.
#include <QString>
#include <filesystem>

#include "cli_errors.h"
#include "cli_output.h"
#include "command_table.h"
#include "db_export.h"

namespace qav::cli {

namespace {

// --format when given, otherwise the name's suffix; a name that tells nothing needs --format.
database::ExportFormat FormatOf(const std::optional<std::string>& option, const std::filesystem::path& out) {
    const QString name = option ? QString::fromStdString(*option).toLower()
                                : QString::fromStdString(out.extension().string()).toLower().mid(1);
    if (name == QLatin1String("xlsx")) {
        return database::ExportFormat::Xlsx;
    }
    if (name == QLatin1String("csv")) {
        return database::ExportFormat::Csv;
    }
    if (option) {
        throw UsageError{QStringLiteral("Недопустимое значение параметра --format: %1 (xlsx или csv)")
                             .arg(QString::fromStdString(*option))};
    }
    throw UsageError{
        QStringLiteral(
            "Имя файла для экспорта должно оканчиваться на .xlsx или .csv, или укажите --format: %1")
            .arg(QString::fromStdString(out.string()))};
}

}  // namespace

int RunExport(CommandContext& context) {
    const std::optional<std::string> format = context.args.TakeOption("--format");
    const std::filesystem::path day = context.args.TakePositional("DAYFILE");
    const std::filesystem::path out = context.args.TakePositional("OUT.xlsx|OUT.csv|-");
    context.args.Finish();
    const database::ExportFormat chosen = FormatOf(format, out);
    const database::ExportResult result =
        database::ExportDay(day, out, chosen, [](int64_t done, int64_t total) {
            ShowProgress(total > 0 ? static_cast<int>(done * 100 / total) : 100);
        });
    EndProgress();
    if (result.status != database::ExportResult::Done) {
        throw Failure{database::ExportFailureText(result, QString::fromStdString(day.filename().string()),
                                                  QString::fromStdString(out.string()))};
    }
    // The rows count is a result; with the table itself on standard output it goes to the messages.
    const QString rows = QStringLiteral("rows\t%1").arg(result.rows);
    if (out == "-") {
        PrintMessage(rows);
    } else {
        PrintResult(rows);
    }
    return kExitSuccess;
}

}  // namespace qav::cli
