// watch [--addresses LIST] [--interval SECONDS] [--count N] [--quiet] [--prometheus FILE] [--mqtt ...]: the
// relays of the link polled pass after pass, each pass's records on standard output, in a Prometheus file and
// on a broker.
#include <QFile>
#include <charconv>
#include <cstdio>
#include <memory>
#include <stdexcept>

#include "address_list.h"
#include "archive_follower.h"
#include "cli_errors.h"
#include "cli_output.h"
#include "command_table.h"
#include "event_archive.h"
#include "mqtt_sink.h"
#include "program_root.h"
#include "record_sinks.h"
#include "watch_loop.h"

namespace qav::cli {

namespace {

// Builds the usage error that names the option and the rejected text.
UsageError BadValue(const char* option, const std::string& value) {
    return {QStringLiteral("Недопустимое значение параметра %1: %2")
                .arg(QLatin1String(option), QString::fromStdString(value))};
}

// Reads a decimal number of seconds and accepts 0.001 to 86400. "2s" is refused because the parse
// must reach the end of the text. `!(seconds >= 0.001)` also refuses a NaN.
std::chrono::milliseconds Interval(const std::string& text) {
    double seconds = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !(seconds >= 0.001) ||
        seconds > 86400) {
        throw BadValue("--interval", text);
    }
    // Rounded to whole milliseconds, half up: "1.5" gives 1500 ms, and "0.0015" gives 1.5 + 0.5,
    // which is 2 ms.
    return std::chrono::milliseconds(static_cast<long>(seconds * 1000 + 0.5));
}

// Accepts only a whole number of at least 1; "0", "-3" and "5x" are refused.
long Count(const std::string& text) {
    long count = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || count < 1) {
        throw BadValue("--count", text);
    }
    return count;
}

// The broker options; nothing when --mqtt is absent (the others are refused without it).
std::optional<feed::MqttSettings> MqttOptions(CommandArgs& args) {
    // All six broker options are taken before any check, so that every one is consumed from the
    // arguments.
    const std::optional<std::string> mqtt = args.TakeOption("--mqtt");
    const std::optional<std::string> topic = args.TakeOption("--topic");
    const std::optional<std::string> clientId = args.TakeOption("--client-id");
    const std::optional<std::string> username = args.TakeOption("--username");
    const std::optional<std::string> passwordFile = args.TakeOption("--password-file");
    const std::optional<std::string> tlsCa = args.TakeOption("--tls-ca");
    if (!mqtt) {
        if (topic || clientId || username || passwordFile || tlsCa) {
            throw UsageError{QStringLiteral("Параметры брокера MQTT указаны без --mqtt HOST:PORT")};
        }
        return std::nullopt;
    }
    // Either both are given or neither is.
    if (username.has_value() != passwordFile.has_value()) {
        throw UsageError{QStringLiteral("--username и --password-file указываются вместе")};
    }
    feed::MqttSettings settings;
    // Splits at the last colon: "broker:1883" gives host "broker" and port 1883. With no colon the
    // whole text is the host and the port keeps its default. "host:" fails the port check, and
    // ":1883" fails the empty-host check.
    const std::size_t colon = mqtt->rfind(':');
    settings.host = mqtt->substr(0, colon);
    if (colon != std::string::npos) {
        const std::string port = mqtt->substr(colon + 1);
        const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), settings.port);
        if (port.empty() || error != std::errc() || end != port.data() + port.size() || settings.port < 1 ||
            settings.port > 65535) {
            throw BadValue("--mqtt", *mqtt);
        }
    }
    if (settings.host.empty()) {
        throw BadValue("--mqtt", *mqtt);
    }
    if (topic) {
        // The topic must not be empty and must not contain the MQTT wildcard characters + or #.
        if (topic->empty() || topic->find_first_of("+#") != std::string::npos) {
            throw BadValue("--topic", *topic);
        }
        settings.topic = *topic;
    }
    settings.clientId = clientId.value_or("");
    settings.tlsCa = tlsCa.value_or("");
    if (username) {
        // A password file that cannot be opened is a Failure (kExitFailure), not a usage error.
        QFile file(QString::fromStdString(*passwordFile));
        if (!file.open(QIODevice::ReadOnly)) {
            throw Failure{QStringLiteral("Невозможно прочитать файл пароля %1: %2")
                              .arg(file.fileName(), file.errorString())};
        }
        // The first line, without its line end.
        settings.username = *username;
        // Only the first line is used, with surrounding whitespace trimmed; an empty file gives an
        // empty password.
        settings.password = file.readLine().trimmed().toStdString();
    }
    return settings;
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
    const std::optional<feed::MqttSettings> mqtt = MqttOptions(args);
    // Called after every option and flag has been taken.
    args.Finish();
    options.connection = ResolveConnection(context.connection);
    if (addresses) {
        const std::optional<std::vector<int>> list = feed::ParseAddressList(*addresses);
        if (!list) {
            throw BadValue("--addresses", *addresses);
        }
        options.addresses = *list;
    } else {
        // Without --addresses, only the connection's own device address is polled.
        options.addresses = {options.connection.deviceAddress};
    }
    if (interval) {
        options.interval = Interval(*interval);
    }
    if (count) {
        options.count = Count(*count);
    }
    // "--prometheus" with an empty path is refused.
    if (prometheus && prometheus->empty()) {
        throw BadValue("--prometheus", *prometheus);
    }

    std::vector<feed::RecordSink*> sinks;
    // The JSON and Prometheus sinks are always constructed but attached only as the options ask.
    // The Prometheus sink gets an empty path when the option is absent.
    feed::JsonLinesSink json(stdout);
    if (!quiet) {
        sinks.push_back(&json);
    }
    feed::PrometheusSink file(QString::fromStdString(prometheus.value_or("")), PrintMessage);
    if (prometheus) {
        sinks.push_back(&file);
    }
    // Destroyed in reverse order: archived, follower, broker, publisher. Each sink goes before the
    // object it was built on.
    std::unique_ptr<feed::MqttPublisher> publisher;
    std::unique_ptr<feed::MqttSink> broker;
    std::unique_ptr<feed::ArchiveFollower> follower;
    std::unique_ptr<feed::ArchiveSink> archived;
    if (mqtt) {
        try {
            // A std::runtime_error from the publisher's constructor becomes a Failure prefixed
            // "MQTT:".
            publisher = std::make_unique<feed::MqttPublisher>(*mqtt);
        } catch (const std::runtime_error& error) {
            throw Failure{QStringLiteral("MQTT: %1").arg(QString::fromLocal8Bit(error.what()))};
        }
        broker = std::make_unique<feed::MqttSink>(*publisher);
        sinks.push_back(broker.get());
        // The archive's events of the watched relays, appended from now on by the panel and qav510.
        follower = std::make_unique<feed::ArchiveFollower>(
            archive::ArchivePath(platform::ProgramRoot()), feed::LinkName(options.connection),
            options.addresses,
            [&publisher](int address, const QByteArray& event) { publisher->PublishEvent(address, event); });
        archived = std::make_unique<feed::ArchiveSink>(*follower);
        sinks.push_back(archived.get());
    }
    // The termination signals are caught before the loop starts; RunWatch blocks, and the
    // publisher is stopped only after it returns.
    feed::StopRequest stop;
    stop.CatchTerminationSignals();
    feed::RunWatch(options, sinks, stop);
    if (publisher) {
        publisher->Stop();
    }
    // kExitSuccess whenever RunWatch returns normally.
    return kExitSuccess;
}

}  // namespace qav::cli
