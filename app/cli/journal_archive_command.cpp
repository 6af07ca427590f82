// journal --archive: the relay's journal read into the event archive now, as the panel reads it.
#include "cli_errors.h"
#include "cli_output.h"
#include "command_table.h"
#include "program_archive.h"
#include "program_root.h"
#include "relay_session.h"
#include "tool_archive.h"

namespace qav::cli {

// Arguments are checked before the link is opened.
int RunJournalArchive(CommandContext& context) {
    context.args.Finish();
    const RelaySession relay(context.connection);
    // The tag built from the link settings and firmware names the relay that the collector works
    // for.
    const archive::RelayTag tag =
        archive::RelayTagOf(relay.Settings(), static_cast<int>(relay.Identity().firmware));
    archive::JournalCollector collector =
        archive::CollectorFor(tag, archive::ArchivePath(platform::ProgramRoot()));
    std::vector<archive::EventRecord> events =
        collector.Collect(archive::LinkRegisterRead(relay.Address(), relay.Retries()));
    // Events read before a failure are still recorded and counted; the failure is raised only
    // afterwards.
    const bool failed = collector.ReadFailed();
    std::size_t entries = 0;
    for (const archive::EventRecord& event : events) {
        // Gap events go to standard error and are not counted as journal entries, but they are
        // recorded with the rest.
        if (event.kind == archive::EventKind::Gap) {
            PrintMessage(event.text);
        } else {
            ++entries;
        }
    }
    // The events are moved out and not used after this.
    RecordEvents(std::move(events));
    PrintResult(QStringLiteral("Новых записей журнала: %1").arg(entries));
    if (failed) {
        throw Failure{QStringLiteral("Журнал реле прочитан не полностью: нет ответа устройства.")};
    }
    return kExitSuccess;
}

}  // namespace qav::cli
