// search [--ports P1,P2] [--addresses A-B]: relays on the serial ports, one tab-separated row a find: port,
// name, ID and settings, as the search dialog lists them.
#include <QStringList>
#include <algorithm>
#include <mutex>
#include <vector>

#include "cli_errors.h"
#include "cli_output.h"
#include "command_table.h"
#include "device_search.h"
#include "serial_ports.h"

namespace qav::cli {

namespace {

// "A-B" within 1 to 247, A not above B.
std::pair<int32_t, int32_t> AddressRange(const std::string& text) {
    // Exactly two parts are needed: "5" and "1-2-3" are refused, and "-5" splits into "" and "5",
    // so the first bound fails. "10-20" gives {10, 20}.
    const QStringList bounds = QString::fromStdString(text).split(QLatin1Char('-'));
    bool firstOk = false;
    bool lastOk = false;
    const int first = bounds.size() == 2 ? bounds[0].toInt(&firstOk) : 0;
    const int last = bounds.size() == 2 ? bounds[1].toInt(&lastOk) : 0;
    if (!firstOk || !lastOk || first < 1 || last > 247 || first > last) {
        throw UsageError{QStringLiteral("--addresses: ожидается диапазон A-B в пределах 1-247")};
    }
    return {first, last};
}

}  // namespace

int RunSearch(CommandContext& context) {
    settings::SearchOptions options;
    const std::optional<std::string> ports = context.args.TakeOption("--ports");
    const std::optional<std::string> addresses = context.args.TakeOption("--addresses");
    context.args.Finish();
    // Without --ports, the ports present on the system are searched; empty names in the list are
    // skipped.
    const QStringList names = ports
                                  ? QString::fromStdString(*ports).split(QLatin1Char(','), Qt::SkipEmptyParts)
                                  : settings::PresentSerialPorts();
    options.ports = {names.begin(), names.end()};
    if (addresses) {
        std::tie(options.firstAddress, options.lastAddress) = AddressRange(*addresses);
    }
    // Only the retry count comes from the connection. ResolveConnection can still throw Failure on
    // an unreadable profile.
    options.retries = ResolveConnection(context.connection).retries;

    // Every callback locks this mutex, so rows, notices and the progress line never interleave.
    std::mutex mutex;
    // One share per port. The progress shown is the least advanced port: shares 0.5 and 0.2 show
    // 20.
    std::vector<double> shares(options.ports.size(), 0.0);
    bool passedOver = false;
    const settings::SearchEvents events{
        [](std::size_t, const QString&) {},
        [&mutex](const settings::SearchRow& row) {
            const std::lock_guard lock(mutex);
            // The progress line is closed before each row is printed to standard output.
            EndProgress();
            PrintResult(QStringList{row.port, row.name, row.id, row.settings}.join(QLatin1Char('\t')));
        },
        [&mutex, &shares](std::size_t port, const settings::SearchPosition& position) {
            const std::lock_guard lock(mutex);
            shares[port] = position.share;
            ShowProgress(static_cast<int>(100 * *std::min_element(shares.begin(), shares.end())));
        },
        [&mutex, &passedOver](std::size_t, const QString& notice) {
            const std::lock_guard lock(mutex);
            EndProgress();
            PrintMessage(notice);
            // A notice means part of the list was passed over, which makes the exit status 1.
            passedOver = true;
        },
        [&mutex, &passedOver, &options](std::size_t port) {
            const std::lock_guard lock(mutex);
            EndProgress();
            PrintMessage(settings::PortNotOpenedText(options.ports[port]));
            passedOver = true;
        }};
    // The flag is never cleared here, so the search always runs to its end.
    const std::atomic<bool> running{true};
    settings::RunSearch(options, events, running);
    EndProgress();
    // A port of the list that could not be searched is a failure, even when other ports found relays.
    return passedOver ? kExitFailure : kExitSuccess;
}

}  // namespace qav::cli
