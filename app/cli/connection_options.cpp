/*
 * Parses connection options from the command line into ConnectionOptions, then lays them over a
 * stored profile. TakeConnectionOption reads one option at args[i] and moves i past a value given
 * separately. ResolveConnection loads the profile named by --profile, or the default one, and
 * refuses one that cannot be read. It then overrides only the fields an option set, so an option
 * wins over the profile, and the profile wins over the built-in defaults.
 */
#include "connection_options.h"

#include <arpa/inet.h>

#include <charconv>

#include "cli_errors.h"
#include "connection_settings.h"
#include "program_root.h"
#include "settings_store.h"

namespace qav::cli {

namespace {

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

UsageError BadValue(const std::string& option, const std::string& value) {
    return {QStringLiteral("Недопустимое значение параметра %1: %2").arg(Q(option), Q(value))};
}

// The whole text must parse and fall within [min, max]. "12x", "", "+5" and " 5" are all refused,
// and so is "0" for an address, whose range is 1-247.
int32_t Number(const std::string& option, const std::string& text, int32_t min, int32_t max) {
    int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < min || value > max) {
        throw BadValue(option, text);
    }
    return value;
}

void SetTcp(const std::string& option, const std::string& text, ConnectionOptions& options) {
    // The last colon splits address from port. Without a colon, substr(0, npos) takes the whole
    // text and the port becomes 502.
    const auto colon = text.rfind(':');
    in_addr address{};
    if (inet_pton(AF_INET, text.substr(0, colon).c_str(), &address) != 1) {
        throw BadValue(option, text);
    }
    options.ipAddress = ntohl(address.s_addr);
    options.tcpPort = colon == std::string::npos ? 502 : Number(option, text.substr(colon + 1), 1, 65535);
    // --tcp clears an earlier --port, and --port clears the TCP fields, so whichever comes last
    // wins.
    options.port.reset();
}

}  // namespace

bool TakeConnectionOption(const std::vector<std::string>& args, std::size_t& i, ConnectionOptions& options) {
    std::string option = args[i];
    std::optional<std::string> inlineValue;
    // Only options starting with "--" are split at "=": "--address=5" becomes "--address" with
    // value "5".
    if (const auto equals = option.find('='); option.rfind("--", 0) == 0 && equals != std::string::npos) {
        inlineValue = option.substr(equals + 1);
        option.resize(equals);
    }
    // When the value is a separate argument, value() advances i to consume it, so the caller's
    // loop skips it. Only options that need a value call it.
    const auto value = [&]() -> std::string {
        if (inlineValue) {
            return *inlineValue;
        }
        if (i + 1 >= args.size()) {
            throw UsageError{QStringLiteral("Не указано значение параметра %1").arg(Q(option))};
        }
        return args[++i];
    };
    if (option == "--rtu" || option == "--ascii") {
        // These options take no value, so "--rtu=1" is refused.
        if (inlineValue) {
            throw BadValue(option, *inlineValue);
        }
        // Protocol 1 is ASCII and 0 is RTU.
        options.protocol = option == "--ascii" ? 1 : 0;
    } else if (option == "--profile") {
        options.profile = value();
    } else if (option == "--tcp") {
        SetTcp(option, value(), options);
    } else if (option == "--port") {
        options.port = value();
        if (options.port->empty()) {
            throw BadValue(option, *options.port);
        }
        options.ipAddress.reset();
        options.tcpPort.reset();
    } else if (option == "--baud") {
        const std::string baud = value();
        if (baud != "9600" && baud != "19200") {
            throw BadValue(option, baud);
        }
        // Baud index 0 means 9600 and 1 means 19200.
        options.baudIndex = baud == "19200" ? 1 : 0;
    } else if (option == "--address") {
        options.deviceAddress = Number(option, value(), 1, 247);
    } else if (option == "--timeout") {
        options.timeoutMs = Number(option, value(), 1, 60000);
    } else if (option == "--retries") {
        options.retries = Number(option, value(), 0, 10);
    } else {
        // An unknown option leaves i unchanged, and the caller deals with it.
        return false;
    }
    return true;
}

monitor::ConnectionSettings ResolveConnection(const ConnectionOptions& options) {
    std::optional<settings::_tagSTRUCT_SETTINGS> record;
    if (options.profile) {
        record = settings::LoadSettings(*options.profile);
        if (!record) {
            throw Failure{QStringLiteral("Невозможно прочитать настройки связи из профиля %1")
                              .arg(QString::fromStdString(options.profile->string()))};
        }
    } else {
        // A record that cannot be read must not turn into the built-in settings unseen: the command would
        // reach another relay, or none, with the operator believing his own connection is used.
        const std::filesystem::path profile = platform::ProfilePath();
        // Any state other than kDamaged goes through. The record may then be empty, in which case
        // the built-in defaults apply below.
        const settings::StoredSettings stored = settings::ReadStoredSettings(profile);
        if (stored.state == settings::StoredRecord::kDamaged) {
            throw Failure{QStringLiteral("Настройки связи в профиле %1 повреждены или не читаются; "
                                         "исправьте профиль или укажите другой параметром --profile")
                              .arg(QString::fromStdString(profile.string()))};
        }
        record = stored.record;
    }
    monitor::ConnectionSettings c =
        monitor::ConnectionSettingsFrom(record.value_or(settings::DefaultSettings()));
    // SetTcp always sets tcpPort together with ipAddress, so both are present here.
    if (options.ipAddress) {
        c.port = QStringLiteral("Modbus TCP");
        c.ipAddress = *options.ipAddress;
        c.tcpPort = *options.tcpPort;
    }
    if (options.port) {
        c.port = QString::fromStdString(*options.port);
    }
    if (options.protocol) {
        c.protocol = *options.protocol;
        c.dataBitsIndex = c.protocol == 1 ? 0 : 1;  // ASCII frames carry 7 data bits, RTU frames 8
    }
    // Each field not given on the command line keeps the profile's value.
    c.baudIndex = options.baudIndex.value_or(c.baudIndex);
    c.deviceAddress = options.deviceAddress.value_or(c.deviceAddress);
    c.timeoutMs = options.timeoutMs.value_or(c.timeoutMs);
    c.retries = options.retries.value_or(c.retries);
    return c;
}

}  // namespace qav::cli
