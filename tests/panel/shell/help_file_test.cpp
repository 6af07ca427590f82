// Finding the operator's guide beside the program or in its installed data folder.
#include "help_file.h"

#include <gtest/gtest.h>

#include "temp_dir.h"

namespace qav::panel {
namespace {

TEST(HelpFile, FoundOnlyWhenThere) {
    test::TempDir dir;
    // An empty folder yields an empty URL.
    EXPECT_TRUE(HelpFileUrl(dir.Path()).isEmpty());

    // A folder bearing the guide's name does not count; only a regular file does.
    std::filesystem::create_directory(dir / "CPL_QAV510.html");  // not a file
    EXPECT_TRUE(HelpFileUrl(dir.Path()).isEmpty());
    std::filesystem::remove(dir / "CPL_QAV510.html");

    test::WriteBytes(dir / "CPL_QAV510.html", "<html></html>");
    const QUrl url = HelpFileUrl(dir.Path());
    EXPECT_TRUE(url.isLocalFile());
    EXPECT_EQ(url.toLocalFile().toStdString(), (dir / "CPL_QAV510.html").string());
}

TEST(HelpFile, InstalledProgramFindsTheGuideInItsDataFolder) {
    test::TempDir dir;
    const std::filesystem::path bin = dir / "usr" / "bin";
    const std::filesystem::path data = dir / "usr" / "share" / "cpl-qav510";
    std::filesystem::create_directories(bin);
    std::filesystem::create_directories(data);
    // For a program in usr/bin, the guide is also sought in usr/share/cpl-qav510, reached from bin
    // through the parent's share folder.
    EXPECT_TRUE(HelpFileUrl(bin).isEmpty());

    test::WriteBytes(data / "CPL_QAV510.html", "<html></html>");
    EXPECT_EQ(HelpFileUrl(bin).toLocalFile().toStdString(), (data / "CPL_QAV510.html").string());

    // When both copies exist, the one beside the program wins.
    test::WriteBytes(bin / "CPL_QAV510.html", "<html></html>");
    EXPECT_EQ(HelpFileUrl(bin).toLocalFile().toStdString(), (bin / "CPL_QAV510.html").string())
        << "beside the program first";
}

TEST(HelpFile, ProgramFolderIsTheExecutablesFolder) {
    // ProgramFolder is the folder of the running executable, as Linux reports it through
    // /proc/self/exe.
    EXPECT_EQ(ProgramFolder(), std::filesystem::read_symlink("/proc/self/exe").parent_path());
}

}  // namespace
}  // namespace qav::panel
