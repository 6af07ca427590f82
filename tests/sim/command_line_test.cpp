// The simulator executable: its help, refusals, signals and the files it leaves (or does not).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "modbus_client.h"
#include "sim_process.h"

namespace qav::sim {
namespace {

using qav::test::SimProcess;

// The exit code of a finished command, or -1 if it ended by a signal, with its standard output and
// error mixed in one string.
struct Outcome {
    int status;
    std::string output;
};

// Runs a shell command to its end with standard output and error captured.
Outcome Shell(const std::string& command) {
    // The subshell sends error output into the same pipe and gives the command an empty input, so
    // a command that reads its input ends instead of waiting.
    FILE* pipe = popen(("(" + command + ") 2>&1 </dev/null").c_str(), "r");
    std::string output;
    char chunk[4096];
    std::size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0) {
        output.append(chunk, n);
    }
    const int status = pclose(pipe);
    // -1 cannot be mistaken for a real exit code, which lies in 0 to 255.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

// A private folder under /tmp, removed with whatever is left in it however the test ends.
struct TempFolder {
    TempFolder() {
        // mkdtemp replaces the six X in place with a unique suffix and creates the folder with
        // access for its owner only.
        char name[] = "/tmp/qav-sim-test-XXXXXX";
        if (mkdtemp(name) == nullptr) {
            throw std::runtime_error("cannot create a temporary folder");
        }
        path = name;
    }
    ~TempFolder() { std::filesystem::remove_all(path); }
    std::string path;
};

// The simulator path macro joined with the arguments and run through Shell.
Outcome RunToEnd(const std::string& args) {
    return Shell(std::string(QAV510_SIM_PATH) + " " + args);
}

// Each listed option must appear somewhere in the help output; the text around it is not checked.
TEST(SimCommandLine, HelpDocumentsTheOptions) {
    const Outcome help = RunToEnd("--help");
    EXPECT_EQ(help.status, 0);
    for (const char* option :
         {"--tcp [HOST:]PORT", "--rtu PATH", "--ascii PATH", "--baud", "--delay", "--drop", "--corrupt",
          "--exception", "--close", "--silence", "--control", "set REG VALUE"}) {
        EXPECT_NE(help.output.find(option), std::string::npos) << option;
    }
}

// An option value that is refused gives exit code 2, with the option named in the output; settings
// that parse but cannot be used give 1.
TEST(SimCommandLine, RefusesBadOptionsAndUnusableAddresses) {
    const Outcome bad = RunToEnd("--drop 7");
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.output.find("--drop"), std::string::npos);
    EXPECT_EQ(RunToEnd("--tcp 127.0.0.1:99999").status, 2);
    EXPECT_EQ(RunToEnd("--tcp 256.1.1.1:0").status, 1);
    EXPECT_EQ(RunToEnd("--running").status, 1) << "no rated current";
}

TEST(SimCommandLine, TerminationRemovesTheSymlinkAndEndsCleanly) {
    SimProcess sim({}, SimProcess::Serial::kRtu);
    const std::string link = sim.SerialPath();
    struct stat info {};
    ASSERT_EQ(lstat(link.c_str(), &info), 0);
    // Signal sends SIGTERM and returns the wait status; a normal exit with code 0 and the missing
    // link show the simulator cleaned up before ending.
    const int status = sim.Signal(SIGTERM);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // lstat looks at the link itself, so it fails only once the link is gone, not merely when its
    // target is missing.
    EXPECT_NE(lstat(link.c_str(), &info), 0);
}

TEST(SimCommandLine, ReplacesAStaleSymlinkButNoOtherFile) {
    const TempFolder folder;
    const std::string link = folder.path + "/tty";
    // A link to a path that does not exist stands for one left behind; the simulator must take it
    // over and answer a one-register read through it.
    ASSERT_EQ(symlink("/dev/pts/nonexistent", link.c_str()), 0);
    {
        SimProcess sim({"--rtu", link});
        auto ctx = test::RtuClient(link);
        ASSERT_TRUE(ctx);
        EXPECT_EQ(test::Read(ctx.get(), 0, 1).size(), 1u);
    }
    // The simulator's link is gone after its scope, so this creates a regular file at the path; a
    // new start must refuse it with code 1 and leave its text as written.
    std::ofstream(link) << "not a port";
    EXPECT_EQ(RunToEnd("--rtu " + link).status, 1);
    std::ifstream kept(link);
    std::string text;
    std::getline(kept, text);
    EXPECT_EQ(text, "not a port");
}

TEST(SimCommandLine, SerialLinkOfARunningSimulatorIsLeftAlone) {
    const TempFolder folder;
    const std::string link = folder.path + "/tty";
    SimProcess first({"--rtu", link});
    // The device behind the first simulator's link, checked again after each refused second start.
    const std::string device = std::filesystem::read_symlink(link);
    for (const char* mode : {"--rtu ", "--ascii "}) {
        SCOPED_TRACE(mode);
        // A simulator that took the link over would run on: the time limit ends it.
        const Outcome second = Shell("timeout 10 " + std::string(QAV510_SIM_PATH) + " " + mode + link);
        EXPECT_EQ(second.status, 1);
        EXPECT_EQ(second.output.find("ready"), std::string::npos) << second.output;
        EXPECT_NE(second.output.find("in use"), std::string::npos) << second.output;
        ASSERT_EQ(std::filesystem::read_symlink(link), device) << "the first simulator keeps its link";
    }
    // The first simulator still answers a one-register read through its link.
    auto ctx = test::RtuClient(link);
    ASSERT_TRUE(ctx);
    EXPECT_EQ(test::Read(ctx.get(), 0, 1).size(), 1u);
}

TEST(SimCommandLine, ControlSocketTakesCommandsToo) {
    const TempFolder folder;
    const std::string socketPath = folder.path + "/control";
    {
        SimProcess sim({"--control", socketPath});
        // socat sends both lines over the Unix socket and waits two seconds after its input ends
        // for replies; rfind at position 0 checks that the output begins with the two answers.
        const Outcome answer = Shell("printf 'get 0\\nstate\\n' | socat -t 2 - UNIX-CONNECT:" + socketPath);
        EXPECT_EQ(answer.status, 0);
        EXPECT_EQ(answer.output.rfind("ok 26\nok motor=stopped", 0), 0u) << answer.output;
    }
    struct stat info {};
    // lstat fails once the simulator has removed its socket file.
    EXPECT_NE(lstat(socketPath.c_str(), &info), 0) << "removed at the end";
}

TEST(SimCommandLine, ControlSocketOfAnotherSimulatorOrAFileIsLeftAlone) {
    const TempFolder folder;
    const std::string socketPath = folder.path + "/control";
    SimProcess first({"--control", socketPath});
    // A second simulator on the same socket path refuses with code 1 and never reports ready.
    const Outcome second = RunToEnd("--control " + socketPath);
    EXPECT_EQ(second.status, 1);
    EXPECT_EQ(second.output.find("ready"), std::string::npos) << second.output;
    EXPECT_NE(second.output.find("in use"), std::string::npos) << second.output;
    const Outcome answer = Shell("printf 'get 0\\n' | socat -t 2 - UNIX-CONNECT:" + socketPath);
    EXPECT_EQ(answer.output, "ok 26\n") << "the first simulator still owns its socket";

    const std::string file = folder.path + "/file";
    std::ofstream(file) << "kept";
    // A regular file at the control path is refused as well, and its contents stay as written.
    const Outcome onFile = RunToEnd("--control " + file);
    EXPECT_EQ(onFile.status, 1);
    EXPECT_EQ(onFile.output.find("ready"), std::string::npos) << onFile.output;
    std::string kept;
    std::getline(std::ifstream(file), kept);
    EXPECT_EQ(kept, "kept");
}

}  // namespace
}  // namespace qav::sim
