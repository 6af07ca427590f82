// What the editor's engineer writes is what the relay gets: a saved change is still written, a file's bad
// rows are named and left alone, the comma is a decimal sign, an action is set only after a question.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

#include "c_param_description.h"
#include "editor_fixture.h"
#include "register_text.h"
#include "sim_link.h"
#include "row_roles.h"
#include "temp_dir.h"

namespace qav::params {
namespace {

using platform::PromptAnswer;
using platform::PromptIcon;
using test::Editor;
using test::Info;

// Types `text` into a row's in-place editor and presses Enter.
void Type(Editor& editor, int32_t reg, const QString& text) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // an editor closed before goes
    editor.dialog.Grid()->EditValue(reg);
    // `findChild` returns the first matching line edit, so it must find only the one just opened.
    // That is why the deferred deletions are flushed first.
    auto* line = editor.dialog.Grid()->Tree()->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(line, nullptr);
    line->setText(text);
    // Enter commits the edit. Processing events lets the commit, and any message box it raises,
    // finish before the caller checks the results.
    QTest::keyClick(line, Qt::Key_Return);
    QApplication::processEvents();
}

// Opens a row's in-place editor and returns its drop-down list, if it has one.
QComboBox* Choose(Editor& editor, int32_t reg) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    editor.dialog.Grid()->EditValue(reg);
    // The result is null when the row's editor is a line edit rather than a drop-down list.
    return editor.dialog.Grid()->Tree()->viewport()->findChild<QComboBox*>();
}

TEST(EditorMarksTest, AnEnumeratedRowIsChosenFromItsMeanings) {
    Editor editor(false);
    editor.dialog.show();
    // Row 157 has three meanings and starts at the factory value 2. Key_Up moves to index 1, which
    // sets value 1 and the changed mark without asking anything.
    QComboBox* choice = Choose(editor, 157);
    ASSERT_NE(choice, nullptr);
    ASSERT_EQ(choice->count(), 3);
    EXPECT_EQ(choice->itemText(0), QStringLiteral("0 – работа защиты запрещена"));
    EXPECT_EQ(choice->currentIndex(), 2);  // the factory 2
    QTest::keyClick(choice, Qt::Key_Up);
    QApplication::processEvents();
    EXPECT_EQ(editor.dialog.Parameters().RegisterValue(157), 1);
    EXPECT_TRUE(editor.dialog.Parameters().Changed(157));
    EXPECT_EQ(editor.dialog.Grid()->Item(157)->text(1),
              QStringLiteral("1 – работа защиты разрешена, АПВ после срабатывания запрещено"));
    EXPECT_TRUE(editor.prompt.Calls().empty());

    // After Choose returns null for row 153, the row's open editor is expected to be a line edit.
    EXPECT_EQ(Choose(editor, 153), nullptr);  // a plain number is typed
    EXPECT_NE(editor.dialog.Grid()->Tree()->viewport()->findChild<QLineEdit*>(), nullptr);
}

TEST(EditorMarksTest, AChangeSavedToAFileIsStillWrittenToTheRelay) {
    SimLink link;
    test::TempDir dir;
    Editor editor(false, link.Target());  // offline, so that nothing is read at showing
    editor.dialog.show();
    QComboBox* choice = Choose(editor, 157);
    ASSERT_NE(choice, nullptr);
    QTest::keyClick(choice, Qt::Key_Up);  // 2 → 1
    QApplication::processEvents();
    editor.files.names = {QString::fromStdString((dir / "s.qav510").string())};
    editor.Button("save")->click();
    QApplication::processEvents();
    // The row's name stays red after the save, because saving clears only the unsaved mark, not
    // the mark for a change the relay has not received.
    EXPECT_EQ(editor.dialog.Grid()->Item(157)->foreground(0).color(), QColor(255, 0, 0));

    // The unwritten change makes the close ask a question. Answering No keeps the dialog open.
    editor.prompt.Script({PromptAnswer::No});
    editor.Button("close")->click();
    EXPECT_TRUE(editor.dialog.isVisible());
    EXPECT_EQ(
        editor.prompt.Calls().back().text,
        QStringLiteral("Не все изменения записаны в устройство (выделены красным). Действительно выйти?"));

    // With only changed rows selected, WriteAll sends row 157. The link reports the relay holding
    // 1, and the changed mark is cleared. That lets the second close go through without a
    // question, even though no answer is scripted.
    ASSERT_TRUE(editor.dialog.findChild<QCheckBox*>(QStringLiteral("onlyChanged"))->isChecked());
    editor.dialog.WriteAll();
    EXPECT_EQ(link.Get(157), "ok 1");
    EXPECT_FALSE(editor.dialog.Parameters().AnyChanged());
    editor.Button("close")->click();
    EXPECT_FALSE(editor.dialog.isVisible());
}

TEST(EditorMarksTest, TheCommaIsADecimalSignAndOtherTextGetsTheRangeMessage) {
    const struct {
        int32_t reg;
        const char* typed;
        const char* shown;  // empty: refused with the range message
    } cases[] = {
        {189, "49,5", "49.5"}, {216, "0,5", "0.5"},  {155, "4.06", "4.1"}, {189, "49.75", "49.8"},
        {151, "abc", ""},      {189, "49,5 Гц", ""}, {151, "1e2", ""},
    };
    for (const auto& c : cases) {
        Editor editor(false);
        editor.dialog.show();
        const QString before = editor.dialog.Parameters().ValueText(c.reg);
        Type(editor, c.reg, QString::fromUtf8(c.typed));
        // An empty `shown` marks a refused case. A refused case expects exactly one message box,
        // carrying the row's range message, with the value text left as it was.
        const bool refused = *c.shown == '\0';
        EXPECT_EQ(editor.prompt.Calls().size(), refused ? 1u : 0u) << c.typed;
        if (refused) {
            EXPECT_EQ(editor.prompt.Calls()[0].text, editor.dialog.Parameters().RangeMessage(c.reg));
            EXPECT_EQ(editor.dialog.Parameters().ValueText(c.reg), before);
            continue;
        }
        EXPECT_EQ(editor.dialog.Grid()->Item(c.reg)->text(1), QString::fromUtf8(c.shown)) << c.typed;
        // The text made from the stored register value must equal the grid's text, so what is
        // shown is what would be written.
        EXPECT_EQ(RegisterValueText(*editor.dialog.Parameters().Catalogue().Find(c.reg),
                                    editor.dialog.Parameters().RegisterValue(c.reg)),
                  QString::fromUtf8(c.shown));
    }
}

TEST(EditorMarksTest, AnActionIsSetOnlyAfterTheQuestionThatNamesIt) {
    Editor editor(false);
    editor.dialog.show();
    // The first question, for row 221, is answered No, so the register stays 0. The second
    // question, for row 242, is answered Yes, so the value is set to 1 and the row is armed.
    editor.prompt.Script({PromptAnswer::No, PromptAnswer::Yes});
    Type(editor, 221, QStringLiteral("1"));
    ASSERT_EQ(editor.prompt.Calls().size(), 1u);
    EXPECT_EQ(editor.prompt.Calls()[0], ActionQuestion(221));
    EXPECT_TRUE(
        editor.prompt.Calls()[0].text.contains(QStringLiteral("восстановление заводских параметров")));
    EXPECT_EQ(editor.dialog.Parameters().RegisterValue(221), 0);
    QComboBox* choice = Choose(editor, 242);
    ASSERT_NE(choice, nullptr);
    // The message box must appear only for the row whose action it names; row 242's box is checked
    // against its own question.
    QTest::keyClick(choice, Qt::Key_Down);  // "1 – выполнить сброс."
    QApplication::processEvents();
    ASSERT_EQ(editor.prompt.Calls().size(), 2u);
    EXPECT_EQ(editor.prompt.Calls()[1], ActionQuestion(242));
    EXPECT_EQ(editor.dialog.Parameters().RegisterValue(242), 1);
    EXPECT_TRUE(editor.dialog.Parameters().Armed(242));
}

TEST(EditorMarksTest, LoadingAFileNamesTheRowsItDidNotLoad) {
    test::TempDir dir;
    const struct {
        const char* content;
        const char* message;  // the start of the one message
        PromptIcon icon;
    } cases[] = {
        {"[QAV510config]\n153=100\n157=two\n",
         "Файл настроек загружен не полностью.\r\nНе загружены параметры", PromptIcon::Warning},
        {"[QAV510config]\n153=100\n217=900\n230=9\n",
         "Файл настроек успешно загружен.\r\nВерсия микропрограммы в файле настроек (9) отличается",
         PromptIcon::Warning},
        {"[QAV510config]\n153=100\n221=1\n", "Файл настроек загружен не полностью.\r\nНе загружены действия",
         PromptIcon::Warning},
        {"[QAV510config]\n153=100\n", "Файл настроек успешно загружен.", PromptIcon::Information},
        {"\xFF\xFE[\0Q\0]\0", "Файл ", PromptIcon::Warning},  // the start of a UTF-16 file
    };
    const QString file = QString::fromStdString((dir / "f.qav510").string());
    for (const auto& c : cases) {
        // The same file path is rewritten for every case, and each case gets a fresh editor.
        test::WriteBytes(dir / "f.qav510", c.content);
        Editor editor(false);
        editor.dialog.show();
        // This gives row 157 a relay value, so the test can show that a bad row in the file leaves
        // that value alone.
        editor.dialog.Parameters().SetFromRelay(157, 2);
        editor.files.names = {file};
        editor.Button("load")->click();
        ASSERT_EQ(editor.prompt.Calls().size(), 1u);
        const platform::PromptRequest box = editor.prompt.Calls()[0];
        EXPECT_TRUE(box.text.startsWith(QString::fromUtf8(c.message))) << box.text.toStdString();
        EXPECT_EQ(box.icon, c.icon) << c.content;
        EXPECT_EQ(box.caption, QStringLiteral("Параметры КАВ-510"));
        const ParameterSet& set = editor.dialog.Parameters();
        EXPECT_EQ(set.RegisterValue(157), 2);
        EXPECT_EQ(set.RegisterValue(221), 0);
        EXPECT_FALSE(set.Changed(217));
        EXPECT_FALSE(set.Changed(230));
        EXPECT_EQ(set.RegisterValue(153), box.text.startsWith(QStringLiteral("Файл настроек")) ? 100 : 60);
    }
}

// 214's meaning of 2 is the longest text of the catalogue: it is shown whole, scrolled to when it does not
// fit.
TEST(EditorMarksTest, ALongDescriptionIsShownWhole) {
    Editor editor(false);
    // The fixed height, and waiting until the window is exposed, give the description area real
    // sizes. That makes it possible to compare the text's needed height with the area's height.
    editor.dialog.resize(700, 760);
    editor.dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor.dialog));
    CParamGrid* grid = editor.dialog.Grid();
    // The parent is expanded so that row 214 can become the current row and be described.
    grid->Item(214)->parent()->setExpanded(true);
    grid->Tree()->setCurrentItem(grid->Item(214), 0);
    QApplication::processEvents();
    CParamDescription* area = grid->Description();
    const QString shown = area->Text()->text();
    EXPECT_TRUE(
        shown.contains(QStringLiteral("через время 'Relay F time' + 'Delay RP RF' включается "
                                      "функциональное реле).")))
        << shown.toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("…")));
    // `heightForWidth` at the viewport's width gives the height of the whole text. The scroll
    // range plus the viewport height must cover that height, so the last line can be reached.
    const int needed = area->Text()->heightForWidth(area->viewport()->width());
    EXPECT_GT(needed, area->viewport()->height());  // longer than the area: it scrolls
    EXPECT_GE(area->verticalScrollBar()->maximum() + area->viewport()->height(), needed);
    EXPECT_EQ(grid->DescribedRow(), 214);
}

}  // namespace
}  // namespace qav::params
