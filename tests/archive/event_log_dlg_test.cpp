// The window "Журнал событий" on the offscreen platform: its filters, its own refresh and its exports.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>

#include "c_event_log_dlg.h"
#include "event_archive.h"
#include "relay_events.h"
#include "scripted_prompt.h"
#include "temp_dir.h"
#include "widget_check.h"

namespace qav::archive {
namespace {

class SaveAs final : public platform::FileChooser {
public:
    // Records every request and returns name, which stays nullopt until a test sets it. OpenFile
    // always returns nullopt.
    std::optional<QString> SaveFile(const platform::FileRequest& request) override {
        requests.push_back(request);
        return name;
    }
    std::optional<QString> OpenFile(const platform::FileRequest&) override { return std::nullopt; }
    std::optional<QString> name;
    std::vector<platform::FileRequest> requests;
};

class EventLogDlgTest : public ::testing::Test {
protected:
    // Writes the events directly through an EventStore opened with create set, so each event keeps
    // the time the test chose. User and host are set here so that column 4 reads "ivan@pc1".
    void Plant(std::vector<std::pair<QDateTime, EventRecord>> events) {
        EventStore store;
        ASSERT_EQ(store.Open(file, true), StoreStatus::Ok);
        std::vector<EventRecord> records;
        for (auto& [time, event] : events) {
            event.time = time;
            event.user = QStringLiteral("ivan");
            event.host = QStringLiteral("pc1");
            records.push_back(event);
        }
        ASSERT_EQ(store.Insert(records), StoreStatus::Ok);
    }
    QStringList Column(int column) const {
        QStringList cells;
        for (int row = 0; row < dialog.Table()->rowCount(); ++row) {
            // Every row must have an item in this column, because item() is dereferenced without a
            // check.
            cells << dialog.Table()->item(row, column)->text();
        }
        return cells;
    }

    test::TempDir dir;
    std::filesystem::path file = ArchivePath(dir.Path());
    test::ScriptedPrompt prompt;
    SaveAs files;
    // Members are built in the order they are declared, so file, prompt and files exist before the
    // dialog that uses them.
    CEventLogDlg dialog{file, prompt, files};
};

const RelayTag kRelay{QStringLiteral("127.0.0.1:5020"), 1, 15};

// The event from 40 days ago falls outside the first thirty days and is not shown.
TEST_F(EventLogDlgTest, ShowsNewestFirstAndFiltersByKindDaysAndText) {
    EXPECT_EQ(dialog.Table()->rowCount(), 0);
    EXPECT_EQ(dialog.Status()->text(), QStringLiteral("Архив событий пока пуст."));
    const QDate today = QDate::currentDate();
    Plant({{today.addDays(-40).startOfDay(), CommandEvent(kRelay, QStringLiteral("start"))},
           {today.addDays(-2).startOfDay().addSecs(3600),
            JournalEvent(kRelay, 2, 15, QStringLiteral("2026-12-01T10:00:00"), 0)},
           {today.addDays(-1).startOfDay().addSecs(7200),
            ParamWriteEvent(kRelay, 151, QStringLiteral("Rated Inom"), 50, 40, QStringLiteral("editor"))},
           {today.startOfDay().addSecs(60), CommandEvent(kRelay, QStringLiteral("stop"))}});
    dialog.Refresh();
    // The last thirty days, newest first.
    EXPECT_EQ(Column(1), (QStringList{QStringLiteral("Команда"), QStringLiteral("Запись параметра"),
                                      QStringLiteral("Журнал реле")}));
    EXPECT_EQ(dialog.Status()->text(), QStringLiteral("Событий: 3"));

    EventFilter filter = dialog.Filter();
    // Moving the start back 60 days brings in the old start command, and the kind keeps only the
    // two commands.
    filter.from = today.addDays(-60);
    filter.kind = EventKind::Command;
    dialog.SetFilter(filter);
    EXPECT_EQ(Column(3), (QStringList{QStringLiteral("Команда: стоп"), QStringLiteral("Команда: пуск")}));

    // The controls themselves: kind back to all, a text in any case, one day.
    dialog.findChild<QComboBox*>(QStringLiteral("kind"))->setCurrentIndex(0);
    // Setting the controls applies the filter with no SetFilter call. The upper-case word matches
    // only the journal entry.
    dialog.findChild<QLineEdit*>(QStringLiteral("search"))->setText(QStringLiteral("ЗАМЫКАНИЕ"));
    EXPECT_EQ(Column(1), QStringList{QStringLiteral("Журнал реле")});
    filter = dialog.Filter();
    filter.text.clear();
    // A range from one day to the same day covers that whole day, and so keeps only yesterday's
    // parameter write at 02:00.
    filter.from = today.addDays(-1);
    filter.to = today.addDays(-1);
    dialog.SetFilter(filter);
    EXPECT_EQ(Column(3), QStringList{QStringLiteral("Параметр 151 (Rated Inom): 50 → 40, editor")});
    EXPECT_EQ(Column(4), QStringList{QStringLiteral("ivan@pc1")});
}

TEST_F(EventLogDlgTest, FollowsTheArchiveWhileOpen) {
    dialog.show();
    EventArchive archive(file);
    archive.Append(CommandEvent(kRelay, QStringLiteral("reset")));
    ASSERT_TRUE(archive.Flush(std::chrono::seconds(10)));
    // The row has to appear through the dialog's own refresh while the event loop runs, for up to
    // 10000 ms.
    ASSERT_GE(test::RunEventsUntil([&] { return dialog.Table()->rowCount() == 1; }, 10000), 0);
    EXPECT_EQ(dialog.Table()->item(0, 3)->text(), QStringLiteral("Команда: сброс"));
    // QAV_EVENTS_SHOT=file.png keeps a picture of the window to look at (run under a real display server).
    if (const char* shot = std::getenv("QAV_EVENTS_SHOT")) {
        std::vector<EventRecord> more;
        for (int n = 0; n < 30; ++n) {
            // The thirty extra events mix journal entries with raised and cleared alarms, so the
            // picture shows several kinds.
            more.push_back(
                n % 3 == 0
                    ? JournalEvent(kRelay, n % 10, static_cast<uint16_t>(100 + n),
                                   QStringLiteral("2026-12-13T10:%1:00").arg(n, 2, 10, QLatin1Char('0')), n)
                    : AlarmEvent(kRelay, n % 3 == 1, n % 10, 12.5));
        }
        archive.Append(more);
        ASSERT_TRUE(archive.Flush(std::chrono::seconds(10)));
        test::RunEventsUntil([&] { return dialog.Table()->rowCount() == 31; }, 5000);
        dialog.grab().save(QString::fromLocal8Bit(shot));
    }
}

TEST_F(EventLogDlgTest, ExportsWhatItShowsInUtf8) {
    Plant({{QDateTime::currentDateTime().addSecs(-10),
            SettingsEvent(QStringLiteral("Настройки <программы> сохранены"))},
           {QDateTime::currentDateTime().addSecs(-5), CommandEvent(kRelay, QStringLiteral("start"))}});
    EventFilter filter = dialog.Filter();
    filter.kind = EventKind::Settings;
    dialog.SetFilter(filter);
    files.name = QString::fromStdString((dir / "events.html").string());
    // The export holds only what the filter shows. The command is left out, and the angle brackets
    // in the text are escaped for HTML.
    dialog.ExportHtml();
    const QString html = QString::fromUtf8(QByteArray::fromStdString(test::FileBytes(dir / "events.html")));
    EXPECT_TRUE(html.contains(QStringLiteral("<meta charset=\"utf-8\">")));
    EXPECT_TRUE(html.contains(QStringLiteral("<td>Настройки &lt;программы&gt; сохранены</td>")));
    EXPECT_FALSE(html.contains(QStringLiteral("Команда: пуск")));
    files.name = QString::fromStdString((dir / "events.csv").string());
    dialog.ExportCsv();
    const QStringList csv = QString::fromUtf8(QByteArray::fromStdString(test::FileBytes(dir / "events.csv")))
                                .split(u'\n', Qt::SkipEmptyParts);
    // The CSV holds a header line and the one settings event.
    ASSERT_EQ(csv.size(), 2);
    EXPECT_TRUE(csv[1].contains(QStringLiteral(";settings;")));
    // The request at index 1 is the CSV one, because the HTML export made the first.
    EXPECT_EQ(files.requests[1].defaultSuffix, QStringLiteral("csv"));
    files.name = QString::fromStdString((dir / "missing" / "events.csv").string());
    // Saving into a folder that does not exist ends in exactly one prompt, captioned "Ошибка".
    dialog.ExportCsv();
    ASSERT_EQ(prompt.Calls().size(), 1u);
    EXPECT_EQ(prompt.Calls()[0].caption, QStringLiteral("Ошибка"));
}

}  // namespace
}  // namespace qav::archive
