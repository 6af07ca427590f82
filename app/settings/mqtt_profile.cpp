/*
 * Reads and writes the keys of the profile's mqtt section through the platform profile helpers.
 * Reading starts from MqttProfile's defaults and overwrites only the keys that are present, then
 * puts back the default topic and port when they are empty or invalid. Writing stores the six keys
 * in a fixed order, the port as decimal text.
 */
#include "mqtt_profile.h"

#include <charconv>

#include "private_profile.h"

namespace qav::settings {
namespace {

constexpr std::string_view kSection = "mqtt";

}  // namespace

MqttProfile ReadMqttProfile(const std::filesystem::path& profile) {
    MqttProfile settings;
    const auto read = [&](std::string_view key, std::string& into) {
        // A missing key leaves the field at its default.
        if (const std::optional<std::string> value = platform::ReadProfileString(profile, kSection, key)) {
            into = *value;
        }
    };
    read("host", settings.host);
    read("topic", settings.topic);
    read("username", settings.username);
    read("password_file", settings.passwordFile);
    read("tls_ca", settings.tlsCa);
    // A topic key that is present but empty also falls back to "qav510".
    if (settings.topic.empty()) {
        settings.topic = "qav510";
    }
    std::string port;
    read("port", port);
    int value = 0;
    // The whole text must be a number: "1883x" stops early, "70000" is out of range and "" is
    // empty, and each of them keeps 1883.
    const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
    if (!port.empty() && error == std::errc() && end == port.data() + port.size() && value >= 1 &&
        value <= 65535) {
        settings.port = value;
    }
    return settings;
}

bool WriteMqttProfile(const std::filesystem::path& profile, const MqttProfile& settings) {
    const std::pair<std::string_view, std::string> keys[] = {
        {"host", settings.host},         {"port", std::to_string(settings.port)},  {"topic", settings.topic},
        {"username", settings.username}, {"password_file", settings.passwordFile}, {"tls_ca", settings.tlsCa},
    };
    for (const auto& [key, value] : keys) {
        // The first failure stops the loop, so the keys after it are not written.
        if (!platform::WriteProfileString(profile, kSection, key, value)) {
            return false;
        }
    }
    return true;
}

}  // namespace qav::settings
