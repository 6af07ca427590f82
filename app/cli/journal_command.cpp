// journal FILE.html|-: the alarm-journal report (- is standard output) of the relay, written as the panel
// writes it (the tool has no alarm list of its own, so the panel's table is empty).
#include <QDateTime>

#include "cli_errors.h"
#include "command_table.h"
#include "journal_report.h"
#include "relay_session.h"

namespace qav::cli {

int RunJournal(CommandContext& context) {
    // The report is HTML only; --format is taken for scripts that state it for every output.
    if (const auto format = context.args.TakeOption("--format"); format && *format != "html") {
        throw UsageError{QStringLiteral("Недопустимое значение параметра --format: %1 (html)")
                             .arg(QString::fromStdString(*format))};
    }
    const std::string file = context.args.TakePositional("FILE.html|-");
    context.args.Finish();
    const RelaySession relay(context.connection);
    panel::ReportInputs inputs;
    inputs.now = QDateTime::currentDateTime();
    inputs.identity = relay.Identity().identity;
    inputs.firmware = relay.Identity().firmware;
    inputs.address = relay.Address();
    inputs.journalRows = panel::JournalRows(panel::LinkRegisterRead(relay.Address(), relay.Retries()));
    inputs.panelRows = panel::PanelRows({});
    if (const std::optional<panel::ReportFailure> failure = panel::WriteReport(file, inputs)) {
        throw Failure{panel::ReportFailureBox(*failure).text};
    }
    return kExitSuccess;
}

}  // namespace qav::cli
