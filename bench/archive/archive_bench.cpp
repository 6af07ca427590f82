// The event archive's costs: appending 1,000 events a second (share of one core) beside the sqlite3 shell
// inserting the same rows, and the poll pass with the archive's recorder behind the display against without
// it. The month's query is in month_query_bench.cpp.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "../monitor/counting_display.h"
#include "archive_bench_support.h"
#include "child_process.h"
#include "event_archive.h"
#include "event_store.h"
#include "panel_recorder.h"
#include "poll_cycle.h"
#include "process_figures.h"
#include "relay_events.h"

namespace qav::archive {
namespace {

using Clock = std::chrono::steady_clock;

double ProcessCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Events a paced run sends, one a millisecond: five seconds at 1,000 a second.
constexpr int kPacedEvents = 5000;

EventRecord PacedEvent(int n) {
    return AlarmEvent(kBenchRelay, n % 2 == 0, n % 40, n * 0.1);
}

// The CPU time of this process's threads other than the calling one (the archive's writer), to the
// nanosecond: a thread's clock is named by its id.
double OtherThreadsCpuSeconds() {
    double total = 0;
    const pid_t self = gettid();
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        const pid_t tid = std::atoi(task.path().filename().c_str());
        if (tid == self) {
            continue;
        }
        timespec t{};
        // The kernel's clock id of a thread's CPU time: (~tid << 3) | CPUCLOCK_SCHED.
        if (clock_gettime(static_cast<clockid_t>((~static_cast<unsigned>(tid) << 3) | 6u), &t) == 0) {
            total += static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
        }
    }
    return total;
}

// The sink: this program started again as `bench_archive --sink FILE`, a process that does what the panel's
// poller does with its events: each line of its input ("N") becomes an alarm event appended to the archive
// at FILE. At the end it prints its own CPU time from the first event to the archive's last commit, and of
// that the archive's part: the making and queueing of the events and the writer thread.
// With no file, the lines are only read: what waking for 1,000 lines a second costs a process.
int RunSink(const char* file) {
    if (file == nullptr) {
        char line[64];
        while (std::fgets(line, sizeof line, stdin) != nullptr) {
            benchmark::DoNotOptimize(std::atoi(line));
        }
        return 0;
    }
    double first = -1;
    double writerFirst = 0;
    double inCalls = 0;
    double archiveCpu = 0;
    {
        EventArchive archive{std::filesystem::path(file)};
        archive.Append(CommandEvent(kBenchRelay, QStringLiteral("start")));
        char line[64];
        while (std::fgets(line, sizeof line, stdin) != nullptr) {
            if (first < 0) {
                first = ProcessCpuSeconds();
                writerFirst = OtherThreadsCpuSeconds();
            }
            const double before = bench::ThreadCpuSeconds();
            archive.Append(PacedEvent(std::atoi(line)));
            inCalls += bench::ThreadCpuSeconds() - before;
        }
        archive.Flush(std::chrono::seconds(30));
        archiveCpu = inCalls + OtherThreadsCpuSeconds() - writerFirst;
    }
    std::printf("cpu_from_first_event %.6f archive_cpu %.6f append_cpu %.6f\n",
                first < 0 ? 0.0 : ProcessCpuSeconds() - first, archiveCpu, inCalls);
    return 0;
}

// One run of a writer process: `warmUp` written at once, then `paced` lines one a millisecond, the input
// closed and the end awaited. Gives the process's CPU time and the time from the first paced line to its end.
struct PacedRun {
    double cpu = 0;
    double wall = 0;
    std::string output;
    int exit = -1;
};

PacedRun RunPaced(const std::vector<std::string>& argv, const std::string& warmUp,
                  const std::vector<std::string>& paced) {
    bench::ChildProcess child(argv);
    PacedRun run;
    if (!child.Started()) {
        return run;
    }
    child.Write(warmUp);
    // The program started and its file opened before the clock runs; the baseline run has the same start.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const auto start = Clock::now();
    for (std::size_t n = 0; n < paced.size(); ++n) {
        std::this_thread::sleep_until(start + std::chrono::milliseconds(n));
        child.Write(paced[n]);
    }
    child.CloseInput();
    run.output = child.ReadAll();
    run.exit = child.Wait();
    run.cpu = child.CpuSeconds();
    run.wall = std::chrono::duration<double>(Clock::now() - start).count();
    return run;
}

std::vector<std::string> Numbers() {
    std::vector<std::string> lines;
    for (int n = 0; n < kPacedEvents; ++n) {
        lines.push_back(std::to_string(n) + '\n');
    }
    return lines;
}

// The share of one core a writer process spends on 1,000 events a second: its CPU time with the paced
// events less its CPU time in the same run without them (starting, opening, ending), over the time from
// the first event to its end.
void ReportShare(benchmark::State& state, const PacedRun& baseline, const PacedRun& run) {
    if (run.exit != 0 || baseline.exit != 0) {
        state.SkipWithError("the writer process failed");
        return;
    }
    const double share = (run.cpu - baseline.cpu) / run.wall * 100;
    state.counters["core_share_pct"] = share;
    // Both writers read their events from a pipe, waking for each line; what that costs a process that
    // does nothing else is no part of the writing (in the panel the poller is awake anyway).
    const std::vector<std::string> reader{SelfPath(), "--read-only"};
    const PacedRun idle = RunPaced(reader, {}, {});
    const PacedRun reading = RunPaced(reader, {}, Numbers());
    const double readingShare = (reading.cpu - idle.cpu) / reading.wall * 100;
    state.counters["reading_share_pct"] = readingShare;
    state.counters["writing_share_pct"] = share - readingShare;
    state.counters["cpu_ms"] = run.cpu * 1e3;
    state.counters["baseline_cpu_ms"] = baseline.cpu * 1e3;
    state.SetIterationTime(run.wall);
}

// The archive as the panel runs it: the poller's thread makes each event and queues it; the archive's
// thread commits them to a real file (WAL, synchronous=FULL, a commit at most every 25 ms).
void BM_Append1000PerSecond_Archive(benchmark::State& state) {
    for (auto _ : state) {
        QTemporaryDir dir;
        const std::string file =
            (std::filesystem::path(dir.path().toStdString()) / kArchiveFileName).string();
        const std::vector<std::string> argv{SelfPath(), "--sink", file};
        const PacedRun baseline = RunPaced(argv, {}, {});
        std::filesystem::remove(file);
        const PacedRun run = RunPaced(argv, {}, Numbers());
        ReportShare(state, baseline, run);
        double inside = 0;
        double archiveCpu = 0;
        double appendCpu = 0;
        if (std::sscanf(run.output.c_str(), "cpu_from_first_event %lf archive_cpu %lf append_cpu %lf",
                        &inside, &archiveCpu, &appendCpu) == 3) {
            // The sink's own count, without its start: a check on the subtraction above.
            state.counters["own_count_pct"] = inside / run.wall * 100;
            // The archive's threads and calls alone, without the sink's waking for its input.
            state.counters["archive_share_pct"] = archiveCpu / run.wall * 100;
            // Of that, the poller's part: making the events and queueing them.
            state.counters["append_share_pct"] = appendCpu / run.wall * 100;
        }
        state.counters["rows"] = static_cast<double>(CountRows(file));
    }
}
BENCHMARK(BM_Append1000PerSecond_Archive)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

QString SqlText(const QString& text) {
    return text.isNull()
               ? QStringLiteral("NULL")
               : QLatin1Char('\'') + QString(text).replace(QStringLiteral("'"), QStringLiteral("''")) + u'\'';
}

// The same rows written by the sqlite3 shell, a separate process as a script would run it: INSERT
// statements on its input, the shell's defaults (each statement its own transaction, a rollback journal,
// synchronous=FULL), into the archive's own table and indexes.
void BM_Append1000PerSecond_Sqlite3Shell(benchmark::State& state) {
    if (Sqlite3Shell().empty()) {
        state.SkipWithError("the sqlite3 shell is not installed");
        return;
    }
    const QString user = CurrentUser();
    const QString host = CurrentHost();
    std::vector<std::string> inserts;
    for (int n = 0; n < kPacedEvents; ++n) {
        const EventRecord e = PacedEvent(n);
        inserts.push_back(
            QStringLiteral(
                "INSERT INTO events(time_ms, utc_offset, kind, link, address, firmware, user, host, "
                "source, text, alarm, value) VALUES(%1, %2, '%3', %4, 1, 15, %5, %6, 'panel', %7, %8, "
                "%9);\n")
                .arg(e.time.toMSecsSinceEpoch())
                .arg(e.time.offsetFromUtc())
                .arg(KindName(e.kind), SqlText(e.relay.link), SqlText(user), SqlText(host), SqlText(e.text))
                .arg(*e.alarm)
                .arg(*e.value)
                .toStdString());
    }
    for (auto _ : state) {
        QTemporaryDir dir;
        const std::string file = (std::filesystem::path(dir.path().toStdString()) / "shell.db").string();
        const std::string schema = ArchiveSchemaSql();
        const std::vector<std::string> argv{Sqlite3Shell(), file};
        const PacedRun baseline = RunPaced(argv, schema, {});
        std::filesystem::remove(file);
        const PacedRun run = RunPaced(argv, schema, inserts);
        ReportShare(state, baseline, run);
        state.counters["rows"] = static_cast<double>(CountRows(file));
    }
}
BENCHMARK(BM_Append1000PerSecond_Sqlite3Shell)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The CPU time of one event, appended and written, from 20,000 appended at once (large transactions): a
// figure for profiling, steadier than the paced runs on a loaded machine; not the goal's measure.
void BM_AppendCpuPerEvent(benchmark::State& state) {
    QTemporaryDir dir;
    for (auto _ : state) {
        EventArchive archive(std::filesystem::path(dir.path().toStdString()) / kArchiveFileName);
        archive.Append(CommandEvent(kBenchRelay, QStringLiteral("start")));
        archive.Flush(std::chrono::seconds(10));
        const double before = ProcessCpuSeconds();
        for (int n = 0; n < 20000; ++n) {
            archive.Append(PacedEvent(n));
        }
        archive.Flush(std::chrono::seconds(60));
        state.counters["cpu_us_per_event"] = (ProcessCpuSeconds() - before) / 20000 * 1e6;
    }
}
BENCHMARK(BM_AppendCpuPerEvent)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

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

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--sink") == 0) {
        return qav::archive::RunSink(argv[2]);
    }
    if (argc == 2 && std::strcmp(argv[1], "--read-only") == 0) {
        return qav::archive::RunSink(nullptr);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
