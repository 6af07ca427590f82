// The parameter editor's writes, clock synchronisation and restart, as the event archive receives them.
#include <gtest/gtest.h>

#include "c_sett_dev_dlg.h"
#include "event_hook.h"
#include "scripted_prompt.h"
#include "sim_link.h"
#include "temp_dir.h"

namespace qav::params {
namespace {

// Gives one file name to every file dialog.
class OneFile final : public platform::FileChooser {
public:
    explicit OneFile(QString name) : name_(std::move(name)) {}
    std::optional<QString> SaveFile(const platform::FileRequest&) override { return name_; }
    std::optional<QString> OpenFile(const platform::FileRequest&) override { return name_; }

private:
    QString name_;
};

// Collects what the editor hands to the archive while it lives.
struct CollectedEvents {
    CollectedEvents() {
        archive::SetEventSink([this](archive::EventRecord event) { events.push_back(std::move(event)); });
    }
    ~CollectedEvents() { archive::SetEventSink({}); }
    std::vector<archive::EventRecord> events;
};

TEST(EditorAuditTest, WritesClockAndRestartAreRecordedWithOldAndNewValuesAndTheirOrigin) {
    SimLink link({"--param", "151=50", "--param", "153=100"});
    test::TempDir dir;
    test::WriteBytes(dir / "pump 3.qav510", "[QAV510config]\r\n153=90\r\n");
    test::ScriptedPrompt prompt;
    OneFile files(QString::fromStdString((dir / "pump 3.qav510").string()));
    CSettDevDlg dialog(
        15, false, [&link] { return link.Target(); }, prompt, files);
    CollectedEvents collected;

    dialog.ReadAll();
    dialog.Parameters().Edit(151, QStringLiteral("40"));
    dialog.WriteAll();
    dialog.LoadFile();
    dialog.Parameters().Edit(151, QStringLiteral("45"));
    link.Sim().Command("exception 1 3");  // every write refused: nothing to record
    prompt.Script({platform::PromptAnswer::Continue, platform::PromptAnswer::Continue});
    dialog.WriteAll();
    link.Sim().Command("exception 0");
    dialog.WriteAll();
    dialog.SyncClock();
    prompt.Script({platform::PromptAnswer::Yes});
    dialog.Restart();

    const auto& events = collected.events;
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[0].kind, archive::EventKind::ParamWrite);
    EXPECT_EQ(events[0].reg, 151);
    EXPECT_EQ(events[0].oldValue, 50.0);
    EXPECT_EQ(events[0].newValue, 40.0);
    EXPECT_EQ(events[0].origin, QStringLiteral("editor"));
    EXPECT_FALSE(events[0].name.isEmpty());
    // The second write, of both rows, refused: recorded only once the third took them.
    EXPECT_EQ(events[1].reg, 151);
    EXPECT_EQ(events[1].oldValue, 40.0);
    EXPECT_EQ(events[1].newValue, 45.0);
    EXPECT_EQ(events[1].origin, QStringLiteral("editor"));
    EXPECT_EQ(events[2].reg, 153);
    EXPECT_EQ(events[2].oldValue, 100.0);
    EXPECT_EQ(events[2].newValue, 90.0);
    EXPECT_EQ(events[2].origin, QStringLiteral("file:pump 3.qav510"));
    EXPECT_EQ(events[3].kind, archive::EventKind::ClockSync);
    EXPECT_EQ(events[3].before.size(), 19);
    EXPECT_EQ(events[3].after.size(), 19);
    EXPECT_EQ(events[4].kind, archive::EventKind::Command);
    EXPECT_EQ(events[4].command, QStringLiteral("restart"));
}

}  // namespace
}  // namespace qav::params
