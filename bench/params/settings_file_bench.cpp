// How long loading a settings file takes: a file as a save writes it, and a 4 MB file of blank lines with
// the section at its end, each beside reading the file's bytes alone. The load reads and parses the file
// once, so the large file should cost little more than its bytes (goal: under 0.5 s).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "parameter_set.h"
#include "regular_file.h"
#include "settings_file.h"

namespace qav::params {
namespace {

namespace fs = std::filesystem;

// The best of a few runs, in seconds.
double Best(int runs, const std::function<void()>& work) {
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        best =
            std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

void Write(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

void Report(const char* what, const fs::path& file) {
    ParameterSet set(11);
    int marked = 0;
    const double load = Best(5, [&] {
        ParameterSet loaded(11);
        LoadSettingsFile(loaded, file);
        marked = 0;
        for (const ParameterDef& def : loaded.Catalogue().Rows()) {
            marked += loaded.Changed(def.reg) ? 1 : 0;
        }
    });
    const double bytes = Best(5, [&] { (void)platform::ReadWholeFile(file); });
    std::printf("%-34s %9ju bytes  load %9.6f s  bytes alone %9.6f s  (%d rows marked)\n", what,
                static_cast<uintmax_t>(fs::file_size(file)), load, bytes, marked);
}

}  // namespace
}  // namespace qav::params

int main() {
    using namespace qav::params;
    char pattern[] = "/tmp/qav-bench-XXXXXX";
    const fs::path dir = ::mkdtemp(pattern);
    // Every row one more than its default, so that a load marks all 97.
    ParameterSet set(11);
    std::string section = "[QAV510config]\r\n";
    for (const ParameterDef& def : set.Catalogue().Rows()) {
        section += std::to_string(def.reg) + "=" + std::to_string(set.RegisterValue(def.reg) + 1) + "\r\n";
    }
    Write(dir / "normal.qav510", section);
    std::string blank(4'000'000 - section.size(), '\n');
    Write(dir / "blank.qav510", blank + section);
    Report("normal file (97 keys)", dir / "normal.qav510");
    Report("4 MB of blank lines, then 97 keys", dir / "blank.qav510");
    fs::remove_all(dir);
    return 0;
}
