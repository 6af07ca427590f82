// The autostart entry: written, rewritten, deleted, and the two warnings.
#include "autostart.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "scripted_prompt.h"
#include "temp_dir.h"

namespace qav::panel {
namespace {

namespace fs = std::filesystem;

// kNoAccess is the message for folders that cannot be made and entries that cannot be deleted;
// kCannotStore is for an entry that cannot be written.
const QString kNoAccess = QStringLiteral(
    "Нет доступа к реестру Windows. Убедитесь что ваша учетная запись обладает данными правами.");
const QString kCannotStore = QStringLiteral(
    "Невозможно сохранить запись в реестре. Автоматический запуск программы при старте Windows невозможен.");

// Restores an environment variable at the end of a test.
class EnvironmentVariable {
public:
    // The previous value, if there is one, is kept so the destructor can put it back; setenv is
    // called with overwrite set.
    EnvironmentVariable(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        ::setenv(name, value.c_str(), 1);
    }
    // A variable that was absent before is unset again, so the process environment ends as it
    // began.
    ~EnvironmentVariable() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass string
    // literals.
    const char* name_;
    std::optional<std::string> old_;
};

// Returns the Exec line without its line feed, or an empty string if there is none. Searching for
// "\nExec=" finds the key only at the start of a line. For "...\nExec=\"/x\"\nTerminal..." start
// points at the line feed, and the substring from start+1 up to the next line feed is Exec="/x".
std::string ExecLine(const std::string& entry) {
    const auto start = entry.find("\nExec=");
    return start == std::string::npos ? "" : entry.substr(start + 1, entry.find('\n', start + 1) - start - 1);
}

TEST(Autostart, EntryPath) {
    // The configuration folder is used only when it is absolute; an empty or relative one falls
    // back to home/.config.
    EXPECT_EQ(AutostartEntryPath("/cfg", "/home/op"), "/cfg/autostart/CPL_QAV510.desktop");
    EXPECT_EQ(AutostartEntryPath("", "/home/op"), "/home/op/.config/autostart/CPL_QAV510.desktop");
    EXPECT_EQ(AutostartEntryPath("cfg", "/home/op"), "/home/op/.config/autostart/CPL_QAV510.desktop");
}

TEST(Autostart, Entry) {
    EXPECT_EQ(AutostartEntry("/opt/qav/CPL_QAV510"),
              "[Desktop Entry]\nType=Application\nName=CPL_QAV510\nComment=Панель управления КАВ-510\n"
              "Exec=\"/opt/qav/CPL_QAV510\"\nTerminal=false\nX-GNOME-Autostart-enabled=true\n");
}

// Quoting of the Exec key: reserved characters escaped inside the quotes, then backslashes doubled by the
// string-value rule, and '%' doubled so that it is no field code.
TEST(Autostart, ExecQuoting) {
    struct Case {
        const char* program;
        const char* exec;
    };
    // Each backslash is written twice in C++ source. So "$" becomes backslash-$ inside the quotes,
    // that backslash is doubled again, and the file holds two backslashes. A backslash in the path
    // becomes four in the file, a line feed becomes the two characters \n, and non-ASCII text
    // passes unchanged.
    const Case cases[] = {
        {"/opt/my programs/CPL_QAV510", "Exec=\"/opt/my programs/CPL_QAV510\""},
        {"/opt/$HOME/x", "Exec=\"/opt/\\\\$HOME/x\""},
        {"/opt/a\"b", "Exec=\"/opt/a\\\\\"b\""},
        {"/opt/a`b", "Exec=\"/opt/a\\\\`b\""},
        {"/opt/a\\b", "Exec=\"/opt/a\\\\\\\\b\""},
        {"/opt/100%/x", "Exec=\"/opt/100%%/x\""},
        {"/opt/КАВ/CPL_QAV510", "Exec=\"/opt/КАВ/CPL_QAV510\""},
        {"/opt/a\nb", "Exec=\"/opt/a\\nb\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        EXPECT_EQ(ExecLine(AutostartEntry(c.program)), c.exec);
    }
}

TEST(Autostart, WrittenKeptAndDeleted) {
    test::TempDir dir;
    const fs::path entry = dir / "config/autostart/CPL_QAV510.desktop";

    // std::nullopt means success; the missing config/autostart folders are created on the way.
    EXPECT_EQ(WriteAutostart(true, entry, "/opt/qav/CPL_QAV510"), std::nullopt);
    EXPECT_EQ(test::FileBytes(entry), AutostartEntry("/opt/qav/CPL_QAV510"));

    // The program moved: the entry follows it.
    EXPECT_EQ(WriteAutostart(true, entry, "/srv/qav/CPL_QAV510"), std::nullopt);
    EXPECT_EQ(test::FileBytes(entry), AutostartEntry("/srv/qav/CPL_QAV510"));

    EXPECT_EQ(WriteAutostart(false, entry, "/srv/qav/CPL_QAV510"), std::nullopt);
    EXPECT_FALSE(fs::exists(entry));
    // A missing entry is no error, nor a missing folder.
    EXPECT_EQ(WriteAutostart(false, entry, "/srv/qav/CPL_QAV510"), std::nullopt);
    // Disabling under a folder that does not exist succeeds without creating the folder.
    EXPECT_EQ(WriteAutostart(false, dir / "none/autostart/CPL_QAV510.desktop", "/x"), std::nullopt);
    EXPECT_FALSE(fs::exists(dir / "none"));
}

TEST(Autostart, Failures) {
    struct Case {
        const char* name;
        bool enabled;
        const char* fileInPlace;    // a plain file at this place under the temporary folder
        const char* folderInPlace;  // a non-empty folder at this place
        const char* program;
        QString message;
    };
    // Each case plants one obstacle. A file named config stops the folders from being made. A
    // non-empty folder where the entry belongs stops it from being written or deleted. An empty
    // program path cannot be stored.
    const Case cases[] = {
        {"folder cannot be made", true, "config", nullptr, "/opt/CPL_QAV510", kNoAccess},
        {"a folder where the entry belongs", true, nullptr, "config/autostart/CPL_QAV510.desktop",
         "/opt/CPL_QAV510", kCannotStore},
        {"program unknown", true, nullptr, nullptr, "", kCannotStore},
        {"entry cannot be deleted", false, nullptr, "config/autostart/CPL_QAV510.desktop", "/opt/CPL_QAV510",
         kNoAccess},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        if (c.fileInPlace != nullptr) {
            test::WriteBytes(dir / c.fileInPlace, "x");
        }
        if (c.folderInPlace != nullptr) {
            fs::create_directories(dir / c.folderInPlace);
            // The extra file keeps the planted folder non-empty, so removing it as an empty
            // directory also fails.
            test::WriteBytes(dir / c.folderInPlace / "keep", "x");
        }
        const auto failure =
            WriteAutostart(c.enabled, dir / "config/autostart/CPL_QAV510.desktop", c.program);
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->text, c.message);
        EXPECT_EQ(failure->caption, QStringLiteral("Ошибка"));
        EXPECT_EQ(failure->icon, platform::PromptIcon::Warning);
        EXPECT_EQ(failure->buttons, platform::PromptButtons::Ok);
    }
}

// The running program in the user's configuration folder, as the start-up applies it.
TEST(Autostart, AppliedForTheRunningProgram) {
    test::TempDir dir;
    // Pointing XDG_CONFIG_HOME into the temporary folder makes the default entry path land there.
    const EnvironmentVariable config("XDG_CONFIG_HOME", (dir / "config").string());
    test::ScriptedPrompt prompt;
    const fs::path entry = dir / "config/autostart/CPL_QAV510.desktop";
    ASSERT_EQ(AutostartEntryPath(), entry);

    ApplyAutostart(true, prompt);
    // The entry names the running executable, as /proc/self/exe resolves.
    EXPECT_EQ(test::FileBytes(entry), AutostartEntry(fs::read_symlink("/proc/self/exe")));
    ApplyAutostart(false, prompt);
    EXPECT_FALSE(fs::exists(entry));
    EXPECT_TRUE(prompt.Calls().empty());

    std::filesystem::remove_all(dir / "config/autostart");
    // With a file where the autostart folder belongs, ApplyAutostart shows its failure through the
    // prompt instead of returning it.
    test::WriteBytes(dir / "config/autostart", "a file where the folder belongs");
    ApplyAutostart(true, prompt);
    ASSERT_EQ(prompt.Calls().size(), 1u);
    EXPECT_EQ(prompt.Calls()[0].text, kNoAccess);
}

TEST(Autostart, HomeWhenNoConfigFolderIsSet) {
    test::TempDir dir;
    const EnvironmentVariable home("HOME", dir.Path().string());
    // An empty XDG_CONFIG_HOME counts as unset, so the path falls back to HOME/.config.
    const EnvironmentVariable config("XDG_CONFIG_HOME", "");
    EXPECT_EQ(AutostartEntryPath(), dir / ".config/autostart/CPL_QAV510.desktop");
}

}  // namespace
}  // namespace qav::panel
