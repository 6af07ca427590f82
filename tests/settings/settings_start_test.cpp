// The settings taken at start: a damaged profile is reported and kept before anything is written over it.
#include "settings_start.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>

#include "scripted_prompt.h"
#include "settings_store.h"
#include "temp_dir.h"

namespace qav::settings {
namespace {

using qav::test::FileBytes;
using qav::test::ScriptedPrompt;
using qav::test::TempDir;
using qav::test::WriteBytes;

// Fixture for each start test: a temporary folder with the profile path, a record to save, a
// prompt that records each request instead of showing it, and one fixed time point passed to every
// start.
class SettingsAtStart : public testing::Test {
protected:
    // These three values go into the record that is saved; a loaded record equal to stored_ shows
    // they were read back.
    SettingsAtStart() {
        stored_.nDevAddress = 17;
        stored_.nIpAddress = 0x7F000002;
        stored_.nTcpPort = 1502;
    }

    TempDir dir_;
    // dir_ is declared before profile_, so the folder exists when this initialiser runs; swapping
    // the two members would use dir_ before it is constructed.
    const std::filesystem::path profile_ = dir_ / "CPL_QAV510.INI";
    _tagSTRUCT_SETTINGS stored_ = DefaultSettings();
    ScriptedPrompt prompt_;
    // now_ is taken once, so every start in a test sees the same instant; the second start in the
    // damaged-record test relies on this to fall in the same second.
    const std::chrono::system_clock::time_point now_ = std::chrono::system_clock::now();
};

// Two starts: one with no profile keeps the defaults, one after SaveSettings takes stored_; the
// last check shows that neither opened a prompt.
TEST_F(SettingsAtStart, StoredOrAbsentRecordIsTakenSilently) {
    SharedSettings absent(profile_);
    LoadSettingsAtStart(absent, prompt_, now_);
    EXPECT_EQ(absent.Snapshot(), DefaultSettings());

    ASSERT_TRUE(SaveSettings(profile_, stored_));
    SharedSettings found(profile_);
    LoadSettingsAtStart(found, prompt_, now_);
    EXPECT_EQ(found.Snapshot(), stored_);
    EXPECT_TRUE(prompt_.Calls().empty());
}

TEST_F(SettingsAtStart, DamagedRecordIsReportedAndKeptBeforeASaveWritesOverIt) {
    ASSERT_TRUE(SaveSettings(profile_, stored_));
    std::string damaged = FileBytes(profile_);
    // The erased character lies 100 positions past the start of "system=", inside the stored
    // value, so the line is still there but the record no longer loads.
    damaged.erase(damaged.find("system=") + 100, 1);  // one letter lost
    WriteBytes(profile_, damaged);

    SharedSettings settings(profile_);
    LoadSettingsAtStart(settings, prompt_, now_);
    // A damaged record leaves the defaults in memory and raises exactly one warning prompt.
    EXPECT_EQ(settings.Snapshot(), DefaultSettings());
    ASSERT_EQ(prompt_.Calls().size(), 1u);
    const platform::PromptRequest box = prompt_.Calls().front();
    EXPECT_EQ(box.icon, platform::PromptIcon::Warning);
    EXPECT_TRUE(box.text.contains(QStringLiteral("повреждены"))) << box.text.toStdString();

    std::vector<std::filesystem::path> copies;
    // The kept copy is found by its name prefix; its suffix is not checked, only that one exists,
    // that the prompt names its full path and that it holds the damaged bytes unchanged.
    for (const auto& entry : std::filesystem::directory_iterator(dir_.Path())) {
        if (entry.path().filename().string().starts_with("CPL_QAV510.INI.damaged-")) {
            copies.push_back(entry.path());
        }
    }
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_TRUE(box.text.contains(QString::fromStdString(copies.front().string())));
    EXPECT_EQ(FileBytes(copies.front()), damaged);

    // A change of any setting saves the whole record; the user's copy stays as it was.
    settings.Update([](_tagSTRUCT_SETTINGS& s) { s.nPowerView[0] = 1; });
    // Save writes over the profile alone; the copy still equals damaged afterwards.
    ASSERT_TRUE(settings.Save());
    EXPECT_EQ(FileBytes(copies.front()), damaged);

    // A second start the same second keeps a second copy beside the first.
    WriteBytes(profile_, damaged);
    SharedSettings again(profile_);
    LoadSettingsAtStart(again, prompt_, now_);
    // The profile plus two copies makes three entries, so the second start chose a new name
    // instead of writing over the first copy.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.Path()), {}), 3);
}

// Two profiles that are not regular files: a named pipe and a symbolic link to /dev/zero; each
// gets its own prompt and settings so the counts are per profile.
TEST_F(SettingsAtStart, SpecialFileIsReportedAndNeverWrittenOver) {
    const std::filesystem::path fifo = dir_ / "fifo.INI";
    // Opening a FIFO for reading waits for a writer and /dev/zero never ends, so neither can be
    // read as a profile.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::filesystem::path zero = dir_ / "zero.INI";
    std::filesystem::create_symlink("/dev/zero", zero);
    for (const auto& profile : {fifo, zero}) {
        SCOPED_TRACE(profile.filename());
        ScriptedPrompt prompt;
        SharedSettings settings(profile);
        LoadSettingsAtStart(settings, prompt, now_);
        EXPECT_EQ(settings.Snapshot(), DefaultSettings());
        ASSERT_EQ(prompt.Calls().size(), 1u);
        EXPECT_TRUE(prompt.Calls().front().text.contains(QStringLiteral("не читается")));
        // Save fails for both, and the checks after the loop show the pipe is still a pipe and the
        // link still points at /dev/zero.
        EXPECT_FALSE(settings.Save());
    }
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
    EXPECT_EQ(std::filesystem::read_symlink(zero), "/dev/zero");
}

}  // namespace
}  // namespace qav::settings
