// One qav510 watch pass over N relays on one simulated RTU line at 19200 bit/s, beside the line's physical
// limit for the same transactions (goal: within 10 %): every character of 11 bits (start, 8 data, 2 stop, as
// the link sets the line up), and each frame, request and reply, followed by the 3.5-character silence that
// ends it. The simulator paces request, silence and reply (the request reaches it at once over the
// pseudo-terminal); the master keeps the silence after the reply before its next request. The pass's time
// is shown split into the two.
//
//   bench_feed_rtu [RELAYS] [PASSES]     (8, 5)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "QAV508DLL.h"
#include "register_source.h"
#include "relay_reader.h"
#include "rtu_simulator.h"
#include "sim_process.h"

namespace {

// Counts the transactions and the characters they put on the line.
class CountingSource : public qav::monitor::RegisterSource {
public:
    int32_t Read(int32_t address, int32_t first, int32_t count, uint8_t* buffer, int32_t size,
                 int32_t retries) override {
        const int32_t result = link_.Read(address, first, count, buffer, size, retries);
        ++transactions;
        characters += 8 + 5 + 2 * count;  // request; reply: address, function, byte count, data, CRC
        return result;
    }
    long transactions = 0;
    long characters = 0;

private:
    qav::monitor::LinkRegisterSource link_;
};

// Where a pass's time goes: from each request's hand-over to the port to the end of its attempt (the line,
// the simulator and the wake-ups on both sides), and the rest (the master between transactions).
struct AttemptClock {
    std::chrono::steady_clock::time_point sent;
    double inAttempts = 0;
    double worstAttempt = 0;

    static void Report(void* context, int32_t direction, const uint8_t*, int32_t, int32_t) {
        auto& clock = *static_cast<AttemptClock*>(context);
        const auto now = std::chrono::steady_clock::now();
        if (direction == QAV_TRACE_SENT) {
            clock.sent = now;
            return;
        }
        const double attempt = std::chrono::duration<double>(now - clock.sent).count();
        clock.inAttempts += attempt;
        clock.worstAttempt = std::max(clock.worstAttempt, attempt);
    }
};

}  // namespace

int main(int argc, char** argv) {
    const int relays = argc > 1 ? std::atoi(argv[1]) : 8;
    const int passes = argc > 2 ? std::atoi(argv[2]) : 5;
    std::vector<std::string> args = {"--baud", "19200", "--param", "151=50", "--running"};
    for (int a = 1; a <= relays; ++a) {
        args.push_back("--address");
        args.push_back(std::to_string(a));
    }
    qav::test::SimProcess sim(args, qav::test::SimProcess::Serial::kRtu);
    if (!qav::bench::OpenRtuLink(sim)) {
        return 1;
    }
    CountingSource source;
    std::vector<qav::feed::RelayReader> readers;
    for (int a = 1; a <= relays; ++a) {
        readers.emplace_back(source, a);
    }
    std::vector<qav::feed::AlarmEvent> events;
    const QString link = QString::fromStdString(sim.SerialPath());
    for (auto& reader : readers) {  // identities, outside the measured passes
        reader.ReadPass(link, 0, events);
    }
    constexpr double kBaud = 19200;
    constexpr double kBitsPerCharacter = 11;
    constexpr double kSilence = 3.5;  // characters
    double best = 1e9;
    double worst = 0;
    double total = 0;
    long offline = 0;
    AttemptClock attempts;
    DLL_SetTraceCallback(&AttemptClock::Report, &attempts);
    for (int p = 0; p < passes; ++p) {
        source.transactions = 0;
        source.characters = 0;
        attempts = {};
        const auto start = std::chrono::steady_clock::now();
        for (auto& reader : readers) {
            offline += reader.ReadPass(link, 0, events).online ? 0 : 1;
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const auto lineTime = [](double characters) { return characters * kBitsPerCharacter / kBaud; };
        const double silences = lineTime(kSilence * static_cast<double>(source.transactions));
        const double frames = lineTime(static_cast<double>(source.characters));
        const double limit = frames + 2 * silences;
        const double ratio = seconds / limit;
        best = std::min(best, ratio);
        worst = std::max(worst, ratio);
        total += ratio;
        std::printf(
            "pass %d: %ld transactions, %.3f s beside a limit of %.3f s (%+.1f %%); request, silence and "
            "reply %.3f s beside %.3f s, worst %.1f ms; after the replies %.3f s beside %.3f s of silence\n",
            p + 1, source.transactions, seconds, limit, 100 * (ratio - 1), attempts.inAttempts,
            frames + silences, 1000 * attempts.worstAttempt, seconds - attempts.inAttempts, silences);
    }
    DLL_SetTraceCallback(nullptr, nullptr);
    COM_Close();
    double load = 0;
    if (std::FILE* file = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(file, "%lf", &load) != 1) {
            load = 0;
        }
        std::fclose(file);
    }
    std::printf(
        "relays %d on one RTU line at 19200 bit/s: mean %+.1f %% (best %+.1f %%, worst %+.1f %%) beside the "
        "line's limit (goal within 10 %%); %ld offline records; load average %.2f\n",
        relays, 100 * (total / passes - 1), 100 * (best - 1), 100 * (worst - 1), offline, load);
    return 0;
}
