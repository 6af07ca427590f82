// Private-profile files on disk: what a read finds, and that a write changes one key and nothing else.
#include "private_profile.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <optional>
#include <string>
#include <thread>

#include "temp_dir.h"

namespace qav::platform {
namespace {

using test::FileBytes;
using test::TempDir;
using test::WriteBytes;

// Puts a '\r' before every '\n' and copies all other bytes as they are, so "a\nb" becomes "a\r\nb"
// and a last line without a line end stays without one; it expects LF-only input, since "\r\n"
// would become "\r\r\n".
std::string Crlf(const std::string& lf) {
    std::string out;
    for (const char c : lf) {
        if (c == '\n') {
            out += '\r';
        }
        out += c;
    }
    return out;
}

// Every case runs on the file as written and again with CRLF line ends.
enum class LineEnds { Lf, Crlf };

// gtest calls this to print the parameter in failure messages, so a failing case names its line
// ends.
void PrintTo(LineEnds ends, std::ostream* out) {
    *out << (ends == LineEnds::Lf ? "LF" : "CRLF");
}

// Returns the LF text unchanged for Lf, so the same literal can serve as input and as expected
// bytes under both parameters.
std::string WithLineEnds(const std::string& lf, LineEnds ends) {
    return ends == LineEnds::Lf ? lf : Crlf(lf);
}

// Each test gets a fresh temporary folder. file_ is declared after dir_ and is built from it, so
// the two members must stay in this order.
class ProfileFiles : public testing::TestWithParam<LineEnds> {
protected:
    // Spells both the bytes written before a case and the bytes expected after it in the
    // parameter's line ends, so every case is checked under LF and under CRLF.
    std::string Text(const std::string& lf) const { return WithLineEnds(lf, GetParam()); }
    TempDir dir_;
    const std::filesystem::path file_ = dir_ / "CPL_QAV510.INI";
};

// The lambda names the two instances "Lf" and "Crlf", which then appear in the test names.
INSTANTIATE_TEST_SUITE_P(LineEnds, ProfileFiles, testing::Values(LineEnds::Lf, LineEnds::Crlf),
                         [](const auto& p) { return p.param == LineEnds::Lf ? "Lf" : "Crlf"; });

// Each line here backs one read case below: "system" appears in another section, behind a comment,
// padded with blanks and a second time; "[ Last ]" has blanks inside its brackets; and the final
// "x=y" has no line end.
const std::string kProfile =
    "; written by hand\n"
    "top=0\n"
    "[Window]\n"
    "left = 10\n"
    "system=WRONG SECTION\n"
    "\n"
    "[settings]\n"
    ";system=COMMENTED\n"
    "  System  =  LETTERS  \n"
    "url=http://host/?a=1&b=2\n"
    "quoted=\" padded \"\n"
    "empty=\n"
    "noequals\n"
    "system=SECOND\n"
    "; last comment\n"
    "\n"
    "[ Last ]\n"
    "x=y";

// A nullopt value means the key is absent, which is different from a key that is present with the
// empty value "".
struct ReadCase {
    const char* name;
    const char* section;
    const char* key;
    std::optional<std::string> value;
};

TEST_P(ProfileFiles, ReadsKeysAsTheDesktopServicesDo) {
    const ReadCase cases[] = {
        {"blanks around name and value trimmed; first of two keys", "settings", "system", "LETTERS"},
        {"names without regard to letter case", "SETTINGS", "sYsTeM", "LETTERS"},
        {"value keeps every '=' after the first", "settings", "url", "http://host/?a=1&b=2"},
        {"one pair of enclosing quotes removed", "settings", "quoted", " padded "},
        {"present but empty", "settings", "empty", ""},
        {"line without '=' is no key", "settings", "noequals", std::nullopt},
        {"comment is no key", "settings", ";system", std::nullopt},
        {"section name trimmed; last line without line end", "last", "X", "y"},
        {"key of another section", "Window", "system", "WRONG SECTION"},
        {"key before any section belongs to none", "", "top", std::nullopt},
        {"missing key", "settings", "left", std::nullopt},
        {"missing section", "nowhere", "system", std::nullopt},
    };
    // The file is written once, and every case reads that same file.
    WriteBytes(file_, Text(kProfile));
    for (const ReadCase& c : cases) {
        // The case name is streamed into the failure message, so a failure inside the loop shows
        // which rule broke.
        EXPECT_EQ(ReadProfileString(file_, c.section, c.key), c.value) << c.name;
    }
}

TEST_P(ProfileFiles, ReadsAfterAByteOrderMark) {
    // The three UTF-8 byte-order-mark bytes come before the first line, so "[settings]" is only
    // found if the reader skips them.
    WriteBytes(file_, "\xEF\xBB\xBF" + Text("[settings]\nsystem=ABC\n"));
    EXPECT_EQ(ReadProfileString(file_, "settings", "system"), "ABC");
}

// An absent file, a path under a missing folder and a path that names a folder all give nullopt
// rather than an error.
TEST(ProfileRead, MissingOrUnreadableFileHasNoKeys) {
    TempDir dir;
    EXPECT_EQ(ReadProfileString(dir / "absent.INI", "settings", "system"), std::nullopt);
    EXPECT_EQ(ReadProfileString(dir / "no-folder" / "x.INI", "settings", "system"), std::nullopt);
    EXPECT_EQ(ReadProfileString(dir.Path(), "settings", "system"), std::nullopt);
}

// before and after are spelled with LF; Text() converts them to the parameter's line ends when the
// case runs.
struct WriteCase {
    const char* name;
    std::string before;
    const char* section;
    const char* key;
    const char* value;
    std::string after;
};

// The two blank lines after "; note" show where a new key goes. The blanks around "System = OLD"
// show which text an update keeps.
const std::string kTwoSections =
    "; profile\n"
    "[Window]\n"
    "left = 10\n"
    "\n"
    "[settings]\n"
    "  System = OLD  \n"
    "other=1\n"
    "; note\n"
    "\n"
    "\n"
    "[last]\n"
    "x=y\n";

// In the first case "  System = OLD  " becomes "  System = NEW": the name, its blanks and " = "
// are kept, but the old value and its trailing blanks are replaced. A new key goes after "; note"
// and before the blank lines, because a comment counts as a non-blank line.
TEST_P(ProfileFiles, WriteChangesOneKeyAndKeepsEveryOtherByte) {
    const WriteCase cases[] = {
        {"existing key: text up to the value kept, names matched without case", kTwoSections, "SETTINGS",
         "system", "NEW",
         "; profile\n[Window]\nleft = 10\n\n[settings]\n  System = NEW\nother=1\n; note\n\n\n[last]\nx=y\n"},
        {"value with '='", kTwoSections, "Window", "left", "a=b",
         "; profile\n[Window]\nleft = a=b\n\n[settings]\n  System = OLD  \nother=1\n; "
         "note\n\n\n[last]\nx=y\n"},
        {"new key after the section's last non-blank line", kTwoSections, "settings", "added", "5",
         "; profile\n[Window]\nleft = 10\n\n[settings]\n  System = OLD  \nother=1\n; note\nadded=5\n\n\n"
         "[last]\nx=y\n"},
        {"new key in the last section", kTwoSections, "last", "z", "", kTwoSections + "z=\n"},
        {"new section at the end", kTwoSections, "fresh", "k", "v", kTwoSections + "[fresh]\nk=v\n"},
        {"new section after a last line without line end", "[a]\nb=c", "settings", "system", "X",
         "[a]\nb=c\n[settings]\nsystem=X\n"},
        {"new key after a last line without line end", "[a]\nb=c", "A", "d", "e", "[a]\nb=c\nd=e\n"},
        {"key of an empty section", "[a]\n[b]\n", "a", "k", "1", "[a]\nk=1\n[b]\n"},
        {"only the first of two keys", "[s]\nk=1\nk=2\n", "s", "k", "3", "[s]\nk=3\nk=2\n"},
        {"byte-order mark kept", "\xEF\xBB\xBF[s]\nk=1\n", "s", "k", "2", "\xEF\xBB\xBF[s]\nk=2\n"},
    };
    for (const WriteCase& c : cases) {
        // Each case rewrites the file from its own before text, so no case depends on another.
        WriteBytes(file_, Text(c.before));
        EXPECT_TRUE(WriteProfileString(file_, c.section, c.key, c.value)) << c.name;
        EXPECT_EQ(FileBytes(file_), Text(c.after)) << c.name;
        // Reading back must give the written value. In the two-keys case this holds because the
        // read takes the first "k", which is the one the write changed.
        EXPECT_EQ(ReadProfileString(file_, c.section, c.key), c.value) << c.name;
    }
}

TEST(ProfileWrite, NewLinesFollowTheFirstLineEndOfTheFile) {
    TempDir dir;
    const auto file = dir / "p.INI";
    // Only the first line ends in CRLF; the later lines use LF.
    WriteBytes(file, "[a]\r\nb=c\nd=e\n");
    ASSERT_TRUE(WriteProfileString(file, "n", "k", "v"));
    // The new section and key take CRLF, copied from the first line end, not the LF of the lines
    // before them.
    EXPECT_EQ(FileBytes(file), "[a]\r\nb=c\nd=e\n[n]\r\nk=v\r\n");

    // A file with no line end at all gets CRLF. The last line "[a]" is finished with one before
    // the key is added.
    WriteBytes(file, "[a]");
    ASSERT_TRUE(WriteProfileString(file, "a", "k", "v"));
    EXPECT_EQ(FileBytes(file), "[a]\r\nk=v\r\n");
}

TEST(ProfileWrite, CreatesAMissingFileWithCrlf) {
    TempDir dir;
    const auto file = dir / "new.INI";
    // The first write creates the file. The second write finds the section and adds the key after
    // "system".
    ASSERT_TRUE(WriteProfileString(file, "settings", "system", "AB"));
    ASSERT_TRUE(WriteProfileString(file, "settings", "other", "1"));
    EXPECT_EQ(FileBytes(file), "[settings]\r\nsystem=AB\r\nother=1\r\n");
}

// Each refused triple would read back differently or not at all. Examples are a ']' or a line
// break in the section name, an '=' in the key, a key that starts with '[' or ';', trailing blanks
// that would be trimmed, and a line break or CR in the value.
TEST(ProfileWrite, RefusesWhatWouldNotReadBackAndLeavesTheFile) {
    const struct {
        const char* section;
        const char* key;
        const char* value;
    } refused[] = {
        {"", "k", "v"},   {"s]", "k", "v"},  {"s\n", "k", "v"},    {" s", "k", "v"},
        {"s", "", "v"},   {"s", "k=", "v"},  {"s", "[k", "v"},     {"s", ";k", "v"},
        {"s", "k ", "v"}, {"s", "k\r", "v"}, {"s", "k", "v\nx=1"}, {"s", "k", "v\r"},
    };
    TempDir dir;
    const auto file = dir / "p.INI";
    const std::string before = "[s]\r\nk=old\r\n";
    WriteBytes(file, before);
    for (const auto& r : refused) {
        EXPECT_FALSE(WriteProfileString(file, r.section, r.key, r.value))
            << '[' << r.section << "] " << r.key << '=' << r.value;
    }
    // After all twelve refusals, the bytes must be the same as before the loop.
    EXPECT_EQ(FileBytes(file), before);
}

TEST(ProfileWrite, FailsWithoutAFolderOrOnAFolder) {
    TempDir dir;
    // The write fails when the parent folder is missing. It also fails on a folder that has the
    // profile's name, and the check below shows that this folder is not replaced.
    EXPECT_FALSE(WriteProfileString(dir / "missing" / "p.INI", "s", "k", "v"));
    std::filesystem::create_directory(dir / "folder.INI");
    EXPECT_FALSE(WriteProfileString(dir / "folder.INI", "s", "k", "v"));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "folder.INI"));
}

// The files of a folder other than `keep`; temporary files left behind show up here.
std::vector<std::string> OtherFiles(const TempDir& dir, const std::string& keep) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
        // Comparing a filename path with a std::string compares the names. Any other entry in the
        // folder, such as a leftover temporary file, ends up in the list.
        if (entry.path().filename() != keep) {
            names.push_back(entry.path().filename().string());
        }
    }
    return names;
}

TEST(ProfileWrite, AFailedWriteLeavesTheOldFileWhole) {
    TempDir dir;
    const auto file = dir / "p.INI";
    // The file is 12 + 7 + 2408 + 2 = 2429 bytes. It is written before the limit is lowered, and
    // it stays above the 1024-byte limit set below.
    const std::string before = "[settings]\r\nsystem=" + std::string(2408, 'A') + "\r\n";
    WriteBytes(file, before);

    // The disk "fills up" while the new content is written: file size limited below it.
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // With SIGXFSZ ignored, a write past RLIMIT_FSIZE fails with an error instead of killing the
    // test process.
    const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Only the soft limit is lowered, so the setrlimit call below can raise it back to the old
    // value.
    small.rlim_cur = 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The new content is just as long as the old, so writing it must cross 1024 bytes and fail
    // partway through.
    const bool written = WriteProfileString(file, "settings", "system", std::string(2408, 'P'));
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(written);
    // The old bytes must still be in place, and no temporary file may be left in the folder.
    EXPECT_EQ(FileBytes(file), before);
    EXPECT_TRUE(OtherFiles(dir, "p.INI").empty());
}

TEST(ProfileWrite, KeepsPermissionsAndWritesThroughALink) {
    TempDir dir;
    const auto file = dir / "real.INI";
    WriteBytes(file, "[s]\nk=1\n");
    // The mode 0600 is set explicitly, so the check below can tell whether the write kept the
    // file's permissions.
    ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
    std::filesystem::create_symlink(file, dir / "link.INI");

    // The write goes through the link name, not the real file's name.
    ASSERT_TRUE(WriteProfileString(dir / "link.INI", "s", "k", "2"));
    // The link must still be a link afterwards, not replaced by a regular file, and the change
    // must land in its target.
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.INI"));
    EXPECT_EQ(FileBytes(file), "[s]\nk=2\n");
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    // Besides the real file, the folder may hold only the link: no temporary file and no second
    // profile file.
    EXPECT_EQ(OtherFiles(dir, "real.INI"), std::vector<std::string>{"link.INI"});
}

// The file does not exist at the start, so the first writes also create it.
TEST(ProfileWrite, ConcurrentWritersOfDifferentKeysKeepBoth) {
    TempDir dir;
    const auto file = dir / "p.INI";
    constexpr int kWrites = 100;
    auto writer = [&](const char* key) {
        for (int i = 1; i <= kWrites; ++i) {
            // Each writer updates only its own key. If one write went from content read before the
            // other writer's write landed, it would drop that key or an earlier value of it.
            EXPECT_TRUE(WriteProfileString(file, "s", key, std::to_string(i)));
        }
    };
    std::thread a(writer, "a");
    std::thread b(writer, "b");
    a.join();
    b.join();
    // Both keys must end at 100, the value of each thread's last write.
    EXPECT_EQ(ReadProfileString(file, "s", "a"), std::to_string(kWrites));
    EXPECT_EQ(ReadProfileString(file, "s", "b"), std::to_string(kWrites));
}

}  // namespace
}  // namespace qav::platform

namespace qav::platform {
namespace {

// The one-pass forms give what one key at a time gives, on every shape of file.
TEST(ProfileSectionAtOnce, AgreesWithOneKeyAtATime) {
    // The texts cover an empty file, a file with only a byte-order mark, a file without section S,
    // an empty S, an S followed by another section, a lower-case s with CRLF and a duplicate key,
    // S declared twice, and a last line without a line end.
    const std::string texts[] = {
        "",
        "\xEF\xBB\xBF",
        "; note\n[Other]\nA=1\n",
        "[S]\n",
        "[S]\nA=1\nb = 2 \n\n\n[T]\nA=9\n",
        "\xEF\xBB\xBF[s]\r\n  a  =\t'x'\r\nA=dup\r\nc=3",
        "[S]\nA=1\n[S]\nB=2\n",
        "x\n\n[Other]\r\nQ=1",
    };
    // The entries cover a key that may already exist (A), two that may not (B, C), an empty value
    // (C) and a key found in none of the texts ("new").
    const ProfileEntries entries = {{"A", "10"}, {"B", "20"}, {"C", ""}, {"new", "n"}};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        TempDir dir;
        WriteBytes(dir / "one.ini", text);
        // The whole section is read in one pass. An empty file still exists, so the status below
        // is Ok.
        const ProfileSection section = ReadProfileSection(dir / "one.ini", "S");
        EXPECT_EQ(section.status, ReadStatus::Ok);
        for (const char* key : {"A", "a", "B", "c", "new", "missing"}) {
            // Find must give the same answer as a single-key read for each name, including other
            // letter cases ("a", "c") and a missing key.
            EXPECT_EQ(section.Find(key), ReadProfileString(dir / "one.ini", "S", key)) << key;
        }
        for (const auto& [key, value] : entries) {
            // The entries are written one by one and in order, so each later write sees the file
            // the earlier ones left.
            ASSERT_TRUE(WriteProfileString(dir / "one.ini", "S", key, value));
        }
        // Applying all entries to the text in memory must give the same bytes as the four separate
        // writes on disk.
        EXPECT_EQ(WithProfileStrings(text, "S", entries), FileBytes(dir / "one.ini"));
    }
    // A key containing '=' makes the whole in-memory update give nullopt, in the same way that
    // WriteProfileString refuses such a key.
    EXPECT_EQ(WithProfileStrings("", "S", {{"a=b", "1"}}), std::nullopt);
    // A file that does not exist gives Missing, not Failed.
    EXPECT_EQ(ReadProfileSection("/nonexistent/x.ini", "S").status, ReadStatus::Missing);
}

}  // namespace
}  // namespace qav::platform
