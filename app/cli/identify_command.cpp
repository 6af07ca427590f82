// identify: the relay's identity and firmware version.
#include "cli_errors.h"
#include "cli_output.h"
#include "command_table.h"
#include "relay_session.h"

namespace qav::cli {

// Takes no arguments. The session connects and identifies the relay before anything is printed.
int RunIdentify(CommandContext& context) {
    context.args.Finish();
    const RelaySession relay(context.connection);
    // Both rows come from the identity read once when connecting.
    PrintResult(QStringLiteral("identity\t%1").arg(relay.Identity().identity));
    PrintResult(QStringLiteral("firmware\t%1").arg(relay.Identity().firmware));
    return kExitSuccess;
}

}  // namespace qav::cli
