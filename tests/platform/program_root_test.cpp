// Choice of the program root from the environment and the executable's folder.
#include "program_root.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "temp_dir.h"

namespace qav::platform {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

TEST(ProgramRoot, ChoiceInOrder) {
    TempDir dir;
    const fs::path exe = dir / "bin";
    fs::create_directory(exe);
    // This folder is never created, so it cannot be written to. It stands for an executable folder
    // that is not writable.
    const fs::path missingExe = dir / "gone";
    const std::string xdg = (dir / "xdg").string();
    const std::string home = (dir / "home").string();
    const struct {
        const char* name;
        // The fields are given in order: the QAV510_HOME value, the executable folder,
        // XDG_DATA_HOME, the home folder, and in one case a fifth field set to true for an
        // installed program.
        ProgramRootInputs inputs;
        fs::path root;
    } cases[] = {
        {"QAV510_HOME first, even beside a writable executable",
         {(dir / "qh").string(), exe, xdg, home},
         dir / "qh"},
        {"writable executable folder", {"", exe, xdg, home}, exe},
        {"installed program: never beside itself, even where it may write",
         {"", exe, xdg, home, true},
         fs::path(xdg) / "CPL_QAV510"},
        {"executable folder not writable: XDG data home",
         {"", missingExe, xdg, home},
         fs::path(xdg) / "CPL_QAV510"},
        {"executable folder unknown", {"", "", xdg, home}, fs::path(xdg) / "CPL_QAV510"},
        {"no XDG_DATA_HOME: ~/.local/share",
         {"", missingExe, "", home},
         fs::path(home) / ".local/share/CPL_QAV510"},
        {"relative XDG_DATA_HOME is ignored",
         {"", missingExe, "relative/data", home},
         fs::path(home) / ".local/share/CPL_QAV510"},
        {"no home at all: the executable folder for reading", {"", missingExe, "", ""}, missingExe},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ResolveProgramRoot(c.inputs), c.root) << c.name;
        // Each chosen root is created during resolution, except the executable folder used only
        // for reading in the last case.
        if (c.root != missingExe) {
            EXPECT_TRUE(fs::is_directory(c.root)) << c.name << ": created";
        }
    }
    // The read-only fallback must not create the executable folder.
    EXPECT_FALSE(fs::exists(missingExe));
}

TEST(ProgramRoot, ReadOnlyExecutableFolderIsPassedOver) {
    if (::geteuid() == 0) {
        // Root passes permission checks, so for root a folder with mode 0555 would still count as
        // writable.
        GTEST_SKIP() << "root may write into any folder";
    }
    TempDir dir;
    const fs::path exe = dir / "bin";
    fs::create_directory(exe);
    // Mode 0555 takes write permission away from everyone, so the executable folder fails the
    // writability test and resolution goes on to XDG.
    ASSERT_EQ(::chmod(exe.c_str(), 0555), 0);
    const std::string xdg = (dir / "xdg").string();
    EXPECT_EQ(ResolveProgramRoot({"", exe, xdg, ""}), fs::path(xdg) / "CPL_QAV510");
}

TEST(ProgramRoot, ProfileLiesInTheRootNamedByTheEnvironment) {
    TempDir dir;
    const char* old = std::getenv("QAV510_HOME");
    // The old value is copied first, because setenv may overwrite the text behind the pointer that
    // getenv returned.
    const std::string saved = old != nullptr ? old : "";
    ::setenv("QAV510_HOME", (dir / "root").c_str(), 1);
    // ProfilePath reads QAV510_HOME from the environment, and the environment is restored before
    // the checks, so a failure does not leave the variable set for later tests.
    const fs::path profile = ProfilePath();
    if (old != nullptr) {
        ::setenv("QAV510_HOME", saved.c_str(), 1);
    } else {
        ::unsetenv("QAV510_HOME");
    }
    EXPECT_EQ(profile, dir / "root" / "CPL_QAV510.INI");
    // Asking for the profile path also creates the root folder.
    EXPECT_TRUE(fs::is_directory(dir / "root"));
}

TEST(ProgramRoot, ExecutableFolderOfThisProcess) {
    const ProgramRootInputs inputs = CurrentProgramRootInputs();
    // platform_tests is this test program's own file name, so the folder found must be the one the
    // running binary is in.
    EXPECT_TRUE(fs::exists(inputs.executableFolder / "platform_tests"));
    EXPECT_FALSE(inputs.installed) << "a build tree is no installed tree";
}

TEST(ProgramRoot, InstalledDataFolderIsThePackagesShareFolder) {
    // The data folder is found from the executable folder /usr/bin as /usr/share/cpl-qav510.
    EXPECT_EQ(InstalledDataFolder("/usr/bin"), fs::path("/usr/share/cpl-qav510"));
}

}  // namespace
}  // namespace qav::platform
