// The device search of four pseudo-terminal ports with one relay on each, all 247 addresses: the ports side
// by side (one worker each, as the search runs) beside one port after another (the sum over the ports, as a
// single search thread would take them). Goal: no more than the slowest single port plus 10 %.
//
//   bench_device_search [STEPS]   STEPS 1 to 4 of the search's line settings (default 1: 9600 8N2 RTU; each
//                                  step costs about 74 s per port at 247 addresses)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "device_search.h"
#include "sim_process.h"

namespace {

using qav::settings::SearchOptions;
using qav::test::SimProcess;
using Clock = std::chrono::steady_clock;

double Seconds(const SearchOptions& options, std::size_t& found) {
    std::atomic<bool> running{true};
    std::atomic<std::size_t> rows{0};
    const auto start = Clock::now();
    qav::settings::RunSearch(
        options, {[](std::size_t, const QString&) {}, [&rows](const auto&) { ++rows; }, {}, {}, {}}, running);
    found = rows.load();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    const int steps = argc > 1 ? std::atoi(argv[1]) : 1;
    if (steps < 1 || steps > 4) {
        std::fprintf(stderr, "usage: bench_device_search [STEPS 1-4]\n");
        return 2;
    }
    std::vector<std::unique_ptr<SimProcess>> relays;
    SearchOptions options;
    options.steps.resize(static_cast<std::size_t>(steps));
    options.retries = 0;
    const char* addresses[] = {"17", "80", "160", "240"};
    for (const char* address : addresses) {
        relays.push_back(std::make_unique<SimProcess>(std::vector<std::string>{"--address", address},
                                                      SimProcess::Serial::kRtu));
        options.ports.push_back(QString::fromStdString(relays.back()->SerialPath()));
    }

    std::size_t found = 0;
    const double sideBySide = Seconds(options, found);
    std::printf("4 ports side by side: %.1f s, %zu relays found\n", sideBySide, found);
    double sum = 0;
    double slowest = 0;
    for (const QString& port : std::vector<QString>(options.ports)) {
        SearchOptions one = options;
        one.ports = {port};
        std::size_t foundOne = 0;
        const double seconds = Seconds(one, foundOne);
        std::printf("  %s alone: %.1f s, %zu found\n", port.toStdString().c_str(), seconds, foundOne);
        sum += seconds;
        slowest = std::max(slowest, seconds);
    }
    std::printf("one port after another (sum): %.1f s\n", sum);
    std::printf("side by side / slowest single port: %.3f (goal <= 1.10): %s\n", sideBySide / slowest,
                sideBySide <= 1.10 * slowest ? "met" : "NOT met");
    std::printf("side by side / sum: %.3f\n", sideBySide / sum);
    return 0;
}
