// One qav510 watch pass over N relays on one simulated RTU line at 19200 bit/s, beside the line's physical
// limit for the same transactions (goal: within 10 %): every character of 11 bits (8 data, 2 stop), and each
// frame followed by the 3.5-character silence that ends it. The simulator paces a transaction as request,
// one silence and reply (the request reaches it at once over the pseudo-terminal): the limit with one silence
// a transaction is what this line can give at best, and the one with two what a real line gives.
//
//   bench_feed_rtu [RELAYS] [PASSES]     (8, 5)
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
    double worst = 0;
    double total = 0;
    double totalPhysical = 0;
    long offline = 0;
    for (int p = 0; p < passes; ++p) {
        source.transactions = 0;
        source.characters = 0;
        const auto start = std::chrono::steady_clock::now();
        for (auto& reader : readers) {
            offline += reader.ReadPass(link, 0, events).online ? 0 : 1;
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const auto limit = [&](double silences) {
            return (static_cast<double>(source.characters) +
                    silences * 3.5 * static_cast<double>(source.transactions)) *
                   kBitsPerCharacter / kBaud;
        };
        const double ratio = seconds / limit(1);
        worst = std::max(worst, ratio);
        total += ratio;
        totalPhysical += seconds / limit(2);
        std::printf(
            "pass %d: %ld transactions, %.3f s; limit %.3f s with one silence a transaction (%+.1f %%), "
            "%.3f s with two (%+.1f %%)\n",
            p + 1, source.transactions, seconds, limit(1), 100 * (ratio - 1), limit(2),
            100 * (seconds / limit(2) - 1));
    }
    COM_Close();
    std::printf(
        "relays %d on one RTU line at 19200 bit/s: mean %+.1f %%, worst %+.1f %% beside the simulated "
        "line's limit (goal within 10 %%); mean %+.1f %% beside a real line's; %ld offline records\n",
        relays, 100 * (total / passes - 1), 100 * (worst - 1), 100 * (totalPhysical / passes - 1), offline);
    return 0;
}
