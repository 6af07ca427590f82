// qav510 watch polling 32 relays behind one simulated Modbus TCP gateway every second for 60 s, publishing to
// a real mosquitto on loopback: its CPU share and resident memory (goals: under 2 % of one core, under 30
// MB), and the delay from a value's change in the simulator to its arrival at a subscriber (goal: under 1.5
// intervals).
//
//   bench_feed_gateway [SECONDS] [RELAYS]     (60, 32)
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "mqtt_broker.h"
#include "sim_process.h"

namespace {

using Clock = std::chrono::steady_clock;

// utime + stime of a process in clock ticks, and its VmRSS in kB.
struct ProcessSample {
    // Both values stay -1 when the /proc files cannot be read.
    long ticks = -1;
    long residentKb = -1;
};

// The comm field in parentheses may contain spaces, so parsing starts after the last ')'. Two
// characters later comes field 3. Fields 14 and 15 are utime and stime.
ProcessSample Sample(pid_t pid) {
    ProcessSample sample;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    const std::size_t close = text.rfind(')');
    if (close != std::string::npos) {
        std::istringstream fields(text.substr(close + 2));
        std::string field;
        long utime = 0;
        long stime = 0;
        for (int k = 3; k <= 15 && fields >> field; ++k) {
            if (k == 14) {
                utime = std::stol(field);
            } else if (k == 15) {
                stime = std::stol(field);
            }
        }
        sample.ticks = utime + stime;
    }
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        // rfind at position 0 tests for a prefix. stol skips the leading spaces and stops at "
        // kB".
        if (line.rfind("VmRSS:", 0) == 0) {
            sample.residentKb = std::stol(line.substr(6));
        }
    }
    return sample;
}

double Row15(const qav::test::MqttMessage& message) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(message.payload))
        .object()[QStringLiteral("values")]
        .toArray()[15]
        .toDouble(-1);
}

}  // namespace

int main(int argc, char** argv) {
    // atoi gives 0 for a non-numeric argument.
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    const int relays = argc > 2 ? std::atoi(argv[2]) : 32;
    std::vector<std::string> args = {"--param", "151=50", "--running"};
    for (int a = 1; a <= relays; ++a) {
        args.push_back("--address");
        args.push_back(std::to_string(a));
    }
    qav::test::SimProcess sim(args);
    qav::test::MqttBroker broker;
    // The subscriber exists before watch starts, so no early state message is lost. The '+'
    // wildcard matches every relay's topic.
    qav::test::MqttSubscriber subscriber(broker.Port(), "qav510/+/state");
    const std::string count = std::to_string(seconds);
    const std::string tcp = "127.0.0.1:" + std::to_string(sim.TcpPort());
    const std::string mqtt = "127.0.0.1:" + std::to_string(broker.Port());
    const std::string addresses = "1-" + std::to_string(relays);

    // The child's stdout goes to /dev/null. _exit(127) after a failed exec keeps the child from
    // running the parent's loop and destructors.
    const pid_t watch = fork();
    if (watch == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        execl(QAV510_TOOL, "qav510", "--tcp", tcp.c_str(), "watch", "--addresses", addresses.c_str(),
              "--interval", "1", "--count", count.c_str(), "--quiet", "--mqtt", mqtt.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    const auto start = Clock::now();
    ProcessSample last;
    long peakKb = 0;
    std::vector<double> delays;
    int change = 0;
    // Changes start 3 s in and stop 3 s before the end, so every change falls inside polled
    // passes.
    auto nextChange = start + std::chrono::seconds(3);
    // The value changes on one relay every 2.3 s, at varying points of the 1 s pass cycle.
    struct Pending {
        int relay;
        double value;
        Clock::time_point at;
    };
    std::vector<Pending> pending;
    // Runs until watch exits, sampling every 100 ms. last keeps the latest readable sample, so CPU
    // time is at most one poll stale.
    while (waitpid(watch, nullptr, WNOHANG) == 0) {
        const ProcessSample now = Sample(watch);
        if (now.ticks >= 0) {
            last = now;
            peakKb = std::max(peakKb, now.residentKb);
        }
        if (Clock::now() >= nextChange && Clock::now() < start + std::chrono::seconds(seconds - 3)) {
            // Round robin: change 0 goes to relay 1, and change 32 goes to relay 1 again with
            // value 332. Values cycle from 300 to 399.
            const int relay = change % relays + 1;
            const double value = 300 + change % 100;
            sim.Command("@" + std::to_string(relay) + " set 45 " + std::to_string(static_cast<int>(value)));
            pending.push_back({relay, value, Clock::now()});
            ++change;
            // Stepping from the schedule, not from now, avoids drift. The 2.3 s step lands at a
            // different phase of each 1 s pass.
            nextChange += std::chrono::milliseconds(2300);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    // Each change is matched after watch has finished, waiting at most 100 ms per change.
    for (const Pending& p : pending) {
        const std::string topic = "qav510/" + std::to_string(p.relay) + "/state";
        const qav::test::MqttMessage arrived = subscriber.WaitFor(
            [&](const qav::test::MqttMessage& m) {
                // received > at keeps an earlier message carrying the same value, which repeats
                // every 100 changes, from counting.
                return m.topic == topic && m.received > p.at && Row15(m) == p.value;
            },
            std::chrono::milliseconds(100));
        // An empty topic means no matching message arrived, so the change is left out of the
        // delays.
        if (!arrived.topic.empty()) {
            delays.push_back(std::chrono::duration<double>(arrived.received - p.at).count());
        }
    }
    // Converts ticks to seconds. For example, 120 ticks at 100 Hz is 1.2 s, which over 60 s gives
    // 2 %.
    const double cpu = static_cast<double>(last.ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
    // Sorted so that the middle element is the median and back() is the maximum.
    std::sort(delays.begin(), delays.end());
    const double mean = delays.empty() ? 0 : [&] {
        double sum = 0;
        for (double d : delays)
            sum += d;
        return sum / static_cast<double>(delays.size());
    }();
    std::printf("relays %d behind one gateway, interval 1 s, %d passes in %.1f s\n", relays, seconds,
                elapsed);
    std::printf("watch CPU %.2f s = %.2f %% of one core (goal < 2 %%)\n", cpu, 100 * cpu / elapsed);
    std::printf("watch resident memory peak %.1f MB (goal < 30 MB)\n", static_cast<double>(peakKb) / 1024);
    // Fewer delays than pending changes means some changes were never seen.
    std::printf(
        "change to subscriber: %zu of %zu changes seen; mean %.3f s, median %.3f s, max %.3f s "
        "(goal < 1.5 s)\n",
        delays.size(), pending.size(), mean, delays.empty() ? 0 : delays[delays.size() / 2],
        delays.empty() ? 0 : delays.back());
    return 0;
}
