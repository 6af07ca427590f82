// The journal report command against the relay simulator, and the viewer showing the report.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDateEdit>
#include <QRegularExpression>
#include <QTextBrowser>

#include "QAV508DLL.h"
#include "event_archive.h"
#include "event_store.h"
#include "html_dialog.h"
#include "journal_command.h"
#include "report_content_dlg.h"
#include "scripted_prompt.h"
#include "sim_process.h"
#include "temp_dir.h"

namespace qav::panel {
namespace {

using platform::PromptAnswer;

// Starts a simulator, makes register 75 the newest journal index 0 and fills entry 0 (registers
// 1000 to 1004). It then connects the library over TCP with an I/O timeout of 1000, and the
// destructor closes that connection.
struct Fixture {
    Fixture() {
        sim.Command("set 75 0");
        // The five words are code, value, minutes-seconds, day-hour and year-month, written in
        // decimal. For example, 8965 is 0x2305, giving 23 minutes 05 seconds, and 6418 is 0x1912,
        // giving year 19 and month 12.
        for (const char* line :
             {"set 1000 12", "set 1001 380", "set 1002 8965", "set 1003 5126", "set 1004 6418"}) {
            sim.Command(line);  // alarm 12 at 380 В, 14.12.2019 06:23:05 (BCD)
        }
        EXPECT_EQ(TCP_Open(u"127.0.0.1", sim.TcpPort()), 0);
        DLL_SetIOTimeout(1000);
    }
    ~Fixture() { TCP_Close(); }

    // Both lambdas capture this, so the file chooser returns whatever chosen holds at call time
    // and tests can change f.chosen between runs. An empty string stands for a cancelled choice,
    // and the viewer callback only records the file it was asked to show.
    JournalWindows Windows() {
        return {[this](QWidget*) { return chosen; },
                [this](const QString& file, QWidget*) { viewed << file; }};
    }
    // The panel's own alarm list, supplied on demand as a single row. Its time 10:11:12 and date
    // 01.02.2026 appear in the report joined as "10:11:12 01.02.2026".
    JournalSubject Subject() {
        return {26, 15, 1, 1, [] {
                    return std::vector<PanelAlarmRow>{{QStringLiteral("Обрыв фазы"), QStringLiteral("-"),
                                                       QStringLiteral("10:11:12"),
                                                       QStringLiteral("01.02.2026"), 25}};
                }};
    }

    test::SimProcess sim;
    test::TempDir dir;
    test::ScriptedPrompt prompt;
    // The default report path lies inside this fixture's temporary folder, so each test writes
    // into its own folder.
    QString chosen = QString::fromStdString((dir / "report.html").string());
    QStringList viewed;
};

TEST(JournalCommand, WritesTheReportAndOffersTheViewer) {
    Fixture f;
    // The single Yes answers the view question. ScriptedPrompt records every request, so the exact
    // text, caption, icon and buttons can be compared.
    f.prompt.Script({PromptAnswer::Yes});
    RunJournalReport(f.Subject(), f.prompt, f.Windows(), nullptr);
    ASSERT_EQ(f.prompt.Calls().size(), 1u);
    EXPECT_EQ(f.prompt.Calls()[0],
              (platform::PromptRequest{
                  QStringLiteral("Файл отчета сохранен по адресу \"%1\".\r\n\r\nХотите его просмотреть?")
                      .arg(f.chosen),
                  "КАВ-510", platform::PromptIcon::Question, platform::PromptButtons::YesNo}));
    EXPECT_EQ(f.viewed, QStringList{f.chosen});

    // The viewer is built straight from the written file. The title, the heading, the BCD stamp of
    // the fixture's entry and the panel row must all come through its windows-1251 decoding.
    CHtmlDialog viewer(f.chosen);
    EXPECT_EQ(viewer.windowTitle(), QStringLiteral("Просмотр журнала аварий [ %1 ]").arg(f.chosen));
    const QString shown = viewer.View()->toPlainText();
    EXPECT_TRUE(shown.contains(QStringLiteral("Журнал аварий КАВ-510"))) << "decoded as windows-1251";
    EXPECT_TRUE(shown.contains(QStringLiteral("Минимальное линейное напряжение")));
    // \s+ accepts the two spaces the journal stamp puts between date and time, however the
    // viewer's plain text renders them.
    EXPECT_TRUE(shown.contains(QRegularExpression(QStringLiteral("14\\.12\\.2019\\s+06:23:05"))));
    EXPECT_TRUE(shown.contains(QStringLiteral("10:11:12 01.02.2026")));
    EXPECT_TRUE(shown.contains(QStringLiteral("Обрыв фазы")));
}

TEST(JournalCommand, CancelledOrUnwritableFileAndDeclinedViewer) {
    Fixture f;
    // An empty path is a cancelled file choice: nothing is written and no box is shown.
    f.chosen.clear();
    RunJournalReport(f.Subject(), f.prompt, f.Windows(), nullptr);
    EXPECT_TRUE(f.prompt.Calls().empty());

    // A path inside a folder that does not exist cannot be created, so the failure box is the only
    // request.
    f.chosen = QString::fromStdString((f.dir / "missing" / "report.html").string());
    RunJournalReport(f.Subject(), f.prompt, f.Windows(), nullptr);
    ASSERT_EQ(f.prompt.Calls().size(), 1u);
    EXPECT_EQ(f.prompt.Calls()[0], ReportFailureBox(ReportFailure::FileNotWritten));

    f.chosen = QString::fromStdString((f.dir / "report.html").string());
    // Calls accumulate over runs: the earlier failure box plus this run's view question make two.
    // No leaves the viewer unopened, while the file stays written.
    f.prompt.Script({PromptAnswer::No});
    RunJournalReport(f.Subject(), f.prompt, f.Windows(), nullptr);
    EXPECT_EQ(f.prompt.Calls().size(), 2u);
    EXPECT_TRUE(f.viewed.isEmpty());
    EXPECT_TRUE(std::filesystem::exists(f.dir / "report.html"));
}

TEST(JournalCommand, ArchiveEventsOfTheChosenPeriodAreAddedAndCancelEndsBeforeTheFile) {
    Fixture f;
    // The archive gets one settings event on 05.11.2026 whose text holds angle brackets; the
    // report must show them as literal text.
    const std::filesystem::path archiveFile = archive::ArchivePath(f.dir.Path());
    {
        archive::EventStore store;
        ASSERT_EQ(store.Open(archiveFile, true), archive::StoreStatus::Ok);
        archive::EventRecord event = archive::SettingsEvent(QStringLiteral("Настройки <сохранены>"));
        event.time = QDateTime(QDate(2026, 11, 5), QTime(10, 0));
        ASSERT_EQ(store.Insert(std::vector{event}), archive::StoreStatus::Ok);
    }
    JournalSubject subject = f.Subject();
    subject.archiveFile = archiveFile;
    std::optional<ReportContent> content;
    JournalWindows windows = f.Windows();
    // chooseContent reads content by reference, so the runs below can switch between nullopt
    // (cancel), an archive period and no archive without rebuilding the windows.
    windows.chooseContent = [&content](QWidget*) { return content; };

    // With content still nullopt the content choice counts as cancelled. No prompt appears and no
    // file is written, even though a file name is ready.
    f.chosen = QString::fromStdString((f.dir / "cancelled.html").string());
    RunJournalReport(subject, f.prompt, windows, nullptr);
    EXPECT_TRUE(f.prompt.Calls().empty());
    EXPECT_FALSE(std::filesystem::exists(f.dir / "cancelled.html"));

    f.chosen = QString::fromStdString((f.dir / "report.html").string());
    content = ReportContent{ArchivePeriod{QDate(2026, 11, 5), QDate(2026, 11, 5)}};
    f.prompt.Script({PromptAnswer::No});
    RunJournalReport(subject, f.prompt, windows, nullptr);
    CHtmlDialog viewer(f.chosen);
    const QString shown = viewer.View()->toPlainText();
    EXPECT_TRUE(shown.contains(QStringLiteral("События архива с 05.11.2026 по 05.11.2026.")));
    EXPECT_TRUE(shown.contains(QStringLiteral("Настройки <сохранены>")));
    EXPECT_TRUE(shown.contains(QStringLiteral("Обрыв фазы"))) << "the rest of the report is there";

    // A ReportContent without a period leaves the archive section out when the same file is
    // written again.
    content = ReportContent{};
    f.prompt.Script({PromptAnswer::No});
    RunJournalReport(subject, f.prompt, windows, nullptr);
    EXPECT_FALSE(CHtmlDialog(f.chosen).View()->toPlainText().contains(QStringLiteral("События архива")));
}

TEST(ReportContentDialog, ArchiveIsOffUntilAskedAndThePeriodStaysInOrder) {
    // The dialog is given 13.12.2026 as today's date, and the archive period defaults to one month
    // back from it.
    CReportContentDlg dialog(nullptr, QDate(2026, 12, 13));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Журнал аварий КАВ"));
    EXPECT_FALSE(dialog.ArchiveBox()->isChecked());
    EXPECT_FALSE(dialog.From()->isEnabled());
    EXPECT_EQ(dialog.Archive(), std::nullopt);

    dialog.ArchiveBox()->setChecked(true);
    EXPECT_TRUE(dialog.From()->isEnabled());
    ASSERT_TRUE(dialog.Archive());
    EXPECT_EQ(dialog.Archive()->from, QDate(2026, 11, 13));
    EXPECT_EQ(dialog.Archive()->to, QDate(2026, 12, 13));

    // The dates are kept in order: a start after the end is pulled back to the end, and an end
    // before the start is pulled up to the start. Here both come out as 13.12.2026.
    dialog.From()->setDate(QDate(2026, 12, 20));
    EXPECT_EQ(dialog.Archive()->from, QDate(2026, 12, 13)) << "the start cannot pass the end";
    dialog.To()->setDate(QDate(2026, 12, 1));
    EXPECT_EQ(dialog.Archive()->to, QDate(2026, 12, 13)) << "nor the end the start";
}

}  // namespace
}  // namespace qav::panel
