// The event archive's costs: appending 1,000 events a second (share of one core), a month's query out of
// 1,000,000 events, and the poll pass with the archive's recorder behind the display against without it.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QTemporaryDir>
#include <chrono>
#include <functional>
#include <thread>

#include "../monitor/counting_display.h"
#include "event_archive.h"
#include "event_store.h"
#include "panel_recorder.h"
#include "poll_cycle.h"
#include "relay_events.h"

namespace qav::archive {
namespace {

using Clock = std::chrono::steady_clock;

struct CpuSeconds {
    double user = 0;
    double system = 0;
};

CpuSeconds ProcessCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return {seconds(usage.ru_utime), seconds(usage.ru_stime)};
}

const RelayTag kRelay{QStringLiteral("127.0.0.1:5020"), 1, 15};

// 1,000 events a second, one every millisecond, for two seconds; the counter is the process's CPU time over
// the wall time (1.0 = one core busy), the caller's appends and the writer's commits together.
void BM_Append1000PerSecond(benchmark::State& state) {
    QTemporaryDir dir;
    for (auto _ : state) {
        EventArchive archive(std::filesystem::path(dir.path().toStdString()) / kArchiveFileName);
        archive.Append(
            CommandEvent(kRelay, QStringLiteral("start")));  // the file opened before the clock runs
        archive.Flush(std::chrono::seconds(10));
        // The pacing loop alone first: its own cost is not the archive's.
        const auto paced = [](const std::function<void(int)>& each) {
            const CpuSeconds before = ProcessCpuSeconds();
            const auto start = Clock::now();
            for (int n = 0; n < 2000; ++n) {
                std::this_thread::sleep_until(start + std::chrono::milliseconds(n));
                each(n);
            }
            const CpuSeconds after = ProcessCpuSeconds();
            return CpuSeconds{after.user - before.user, after.system - before.system};
        };
        const CpuSeconds idle = paced([](int) {});
        const CpuSeconds cpu = ProcessCpuSeconds();
        const auto start = Clock::now();
        const CpuSeconds loop =
            paced([&archive](int n) { archive.Append(AlarmEvent(kRelay, n % 2 == 0, n % 40, n * 0.1)); });
        static_cast<void>(loop);
        archive.Flush(std::chrono::seconds(30));
        const double wall = std::chrono::duration<double>(Clock::now() - start).count();
        const CpuSeconds used = ProcessCpuSeconds();
        state.counters["core_share"] =
            (used.user - cpu.user + used.system - cpu.system - idle.user - idle.system) / wall;
        state.counters["user_share"] = (used.user - cpu.user - idle.user) / wall;
        state.counters["waiting_at_end"] = static_cast<double>(archive.Waiting());
    }
}
BENCHMARK(BM_Append1000PerSecond)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The CPU time of one event, appended and written, from 20,000 appended at once (large transactions): robust
// against a loaded machine, where the paced figure above is noisy. At 1,000 events a second the archive's
// share of a core is this times 1,000, plus at most 40 commits a second.
void BM_AppendCpuPerEvent(benchmark::State& state) {
    QTemporaryDir dir;
    for (auto _ : state) {
        EventArchive archive(std::filesystem::path(dir.path().toStdString()) / kArchiveFileName);
        archive.Append(CommandEvent(kRelay, QStringLiteral("start")));
        archive.Flush(std::chrono::seconds(10));
        const CpuSeconds before = ProcessCpuSeconds();
        for (int n = 0; n < 20000; ++n) {
            archive.Append(AlarmEvent(kRelay, n % 2 == 0, n % 40, n * 0.1));
        }
        archive.Flush(std::chrono::seconds(60));
        const CpuSeconds after = ProcessCpuSeconds();
        state.counters["cpu_us_per_event"] =
            (after.user - before.user + after.system - before.system) / 20000 * 1e6;
    }
}
BENCHMARK(BM_AppendCpuPerEvent)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// An archive of 1,000,000 events over twelve months (one every 31.5 s), made once per run.
const std::filesystem::path& MillionEvents() {
    static QTemporaryDir dir;
    static const std::filesystem::path file = [] {
        const std::filesystem::path path = std::filesystem::path(dir.path().toStdString()) / kArchiveFileName;
        EventStore store;
        store.Open(path, true);
        const QDateTime first = QDateTime(QDate(2026, 1, 1), QTime(0, 0));
        std::vector<EventRecord> batch;
        for (int n = 0; n < 1000000; ++n) {
            EventRecord event = n % 3 == 0 ? JournalEvent(kRelay, n % 40, static_cast<uint16_t>(n % 1000),
                                                          QStringLiteral("2026-01-01T00:00:00"), n % 50)
                                           : AlarmEvent(kRelay, n % 3 == 1, n % 40, n % 100);
            event.time = first.addMSecs(static_cast<qint64>(n) * 31500);
            event.user = QStringLiteral("operator");
            event.host = QStringLiteral("pc1");
            batch.push_back(std::move(event));
            if (batch.size() == 10000) {
                store.Insert(batch);
                batch.clear();
            }
        }
        return path;
    }();
    return file;
}

// One month (about 83,000 events) read whole, as `qav510 events --since --until` reads it; with a limit,
// as the window reads it (newest first, 5,000 at most).
void BM_QueryOneMonth(benchmark::State& state) {
    const std::filesystem::path& file = MillionEvents();
    EventStore store;
    store.Open(file, false);
    EventQuery query;
    query.since = QDateTime(QDate(2026, 6, 1), QTime(0, 0));
    query.until = QDateTime(QDate(2026, 7, 1), QTime(0, 0)).addMSecs(-1);
    query.limit = static_cast<int>(state.range(0));
    query.newestFirst = query.limit > 0;
    std::vector<EventRecord> events;
    for (auto _ : state) {
        store.Query(query, events);
        benchmark::DoNotOptimize(events.data());
    }
    state.counters["events"] = static_cast<double>(events.size());
}
BENCHMARK(BM_QueryOneMonth)->Arg(-1)->Arg(5000)->Unit(benchmark::kMillisecond);

// The relay from memory; register 75 holds a journal pointer that does not move.
class MemorySource : public monitor::RegisterSource {
public:
    int32_t Read(int32_t, int32_t first, int32_t count, uint8_t* buffer, int32_t, int32_t) override {
        for (int32_t i = 0; i < count; ++i) {
            const auto v = static_cast<uint16_t>(first + i == kJournalPointerRegister ? 7 : first + i);
            buffer[2 * i] = static_cast<uint8_t>(v >> 8);
            buffer[2 * i + 1] = static_cast<uint8_t>(v);
        }
        return 2 * count;
    }
};

// The poll pass in its natural mix, with the display alone (0) or behind the archive's recorder (1), whose
// journal read (on its own thread) found the pointer's entry at connect.
void BM_PollPass(benchmark::State& state) {
    MemorySource source;
    monitor::MeasureArray measures;
    monitor::AlarmMarks marks;
    monitor::CountingDisplay counting;
    ArchivingDisplay archiving(counting);
    QTemporaryDir dir;
    const RegisterRead ring = [&source](int32_t first, int32_t count, uint8_t* buffer, int32_t size) {
        if (first == kJournalRegister + 5 * 7) {
            const uint8_t entry[10] = {0, 2, 0, 15, 0x23, 0x05, 0x14, 0x06, 0x19, 0x12};
            std::copy(entry, entry + 10, buffer);
            return 10;
        }
        return source.Read(1, first, count, buffer, size, 0);
    };
    PanelRecorder recorder(
        std::make_unique<EventArchive>(std::filesystem::path(dir.path().toStdString()) / kArchiveFileName),
        [&ring](int32_t, int32_t) { return ring; });
    const bool on = state.range(0) == 1;
    if (on) {
        monitor::ConnectionSettings settings;
        settings.port = QStringLiteral("Modbus TCP");
        recorder.Connected(settings, 15);
        while (!recorder.JournalIdle()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        archiving.SetRecorder(&recorder);
    }
    monitor::LinkStatus status;
    monitor::PollerDeps deps{source, measures,
                             marks,  on ? static_cast<monitor::MonitorDisplay&>(archiving) : counting,
                             status, [] { return 3; }};
    std::atomic<bool> running{true};
    monitor::PollCycle cycle(deps, 1, running, monitor::PollCycle::Clock::now());
    for (auto _ : state) {
        benchmark::DoNotOptimize(cycle.RunPass());
    }
}
BENCHMARK(BM_PollPass)->Arg(0)->Arg(1);

}  // namespace
}  // namespace qav::archive
