// The database window on the offscreen platform: the list of days, loading one with its alarm history and
// chart, channels and their shared maxima, the edits, deleting, the recorder's buttons and the export.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QThread>
#include <QWheelEvent>
#include <mutex>
#include <utility>

#include "c_data_dlg.h"
#include "c_graph_mix.h"
#include "c_icon_button.h"
#include "db_export.h"
#include "db_fixtures.h"
#include "eventually.h"
#include "live_wait.h"
#include "scripted_prompt.h"
#include "temp_dir.h"
#include "widget_check.h"

namespace qav::database {
namespace {

using platform::PromptAnswer;
using qav::test::TempDir;
using test::Record;

// A day of 20 records: currents 1 and 2 up to 50.0 A and 80.0 A, alarm 5 up twice.
std::vector<_tagSTRUCT_DATA> Day() {
    std::vector<_tagSTRUCT_DATA> records;
    for (int i = 0; i < 20; ++i) {
        records.push_back(Record(10, 0, 3 * i));
        records.back().nValue[0] = 25 * i + 25;
        records.back().nValue[1] = 40 * i + 40;
        records.back().bAlarm[5] = (i >= 3 && i <= 7) || i >= 12;
    }
    return records;
}

struct Window {
    // The window asks its boxes of `boxes`, by default of the scripted `prompt`.
    explicit Window(platform::Prompt* boxes = nullptr) {
        test::WriteDay(dir / "01022024.db", {1, 2, 2024}, Day());
        test::WriteDay(dir / "15012024.db", {15, 1, 2024}, {Record(8, 0, 0)});
        test::WriteDay(dir / "02022024.db", {2, 2, 2024}, {});
        settings.Update([](settings::_tagSTRUCT_SETTINGS& s) {
            s.nChartChannel[0] = 1;  // phase current 1
            s.nChartChannel[1] = 0;
            s.bChartChannelOn[0] = 1;
            s.nChartColor[0] = 0x000000FF;  // red
            s.bAutoRecord = 0;
        });
        services.askSavePath = [this](QWidget*, const QString& name) {
            proposed = name;
            ++asked;
            const ExportTarget target{savePath, saveFormat};
            if (!laterSavePath.isEmpty()) {
                savePath = std::exchange(laterSavePath, QString());
            }
            return target;
        };
        services.chooseColor = [](QWidget*, QColor) { return std::optional<QColor>(Qt::green); };
        services.openFile = [this](const QString& path) { opened = path; };
        services.runAlive = [](const std::function<void()>& work) {
            panel::RunKeepingWindowAlive([&work] {
                work();
                return 0;
            });
        };
        dlg = std::make_unique<CDataDlg>(
            settings, boxes != nullptr ? *boxes : prompt, dir.Path(),
            [](_tagSTRUCT_DATA& r) { r.nValue[0] = 1; }, services,
            [] {
                return LocalMoment{{9, 3, 2024}, 12, 0, 0};
            });
    }

    int RowOf(const QString& name) const {
        for (int r = 0; r < dlg->FileList()->rowCount(); ++r) {
            if (dlg->FileList()->item(r, 0)->text() == name) {
                return r;
            }
        }
        return -1;
    }
    QStringList Names() const {
        QStringList names;
        for (int r = 0; r < dlg->FileList()->rowCount(); ++r) {
            names << dlg->FileList()->item(r, 0)->text();
        }
        return names;
    }

    TempDir dir;
    TempDir profile;
    settings::SharedSettings settings{profile / "CPL_QAV510.INI"};
    qav::test::ScriptedPrompt prompt;
    DataDlgServices services;
    QString savePath;
    QString laterSavePath;  // the dialog's answer after the first
    ExportFormat saveFormat = ExportFormat::Xlsx;
    QString proposed;
    int asked = 0;
    QString opened;
    std::unique_ptr<CDataDlg> dlg;
};

TEST(CDataDlg, ListsDaysNewestFirstAndLoadsOneWithItsAlarms) {
    Window w;
    EXPECT_EQ(w.Names(), QStringList({"02022024.db", "01022024.db", "15012024.db"}));
    EXPECT_EQ(w.dlg->FileList()->item(2, 2)->text(), "08:00:00");
    EXPECT_FALSE(w.dlg->ExportButton()->isEnabled());
    w.dlg->FileList()->selectRow(1);
    EXPECT_TRUE(w.dlg->ExportButton()->isEnabled());
    EXPECT_TRUE(w.dlg->DeleteButton()->isEnabled());

    w.dlg->LoadDbFile(1);
    EXPECT_EQ(w.dlg->Records().size(), 20u);
    EXPECT_EQ(w.dlg->Chart()->Caption(), "Файл: 01022024.db");
    ASSERT_EQ(w.dlg->AlarmList()->rowCount(), 2);
    EXPECT_EQ(w.dlg->AlarmList()->item(0, 2)->text(), "10:00:09");
    EXPECT_EQ(w.dlg->AlarmList()->item(1, 2)->text(), "10:00:36");
    EXPECT_EQ(w.dlg->Chart()->Scale(0).maximum, 500);
    EXPECT_EQ(w.dlg->MaxEdit(0)->text(), "50");

    // The curve is drawn in its colour; hidden, it is not.
    auto redPixels = [&w] {
        const QImage image = w.dlg->Chart()->Composed();
        int n = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                n += image.pixelColor(x, y) == QColor(255, 0, 0) ? 1 : 0;
            }
        }
        return n;
    };
    EXPECT_GT(redPixels(), 10);
    w.dlg->SetChannelShown(0, false);
    EXPECT_EQ(redPixels(), 0);
    EXPECT_EQ(w.settings.Snapshot().bChartChannelOn[0], 0);

    // A damaged day is reported and the loaded one stays.
    qav::test::WriteBytes(w.dir / "15012024.db", "DB");
    w.dlg->LoadDbFile(w.RowOf("15012024.db"));
    ASSERT_EQ(w.prompt.Calls().size(), 1u);
    EXPECT_EQ(w.prompt.Calls()[0].text, "Файл \"15012024.db\" поврежден.");
    EXPECT_EQ(w.dlg->Records().size(), 20u);
}

// Damaged files are listed without a question while the window is hidden (as at start-up), told once for
// the tray, and asked about once, all together, when the window is shown.
TEST(CDataDlg, DamagedDaysAreListedAndAskedAboutOnceWhenTheWindowIsShown) {
    TempDir folder;
    qav::test::WriteBytes(folder / "05012024.db", std::string(20, 'x'));
    qav::test::WriteBytes(folder / "06012024.db", "");
    Window w;
    for (const char* name : {"05012024.db", "06012024.db"}) {
        std::filesystem::copy_file(folder / name, w.dir / name);
    }
    std::vector<QString> told;
    QObject::connect(w.dlg.get(), &CDataDlg::damagedDaysFound,
                     [&told](const QString& text) { told.push_back(text); });
    w.dlg->RefreshDbList();
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.prompt.Calls().empty()) << "a hidden window asks nothing";
    EXPECT_EQ(w.Names(),
              QStringList({"02022024.db", "01022024.db", "15012024.db", "05012024.db", "06012024.db"}));
    EXPECT_EQ(w.dlg->FileList()->item(w.RowOf("05012024.db"), 1)->text(), "поврежден");
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], "В папке базы данных поврежденных файлов: 2. Они перечислены в окне базы данных.");

    w.prompt.Script({PromptAnswer::No});
    w.dlg->show();
    ASSERT_TRUE(QTest::qWaitFor([&w] { return !w.prompt.Calls().empty(); }, 5000));
    w.dlg->RefreshDbList();
    QCoreApplication::processEvents();
    w.dlg->hide();
    w.dlg->show();
    QCoreApplication::processEvents();
    ASSERT_EQ(w.prompt.Calls().size(), 1u) << "asked once, however often listed or shown";
    EXPECT_TRUE(
        w.prompt.Calls()[0].text.contains("\"05012024.db\" (поврежден)\r\n\"06012024.db\" (поврежден)"));
    EXPECT_EQ(told.size(), 1u);

    // A file damaged later is asked about alone; a yes deletes it.
    qav::test::WriteBytes(w.dir / "07012024.db", "DB");
    w.prompt.Script({PromptAnswer::Yes});
    w.dlg->RefreshDbList();
    ASSERT_TRUE(QTest::qWaitFor([&w] { return w.prompt.Calls().size() == 2; }, 5000));
    EXPECT_EQ(w.prompt.Calls()[1], DamagedDaysQuestion({{"07012024.db", DB_TOO_SHORT}}));
    EXPECT_FALSE(std::filesystem::exists(w.dir / "07012024.db"));
    EXPECT_TRUE(std::filesystem::exists(w.dir / "05012024.db"));
    EXPECT_EQ(w.RowOf("07012024.db"), -1);
    w.dlg->hide();
}

TEST(CDataDlg, ChannelsOfOneGroupAreDrawnAgainstTheLargerMaximum) {
    Window w;
    w.dlg->LoadDbFile(w.RowOf("01022024.db"));
    w.dlg->SelectChannel(1, 2);  // phase current 2
    EXPECT_EQ(w.dlg->Chart()->Scale(0).maximum, 800);
    EXPECT_EQ(w.dlg->Chart()->Scale(1).maximum, 800);
    EXPECT_EQ(w.dlg->MaxEdit(0)->text(), "50");
    EXPECT_EQ(w.dlg->MaxEdit(1)->text(), "80");
    EXPECT_EQ(w.settings.Snapshot().nChartChannel[1], 2);
    EXPECT_TRUE(w.dlg->MaxEdit(1)->isEnabled());

    // An operator's maximum of 100 A lifts the whole group and is marked.
    w.dlg->MaxEdit(0)->clear();
    QTest::keyClicks(w.dlg->MaxEdit(0), "100");
    EXPECT_EQ(w.dlg->Chart()->Scale(0).maximum, 1000);
    EXPECT_EQ(w.dlg->Chart()->Scale(1).maximum, 1000);
    EXPECT_TRUE(w.dlg->OperatorSet(0));
    EXPECT_FALSE(w.dlg->OperatorSet(1));

    w.dlg->ChooseChannelColor(1);
    EXPECT_EQ(w.settings.Snapshot().nChartColor[1], 0x0000FF00u);
}

TEST(CDataDlg, RecordingIntervalIsKeptWithinADay) {
    Window w;
    const struct {
        const char* typed;
        const char* shown;
        int stored;
    } cases[] = {{"0", "1", 1}, {"90000", "86400", 86400}, {"15", "15", 15}};
    for (const auto& c : cases) {
        w.dlg->IntervalEdit()->clear();
        QTest::keyClicks(w.dlg->IntervalEdit(), c.typed);
        EXPECT_EQ(w.dlg->IntervalEdit()->text(), c.shown);
        EXPECT_EQ(w.settings.Snapshot().nRecordInterval, c.stored);
    }
}

// A text that is not a number goes back to the stored value when the operator leaves the field, with a box.
TEST(CDataDlg, NonNumericTextInTheNumberFieldsGoesBack) {
    Window w;
    w.dlg->LoadDbFile(w.RowOf("01022024.db"));
    w.dlg->IntervalEdit()->clear();
    QTest::keyClicks(w.dlg->IntervalEdit(), "15");
    w.dlg->IntervalEdit()->clear();
    QTest::keyClicks(w.dlg->IntervalEdit(), "abc");
    emit w.dlg->IntervalEdit()->editingFinished();
    EXPECT_EQ(w.dlg->IntervalEdit()->text(), "15");
    EXPECT_EQ(w.settings.Snapshot().nRecordInterval, 15);

    w.dlg->MaxEdit(0)->setEnabled(true);
    w.dlg->MaxEdit(0)->clear();
    QTest::keyClicks(w.dlg->MaxEdit(0), "x7");
    emit w.dlg->MaxEdit(0)->editingFinished();
    EXPECT_EQ(w.dlg->MaxEdit(0)->text(), "50");
    EXPECT_EQ(w.dlg->Chart()->Scale(0).maximum, 500);

    const std::vector<platform::PromptRequest> expected = {
        {"\"abc\" не является числом. В поле \"Интервал записи, сек\" оставлено прежнее значение: 15.",
         "База данных КАВ-510", platform::PromptIcon::Warning},
        {"\"x7\" не является числом. В поле \"Макс:\" оставлено прежнее значение: 50.", "База данных КАВ-510",
         platform::PromptIcon::Warning}};
    EXPECT_EQ(w.prompt.Calls(), expected);
    emit w.dlg->IntervalEdit()->editingFinished();  // a number: nothing more is said
    EXPECT_EQ(w.prompt.Calls().size(), 2u);
}

// The loaded day's chart names its channels and reads their recorded values at the cursor's time.
TEST(CDataDlg, TheCursorReadsTheRecordedValues) {
    Window w;
    w.dlg->LoadDbFile(w.RowOf("01022024.db"));
    w.dlg->SelectChannel(1, 2);  // phase current 2
    CGraphMix* chart = w.dlg->Chart();
    chart->ZoomToSelection(chart->View().X(36000), chart->View().X(36060));  // the day's minute
    chart->SetMode(CGraphMix::MODE_CURSOR);
    ASSERT_TRUE(chart->CenterOnTime(10, 0, 30));  // about the eleventh record: 27.5 A and 44.0 A
    const QStringList texts = chart->CursorTexts();
    ASSERT_EQ(texts.size(), 3);
    const double t = chart->View().TimeAt(chart->Cursor().x());
    const int record = static_cast<int>(t - 36000) / 3;
    EXPECT_EQ(texts[1], ValueLabelText((25.0 * record + 25) / 10));
    EXPECT_EQ(texts[2], ValueLabelText((40.0 * record + 40) / 10));
    EXPECT_EQ(w.dlg->ChannelSelector(1)->toolTip(), w.dlg->ChannelSelector(1)->currentText());
}

TEST(CDataDlg, DeletingDaysAsksFirstAndKeepsTheLoadedDay) {
    Window w;
    w.dlg->LoadDbFile(w.RowOf("01022024.db"));
    w.dlg->FileList()->selectRow(w.RowOf("01022024.db"));
    w.prompt.Script({PromptAnswer::No, PromptAnswer::Yes});
    w.dlg->DeleteSelected();
    EXPECT_TRUE(std::filesystem::exists(w.dir / "01022024.db"));
    w.dlg->DeleteSelected();
    EXPECT_FALSE(std::filesystem::exists(w.dir / "01022024.db"));
    EXPECT_EQ(w.Names(), QStringList({"02022024.db", "15012024.db"}));
    EXPECT_EQ(
        w.prompt.Calls()[0].text,
        "Вы действительно хотите удалить файл \"01022024.db\" за 01.02.2024\r\nПосле удаления данные будут "
        "навсегда утеряны. Действительно удалить?");
    EXPECT_EQ(w.dlg->Records().size(), 20u);

    qav::test::WriteBytes(w.dir / "notes.txt", "kept");
    w.prompt.Script({PromptAnswer::Yes});
    w.dlg->DeleteAll();
    EXPECT_EQ(w.dlg->FileList()->rowCount(), 0);
    EXPECT_TRUE(std::filesystem::exists(w.dir / "notes.txt"));
    EXPECT_EQ(w.prompt.Calls().back().caption, "Внимание");
}

TEST(CDataDlg, RecorderButtonsFollowTheState) {
    Window w;
    ASSERT_TRUE(w.dlg->StartRecorderThread());
    auto enabled = [&w] {
        return std::array<bool, 3>{w.dlg->RecordButton(0)->isEnabled(), w.dlg->RecordButton(1)->isEnabled(),
                                   w.dlg->RecordButton(2)->isEnabled()};
    };
    EXPECT_EQ(enabled(), (std::array<bool, 3>{true, false, false}));
    w.dlg->OnRecord();
    EXPECT_TRUE(w.dlg->ListRefreshArmed());
    EXPECT_EQ(enabled(), (std::array<bool, 3>{false, true, true}));
    w.dlg->OnPause();
    EXPECT_EQ(enabled(), (std::array<bool, 3>{true, true, false}));
    w.dlg->OnPause();
    ASSERT_TRUE(qav::test::Eventually([&w] { return std::filesystem::exists(w.dir / "09032024.db"); }));
    // The day being recorded cannot be deleted.
    ASSERT_TRUE(qav::test::Eventually([&w] { return !w.dlg->RecorderState().OpenFileName().isEmpty(); }));
    w.dlg->RefreshDbList();
    w.dlg->FileList()->selectRow(w.RowOf("09032024.db"));
    w.prompt.Script({PromptAnswer::Yes});
    w.dlg->DeleteSelected();
    EXPECT_EQ(w.prompt.Calls().back(), DeleteFailedBox("09032024.db"));
    EXPECT_TRUE(std::filesystem::exists(w.dir / "09032024.db"));

    // Shown while it records, the day being written comes into the list and, loaded, grows by itself.
    w.dlg->show();
    w.dlg->FileList()->removeRow(w.RowOf("09032024.db"));
    w.dlg->FollowRecordedDay();
    ASSERT_GE(w.RowOf("09032024.db"), 0);
    w.dlg->LoadDbFile(w.RowOf("09032024.db"));
    const std::size_t loaded = w.dlg->Records().size();
    ASSERT_TRUE(qav::test::Eventually([&w, loaded] {
        w.dlg->FollowRecordedDay();
        return w.dlg->Records().size() > loaded;
    }));
    EXPECT_EQ(w.dlg->Chart()->Caption(), "Файл: 09032024.db");

    w.dlg->OnStop();
    EXPECT_FALSE(w.dlg->RecorderState().Busy());
    EXPECT_EQ(enabled(), (std::array<bool, 3>{true, false, false}));
    EXPECT_EQ(w.RowOf("09032024.db"), 0) << "the list is refreshed after stopping";
    w.dlg->EndRecorder();
    EXPECT_FALSE(w.dlg->RecorderState().ThreadRunning());
}

// Stands for an operator who leaves the first box open: `whileOpen` runs while it is up, then it is closed.
class HeldPrompt final : public platform::Prompt {
public:
    explicit HeldPrompt(std::function<void()> whileOpen) : whileOpen_(std::move(whileOpen)) {}

    PromptAnswer Ask(const platform::PromptRequest& request) override {
        std::function<void()> whileOpen;
        {
            const std::lock_guard lock(mutex_);
            asked_.push_back(request);
            onUserInterfaceThread_ = onUserInterfaceThread_ && QThread::currentThread() == qApp->thread();
            whileOpen = std::exchange(whileOpen_, {});
        }
        if (whileOpen) {
            whileOpen();
        }
        return PromptAnswer::Ok;
    }

    std::vector<platform::PromptRequest> Asked() const {
        const std::lock_guard lock(mutex_);
        return asked_;
    }
    bool OnUserInterfaceThread() const {
        const std::lock_guard lock(mutex_);
        return onUserInterfaceThread_;
    }

private:
    mutable std::mutex mutex_;
    std::function<void()> whileOpen_;
    std::vector<platform::PromptRequest> asked_;
    bool onUserInterfaceThread_ = true;
};

// A day that cannot be written is told in a box the recorder does not wait for: while the box is still open,
// the recorder keeps trying and records as soon as the day can be written again.
TEST(CDataDlg, ADayThatCannotBeWrittenIsToldWithoutHoldingUpTheRecorder) {
    std::filesystem::path day;
    CDataDlg* dlg = nullptr;
    HeldPrompt prompt([&] {
        EXPECT_TRUE(dlg->RecorderState().WriteFailureReported());
        std::filesystem::remove(day);  // the day can be written again
        EXPECT_TRUE(qav::test::Eventually([&] { return ReadDbFile(day).records.size() >= 2; }));
        EXPECT_FALSE(dlg->RecorderState().WriteFailureReported());
    });
    Window w(&prompt);
    day = w.dir / "09032024.db";
    std::filesystem::create_directory(day);  // not a file: the day cannot be opened
    dlg = w.dlg.get();
    ASSERT_TRUE(w.dlg->StartRecorderThread());
    w.dlg->OnRecord();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !prompt.Asked().empty(); }, 10000));
    EXPECT_EQ(prompt.Asked(),
              std::vector<platform::PromptRequest>{WriteFailureBox("09032024.db", WriteObstacle::kFolder)});
    EXPECT_TRUE(prompt.OnUserInterfaceThread());
    // Shown while it records, the day being written comes into the list and, loaded, grows by itself.
    w.dlg->show();
    w.dlg->FileList()->removeRow(w.RowOf("09032024.db"));
    w.dlg->FollowRecordedDay();
    ASSERT_GE(w.RowOf("09032024.db"), 0);
    w.dlg->LoadDbFile(w.RowOf("09032024.db"));
    const std::size_t loaded = w.dlg->Records().size();
    ASSERT_TRUE(qav::test::Eventually([&w, loaded] {
        w.dlg->FollowRecordedDay();
        return w.dlg->Records().size() > loaded;
    }));
    EXPECT_EQ(w.dlg->Chart()->Caption(), "Файл: 09032024.db");

    w.dlg->OnStop();
    EXPECT_FALSE(w.dlg->RecorderState().Busy());
}

TEST(CDataDlg, ExportsTheSelectedDayAndOffersToOpenIt) {
    Window w;
    w.savePath = QString::fromStdString((w.dir / "out.xlsx").string());
    w.dlg->FileList()->selectRow(w.RowOf("01022024.db"));
    w.prompt.Script({PromptAnswer::Yes});
    w.dlg->ExportSelected();
    EXPECT_TRUE(w.proposed.endsWith("/Table_01022024.xlsx"));
    ASSERT_EQ(w.prompt.Calls().size(), 1u);
    EXPECT_EQ(w.prompt.Calls()[0], ExportDoneQuestion());
    EXPECT_EQ(w.opened, w.savePath);
    EXPECT_GT(std::filesystem::file_size(w.dir / "out.xlsx"), 1000u);

    w.savePath = QString::fromStdString((w.dir / "missing" / "out.xlsx").string());
    w.dlg->ExportSelected();
    ASSERT_EQ(w.prompt.Calls().size(), 2u);
    EXPECT_TRUE(w.prompt.Calls()[1].text.startsWith("Невозможно создать файл."));
}

// An existing file is replaced only when the operator says so, and the format is the one chosen in the
// dialog whatever the name.
TEST(CDataDlg, AnExportAsksBeforeReplacingAndWritesTheChosenFormat) {
    Window w;
    w.dlg->FileList()->selectRow(w.RowOf("01022024.db"));
    qav::test::WriteBytes(w.dir / "day.table", "keep me");
    w.savePath = QString::fromStdString((w.dir / "day.table").string());
    w.laterSavePath = QString::fromStdString((w.dir / "new.table").string());
    w.saveFormat = ExportFormat::Csv;
    w.prompt.Script({PromptAnswer::No, PromptAnswer::No});
    w.dlg->ExportSelected();
    EXPECT_EQ(w.asked, 2) << "a refused replacement asks for another name";
    ASSERT_GE(w.prompt.Calls().size(), 1u);
    EXPECT_EQ(w.prompt.Calls()[0],
              ReplaceExportQuestion(w.dir.Path().c_str() + QStringLiteral("/day.table")));
    EXPECT_EQ(qav::test::FileBytes(w.dir / "day.table"), "keep me");
    EXPECT_TRUE(qav::test::FileBytes(w.dir / "new.table").starts_with("Дата;Время;")) << "CSV as chosen";
}

// The save dialog itself: it proposes the workbook's name with its suffix, and the CSV filter chosen gives a
// typed name the CSV suffix and the CSV format.
TEST(ExportSaveDialog, TheChosenFilterGivesSuffixAndFormat) {
    TempDir dir;
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    const QString proposed = QString::fromStdString((dir / "Table_01022024.xlsx").string());
    SetUpExportDialog(dialog, proposed);
    ExportTarget target = ExportTargetOf(dialog);
    EXPECT_EQ(target.path, proposed);
    EXPECT_EQ(target.format, ExportFormat::Xlsx);

    auto* filters = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    ASSERT_NE(filters, nullptr);
    filters->setCurrentIndex(1);
    emit filters->activated(1);  // as the operator's choice does
    target = ExportTargetOf(dialog);
    EXPECT_EQ(target.format, ExportFormat::Csv);
    EXPECT_EQ(target.path, QString::fromStdString((dir / "Table_01022024.csv").string()));

    auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    name->setText(QStringLiteral("report"));
    target = ExportTargetOf(dialog);
    EXPECT_EQ(target.path, QString::fromStdString((dir / "report.csv").string()));
    EXPECT_EQ(target.format, ExportFormat::Csv);
}

// "Отмена" in the export's progress ends it with no file and nothing more to say.
TEST(CDataDlg, ACancelledExportLeavesNoFile) {
    Window w;
    w.savePath = QString::fromStdString((w.dir / "cancelled.xlsx").string());
    w.services.runAlive = [&w](const std::function<void()>& work) {
        auto* progress = w.dlg->findChild<QProgressDialog*>();
        ASSERT_NE(progress, nullptr);
        QPushButton* cancel = progress->findChild<QPushButton*>();
        ASSERT_NE(cancel, nullptr);
        EXPECT_EQ(cancel->text(), "Отмена");
        cancel->click();  // the operator's press, before the first row is written
        work();
    };
    w.dlg = std::make_unique<CDataDlg>(
        w.settings, w.prompt, w.dir.Path(), [](_tagSTRUCT_DATA&) {}, w.services);
    w.dlg->FileList()->selectRow(w.RowOf("01022024.db"));
    w.dlg->ExportSelected();
    EXPECT_FALSE(std::filesystem::exists(w.dir / "cancelled.xlsx"));
    EXPECT_FALSE(std::filesystem::exists(w.dir / "cancelled.xlsx.part"));
    EXPECT_TRUE(w.prompt.Calls().empty());
    EXPECT_TRUE(w.opened.isEmpty());
}

TEST(CDataDlg, AlarmHistoryRowCentresTheChart) {
    Window w;
    w.dlg->LoadDbFile(w.RowOf("01022024.db"));
    w.dlg->CenterOnAlarm(1);
    EXPECT_EQ(w.dlg->Chart()->ToolMode(), CGraphMix::MODE_CURSOR);
    EXPECT_DOUBLE_EQ(w.dlg->Chart()->View().ViewStart(), 0);  // the whole day cannot move
    w.dlg->Chart()->ZoomToSelection(0, 30);
    w.dlg->CenterOnAlarm(1);
    const ChartView& view = w.dlg->Chart()->View();
    EXPECT_NEAR((view.ViewStart() + view.ViewEnd()) / 2, 36000 + 36, 1);
    w.dlg->AlarmList()->item(0, 2)->setText("25:00:00");
    const double before = view.ViewStart();
    w.dlg->CenterOnAlarm(0);
    EXPECT_DOUBLE_EQ(view.ViewStart(), before);
}

TEST(CGraphMix, TheMouseZoomsScrollsAndSelects) {
    CGraphMix chart(QSize(990, 330));
    int changes = 0;
    QObject::connect(&chart, &CGraphMix::viewChanged, [&changes] { ++changes; });
    const auto at = [&chart](double t) { return QPoint(chart.View().X(t), 100); };
    chart.SetMode(CGraphMix::MODE_ZOOM);
    QTest::mouseClick(&chart, Qt::LeftButton, {}, at(43200));  // in, around 12:00
    EXPECT_NEAR(chart.View().ViewEnd() - chart.View().ViewStart(), 86400 / 1.3, 1);
    EXPECT_NEAR((chart.View().ViewStart() + chart.View().ViewEnd()) / 2, 43200, 200);
    QTest::mouseClick(&chart, Qt::RightButton, {}, at(43200));  // out again, to the day's ends
    QTest::mouseClick(&chart, Qt::RightButton, {}, at(43200));
    EXPECT_DOUBLE_EQ(chart.View().ViewEnd() - chart.View().ViewStart(), 86400);

    // A drag from 13:00 to 13:30, in whole seconds of the pixels nearest them.
    const QPoint from = at(46800);
    const QPoint to = at(48600) + QPoint(0, 20);
    chart.SetMode(CGraphMix::MODE_SELECT);
    QTest::mousePress(&chart, Qt::LeftButton, {}, from);
    for (const QPointF point : {QPointF(from), QPointF(to)}) {  // the drag starts at its first move
        QMouseEvent move(QEvent::MouseMove, point, chart.mapToGlobal(point), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(&chart, &move);
    }
    QTest::mouseRelease(&chart, Qt::LeftButton, {}, to);
    EXPECT_NEAR(chart.View().ViewStart(), 46800, 90);
    EXPECT_NEAR(chart.View().ViewEnd(), 48600, 90);
    const double start = chart.View().ViewStart();
    const double division = chart.View().SecondsPerDivision();

    const QPointF middle = at(47700);
    QWheelEvent wheel(middle, chart.mapToGlobal(middle), {}, {0, -120}, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&chart, &wheel);  // backward: a division later
    EXPECT_DOUBLE_EQ(chart.View().ViewStart(), start + division);
    EXPECT_EQ(changes, 5);
}

// Above the plot the day's caption and each shown channel's name in its colour, nothing over the curves; at
// the left the first shown channel's scale; the cursor reads every shown channel's value at its time.
TEST(CGraphMix, LegendValueAxisAndCursorValues) {
    CGraphMix chart(QSize(990, 330));
    chart.SetCaption(QStringLiteral("Файл: 01022024.db"));
    chart.SetChannelNames({QStringLiteral("Ток фазы 1"), QStringLiteral("Ток фазы 2"), {}, {}, {}});
    chart.SetChannelColor(0, Qt::red, false);
    chart.SetChannelColor(1, Qt::blue, false);
    chart.SetMaxima({1500, 800, 0, 0, 0});
    chart.SetMinima({0, 0, 0, 0, 0});
    chart.SetDivisors({10, 10, 1, 1, 1});
    chart.ShowChannel(2, false);
    const QImage image = chart.Composed();
    const ChartRect& plot = chart.View().Plot();
    // The legend's swatches lie above the plot.
    int red = 0;
    int blue = 0;
    for (int y = 0; y < plot.top; ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            red += c == QColor(Qt::red) ? 1 : 0;
            blue += c == QColor(Qt::blue) ? 1 : 0;
        }
    }
    EXPECT_GT(red, 9);
    EXPECT_GT(blue, 9);
    // The value axis's labels are left of the plot, in the first channel's (darkened) colour.
    bool axisText = false;
    for (int y = plot.top; y < plot.bottom && !axisText; ++y) {
        for (int x = 0; x < plot.left - 2 && !axisText; ++x) {
            const QColor c = image.pixelColor(x, y);
            axisText = c.red() > 2 * c.green() + 20 && c.red() > 2 * c.blue() + 20;
        }
    }
    EXPECT_TRUE(axisText);

    chart.SetValueSource([](int k, double t) -> std::optional<double> {
        if (t < 36000) {
            return std::nullopt;  // nothing recorded before ten
        }
        return k == 0 ? 52.5 : 0.25;
    });
    chart.SetMode(CGraphMix::MODE_CURSOR);
    const int noon = chart.View().X(43200);
    QTest::mouseClick(&chart, Qt::LeftButton, {}, QPoint(noon, plot.bottom - 5));
    EXPECT_EQ(chart.CursorTexts(), QStringList({chart.View().TimeTextAt(noon), "52.5", "0.25"}));
    const int one = chart.View().X(3600);
    QTest::mouseClick(&chart, Qt::LeftButton, {}, QPoint(one, plot.top + 5));
    EXPECT_EQ(chart.CursorTexts(), QStringList({chart.View().TimeTextAt(one), "—", "—"}));
}

}  // namespace
}  // namespace qav::database
