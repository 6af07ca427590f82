// The CONNECTION options of the command line and the connection they give: the connection part of a program
// profile (the one in the program root unless --profile names another), with the options given on top.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "relay_link.h"

namespace qav::cli {

struct ConnectionOptions {
    std::optional<std::filesystem::path> profile;
    std::optional<uint32_t> ipAddress;  // --tcp
    std::optional<int32_t> tcpPort;
    std::optional<std::string> port;   // --port
    std::optional<int32_t> protocol;   // --rtu 0, --ascii 1
    std::optional<int32_t> baudIndex;  // 0 9600, 1 19200
    std::optional<int32_t> deviceAddress;
    std::optional<int32_t> timeoutMs;
    std::optional<int32_t> retries;
};

// Takes the option at args[i] when it is a connection option ("--name VALUE" or "--name=VALUE"), moving i
// past its value. False when args[i] is not one; throws UsageError for a missing or bad value.
bool TakeConnectionOption(const std::vector<std::string>& args, std::size_t& i, ConnectionOptions& options);

// The settings to connect with. Throws Failure when a profile named by --profile cannot be read, or when the
// profile in the program root holds a damaged record; a missing one gives the built-in settings.
monitor::ConnectionSettings ResolveConnection(const ConnectionOptions& options);

}  // namespace qav::cli
