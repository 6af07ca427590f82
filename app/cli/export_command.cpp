// export: a recorded day as a workbook (.xlsx) or as CSV (.csv), written as the database window writes it.
#include <QString>
#include <filesystem>

#include "cli_errors.h"
#include "cli_output.h"
#include "command_table.h"
#include "db_export.h"

namespace qav::cli {

int RunExport(CommandContext& context) {
    const std::filesystem::path day = context.args.TakePositional("DAYFILE");
    const std::filesystem::path out = context.args.TakePositional("OUT.xlsx|OUT.csv");
    context.args.Finish();
    const QString extension = QString::fromStdString(out.extension().string()).toLower();
    if (extension != QLatin1String(".xlsx") && extension != QLatin1String(".csv")) {
        throw UsageError{QStringLiteral("Имя файла для экспорта должно оканчиваться на .xlsx или .csv: %1")
                             .arg(QString::fromStdString(out.string()))};
    }
    const database::ExportResult result = database::ExportDay(day, out, [](int64_t done, int64_t total) {
        ShowProgress(total > 0 ? static_cast<int>(done * 100 / total) : 100);
    });
    EndProgress();
    if (result.status != database::ExportResult::Done) {
        throw Failure{database::ExportFailureText(result, QString::fromStdString(day.filename().string()),
                                                  QString::fromStdString(out.string()))};
    }
    PrintResult(QStringLiteral("rows\t%1").arg(result.rows));
    return kExitSuccess;
}

}  // namespace qav::cli
