// The panel's publishing settings: the section [mqtt] of the program profile, beside the settings record,
// which it leaves as it is. Publishing is on when the section has a host.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace qav::settings {

struct MqttProfile {
    std::string host;  // empty: the panel does not publish
    int port = 1883;
    std::string topic = "qav510";
    std::string username;
    std::string passwordFile;
    std::string tlsCa;
};

// Missing keys take their defaults; a port that is not a number from 1 to 65535 is 1883.
MqttProfile ReadMqttProfile(const std::filesystem::path& profile);
// Writes every key of the section; false, with the file unchanged from the first key that failed, when the
// file cannot be written or a value cannot be stored (a line break in it).
bool WriteMqttProfile(const std::filesystem::path& profile, const MqttProfile& settings);

}  // namespace qav::settings
