// qav510-profile: writes the connection part of a program profile from the command line, for demos, scripts
// and tests that start the panel against a known relay (and record it). Fields not named keep what the
// profile holds.
#include <arpa/inet.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "settings_store.h"

namespace {

// Exit status 2 marks a usage error, apart from 1 for a damaged profile or a failed write. Every
// refused option or value returns through here.
int Usage() {
    std::fputs(
        "Usage: qav510-profile PROFILE [options]\n"
        "  --tcp A.B.C.D:PORT   connect through Modbus TCP\n"
        "  --port NAME|PATH     connect through a serial port (COM1, ttyUSB0, /path/to/pty)\n"
        "  --ascii | --rtu      serial framing (default RTU)\n"
        "  --baud 9600|19200\n"
        "  --address N          the relay's Modbus address (0 to 255)\n"
        "  --autoconnect        connect when the panel starts\n"
        "  --autostart          start the panel with the desktop session\n"
        "  --autorecord         record the relay to the day files from the panel's start\n",
        stderr);
    return 2;
}

// The array is zeroed first so no tail of a longer earlier name survives. The copy stops one
// element short of the end, so a terminator always remains and longer names are cut. copy_n widens
// each char to the array's 16-bit element.
void SetPort(qav::settings::_tagSTRUCT_SETTINGS& s, std::string_view name) {
    std::fill(std::begin(s.szPort), std::end(s.szPort), u'\0');
    const std::size_t size = std::min(name.size(), std::size(s.szPort) - 1);
    std::copy_n(name.begin(), size, s.szPort);  // names and paths here are ASCII
}

bool SetTcp(qav::settings::_tagSTRUCT_SETTINGS& s, const std::string& target) {
    const auto colon = target.rfind(':');
    in_addr address{};
    if (colon == std::string::npos || inet_pton(AF_INET, target.substr(0, colon).c_str(), &address) != 1) {
        return false;
    }
    // atoi gives 0 for text with no leading digits, which the range check refuses. Digits followed
    // by other characters, as in "502x", are read as 502.
    const int port = std::atoi(target.c_str() + colon + 1);
    if (port < 1 || port > 65535) {
        return false;
    }
    SetPort(s, "Modbus TCP");
    s.nIpAddress = ntohl(address.s_addr);
    s.nTcpPort = port;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // The profile path must come first. A leading dash means it was left out, and it would
    // otherwise be taken as a file name.
    if (argc < 2 || argv[1][0] == '-') {
        return Usage();
    }
    const std::string profile = argv[1];
    const qav::settings::StoredSettings stored = qav::settings::ReadStoredSettings(profile);
    // A damaged profile stops the tool before anything is written. A profile with no record yet
    // starts from DefaultSettings instead.
    if (stored.state == qav::settings::StoredRecord::kDamaged) {
        std::fprintf(stderr,
                     "qav510-profile: the settings in %s are damaged or unreadable; nothing written\n",
                     profile.c_str());
        return 1;
    }
    auto s = stored.record.value_or(qav::settings::DefaultSettings());
    for (int i = 2; i < argc; ++i) {
        const std::string_view option = argv[i];
        // hasValue guards each argv[++i]. An option that needs a value but comes last falls
        // through to the final else and prints the usage.
        const bool hasValue = i + 1 < argc;
        if (option == "--tcp" && hasValue) {
            if (!SetTcp(s, argv[++i])) {
                return Usage();
            }
        } else if (option == "--port" && hasValue) {
            SetPort(s, argv[++i]);
        } else if (option == "--ascii" || option == "--rtu") {
            // --ascii stores 1 and --rtu stores 0. When both are given, the later one wins, as
            // with any repeated option.
            s.nProtocol = option == "--ascii" ? 1 : 0;
        } else if (option == "--baud" && hasValue) {
            const std::string_view baud = argv[++i];
            if (baud != "9600" && baud != "19200") {
                return Usage();
            }
            s.nBaudIndex = baud == "19200" ? 1 : 0;
        } else if (option == "--address" && hasValue) {
            const std::string_view text = argv[++i];
            int address = -1;
            // from_chars must consume the whole text. Both "12a" and an empty value are refused
            // rather than partly read.
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), address);
            if (error != std::errc() || end != text.data() + text.size() || address < 0 || address > 255) {
                return Usage();  // a typing slip would otherwise point the panel at another relay
            }
            s.nDevAddress = address;
        } else if (option == "--autoconnect") {
            s.bAutoConnect = 1;
        } else if (option == "--autostart") {
            s.bAutoStart = 1;
        } else if (option == "--autorecord") {
            s.bAutoRecord = 1;
        } else {
            return Usage();
        }
    }
    // Nothing is written until every option has been parsed. A bad option anywhere therefore
    // leaves the profile file as it was.
    if (!qav::settings::SaveSettings(profile, s)) {
        std::fprintf(stderr, "qav510-profile: cannot write %s\n", profile.c_str());
        return 1;
    }
    return 0;
}
