// The parameter editor's windows on the offscreen platform, with scripted boxes and file dialogs, offline and
// against the simulated relay.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <deque>

#include "c_firmware_dlg.h"
#include "c_sett_dev_dlg.h"
#include "editor_fixture.h"
#include "grid_colours.h"
#include "scripted_prompt.h"
#include "settings_file.h"
#include "sim_link.h"
#include "temp_dir.h"
#include "widget_check.h"

namespace qav::params {
namespace {

using platform::PromptAnswer;
using platform::PromptButtons;
using platform::PromptIcon;
using platform::PromptRequest;
using test::Editor;
using test::Info;

// The third argument shows in the title and as row 230's value. Offline, only the buttons that
// need the relay are disabled. Of the 21 groups, only the first starts expanded, and "expand" and
// "collapse" act on all of them.
TEST(EditorDialogTest, OfflineShowsTheCatalogueWithTheRelayButtonsDisabled) {
    Editor editor(false, {}, 9);
    editor.dialog.show();
    EXPECT_EQ(editor.dialog.windowTitle(),
              QStringLiteral("Параметры КАВ-510 - прибор не подключен, версия микропрограммы 9"));
    for (const char* name : {"read", "write", "sync", "restart"}) {
        EXPECT_FALSE(editor.Button(name)->isEnabled()) << name;
    }
    for (const char* name : {"save", "load", "reset", "expand", "collapse", "close"}) {
        EXPECT_TRUE(editor.Button(name)->isEnabled()) << name;
    }
    EXPECT_TRUE(editor.dialog.findChild<QCheckBox*>(QStringLiteral("onlyChanged"))->isChecked());
    QTreeWidget* tree = editor.dialog.Grid()->Tree();
    ASSERT_EQ(tree->topLevelItemCount(), 21);
    EXPECT_TRUE(tree->topLevelItem(0)->isExpanded());
    EXPECT_FALSE(tree->topLevelItem(1)->isExpanded());
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("Задание режимов"));
    QTreeWidgetItem* version = editor.dialog.Grid()->Item(230);
    // A row's first column joins its register in brackets with the catalogue name.
    EXPECT_EQ(version->text(0), QStringLiteral("[ 230 адрес ] Version : Версия микропрограммы КАВ-510"));
    EXPECT_EQ(version->text(1), QStringLiteral("9"));
    EXPECT_EQ(tree->palette().color(QPalette::Base), GridColours().background);
    EXPECT_EQ(tree->topLevelItem(3)->background(0).color(), QColor(157, 237, 137));

    editor.Button("expand")->click();
    EXPECT_TRUE(tree->topLevelItem(20)->isExpanded());
    editor.Button("collapse")->click();
    EXPECT_FALSE(tree->topLevelItem(0)->isExpanded());
    // Nothing in this offline walk asks the user anything.
    EXPECT_TRUE(editor.prompt.Calls().empty());
}

// Row 153 has limits 10..600 and a factory value of 60. Entering 601 brings up one message, keeps
// the editor open and leaves the value at 60. Entering 600 is taken: the name turns bold red as
// changed, and the value turns bold as it differs from the factory value.
TEST(EditorDialogTest, TheInPlaceEditRefusesValuesOutsideTheLimits) {
    Editor editor(false);
    editor.dialog.show();
    // The in-place editor needs a shown viewport, so the test waits until the window is exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor.dialog));
    CParamGrid* grid = editor.dialog.Grid();
    grid->EditValue(153);
    auto* line = grid->Tree()->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(line, nullptr);
    line->setText(QStringLiteral("601"));
    QTest::keyClick(line, Qt::Key_Return);
    ASSERT_EQ(editor.prompt.Calls().size(), 1u);
    EXPECT_EQ(editor.prompt.Calls()[0],
              (PromptRequest{QStringLiteral("Значение должно находиться в пределах от 10 до 600."),
                             QStringLiteral("CPL_QAV510"), PromptIcon::None, PromptButtons::Ok, 0, true}));
    // The same line edit remains: the refusal does not close the editor.
    EXPECT_EQ(grid->Tree()->viewport()->findChild<QLineEdit*>(), line);  // still editing
    EXPECT_EQ(editor.dialog.Parameters().ValueText(153), QStringLiteral("60"));

    line->setText(QStringLiteral("600"));
    QTest::keyClick(line, Qt::Key_Return);
    // Lets the grid repaint the row from the parameter set before its fonts and colours are read.
    QApplication::processEvents();
    EXPECT_EQ(editor.prompt.Calls().size(), 1u);
    QTreeWidgetItem* item = grid->Item(153);
    EXPECT_EQ(item->text(1), QStringLiteral("600"));
    EXPECT_TRUE(item->font(0).bold());
    EXPECT_EQ(item->foreground(0).color(), QColor(255, 0, 0));
    EXPECT_TRUE(item->font(1).bold());  // differs from the factory 60

    // Deletes the closed line edit now, so findChild below can only find the new editor.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the closed editor goes
    grid->EditValue(155);
    line = grid->Tree()->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(line, nullptr);
    // The editor carries its register in the "reg" property.
    EXPECT_EQ(line->property("reg").toInt(), 155);
    line->setText(QStringLiteral("0.7"));
    QTest::keyClick(line, Qt::Key_Return);
    ASSERT_EQ(editor.prompt.Calls().size(), 2u);
    // Row 155 is a Tenths row with limits 8..90, so the message shows them as 0.8 and 9.0, and 0.7
    // is refused.
    EXPECT_EQ(editor.prompt.Calls()[1].text,
              QStringLiteral("Значение должно находиться в пределах от 0.8 до 9.0."));
    // Escape abandons the edit, leaving the row at its old value.
    QTest::keyClick(line, Qt::Key_Escape);
}

// Row 230 is read-only: both columns are grey, and a click on it selects it and shows its
// description. A double click, EditValue and F2 each open no editor, and the value stays 9.
TEST(EditorDialogTest, AReadOnlyRowIsGreyAndShowsItsDescriptionButIsNeverEdited) {
    Editor editor(false, {}, 9);
    editor.dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor.dialog));
    CParamGrid* grid = editor.dialog.Grid();
    QTreeWidget* tree = grid->Tree();
    QTreeWidgetItem* version = grid->Item(230);
    version->parent()->setExpanded(true);
    tree->scrollToItem(version);
    EXPECT_EQ(version->foreground(0).color(), GridColours().readOnlyText);
    EXPECT_EQ(version->foreground(1).color(), GridColours().readOnlyText);
    EXPECT_EQ(grid->Item(153)->foreground(0).color(), GridColours().text);

    // The value cell: the item's rectangle with its left edge moved past column 0.
    const QRect value = tree->visualItemRect(version).adjusted(tree->columnWidth(0), 0, 0, 0);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, value.center());
    EXPECT_EQ(tree->currentItem(), version);
    EXPECT_EQ(grid->DescribedRow(), 230);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, value.center());
    grid->EditValue(230);
    QTest::keyClick(tree, Qt::Key_F2);
    QApplication::processEvents();
    EXPECT_EQ(tree->viewport()->findChild<QLineEdit*>(), nullptr);
    EXPECT_EQ(editor.dialog.Parameters().ValueText(230), QStringLiteral("9"));
}

// Reset asks first: No keeps 150 at 200, while Yes restores the factory values 100 and 60 and
// counts as a change to 153. Closing with unsaved changes asks too: No keeps the window, Yes
// closes it. An untouched editor closes without asking.
TEST(EditorDialogTest, FactoryResetAndClosingAskFirst) {
    Editor editor(false);
    editor.dialog.show();
    ParameterSet& set = editor.dialog.Parameters();
    set.Edit(153, QStringLiteral("100"));
    set.SetRegisterValue(150, 200, false);
    editor.prompt.Script({PromptAnswer::No, PromptAnswer::Yes});
    editor.Button("reset")->click();
    EXPECT_EQ(set.RegisterValue(150), 200);
    editor.Button("reset")->click();
    EXPECT_EQ(set.RegisterValue(150), 100);
    EXPECT_EQ(set.RegisterValue(153), 60);
    EXPECT_TRUE(set.Changed(153));
    // The first call is the question of the first reset click.
    const PromptRequest question = editor.prompt.Calls()[0];
    EXPECT_EQ(question.caption, QStringLiteral("Внимание"));
    EXPECT_EQ(question.buttons, PromptButtons::YesNo);
    EXPECT_EQ(question.defaultButton, 1);
    EXPECT_TRUE(question.text.startsWith(QStringLiteral("Сброс параметров на заводские установки приведет")));

    editor.prompt.Script({PromptAnswer::No, PromptAnswer::Yes});
    editor.Button("close")->click();
    EXPECT_TRUE(editor.dialog.isVisible());
    EXPECT_EQ(editor.prompt.Calls().back(),
              (PromptRequest{
                  QStringLiteral("Не все изменения сохранены: есть параметры, не записанные в устройство и "
                                 "не сохраненные в файл. Действительно выйти?"),
                  QStringLiteral("Внимание"), PromptIcon::Warning, PromptButtons::YesNo, 1, false}));
    editor.Button("close")->click();
    EXPECT_FALSE(editor.dialog.isVisible());

    Editor clean(false);
    clean.dialog.show();
    clean.Button("close")->click();
    EXPECT_FALSE(clean.dialog.isVisible());
    EXPECT_TRUE(clean.prompt.Calls().empty());
}

// The first save is cancelled and asks nothing. The second save proposes a name from today's date
// and clears Unsaved, but 189 stays Changed as the relay does not hold it. Loading 150=5, below
// its minimum of 20, shows 5 on the out-of-range background. The loaded 499 lies within 189's
// limits of 350..600.
TEST(EditorDialogTest, SavesAndLoadsSettingsFiles) {
    test::TempDir dir;
    Editor editor(false);
    editor.dialog.show();
    ParameterSet& set = editor.dialog.Parameters();
    set.Edit(189, QStringLiteral("49.9"));
    const QString file = QString::fromStdString((dir / "a.qav510").string());
    // The file chooser hands out these names in turn; the empty name acts as a cancelled dialog.
    editor.files.names = {QString(), file, file};
    editor.Button("save")->click();  // cancelled
    EXPECT_TRUE(editor.prompt.Calls().empty());
    editor.Button("save")->click();
    EXPECT_EQ(editor.files.requests[1].filter, QStringLiteral("Файл настроек КАВ-510 (*.qav510)"));
    EXPECT_EQ(editor.files.requests[1].defaultSuffix, QStringLiteral("qav510"));
    EXPECT_EQ(editor.files.requests[1].proposedName, ProposedFileName(QDate::currentDate()));
    ASSERT_EQ(editor.prompt.Calls().size(), 1u);
    EXPECT_EQ(editor.prompt.Calls()[0], Info("Файл настроек успешно сохранен."));
    EXPECT_FALSE(set.Unsaved(189));
    EXPECT_TRUE(set.Changed(189));  // saved, but still not in the relay: the name stays bold red
    QApplication::processEvents();
    EXPECT_TRUE(editor.dialog.Grid()->Item(189)->font(0).bold());
    EXPECT_EQ(editor.dialog.Grid()->Item(189)->foreground(0).color(), QColor(255, 0, 0));

    // Overwrites the saved file with a hand-written one in the same section format, with CRLF
    // lines.
    test::WriteBytes(dir / "a.qav510", "[QAV510config]\r\n150=5\r\n189=499\r\n");
    editor.Button("load")->click();
    EXPECT_EQ(editor.prompt.Calls().back(), Info("Файл настроек успешно загружен."));
    // A file to load is offered with no proposed name.
    EXPECT_TRUE(editor.files.requests[2].proposedName.isEmpty());
    QApplication::processEvents();
    QTreeWidgetItem* outside = editor.dialog.Grid()->Item(150);
    EXPECT_EQ(outside->text(1), QStringLiteral("5"));
    EXPECT_EQ(outside->background(1).color(), GridColours().outOfRange);
    EXPECT_EQ(outside->foreground(0).color(), QColor(255, 0, 0));
    EXPECT_TRUE(set.Changed(189));  // the file holds the value shown, which is still not in the relay
    EXPECT_EQ(editor.dialog.Grid()->Item(189)->background(1).style(), Qt::NoBrush);
}

// Showing the editor online reads all rows at once. The simulator delays each reply by 15 ms, so
// 97 replies take at least 1455 ms, room for about 29 ticks of a 50 ms timer. More than 20 ticks
// shows that reading left the event loop running.
TEST(EditorDialogTest, OnlineReadsAtOnceWhileTheMainPanelsTimerTicks) {
    SimLink link({"--param", "151=50", "--delay", "15"});
    Editor editor(true, link.Target());
    int ticks = 0;
    QTimer panelTimer;
    QObject::connect(&panelTimer, &QTimer::timeout, [&] { ++ticks; });
    panelTimer.start(50);
    editor.dialog.show();
    // Waits up to 60000 ms for the closing message; a negative return fails the test.
    ASSERT_GE(test::RunEventsUntil([&] { return !editor.prompt.Calls().empty(); }, 60000), 0);
    // Ninety-seven requests of at least 15 ms each: the timer went on meanwhile.
    EXPECT_GT(ticks, 20);
    EXPECT_EQ(editor.prompt.Calls(), std::vector{Info("Процесс чтения параметров из устройства завершен.")});
    EXPECT_EQ(editor.dialog.Grid()->Item(151)->text(1), QStringLiteral("50"));
    // The progress bar is back at 0 once reading ends.
    EXPECT_EQ(editor.dialog.ProgressBar()->value(), 0);
    for (const char* name : {"read", "write", "sync", "restart"}) {
        EXPECT_TRUE(editor.Button(name)->isEnabled()) << name;
    }
    // QAV_EDITOR_SHOT=file.png keeps a picture of the editor to look at (run under a real display server).
    if (const char* shot = std::getenv("QAV_EDITOR_SHOT")) {
        editor.dialog.Parameters().Edit(153, QStringLiteral("120"));
        editor.dialog.Parameters().SetRegisterValue(150, 5, true);
        // Opens the groups of rows 152, 159 and 214, so the picture shows a changed row, an
        // out-of-range row and an open editor.
        editor.dialog.Grid()->Item(2 + kFirstParameter)->parent()->setExpanded(true);
        editor.dialog.Grid()->Item(159)->parent()->setExpanded(true);
        editor.dialog.Grid()->Item(214)->parent()->setExpanded(true);
        editor.dialog.Grid()->Tree()->setCurrentItem(editor.dialog.Grid()->Item(214), 0);
        editor.dialog.Grid()->EditValue(214);
        // The condition is never true, so this just runs events for 300 ms to let painting settle
        // before the grab.
        test::RunEventsUntil([] { return false; }, 300);
        editor.dialog.grab().save(QString::fromLocal8Bit(shot));
    }
}

// With every write refused, each failure asks once and Continue moves on to the next row. That
// gives two questions, then a completion message for the first WriteAll and the same message for
// the second, which writes both rows. The simulator then holds 40 and 90, and nothing is left
// marked changed.
TEST(EditorDialogTest, WritesTheChangedRowsAndKeepsTheMarkOfARefusedOne) {
    SimLink link;
    Editor editor(false, link.Target());  // offline, so that nothing is read at showing
    ParameterSet& set = editor.dialog.Parameters();
    set.Edit(151, QStringLiteral("40"));
    set.Edit(153, QStringLiteral("90"));
    link.Sim().Command("exception 1 3");
    editor.prompt.Script({PromptAnswer::Continue, PromptAnswer::Continue});
    editor.dialog.WriteAll();
    link.Sim().Command("exception 0");
    editor.dialog.WriteAll();
    auto calls = editor.prompt.Calls();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_TRUE(calls[0].text.startsWith(QStringLiteral("Ошибка сохранения параметра 'адрес:151'")));
    EXPECT_EQ(calls[2], Info("Процесс записи параметров в устройство завершен."));
    EXPECT_EQ(calls[3], calls[2]);
    // Reads the register back from the simulator to confirm the value arrived.
    EXPECT_EQ(link.Get(151), "ok 40");
    EXPECT_EQ(link.Get(153), "ok 90");
    EXPECT_FALSE(set.AnyChanged());
}

TEST(EditorDialogTest, ClockFailureAndDeclinedRestart) {
    SimLink link;
    Editor editor(true, link.Target());
    // With replies dropped, the clock sync fails at writing the seconds and shows a warning with
    // one OK button.
    link.Sim().Command("drop 1");
    editor.dialog.SyncClock();
    ASSERT_EQ(editor.prompt.Calls().size(), 1u);
    EXPECT_EQ(
        editor.prompt.Calls()[0],
        (PromptRequest{
            QStringLiteral("Ошибка синхронизации времени.\r\nНевозможно записать секунды в устройство."),
            QStringLiteral("Ошибка"), PromptIcon::Warning, PromptButtons::Ok, 0, true}));
    link.Sim().Command("drop 0");
    editor.prompt.Script({PromptAnswer::No});
    editor.dialog.Restart();
    EXPECT_EQ(editor.prompt.Calls()[1].caption, QStringLiteral("ВНИМАНИЕ"));
    // Declining the restart leaves the simulator still answering.
    EXPECT_NE(link.Sim().Command("state").find("answering=1"), std::string::npos);
}

// The range 5..15 gives 11 entries: the first is "5", the current one is "15", and index 2 is 7.
// When the lower version is above the upper one, the list is empty and OK returns no version.
TEST(FirmwareDlgTest, OffersTheSupportedVersionsHighestFirst) {
    CFirmwareDlg dialog(5, 15);
    ASSERT_EQ(dialog.Versions()->count(), 11);
    EXPECT_EQ(dialog.Versions()->itemText(0), QStringLiteral("5"));
    EXPECT_EQ(dialog.Versions()->currentText(), QStringLiteral("15"));
    const auto button = [](const CFirmwareDlg& d, const QString& text) {
        for (QPushButton* b : d.findChildren<QPushButton*>()) {
            if (b->text() == text) {
                return b;
            }
        }
        return static_cast<QPushButton*>(nullptr);
    };
    // Choose runs its own event loop, so the key and clicks are queued with a zero-delay timer
    // that fires once the dialog is showing.
    QTimer::singleShot(0, &dialog, [&] {
        // The dialog stays visible after Enter, so Return alone does not accept.
        QTest::keyClick(&dialog, Qt::Key_Return);  // Enter chooses nothing by itself
        EXPECT_TRUE(dialog.isVisible());
        dialog.Versions()->setCurrentIndex(2);
        button(dialog, QStringLiteral("ОК"))->click();
    });
    EXPECT_EQ(dialog.Choose(), 7);

    CFirmwareDlg empty(16, 15);
    EXPECT_EQ(empty.Versions()->count(), 0);
    QTimer::singleShot(0, &empty, [&] { button(empty, QStringLiteral("ОК"))->click(); });
    EXPECT_EQ(empty.Choose(), std::nullopt);
}

// "Отмена", Escape and the close box each leave without a version, whatever was selected.
TEST(FirmwareDlgTest, HasAWayOut) {
    // Each way is tried on a fresh dialog with index 2 selected, so a selection never leaks into
    // the result.
    const std::function<void(CFirmwareDlg&)> ways[] = {
        [](CFirmwareDlg& d) {
            for (QPushButton* b : d.findChildren<QPushButton*>()) {
                if (b->text() == QStringLiteral("Отмена")) {
                    b->click();
                }
            }
        },
        [](CFirmwareDlg& d) { QTest::keyClick(&d, Qt::Key_Escape); },
        [](CFirmwareDlg& d) { d.close(); },
    };
    for (const auto& leave : ways) {
        CFirmwareDlg dialog(5, 15);
        QTimer::singleShot(0, &dialog, [&] {
            dialog.Versions()->setCurrentIndex(2);
            leave(dialog);
        });
        EXPECT_EQ(dialog.Choose(), std::nullopt);
        // After each way out, the dialog is no longer visible.
        EXPECT_FALSE(dialog.isVisible());
    }
}

}  // namespace
}  // namespace qav::params
