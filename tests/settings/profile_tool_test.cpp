// qav510-profile as a user runs it: a process writing a real profile, read back with the settings store.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "settings_store.h"
#include "temp_dir.h"

namespace {

using qav::test::TempDir;

// Runs the tool on `profile` with `options`, its usage text kept off the test's output; the exit status.
int RunProfileTool(const std::filesystem::path& profile, const std::string& options) {
    const std::string command =
        std::string(QAV510_PROFILE_PATH) + " '" + profile.string() + "' " + options + " 2>/dev/null";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ProfileTool, WritesTheConnectionAndKeepsWhatItIsNotGiven) {
    TempDir dir;
    const auto profile = dir / "CPL_QAV510.INI";
    ASSERT_EQ(RunProfileTool(profile, "--port ttyUSB0 --ascii --baud 19200 --address 0"), 0);
    ASSERT_EQ(RunProfileTool(profile, "--address 247 --autoconnect"), 0);
    const auto stored = qav::settings::ReadStoredSettings(profile);
    ASSERT_TRUE(stored.record.has_value());
    EXPECT_EQ(stored.record->nDevAddress, 247);
    EXPECT_EQ(stored.record->nBaudIndex, 1);
    EXPECT_EQ(stored.record->nProtocol, 1);
    EXPECT_EQ(stored.record->bAutoConnect, 1);
    EXPECT_EQ(std::u16string(stored.record->szPort), u"ttyUSB0");
}

// A slip in a number is refused with the usage text, and the profile stays as it was.
TEST(ProfileTool, RefusesAnAddressOrSpeedItCannotUse) {
    TempDir dir;
    const auto profile = dir / "CPL_QAV510.INI";
    ASSERT_EQ(RunProfileTool(profile, "--address 5"), 0);
    const std::string before = qav::test::FileBytes(profile);
    const std::vector<std::string> refused = {"--address 256",    "--address -1", "--address 12x",
                                              "--address ''",     "--baud 4800",  "--baud 19200x",
                                              "--tcp 127.0.0.1:0"};
    for (const std::string& options : refused) {
        EXPECT_EQ(RunProfileTool(profile, options), 2) << options;
        EXPECT_EQ(qav::test::FileBytes(profile), before) << options;
    }
}

}  // namespace
