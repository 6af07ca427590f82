// Whole-file reads take regular files of a bounded size only, whatever else a path may name.
#include "regular_file.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <string>

#include "private_profile.h"
#include "temp_dir.h"

namespace qav::platform {
namespace {

using test::TempDir;
using test::WriteBytes;

TEST(RegularFile, OnlyRegularFilesWithinTheBoundAreRead) {
    TempDir dir;
    WriteBytes(dir / "plain", "[settings]\nsystem=AB\n");
    std::filesystem::create_symlink(dir / "plain", dir / "link");
    // The set-up gives one path of each kind: a regular file, a link to it, a FIFO, a link to the
    // /dev/zero device, a link to the FIFO, a folder and a 1000-byte file. A Unix socket is bound
    // further down.
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", dir / "zero");
    std::filesystem::create_symlink(dir / "fifo", dir / "fifo-link");
    std::filesystem::create_directory(dir / "folder");
    WriteBytes(dir / "big", std::string(1000, 'x'));
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = (dir / "socket").string();
    // At most sizeof(sun_path) - 1 bytes are copied, and address was zeroed, so the path keeps its
    // terminating zero.
    socketPath.copy(address.sun_path, sizeof address.sun_path - 1);
    // bind creates the socket file at the path, which gives one more kind of non-regular file.
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    struct Case {
        const char* name;
        std::size_t limit;
        ReadStatus status;
    };
    // A link to a regular file reads as Ok, but links to the FIFO or to /dev/zero fail, so the
    // check applies to the link's target. The 1000-byte file fails at a limit of 999 and is read
    // at 1000, so a file exactly as long as the limit is accepted.
    const Case cases[] = {
        {"plain", 100, ReadStatus::Ok},         {"link", 100, ReadStatus::Ok},
        {"absent", 100, ReadStatus::Missing},   {"fifo", 100, ReadStatus::Failed},
        {"fifo-link", 100, ReadStatus::Failed}, {"zero", 100, ReadStatus::Failed},
        {"folder", 100, ReadStatus::Failed},    {"socket", 100, ReadStatus::Failed},
        {"big", 999, ReadStatus::Failed},       {"big", 1000, ReadStatus::Ok},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FileText text = ReadWholeFile(dir / c.name, c.limit);
        EXPECT_EQ(text.status, c.status);
        // Content is non-empty only when the status is Ok, so a failed read never hands back part
        // of a file.
        EXPECT_EQ(text.content.empty(), c.status != ReadStatus::Ok);
        // The profile reader goes through the same door, and never writes over what it cannot read.
        if (c.status == ReadStatus::Failed && std::string(c.name) != "big") {
            EXPECT_EQ(LookUpProfileString(dir / c.name, "settings", "system").status, ReadStatus::Failed);
            EXPECT_FALSE(WriteProfileString(dir / c.name, "settings", "system", "CD"));
        }
    }
    // The refused write did not replace the FIFO with a regular file.
    EXPECT_TRUE(std::filesystem::is_fifo(dir / "fifo"));
    close(listener);
}

TEST(RegularFile, ProfileOfMoreThanFourMegabytesIsNotTaken) {
    TempDir dir;
    // 4 << 20 is 4194304 semicolons. Together with the header, the file is above 4 MiB, and the
    // key it holds is still not read.
    WriteBytes(dir / "huge.INI", "[settings]\nsystem=AB\n" + std::string(std::size_t{4} << 20, ';'));
    EXPECT_EQ(LookUpProfileString(dir / "huge.INI", "settings", "system").status, ReadStatus::Failed);
    WriteBytes(dir / "fine.INI", "[settings]\nsystem=AB\n");
    const ProfileValue fine = LookUpProfileString(dir / "fine.INI", "settings", "system");
    EXPECT_EQ(fine.status, ReadStatus::Ok);
    EXPECT_EQ(fine.value, "AB");
    // A readable file without the key gives Missing, which keeps it apart from the Failed status
    // of an oversized file.
    EXPECT_EQ(LookUpProfileString(dir / "fine.INI", "settings", "other").status, ReadStatus::Missing);
}

}  // namespace
}  // namespace qav::platform
