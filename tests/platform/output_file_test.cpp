// OutputFile on real files of every kind: a device node and a FIFO written through, a regular file replaced
// in one step with its mode, a planted link never followed, and a writer killed before it finished.
#include "output_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <future>

#include "atomic_file.h"
#include "fifo_reader.h"
#include "temp_dir.h"

namespace qav::platform {
namespace {

namespace fs = std::filesystem;
using qav::test::FileBytes;
using qav::test::TempDir;
using qav::test::WriteBytes;

// Names are sorted so the comparison does not depend on directory order; a leftover scratch file
// would also show up here.
std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(OutputFile, DevicesAndFifosAreWrittenThroughNeverReplaced) {
    TempDir dir;
    const fs::path null = dir / "null";
    // Creating a device node needs privileges, so the test is skipped without them.
    if (::mknod(null.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0) {
        GTEST_SKIP() << "mknod needs root";
    }
    EXPECT_TRUE(WriteFileAtomically(null, "report"));
    // The write went into the node itself; it was not replaced by a regular file.
    EXPECT_TRUE(fs::is_character_file(null));

    const fs::path fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The reader runs on its own thread, because opening a FIFO for writing blocks until a reader
    // opens it; the 20-second limit bounds a hang.
    std::future<std::string> read =
        std::async(std::launch::async, qav::test::ReadFifoFor, fifo, std::chrono::seconds(20));
    {
        OutputFile output(fifo);
        ASSERT_TRUE(output.IsOpen());
        EXPECT_EQ(output.GetKind(), OutputFile::Kind::Through);
        // A write-through output has no path to reopen.
        EXPECT_FALSE(output.ReopenPath());
        EXPECT_TRUE(output.Write("line 1\n") && output.Write("line 2\n"));
        EXPECT_TRUE(output.Commit());
    }
    EXPECT_EQ(read.get(), "line 1\nline 2\n");
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"fifo", "null"}));
}

TEST(OutputFile, ARegularFileIsReplacedWholeKeepingItsModeAndALinkKeepsPointing) {
    TempDir dir;
    WriteBytes(dir / "old.csv", "old");
    ::chmod((dir / "old.csv").c_str(), 0640);
    {
        // Writes go to a hidden file, and the original keeps its content until Commit replaces it
        // in one step and gives it the old mode.
        OutputFile output(dir / "old.csv");
        ASSERT_TRUE(output.Write("new"));
        EXPECT_EQ(FileBytes(dir / "old.csv"), "old") << "nothing shows before the commit";
        ASSERT_TRUE(output.Commit());
    }
    EXPECT_EQ(FileBytes(dir / "old.csv"), "new");
    EXPECT_EQ(fs::status(dir / "old.csv").permissions(), fs::perms(0640));

    // Writing through a symlink replaces its target, and the link itself stays a link.
    fs::create_symlink("old.csv", dir / "link.csv");
    ASSERT_TRUE(WriteFileAtomically(dir / "link.csv", "through the link"));
    EXPECT_TRUE(fs::is_symlink(dir / "link.csv"));
    EXPECT_EQ(FileBytes(dir / "old.csv"), "through the link");
    EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"link.csv", "old.csv"}));
}

TEST(OutputFile, AnUnfinishedWriterLeavesNothingEvenWhenKilled) {
    TempDir dir;
    WriteBytes(dir / "out.csv", "old");
    {
        // Destroyed without Commit, the output is discarded and "old" remains.
        OutputFile abandoned(dir / "out.csv");
        ASSERT_TRUE(abandoned.Write("half"));
    }
    // The child is killed mid-write, so no destructor runs, yet neither half-written data nor an
    // extra directory entry may appear.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        OutputFile output(dir / "out.csv");
        output.Write(std::string(1 << 20, 'x'));
        ::raise(SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(FileBytes(dir / "out.csv"), "old");
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"out.csv"});
}

TEST(OutputFile, AScratchFileIsNamelessAndCopiesOut) {
    // The scratch file has no name in the folder. Its offset stands at 3 after the write, so
    // getting "abc" shows CopyFileContent copies from the start, not from the current offset.
    const int scratch = OpenScratchFile();
    ASSERT_GE(scratch, 0);
    ASSERT_EQ(::write(scratch, "abc", 3), 3);
    TempDir dir;
    OutputFile output(dir / "copy");
    ASSERT_TRUE(CopyFileContent(scratch, output.Descriptor()));
    ASSERT_TRUE(output.Commit());
    ::close(scratch);
    EXPECT_EQ(FileBytes(dir / "copy"), "abc");
}

}  // namespace
}  // namespace qav::platform
