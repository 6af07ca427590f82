// The window commands: their password checks, the settings dialog and the About box reused, the journal
// report without a password.
#include "shell_commands.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include "about_dlg.h"
#include "scripted_prompt.h"
#include "temp_dir.h"
#include "widget_check.h"

namespace qav::panel {
namespace {

using settings::PASSWORD_ON_DATABASE;
using settings::PASSWORD_ON_PARAMS;
using settings::PASSWORD_ON_SETTINGS;

// Members are initialised in declaration order, so dir, settings, prompt, asked, entry and
// reportFilesAsked all exist before commands is built, and commands' lambdas and Hooks() may use
// them through this.
struct Fixture {
    test::TempDir dir;
    settings::SharedSettings settings{dir / "CPL_QAV510.INI"};
    test::ScriptedPrompt prompt;
    int asked = 0;
    // The value the password asker hands back; std::nullopt plays the part of a cancelled entry.
    std::optional<QString> entry;
    int reportFilesAsked = 0;
    // The asker lambda reads entry when it is called, not when it is built, so a test can set
    // entry after the fixture is made.
    ShellCommands commands{settings, prompt,
                           [this] {
                               ++asked;
                               return entry;
                           },
                           nullptr, Hooks()};
    // This is declared after commands, so the counting openers that use it are installed in the
    // constructor body and not through commands' constructor.
    int windowsOpened = 0;

    // Parameters and Database open their windows through these openers, so counting the calls
    // tells RunCommand whether the password check let the command through.
    Fixture() {
        commands.SetParametersOpener([this] { ++windowsOpened; });
        commands.SetDatabaseOpener([this] { ++windowsOpened; });
    }

    // This is called while commands is being initialised, and it only captures this for
    // reportFilesAsked, which is declared earlier and is already set up.
    ShellHooks Hooks() {
        ShellHooks hooks;
        // The settings dialog gets services whose autostart step does nothing, so opening and
        // closing it in a test leaves the system alone.
        hooks.settingsServices = [](const QString&) {
            settings::SettingsServices services;
            services.applyAutostart = [](bool) {};
            return services;
        };
        // The first callback picks the report file; it counts the request and returns an empty
        // string, which the journal command handles like a cancelled save dialog.
        hooks.journalWindows = JournalWindows{[this](QWidget*) {
                                                  ++reportFilesAsked;
                                                  return QString();
                                              },
                                              [](const QString&, QWidget*) {}};
        return hooks;
    }

    // Protect switches the password on, marks the commands in flags as guarded and stores
    // "Secret12" as the password in the fixed-size field.
    void Protect(uint32_t flags) {
        settings.Update([flags](settings::_tagSTRUCT_SETTINGS& s) {
            s.bPassword = 1;
            s.nPasswordFlags = flags;
            std::u16string_view(u"Secret12").copy(s.szPassword, 8);
        });
    }
};

enum class Command { Settings, Parameters, Database };

// Runs the command; a settings dialog it opens is closed at once. True when it opened its window.
bool RunCommand(Fixture& f, Command command) {
    bool opened = false;
    const int openedBefore = f.windowsOpened;
    switch (command) {
        case Command::Settings:
            // Settings() runs the dialog and returns only once it is closed, so the check must run
            // from inside its event loop. A zero-delay timer fires there, finds the dialog through
            // OpenSettings and rejects it. If no dialog opens, opened stays false.
            QTimer::singleShot(0, [&] {
                if (f.commands.OpenSettings() != nullptr) {
                    opened = true;
                    f.commands.OpenSettings()->reject();
                }
            });
            f.commands.Settings();
            return opened;
        case Command::Parameters:
            f.commands.Parameters();
            break;
        case Command::Database:
            f.commands.Database();
            break;
    }
    // Parameters and Database report through the counting openers, so any rise in windowsOpened
    // means the window was opened.
    return f.windowsOpened > openedBefore;
}

// Each case protects a set of commands, sets the typed entry and checks whether the asker was
// called once or not at all, and whether the window opened.
TEST(ShellCommands, PasswordThenTheWindow) {
    struct Case {
        const char* name;
        Command command;
        uint32_t protectedFlags;
        std::optional<QString> entry;
        bool asked;
        bool shown;
    };
    // Used as the flag set that guards every command in these cases.
    const uint32_t all = 0x3E;
    // "secret12" differs from "Secret12" only in its first letter's case and is refused, so the
    // comparison is case-sensitive. The "other actions guarded" cases clear only the command's own
    // flag, and no question is asked although the password is on.
    const Case cases[] = {
        {"settings, unprotected", Command::Settings, 0, std::nullopt, false, true},
        {"settings, right password", Command::Settings, PASSWORD_ON_SETTINGS, "Secret12", true, true},
        {"settings, wrong password", Command::Settings, PASSWORD_ON_SETTINGS, "secret12", true, false},
        {"settings, cancelled", Command::Settings, all, std::nullopt, true, false},
        {"settings, other actions guarded", Command::Settings, all & ~PASSWORD_ON_SETTINGS, std::nullopt,
         false, true},
        {"parameters, right password", Command::Parameters, PASSWORD_ON_PARAMS, "Secret12", true, true},
        {"parameters, wrong password", Command::Parameters, all, "x", true, false},
        {"parameters, other actions guarded", Command::Parameters, all & ~PASSWORD_ON_PARAMS, std::nullopt,
         false, true},
        {"database, right password", Command::Database, PASSWORD_ON_DATABASE, "Secret12", true, true},
        {"database, cancelled", Command::Database, all, std::nullopt, true, false},
        {"database, other actions guarded", Command::Database, all & ~PASSWORD_ON_DATABASE, std::nullopt,
         false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.Protect(c.protectedFlags);
        f.entry = c.entry;
        EXPECT_EQ(RunCommand(f, c.command), c.shown);
        EXPECT_EQ(f.asked, c.asked ? 1 : 0);
        // A wrong or cancelled password ends the command without any message box.
        EXPECT_TRUE(f.prompt.Calls().empty());
    }
}

TEST(ShellCommands, ParametersOpenTheEditorOnceThePasswordIsRight) {
    for (const auto& [entry, opened] :
         {std::pair{std::optional<QString>("Secret12"), 1}, std::pair{std::optional<QString>("x"), 0},
          std::pair{std::optional<QString>(), 0}}) {
        Fixture f;
        f.Protect(PASSWORD_ON_PARAMS);
        f.entry = entry;
        int opens = 0;
        // A local counter replaces the fixture's opener, so only this command's opens are counted.
        f.commands.SetParametersOpener([&opens] { ++opens; });
        f.commands.Parameters();
        EXPECT_EQ(opens, opened);
        EXPECT_TRUE(f.prompt.Calls().empty());
    }
}

// With bPassword at 0, the flags stored by Protect are ignored and no command asks.
TEST(ShellCommands, PasswordSwitchedOffAsksNothing) {
    Fixture f;
    f.Protect(0x3E);
    f.settings.Update([](settings::_tagSTRUCT_SETTINGS& s) { s.bPassword = 0; });
    // Both commands run on one fixture, and asked must still be 0 after both.
    EXPECT_TRUE(RunCommand(f, Command::Settings));
    EXPECT_TRUE(RunCommand(f, Command::Database));
    EXPECT_EQ(f.asked, 0);
    EXPECT_TRUE(f.prompt.Calls().empty());
}

TEST(ShellCommands, JournalAsksNoPasswordAndClosingSettingsIsAnnounced) {
    Fixture f;
    // Every command is guarded, and still Journal must not ask for the password.
    f.Protect(0x3E);
    f.commands.Journal();
    EXPECT_EQ(f.asked, 0);
    EXPECT_EQ(f.reportFilesAsked, 1);
    // The report-file callback returned an empty path, so the command stops there without a box.
    EXPECT_TRUE(f.prompt.Calls().empty()) << "a cancelled save dialog ends the command";

    // The password is switched off here, so Settings opens its dialog without asking.
    f.settings.Update([](settings::_tagSTRUCT_SETTINGS& s) { s.bPassword = 0; });
    int closed = 0;
    QObject::connect(&f.commands, &ShellCommands::settingsClosed, [&] { ++closed; });
    settings::CSettingsDlg* first = nullptr;
    settings::CSettingsDlg* afterSecond = nullptr;
    // This runs inside the first dialog's loop. A second Settings call there must return at once
    // and leave the same dialog in OpenSettings. Rejecting that dialog then ends the outer
    // Settings call.
    QTimer::singleShot(0, [&] {
        first = f.commands.OpenSettings();
        f.commands.Settings();  // brings the open one forward and returns
        afterSecond = f.commands.OpenSettings();
        if (first != nullptr) {
            first->reject();
        }
    });
    f.commands.Settings();
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(afterSecond, first);
    // Only one dialog was ever closed, so settingsClosed is emitted once.
    EXPECT_EQ(closed, 1);
}

TEST(ShellCommands, DatabaseOpensItsWindowOnceThePasswordAllows) {
    for (const char* entry : {"Secret12", "wrong"}) {
        Fixture f;
        f.Protect(PASSWORD_ON_DATABASE);
        f.entry = QString::fromUtf8(entry);
        int opened = 0;
        f.commands.SetDatabaseOpener([&opened] { ++opened; });
        f.commands.Database();
        // Only the right password reaches the opener; "wrong" leaves the count at 0.
        EXPECT_EQ(opened, f.entry == "Secret12" ? 1 : 0) << entry;
        EXPECT_TRUE(f.prompt.Calls().empty());
    }
}

// This counts every visible top-level CAboutDlg, so a second box opened beside the first would
// show up as 2.
int VisibleAboutBoxes() {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        n += qobject_cast<CAboutDlg*>(w) != nullptr && w->isVisible() ? 1 : 0;
    }
    return n;
}

// A second request while the box is open brings the same box forward.
TEST(ShellCommands, AboutBoxIsReused) {
    Fixture f;
    // Starting at -1 makes the check fail if the timer body never ran.
    int boxesAfterSecondRequest = -1;
    CAboutDlg* first = nullptr;
    CAboutDlg* afterSecond = nullptr;
    QTimer::singleShot(0, [&] {
        // This processes events, within a limit of 5000, until the box has been registered, and
        // only then reads it.
        test::RunEventsUntil([&] { return f.commands.OpenAbout() != nullptr; }, 5000);
        first = f.commands.OpenAbout();
        f.commands.About();  // returns at once
        afterSecond = f.commands.OpenAbout();
        boxesAfterSecondRequest = VisibleAboutBoxes();
        if (first != nullptr) {
            first->accept();
        }
    });
    // About() returns only after the box is accepted, so all the captured values are set when the
    // checks below run.
    f.commands.About();
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(afterSecond, first);
    EXPECT_EQ(boxesAfterSecondRequest, 1);
    // Once accepted, the box is no longer held, so the next request opens a new box instead of
    // reusing it.
    EXPECT_EQ(f.commands.OpenAbout(), nullptr);

    // Closed, the next request opens a new one.
    QTimer::singleShot(0, [&] {
        // This runs inside the second About() call; exactly one visible box is expected, which the
        // test then accepts to end the call.
        test::RunEventsUntil([&] { return f.commands.OpenAbout() != nullptr; }, 5000);
        EXPECT_EQ(VisibleAboutBoxes(), 1);
        f.commands.OpenAbout()->accept();
    });
    f.commands.About();
}

}  // namespace
}  // namespace qav::panel
