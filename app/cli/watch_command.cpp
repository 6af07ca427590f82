// watch [--addresses LIST] [--interval SECONDS] [--count N] [--quiet] [--prometheus FILE] [--mqtt ...]: the
// relays of the link polled pass after pass, each pass's records on standard output, in a Prometheus file and
// on a broker.
#include <charconv>
#include <cstdio>

#include "address_list.h"
#include "cli_errors.h"
#include "cli_output.h"
#include "command_table.h"
#include "record_sinks.h"
#include "watch_loop.h"

namespace qav::cli {

namespace {

UsageError BadValue(const char* option, const std::string& value) {
    return {QStringLiteral("Недопустимое значение параметра %1: %2")
                .arg(QLatin1String(option), QString::fromStdString(value))};
}

std::chrono::milliseconds Interval(const std::string& text) {
    double seconds = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !(seconds >= 0.001) ||
        seconds > 86400) {
        throw BadValue("--interval", text);
    }
    return std::chrono::milliseconds(static_cast<long>(seconds * 1000 + 0.5));
}

long Count(const std::string& text) {
    long count = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || count < 1) {
        throw BadValue("--count", text);
    }
    return count;
}

}  // namespace

int RunWatch(CommandContext& context) {
    CommandArgs& args = context.args;
    feed::WatchOptions options;
    const std::optional<std::string> addresses = args.TakeOption("--addresses");
    const std::optional<std::string> interval = args.TakeOption("--interval");
    const std::optional<std::string> count = args.TakeOption("--count");
    const bool quiet = args.TakeFlag("--quiet");
    const std::optional<std::string> prometheus = args.TakeOption("--prometheus");
    args.Finish();
    options.connection = ResolveConnection(context.connection);
    if (addresses) {
        const std::optional<std::vector<int>> list = feed::ParseAddressList(*addresses);
        if (!list) {
            throw BadValue("--addresses", *addresses);
        }
        options.addresses = *list;
    } else {
        options.addresses = {options.connection.deviceAddress};
    }
    if (interval) {
        options.interval = Interval(*interval);
    }
    if (count) {
        options.count = Count(*count);
    }
    if (prometheus && prometheus->empty()) {
        throw BadValue("--prometheus", *prometheus);
    }

    std::vector<feed::RecordSink*> sinks;
    feed::JsonLinesSink json(stdout);
    if (!quiet) {
        sinks.push_back(&json);
    }
    feed::PrometheusSink file(QString::fromStdString(prometheus.value_or("")), PrintMessage);
    if (prometheus) {
        sinks.push_back(&file);
    }
    feed::StopRequest stop;
    stop.CatchTerminationSignals();
    feed::RunWatch(options, sinks, stop);
    return kExitSuccess;
}

}  // namespace qav::cli
