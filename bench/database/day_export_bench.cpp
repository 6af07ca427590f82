// Exporting a full day (86,400 rows of 57 cells) beside libxlsxwriter writing the same cells on its own, in
// one run: wall time, the growth of resident memory while each runs, and how often progress was reported.
// Then the CSV export.
#include <xlsxwriter.h>

#include <QElapsedTimer>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "db_export.h"
#include "db_file.h"
#include "full_day.h"
#include "process_figures.h"
#include "temp_dir.h"

namespace {

// Wall time, and the CPU time of the exporting thread (steadier while other work shares the machine).
struct Run {
    double seconds = 0;
    double cpuSeconds = 0;
    long peakGrowthKb = 0;
};

// Times `work` and samples the resident memory meanwhile.
template <typename Work>
Run Measure(Work work) {
    const long before = qav::bench::ResidentKb();
    std::atomic<bool> done{false};
    std::atomic<long> peak{before};
    std::thread sampler([&] {
        while (!done.load()) {
            peak.store(std::max(peak.load(), qav::bench::ResidentKb()));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    QElapsedTimer timer;
    timer.start();
    const double cpu = qav::bench::ThreadCpuSeconds();
    work();
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    const double cpuSeconds = qav::bench::ThreadCpuSeconds() - cpu;
    done.store(true);
    sampler.join();
    return {seconds, cpuSeconds, peak.load() - before};
}

}  // namespace

int main() {
    using namespace qav::database;
    qav::test::TempDir dir;
    qav::bench::WriteFullDay(dir / "09032024.db");

    // The cells as libxlsxwriter alone gets them: prepared in memory beforehand.
    const DbLoad day = ReadDbFile(dir / "09032024.db");
    std::vector<ExportRow> rows;
    rows.reserve(day.records.size());
    for (const _tagSTRUCT_DATA& r : day.records) {
        rows.push_back(MakeExportRow(day.date, r));
    }
    std::vector<std::string> names;
    for (const QString& n : ExportColumnNames()) {
        names.push_back(n.toStdString());
    }

    auto writeAlone = [&] {
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        options.use_zip64 = LXW_TRUE;
        lxw_workbook* book = workbook_new_opt((dir / "alone.xlsx").c_str(), &options);
        lxw_worksheet* sheet = workbook_add_worksheet(book, "Table1");
        for (std::size_t c = 0; c < names.size(); ++c) {
            worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(c), names[c].c_str(), nullptr);
        }
        lxw_row_t n = 0;
        for (const ExportRow& row : rows) {
            ++n;
            worksheet_write_string(sheet, n, 0, row.date, nullptr);
            worksheet_write_string(sheet, n, 1, row.time, nullptr);
            for (std::size_t i = 0; i < row.values.size(); ++i) {
                worksheet_write_number(sheet, n, static_cast<lxw_col_t>(i + 2), row.values[i], nullptr);
            }
        }
        workbook_close(book);
    };
    int reports = 0;
    ExportResult result;
    auto writeOurs = [&] {
        reports = 0;
        result =
            ExportDay(dir / "09032024.db", dir / "ours.xlsx", [&reports](int64_t, int64_t) { ++reports; });
    };
    // Two rounds, alternating, the faster of each kept: other work on the machine slows single runs at
    // random.
    auto faster = [](const Run& a, const Run& b) { return a.cpuSeconds <= b.cpuSeconds ? a : b; };
    Run alone = Measure(writeAlone);
    Run ours = Measure(writeOurs);
    ours = faster(ours, Measure(writeOurs));
    alone = faster(alone, Measure(writeAlone));
    const Run csv = Measure([&] { ExportDay(dir / "09032024.db", dir / "ours.csv"); });

    std::printf("export of a full day: 86400 rows x 57 cells, constant-memory workbook\n");
    std::printf("  libxlsxwriter alone, cells prepared: %.2f s wall, %.2f s CPU, resident memory +%ld kB\n",
                alone.seconds, alone.cpuSeconds, alone.peakGrowthKb);
    std::printf(
        "  our export from the day file:        %.2f s wall, %.2f s CPU, resident memory +%ld kB, "
        "%d progress reports%s\n",
        ours.seconds, ours.cpuSeconds, ours.peakGrowthKb, reports,
        result.status == ExportResult::Done ? "" : " (FAILED)");
    std::printf("  ours / alone: %.3f by CPU time, %.3f by wall time (goal <= 1.15)\n",
                ours.cpuSeconds / alone.cpuSeconds, ours.seconds / alone.seconds);
    std::printf("  CSV export: %.2f s\n", csv.seconds);
    return result.status == ExportResult::Done ? 0 : 1;
}
