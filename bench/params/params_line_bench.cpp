// How long the editor's read-all and write-all take on a Modbus RTU line at 19200 bit/s (the simulator on a
// pseudo-terminal pacing its replies as the line would), beside the line's physical limit for the same
// single-register transactions: request, 3.5 characters of silence, reply, 3.5 characters of silence, at 11
// bits a character. Then the same while the poller shares the line through the request gate.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "QAV508DLL.h"
#include "counting_display.h"
#include "poller.h"
#include "relay_parameters.h"
#include "rtu_simulator.h"
#include "sim_process.h"

namespace qav::params {
namespace {

constexpr double kCharacterSeconds = 11.0 / 19200.0;
constexpr double kSilence = 3.5;
constexpr double kReadRequest = 8, kReadReply = 7;    // one register
constexpr double kWriteRequest = 8, kWriteReply = 8;  // the echo

// The line's physical limit: request, silence, reply, silence.
double TransactionSeconds(double request, double reply) {
    return (request + kSilence + reply + kSilence) * kCharacterSeconds;
}

// What the simulator holds the line for: request, silence, reply (the silence after the reply overlaps the
// master's turnaround).
double PacedSeconds(double request, double reply) {
    return (request + kSilence + reply) * kCharacterSeconds;
}

class CountingPrompt final : public platform::Prompt {
public:
    platform::PromptAnswer Ask(const platform::PromptRequest&) override {
        ++failures;
        return platform::PromptAnswer::Continue;
    }
    std::atomic<int> failures{0};
};

// The poller's reads, with the line time each took.
class MeteredSource : public monitor::RegisterSource {
public:
    int32_t Read(int32_t address, int32_t first, int32_t count, uint8_t* buffer, int32_t size,
                 int32_t retries) override {
        const int32_t result = link_.Read(address, first, count, buffer, size, retries);
        if (result >= 2 * count) {
            ++transactions;
            lineMicros += static_cast<long>(1e6 * PacedSeconds(8, 5 + 2.0 * count));
        }
        return result;
    }
    std::atomic<long> transactions{0};
    std::atomic<long> lineMicros{0};

private:
    monitor::LinkRegisterSource link_;
};

template <class F>
double Seconds(F&& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Report(const char* what, double seconds, int transactions, double limit, double paced, int failures) {
    std::printf(
        "%-34s %6.3f s for %d transactions (%.2f ms each); line limit %6.3f s (%+.1f %%); simulator's "
        "pacing %6.3f s (%+.1f %%)%s\n",
        what, seconds, transactions, 1000.0 * seconds / transactions, limit, 100.0 * (seconds / limit - 1.0),
        paced, 100.0 * (seconds / paced - 1.0), failures > 0 ? " (FAILED ROWS)" : "");
}

int Run() {
    test::SimProcess sim({"--baud", "19200", "--param", "151=50"}, test::SimProcess::Serial::kRtu);
    if (!bench::OpenRtuLink(sim)) {
        return 1;
    }
    const RelayTarget target{1, 0};
    const int editable = 92;
    const double readLimit = kParameterCount * TransactionSeconds(kReadRequest, kReadReply);
    const double writeLimit = editable * TransactionSeconds(kWriteRequest, kWriteReply);
    const double readPaced = kParameterCount * PacedSeconds(kReadRequest, kReadReply);
    const double writePaced = editable * PacedSeconds(kWriteRequest, kWriteReply);

    ParameterSet set(15);
    CountingPrompt prompt;
    for (int run = 0; run < 3; ++run) {
        Report("read-all, line of its own", Seconds([&] { ReadAllParameters(set, target, prompt, {}); }),
               kParameterCount, readLimit, readPaced, prompt.failures);
        Report("write-all, line of its own",
               Seconds([&] { WriteAllParameters(set, target, false, prompt, {}); }), editable, writeLimit,
               writePaced, prompt.failures);
    }

    MeteredSource source;
    monitor::MeasureArray measures;
    monitor::AlarmMarks marks;
    monitor::CountingDisplay display;
    monitor::LinkStatus status;
    monitor::Poller poller({source, measures, marks, display, status, [] { return 0; }});
    poller.Start(1);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    for (int run = 0; run < 3; ++run) {
        const long pollerBefore = source.lineMicros;
        const long pollerCountBefore = source.transactions;
        const double read = Seconds([&] { ReadAllParameters(set, target, prompt, {}); });
        const double pollerLine = static_cast<double>(source.lineMicros - pollerBefore) / 1e6;
        Report("read-all, poller sharing the line", read, kParameterCount, readLimit, readPaced,
               prompt.failures);
        std::printf(
            "    meanwhile the poller made %ld reads (%.3f s of line time): the parameters had %.0f %% of "
            "the line, the poller %.0f %%, idle %.0f %%\n",
            source.transactions - pollerCountBefore, pollerLine, 100.0 * readLimit / read,
            100.0 * pollerLine / read, 100.0 * (1.0 - (readLimit + pollerLine) / read));
        const long writeBefore = source.lineMicros;
        const double write = Seconds([&] { WriteAllParameters(set, target, false, prompt, {}); });
        const double pollerWriteLine = static_cast<double>(source.lineMicros - writeBefore) / 1e6;
        Report("write-all, poller sharing the line", write, editable, writeLimit, writePaced,
               prompt.failures);
        std::printf("    the parameters had %.0f %% of the line, the poller %.0f %%\n",
                    100.0 * writeLimit / write, 100.0 * pollerWriteLine / write);
    }
    poller.RequestStop();
    COM_Close();
    poller.Join();
    return 0;
}

}  // namespace
}  // namespace qav::params

int main() {
    return qav::params::Run();
}
