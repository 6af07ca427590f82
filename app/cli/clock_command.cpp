// clock sync and restart: the editor's two relay commands.
#include "cli_errors.h"
#include "command_table.h"
#include "program_archive.h"
#include "relay_clock.h"
#include "relay_session.h"
#include "tool_archive.h"

namespace qav::cli {

int RunClockSync(CommandContext& context) {
    // Leftover arguments fail as a usage error before the relay is contacted.
    context.args.Finish();
    const RelaySession relay(context.connection);
    const archive::AuditedClockSync sync =
        archive::SyncRelayClockAudited({relay.Address(), relay.Retries()}, RelayTagOf(relay));
    const params::ClockFailure failure = sync.failure;
    // The event is archived before the failure is checked, so a failed sync still leaves its
    // clock_sync record.
    RecordEvents({sync.event});
    if (failure != params::ClockFailure::None) {
        throw Failure{params::ClockFailureText(failure)};
    }
    return kExitSuccess;
}

int RunRestart(CommandContext& context) {
    // Without --yes nothing is contacted, and the command exits with usage status 2.
    if (!context.args.TakeFlag("--yes")) {
        throw UsageError{QStringLiteral(
            "Будет выполнен перезапуск устройства.\r\nЕсли двигатель был включен, произойдет его "
            "отключение.\r\nДля подтверждения укажите --yes.")};
    }
    context.args.Finish();
    const RelaySession relay(context.connection);
    params::RestartRelay({relay.Address(), relay.Retries()});
    // The command event is recorded only once RestartRelay has returned.
    RecordEvents({archive::CommandEvent(RelayTagOf(relay), QStringLiteral("restart"))});
    return kExitSuccess;
}

}  // namespace qav::cli
