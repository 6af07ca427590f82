// Reads of 9 registers per second over Modbus TCP on loopback, through this library and through a libmodbus
// client, against one libmodbus server in a process of its own (as a gateway is: its wake-ups and its share
// of the processors are not the benchmark's); runs alternate so that a change of load hits both alike. Both
// are measured twice: on an idle machine, and with a busy loop on every processor, where a wake-up costs
// most.
#include <benchmark/benchmark.h>
#include <modbus/modbus.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "QAV508DLL.h"
#include "modbus_tcp_peer.h"

namespace {

constexpr int kRegisters = 9;
constexpr int kPairs = 5;
constexpr double kSecondsPerRun = 0.5;

// The libmodbus server in a child process, for as long as this object lives; the child dies with the
// benchmark however it ends.
class ServerProcess {
public:
    ServerProcess() {
        int pipeFds[2];
        if (pipe2(pipeFds, O_CLOEXEC) != 0) {
            throw std::runtime_error("cannot create a pipe");
        }
        pid_ = fork();
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            close(pipeFds[0]);
            const qav::test::ModbusTcpPeer peer(100);
            const uint16_t port = peer.Port();
            [[maybe_unused]] const ssize_t written = write(pipeFds[1], &port, sizeof port);
            close(pipeFds[1]);
            for (;;) {
                pause();
            }
        }
        close(pipeFds[1]);
        const bool told = pid_ > 0 && read(pipeFds[0], &port_, sizeof port_) == sizeof port_;
        close(pipeFds[0]);
        if (!told) {
            throw std::runtime_error("the libmodbus server did not start");
        }
    }
    ~ServerProcess() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    uint16_t Port() const { return port_; }

private:
    pid_t pid_ = -1;
    uint16_t port_ = 0;
};

std::unique_ptr<ServerProcess> server;

void ThroughThisLibrary(benchmark::State& state) {
    DLL_SetIOTimeout(1000);
    if (TCP_Open(u"127.0.0.1", server->Port()) != 0) {
        state.SkipWithError("cannot connect");
        return;
    }
    uint8_t buffer[2 * kRegisters];
    for (auto _ : state) {
        if (MODBUS_Read03(1, 0, kRegisters, buffer, sizeof buffer, 0) != 2 * kRegisters) {
            state.SkipWithError("read failed");
            break;
        }
        benchmark::DoNotOptimize(buffer);
    }
    TCP_Close();
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

void ThroughLibmodbus(benchmark::State& state) {
    modbus_t* client = modbus_new_tcp("127.0.0.1", server->Port());
    if (client == nullptr || modbus_connect(client) != 0) {
        state.SkipWithError("cannot connect");
        modbus_free(client);
        return;
    }
    modbus_set_slave(client, 1);
    uint16_t registers[kRegisters];
    for (auto _ : state) {
        if (modbus_read_registers(client, 0, kRegisters, registers) != kRegisters) {
            state.SkipWithError("read failed");
            break;
        }
        benchmark::DoNotOptimize(registers);
    }
    modbus_close(client);
    modbus_free(client);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

// Shows every run as usual and keeps the reads per second of each, by condition and client.
class RateCollector : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const auto rate = run.counters.find("items_per_second");
            if (!run.error_occurred && rate != run.counters.end()) {
                const std::string name = run.benchmark_name();
                rates[name.substr(0, name.find("/run"))].push_back(rate->second.value);
            }
        }
    }

    std::map<std::string, std::vector<double>> rates;
};

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// One busy process per processor for as long as it lives; they die with the benchmark however it ends.
class BusyLoops {
public:
    BusyLoops() {
        const unsigned count = std::max(1u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < count; ++i) {
            const pid_t pid = fork();
            if (pid == 0) {
                prctl(PR_SET_PDEATHSIG, SIGKILL);
                volatile uint64_t spin = 0;
                for (;;) {
                    spin = spin + 1;
                }
            }
            if (pid > 0) {
                pids_.push_back(pid);
            }
        }
    }
    ~BusyLoops() {
        for (const pid_t pid : pids_) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    BusyLoops(const BusyLoops&) = delete;
    BusyLoops& operator=(const BusyLoops&) = delete;

    std::size_t Count() const { return pids_.size(); }

private:
    std::vector<pid_t> pids_;
};

// Prints the medians of one condition; the median ratio of its pairs, or nothing when a run failed.
std::optional<double> Summary(const RateCollector& reporter, const std::string& condition) {
    const auto find = [&](const std::string& client) {
        const auto it = reporter.rates.find(condition + "/" + client);
        return it == reporter.rates.end() ? std::vector<double>{} : it->second;
    };
    const std::vector<double> ours = find("ThisLibrary");
    const std::vector<double> theirs = find("Libmodbus");
    std::vector<double> ratios;
    for (std::size_t i = 0; i < std::min(ours.size(), theirs.size()); ++i) {
        ratios.push_back(ours[i] / theirs[i]);
    }
    std::printf("\n%s: reads of %d registers per second (median of %zu alternating runs):\n",
                condition.c_str(), kRegisters, ratios.size());
    std::printf("  this library  %10.0f\n  libmodbus     %10.0f\n", Median(ours), Median(theirs));
    std::printf("  ratio (this library / libmodbus), median of the pairs: %.3f\n", Median(ratios));
    if (ratios.empty()) {
        return std::nullopt;
    }
    return Median(ratios);
}

}  // namespace

int main(int argc, char** argv) {
    // Before any thread starts here, so that the child is forked from a single thread.
    server = std::make_unique<ServerProcess>();
    for (const char* condition : {"Idle", "Loaded"}) {
        for (int pair = 0; pair < kPairs; ++pair) {
            const std::string run = "/run:" + std::to_string(pair + 1);
            benchmark::RegisterBenchmark((std::string(condition) + "/ThisLibrary" + run).c_str(),
                                         ThroughThisLibrary)
                ->MinTime(kSecondsPerRun)
                ->UseRealTime();
            benchmark::RegisterBenchmark((std::string(condition) + "/Libmodbus" + run).c_str(),
                                         ThroughLibmodbus)
                ->MinTime(kSecondsPerRun)
                ->UseRealTime();
        }
    }
    benchmark::Initialize(&argc, argv);
    RateCollector reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter, "^Idle/");
    std::size_t loops = 0;
    {
        const BusyLoops load;
        loops = load.Count();
        benchmark::RunSpecifiedBenchmarks(&reporter, "^Loaded/");
    }
    benchmark::Shutdown();
    server.reset();

    const std::optional<double> idle = Summary(reporter, "Idle");
    const std::optional<double> loaded = Summary(reporter, "Loaded");
    std::printf("  (with %zu busy processes)\n", loops);
    return idle && loaded ? 0 : 1;
}
