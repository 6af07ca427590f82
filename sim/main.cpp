// qav510-sim: the relay in software, over Modbus TCP and a serial pseudo-terminal.
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <optional>
#include <stdexcept>
#include <string>

#include "control_channel.h"
#include "controller.h"
#include "options.h"
#include "parameters.h"
#include "pty_port.h"
#include "serial_server.h"
#include "slave.h"
#include "tcp_server.h"
#include "ticker.h"

namespace {

using namespace qav::sim;

// Period passed to the Ticker along with every relay of the line.
constexpr std::chrono::milliseconds kTickPeriod{100};

// Termination signals arrive on a descriptor the control loop watches, so shutdown runs in order.
int TerminationSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    // Blocked before signalfd so these signals arrive only through the descriptor instead of
    // ending the process. Threads created after this call inherit the blocked mask.
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    const int fd = signalfd(-1, &set, SFD_CLOEXEC);
    if (fd < 0) {
        throw std::runtime_error("cannot watch termination signals");
    }
    return fd;
}

// One relay for each address (the last parameter 222 is the relay's own), or one relay.
std::deque<SharedRelay> Relays(const Options& options) {
    std::deque<SharedRelay> relays;
    // At least one relay, even when no addresses were given.
    const std::size_t count = std::max<std::size_t>(1, options.addresses.size());
    for (std::size_t i = 0; i < count; ++i) {
        RelaySettings settings;
        settings.identity = options.identity;
        settings.firmware = options.firmware;
        // Each relay gets the base seed plus its index.
        settings.seed = options.seed + i;
        settings.clock = LocalTimeNow();
        settings.parameters = options.parameters;
        if (!options.addresses.empty()) {
            settings.parameters.emplace_back(param::kAddress, options.addresses[i]);
        }
        // A deque keeps every SharedRelay at a fixed place as more are added, which the pointers
        // in `line` rely on.
        SharedRelay& relay = relays.emplace_back(settings);
        if (options.running && !relay.With([](Relay& r) { return r.Start(CommandSource::kLocal); })) {
            throw std::runtime_error("--running needs a rated motor current: add --param 151=AMPERES");
        }
    }
    return relays;
}

int Serve(const Options& options) {
    // Writes to a closed socket or pipe then fail with EPIPE instead of killing the process.
    signal(SIGPIPE, SIG_IGN);
    const int signals = TerminationSignals();

    std::deque<SharedRelay> relays = Relays(options);
    std::vector<SharedRelay*> line;
    for (SharedRelay& relay : relays) {
        line.push_back(&relay);
    }
    FaultInjector faults(options.faults, options.seed);
    if (options.silence) {
        faults.Silence(FaultInjector::Clock::now() + options.silence->first, options.silence->second);
    }
    Slave slave(line, faults, options.verbose);

    std::optional<TcpServer> tcp;
    std::string ready = "ready";
    if (options.tcp) {
        tcp.emplace(slave, options.baud);
        const uint16_t port = tcp->Listen(options.tcpHost, options.tcpPort);
        ready += " tcp=" + options.tcpHost + ":" + std::to_string(port);
    }
    std::optional<PtyPort> pty;
    std::optional<SerialServer> serial;
    if (options.serialMode) {
        pty.emplace(options.serialLink);
        serial.emplace(slave, *pty, *options.serialMode, options.baud);
        ready += " serial=" + pty->Link() + " device=" + pty->Device();
    }
    const ControlSocket control(options.controlSocket);
    Ticker ticker(line, kTickPeriod);
    if (tcp) {
        tcp->Start();
    }
    if (serial) {
        serial->Start();
    }
    // Printed only after every listener is open and the servers have started; it names the port
    // Listen returned and this process's id.
    std::printf("%s pid=%d\n", ready.c_str(), static_cast<int>(getpid()));
    std::fflush(stdout);

    Controller controller(line, faults, tcp ? &*tcp : nullptr);
    RunControlChannel(controller, signals, control);
    // On return, destructors tear down the control socket, servers and relays in reverse order of
    // construction.
    close(signals);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    try {
        options = ParseOptions(argc, argv);
    } catch (const std::invalid_argument& e) {
        std::fprintf(stderr, "qav510-sim: %s\nTry 'qav510-sim --help'.\n", e.what());
        // Exit code 2 for bad options, 1 for any failure while serving.
        return 2;
    }
    if (options.help) {
        std::fputs(Usage().c_str(), stdout);
        return 0;
    }
    try {
        return Serve(options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qav510-sim: %s\n", e.what());
        return 1;
    }
}
