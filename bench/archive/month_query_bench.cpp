// A month's query out of 1,000,000 events: as `qav510 events --since --until` runs it (a separate process,
// its rows formatted to a pipe), the same in this process without the program's start, as the window runs it
// (newest 5,000 to the table's cells), and beside each the sqlite3 shell running the equivalent SELECT as a
// separate process.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QTemporaryDir>
#include <chrono>

#include "archive_bench_support.h"
#include "child_process.h"
#include "event_archive.h"
#include "event_format.h"
#include "event_store.h"
#include "event_view.h"
#include "process_figures.h"
#include "relay_events.h"

namespace qav::archive {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kMillion = 1000000;
const QDate kMonthFirst(2026, 6, 1);
const QDate kMonthLast(2026, 6, 30);

// The archive's columns, as it selects them.
constexpr const char* kColumns =
    "time_ms, utc_offset, kind, link, address, firmware, user, host, source, text, alarm, value, relay_time, "
    "position, lost, command, register, name, old, new, origin, before, after";

// A year of one relay's life, one event every 31.5 s: journal entries (each with its own stamp, so none is a
// repeat that the archive would leave out), alarms raised and cleared, now and then a command, a parameter
// write or a lost link.
EventRecord YearEvent(int n, const QDateTime& time) {
    EventRecord event;
    switch (n % 10) {
        case 0:
        case 3:
        case 6:
            event = JournalEvent(kBenchRelay, n % 40, static_cast<uint16_t>(n % 1000),
                                 time.addSecs(-2).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")), n % 50);
            break;
        case 9:
            event = n % 3 == 0   ? CommandEvent(kBenchRelay, QStringLiteral("start"))
                    : n % 3 == 1 ? ParamWriteEvent(kBenchRelay, 151, QStringLiteral("Iном"), 5.0, 5.5,
                                                   QStringLiteral("editor"))
                                 : LinkEvent(kBenchRelay, EventKind::LinkLost);
            break;
        default:
            event = AlarmEvent(kBenchRelay, n % 2 == 0, n % 40, n % 100 * 0.5);
            break;
    }
    event.time = time;
    event.user = QStringLiteral("operator");
    event.host = QStringLiteral("pc1");
    return event;
}

// The program root of a made archive of 1,000,000 events over twelve months, made once per run.
const std::filesystem::path& MillionEventsRoot() {
    static QTemporaryDir dir;
    static const std::filesystem::path root = [] {
        const std::filesystem::path path(dir.path().toStdString());
        EventStore store;
        store.Open(ArchivePath(path), true);
        const QDateTime first(QDate(2026, 1, 1), QTime(0, 0));
        std::vector<EventRecord> batch;
        for (int n = 0; n < kMillion; ++n) {
            batch.push_back(YearEvent(n, first.addMSecs(static_cast<qint64>(n) * 31500)));
            if (batch.size() == 10000) {
                store.Insert(batch);
                batch.clear();
            }
        }
        return path;
    }();
    return root;
}

qint64 MonthStartMs() {
    return kMonthFirst.startOfDay().toMSecsSinceEpoch();
}
qint64 MonthEndMs() {
    return kMonthLast.addDays(1).startOfDay().toMSecsSinceEpoch() - 1;
}

// The archive's rows in the month, counted by SQLite itself: what every reader must give.
long long MonthRows() {
    static const long long rows = [] {
        sqlite3* db = nullptr;
        long long count = -1;
        sqlite3_open_v2(ArchivePath(MillionEventsRoot()).c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* s = nullptr;
        const std::string sql = "SELECT count(*) FROM events WHERE time_ms BETWEEN " +
                                std::to_string(MonthStartMs()) + " AND " + std::to_string(MonthEndMs());
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW) {
            count = sqlite3_column_int64(s, 0);
        }
        sqlite3_finalize(s);
        sqlite3_close(db);
        return count;
    }();
    return rows;
}

bool MillionThere(benchmark::State& state) {
    if (CountRows(ArchivePath(MillionEventsRoot())) != kMillion) {
        state.SkipWithError("the made archive does not hold 1,000,000 events");
        return false;
    }
    return true;
}

// Runs a reader process, its output counted; wall time per iteration, its CPU time and lines as counters.
void TimeProcess(benchmark::State& state, const std::vector<std::string>& argv,
                 const std::vector<std::string>& environment, long long expectedLines) {
    double cpu = 0;
    std::size_t lines = 0;
    for (auto _ : state) {
        bench::ChildProcess child(argv, environment);
        child.CloseInput();
        child.Drain();
        if (child.Wait() != 0) {
            state.SkipWithError("the reader process failed");
            return;
        }
        state.SetIterationTime(child.WallSeconds());
        cpu += child.CpuSeconds();
        lines = child.Lines();
    }
    if (static_cast<long long>(lines) != expectedLines) {
        state.SkipWithError("the reader printed another number of lines than the month holds");
        return;
    }
    state.counters["cpu_ms"] = cpu / static_cast<double>(state.iterations()) * 1e3;
    state.counters["lines"] = static_cast<double>(lines);
}

const char* const kFormats[] = {"text", "csv", "jsonl"};

// qav510 events --since 2026-06-01 --until 2026-06-30 [--format csv|jsonl], the whole program.
void BM_MonthQuery_Qav510(benchmark::State& state) {
    if (!MillionThere(state)) {
        return;
    }
    const int format = static_cast<int>(state.range(0));
    TimeProcess(state,
                {Qav510Path(), "events", "--since", "2026-06-01", "--until", "2026-06-30", "--format",
                 kFormats[format]},
                {"QAV510_HOME=" + MillionEventsRoot().string()}, MonthRows() + (format == 1 ? 1 : 0));
}
BENCHMARK(BM_MonthQuery_Qav510)
    ->DenseRange(0, 2)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The sqlite3 shell selecting the same rows and columns, in its list, CSV and JSON modes.
void BM_MonthQuery_Sqlite3Shell(benchmark::State& state) {
    if (!MillionThere(state)) {
        return;
    }
    if (Sqlite3Shell().empty()) {
        state.SkipWithError("the sqlite3 shell is not installed");
        return;
    }
    const char* const modes[] = {"-list", "-csv", "-json"};
    const int format = static_cast<int>(state.range(0));
    const std::string sql = std::string("SELECT ") + kColumns +
                            " FROM events WHERE time_ms >= " + std::to_string(MonthStartMs()) +
                            " AND time_ms <= " + std::to_string(MonthEndMs()) + " ORDER BY time_ms, id";
    // The shell's JSON mode prints one object a line, the first after "[", the last before "]".
    TimeProcess(state,
                {Sqlite3Shell(), "-readonly", modes[format], ArchivePath(MillionEventsRoot()).string(), sql},
                {}, MonthRows());
}
BENCHMARK(BM_MonthQuery_Sqlite3Shell)
    ->DenseRange(0, 2)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// What qav510 events does after its start, in this process: the query and the text lines.
void BM_MonthQuery_InProcess(benchmark::State& state) {
    if (!MillionThere(state)) {
        return;
    }
    EventStore store;
    store.Open(ArchivePath(MillionEventsRoot()), false);
    EventQuery query;
    query.since = kMonthFirst.startOfDay();
    query.until = kMonthLast.addDays(1).startOfDay().addMSecs(-1);
    std::vector<EventRecord> events;
    double cpu = 0;
    for (auto _ : state) {
        const double before = bench::ThreadCpuSeconds();
        const auto start = Clock::now();
        store.Query(query, events);
        QByteArray out;
        for (const EventRecord& event : events) {
            out += EventTextLine(event).toUtf8();
            out += '\n';
        }
        benchmark::DoNotOptimize(out.data());
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        cpu += bench::ThreadCpuSeconds() - before;
    }
    state.counters["cpu_ms"] = cpu / static_cast<double>(state.iterations()) * 1e3;
    state.counters["events"] = static_cast<double>(events.size());
    if (static_cast<long long>(events.size()) != MonthRows()) {
        state.SkipWithError("the query gave another number of events than the month holds");
    }
}
BENCHMARK(BM_MonthQuery_InProcess)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// The window "Журнал событий" with the month's dates: its query (newest first, 5,000 at most) and its cells.
void BM_MonthQuery_Window(benchmark::State& state) {
    if (!MillionThere(state)) {
        return;
    }
    EventStore store;
    store.Open(ArchivePath(MillionEventsRoot()), false);
    EventFilter filter;
    filter.from = kMonthFirst;
    filter.to = kMonthLast;
    std::vector<EventRecord> events;
    double cpu = 0;
    for (auto _ : state) {
        const double before = bench::ThreadCpuSeconds();
        const auto start = Clock::now();
        store.Query(QueryOf(filter), events);
        qsizetype cells = 0;
        for (const EventRecord& event : events) {
            cells += EventCells(event).size();
        }
        benchmark::DoNotOptimize(cells);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        cpu += bench::ThreadCpuSeconds() - before;
    }
    state.counters["cpu_ms"] = cpu / static_cast<double>(state.iterations()) * 1e3;
    state.counters["events"] = static_cast<double>(events.size());
}
BENCHMARK(BM_MonthQuery_Window)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

// The shell selecting what the window shows: the month's newest 5,000.
void BM_MonthQuery_WindowSqlite3Shell(benchmark::State& state) {
    if (!MillionThere(state)) {
        return;
    }
    if (Sqlite3Shell().empty()) {
        state.SkipWithError("the sqlite3 shell is not installed");
        return;
    }
    const std::string sql = std::string("SELECT ") + kColumns +
                            " FROM events WHERE time_ms >= " + std::to_string(MonthStartMs()) +
                            " AND time_ms <= " + std::to_string(MonthEndMs()) +
                            " ORDER BY time_ms DESC, id DESC LIMIT " + std::to_string(kShownEventsLimit);
    TimeProcess(state, {Sqlite3Shell(), "-readonly", ArchivePath(MillionEventsRoot()).string(), sql}, {},
                kShownEventsLimit);
}
BENCHMARK(BM_MonthQuery_WindowSqlite3Shell)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qav::archive
