// The simulator's command line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "options.h"

namespace qav::sim {
namespace {

using namespace std::chrono_literals;

// Puts the program name in argv[0] as a real command line would; the c_str pointers stay valid
// because args lives until ParseOptions returns.
Options Parse(std::vector<std::string> args) {
    std::vector<const char*> argv = {"qav510-sim"};
    for (const std::string& arg : args) {
        argv.push_back(arg.c_str());
    }
    return ParseOptions(static_cast<int>(argv.size()), argv.data());
}

TEST(Options, WithoutTransportServesTcpOnLoopback5020) {
    const Options options = Parse({});
    EXPECT_TRUE(options.tcp);
    EXPECT_EQ(options.tcpHost, "127.0.0.1");
    EXPECT_EQ(options.tcpPort, 5020);
    EXPECT_FALSE(options.serialMode.has_value());
}

TEST(Options, TransportsAlone) {
    // Naming only a serial transport switches off the default TCP server.
    Options options = Parse({"--rtu", "/tmp/x"});
    EXPECT_FALSE(options.tcp);
    EXPECT_EQ(options.serialMode, SerialMode::kRtu);
    EXPECT_EQ(options.serialLink, "/tmp/x");
    // Options take their value either as the next argument or after "="; a bare port for --tcp
    // keeps the loopback host.
    options = Parse({"--tcp", "5021", "--ascii=/tmp/y"});
    EXPECT_TRUE(options.tcp);
    EXPECT_EQ(options.tcpHost, "127.0.0.1");
    EXPECT_EQ(options.tcpPort, 5021);
    EXPECT_EQ(options.serialMode, SerialMode::kAscii);
    // HOST:PORT sets both parts, and port 0 is accepted.
    options = Parse({"--tcp", "127.0.0.2:0"});
    EXPECT_EQ(options.tcpHost, "127.0.0.2");
    EXPECT_EQ(options.tcpPort, 0);
}

TEST(Options, RelayAndFaultSettings) {
    // --exception takes SHARE:CODE, --silence takes two numbers of seconds, and --delay takes
    // milliseconds; --running and --verbose are flags without a value.
    const Options options =
        Parse({"--address", "7",         "--identity", "27",          "--firmware", "9",
               "--param",   "151=50",    "--param",    "203=-9",      "--running",  "--seed",
               "42",        "--baud",    "9600",       "--delay",     "15",         "--drop",
               "0.1",       "--corrupt", "0.2",        "--exception", "0.3:6",      "--close",
               "0.4",       "--silence", "3:2",        "--control",   "/tmp/c",     "--verbose"});
    // --address 7 appears as parameter 222 = 7 alongside the --param pairs, in the order they were
    // given.
    const std::vector<std::pair<uint16_t, int16_t>> parameters = {{222, 7}, {151, 50}, {203, -9}};
    EXPECT_EQ(options.parameters, parameters);
    EXPECT_EQ(options.identity, 27);
    EXPECT_EQ(options.firmware, 9);
    EXPECT_TRUE(options.running);
    EXPECT_EQ(options.seed, 42u);
    EXPECT_EQ(options.baud, 9600u);
    EXPECT_EQ(options.faults.responseDelay, 15ms);
    EXPECT_DOUBLE_EQ(options.faults.dropShare, 0.1);
    EXPECT_DOUBLE_EQ(options.faults.corruptShare, 0.2);
    EXPECT_DOUBLE_EQ(options.faults.exceptionShare, 0.3);
    EXPECT_EQ(options.faults.exceptionCode, 6);
    EXPECT_DOUBLE_EQ(options.faults.closeShare, 0.4);
    ASSERT_TRUE(options.silence.has_value());
    EXPECT_EQ(options.silence->first, 3s);
    EXPECT_EQ(options.silence->second, 2s);
    EXPECT_EQ(options.controlSocket, "/tmp/c");
    EXPECT_TRUE(options.verbose);
}

TEST(Options, RepeatedAddressesMakeRelaysOfOneLine) {
    // Without any --address option the address list stays empty.
    EXPECT_TRUE(Parse({}).addresses.empty()) << "one relay at the address of its parameters";
    // Several addresses, in either option form and with a transport option between them, are kept
    // in the order given; repeating one address throws.
    const Options options = Parse({"--address", "3", "--rtu", "/tmp/x", "--address=1", "--address", "8"});
    EXPECT_EQ(options.addresses, (std::vector<uint8_t>{3, 1, 8}));
    EXPECT_THROW(Parse({"--address", "3", "--address", "3"}), std::invalid_argument);
}

TEST(Options, RefusesWhatTheRelayCannotBe) {
    // Each entry breaks one rule: two serial links at once, --rtu without a path, a port above
    // 65535 or not a number, an address outside 1–247, firmware above 255, a value beyond a
    // parameter's limits (151 stops at 630), a parameter that is read-only (230) or absent (149),
    // a --param without "=", a refused baud rate, a share above 1 or not a number, exception code
    // 0, --silence with one number, a value given to a flag, and an unknown option.
    const std::vector<std::vector<std::string>> refused = {
        {"--rtu", "/tmp/a", "--ascii", "/tmp/b"},
        {"--rtu"},
        {"--tcp", "70000"},
        {"--tcp", "host:x"},
        {"--address", "0"},
        {"--address", "248"},
        {"--firmware", "256"},
        {"--param", "151=631"},
        {"--param", "230=15"},
        {"--param", "149=1"},
        {"--param", "151"},
        {"--baud", "4800"},
        {"--drop", "2"},
        {"--drop", "x"},
        {"--exception", "0.5:0"},
        {"--silence", "5"},
        {"--running=1"},
        {"--frobnicate"},
    };
    for (const auto& args : refused) {
        // The first argument names the failing case.
        EXPECT_THROW(Parse(args), std::invalid_argument) << args[0];
    }
}

TEST(Options, HelpNamesEveryOption) {
    EXPECT_TRUE(Parse({"--help"}).help);
    const std::string usage = Usage();
    // Besides every option, the usage text must name the control commands "trip BIT" and "quit".
    for (const char* option : {"--tcp [HOST:]PORT",
                               "--rtu PATH",
                               "--ascii PATH",
                               "--baud",
                               "--address",
                               "--identity",
                               "--firmware",
                               "--param",
                               "--running",
                               "--seed",
                               "--delay",
                               "--drop",
                               "--corrupt",
                               "--exception",
                               "--close",
                               "--silence",
                               "--control",
                               "--verbose",
                               "--help",
                               "trip BIT",
                               "quit"}) {
        EXPECT_NE(usage.find(option), std::string::npos) << option;
    }
}

}  // namespace
}  // namespace qav::sim
