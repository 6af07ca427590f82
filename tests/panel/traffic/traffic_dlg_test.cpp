// CTrafficDlg on the offscreen platform: the link's traffic against the relay simulator, the bound on lines,
// following new lines, "Очистить".
#include "traffic_dlg.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <fstream>
#include <string>

#include "QAV508DLL.h"
#include "scripted_prompt.h"
#include "sim_process.h"
#include "temp_dir.h"
#include "widget_check.h"

namespace qav::panel {
namespace {

// Empty lines are dropped, so an empty view gives an empty list.
QStringList Lines(const CTrafficDlg& dlg) {
    return dlg.View()->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Each entry is an answer whose result is n, so its line ends in "| n Успешно" and can be found by
// number.
void AppendNumbered(CTrafficDlg& dlg, int32_t from, int32_t to) {
    for (int32_t n = from; n < to; ++n) {
        dlg.Log().Append({0, true, {}, n, 0});
    }
}

TEST(TrafficDlg, CaptionAndControls) {
    CTrafficDlg dlg;
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Обмен Modbus"));
    QStringList texts;
    // The buttons come in findChildren order, which the expected list fixes.
    for (const QPushButton* button : dlg.findChildren<QPushButton*>()) {
        texts << button->text();
    }
    EXPECT_EQ(texts, (QStringList{"Пауза", "Сохранить...", "Очистить"}));
    EXPECT_EQ(dlg.ErrorsOnly()->text(), QStringLiteral("Только ошибки"));
}

// The window traces the link by itself and shows the reports within its timer's period.
TEST(TrafficDlg, ShowsTheTransactionsWithTheSimulator) {
    test::SimProcess sim;
    // The dialog exists before the link opens, so it traces every transaction from the first one.
    CTrafficDlg dlg;
    ASSERT_EQ(TCP_Open(u"127.0.0.1", sim.TcpPort()), 0);
    uint8_t buffer[8] = {};
    // Two registers come back as four bytes, which is the count returned.
    EXPECT_EQ(MODBUS_Read03(1, 0, 2, buffer, sizeof buffer, 0), 4);
    const int32_t tooHigh = 631;
    // The simulator answers 631 with exception 03, which comes back as MB_ERR_EXCEPTION.
    EXPECT_EQ(MODBUS_Write06(1, 151, &tooHigh, 0), MB_ERR_EXCEPTION);
    TCP_Close();

    // The lines reach the view on the dialog's timer, so the test runs events, within a limit of
    // 5000, until all four are shown.
    ASSERT_GE(test::RunEventsUntil([&] { return Lines(dlg).size() >= 4; }, 5000), 0) << "not drained";
    const QStringList lines = Lines(dlg);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[0].contains(QStringLiteral(" → ")));
    EXPECT_TRUE(lines[0].endsWith(
        QStringLiteral(" 00 06 01 03 00 00 00 02  ‖ адрес 1, чтение (03) с регистра 0, 2 рег.")))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[1].contains(QStringLiteral(" ← ")));
    EXPECT_TRUE(lines[1].endsWith(
        QStringLiteral(" 00 07 01 03 04 00 1A 00 0F | 4 Успешно  ‖ адрес 1, чтение (03), 2 рег.")))
        << lines[1].toStdString();
    EXPECT_TRUE(lines[2].endsWith(
        QStringLiteral(" 00 06 01 06 00 97 02 77  ‖ адрес 1, запись (06) регистра 151 = 631")))
        << lines[2].toStdString();
    EXPECT_TRUE(
        lines[3].endsWith(QStringLiteral(" 00 03 01 86 03 | -103 Прибор вернул ошибку 'ILLEGAL DATA VALUE'  "
                                         "‖ адрес 1, исключение 03: недопустимое значение данных")))
        << lines[3].toStdString();
    // Two requests with one successful answer gives 1 of 2, that is 50.0%.
    EXPECT_TRUE(dlg.Figures()->text().startsWith(QStringLiteral("Запросов: 2   Ответов: 1 (50.0%)")))
        << dlg.Figures()->text().toStdString();
}

// "Только ошибки" keeps the failed attempts with the request each answered; "Пауза" holds the lines back in
// the log until it is released; "Сохранить..." writes what is shown.
TEST(TrafficDlg, ErrorsOnlyPauseAndSave) {
    test::TempDir dir;
    const QString file = QString::fromStdString((dir.Path() / "traffic.txt").string());
    // A line bound of 100, no extra widgets and no prompt; the last argument replaces the save
    // dialog with the file path.
    CTrafficDlg dlg(100, nullptr, nullptr, [&](QWidget*) { return file; });
    // sent builds a one-byte request; got builds an answer carrying only a result code.
    const auto sent = [](uint8_t n) {
        return TrafficEntry{0, false, QByteArray(1, static_cast<char>(n)), 0, 0};
    };
    const auto got = [](int32_t result) { return TrafficEntry{0, true, {}, result, 0}; };

    dlg.ErrorsOnly()->setChecked(true);
    // With "Только ошибки" on, only the timeout survives, together with its request 02. The
    // request line ends "→ 02", and the answer shows -102.
    for (const TrafficEntry& e : {sent(1), got(4), sent(2), got(MB_ERR_TIMEOUT), sent(3), got(4)}) {
        dlg.Log().Append(e);
    }
    dlg.Refresh();
    QStringList lines = Lines(dlg);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("→ 02")));
    EXPECT_TRUE(lines[1].contains(QStringLiteral("-102")));

    dlg.ErrorsOnly()->setChecked(false);
    dlg.PauseButton()->click();
    EXPECT_EQ(dlg.PauseButton()->text(), QStringLiteral("Продолжить"));
    // While paused, the new entry stays in the log, and Refresh leaves the view at two lines.
    dlg.Log().Append(got(7));
    dlg.Refresh();
    EXPECT_EQ(Lines(dlg).size(), 2);
    // Resuming and refreshing brings out the held answer as the third line.
    dlg.PauseButton()->click();
    dlg.Refresh();
    lines = Lines(dlg);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral("| 7 Успешно")));

    dlg.SaveButton()->click();
    std::ifstream in((dir.Path() / "traffic.txt").string());
    const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The file holds exactly the shown lines, each ending in \n.
    EXPECT_EQ(QString::fromStdString(saved), lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
}

TEST(TrafficDlg, AFailedSaveSaysSo) {
    test::TempDir dir;
    const QString file = QString::fromStdString((dir.Path() / "missing" / "traffic.txt").string());
    test::ScriptedPrompt prompt;
    // The path's folder does not exist, so writing fails and the message goes through the scripted
    // prompt.
    CTrafficDlg dlg(100, nullptr, &prompt, [&](QWidget*) { return file; });
    dlg.SaveButton()->click();
    ASSERT_EQ(prompt.Calls().size(), 1u);
    EXPECT_EQ(prompt.Calls()[0].text, QStringLiteral("Невозможно сохранить файл %1").arg(file));
    EXPECT_EQ(prompt.Calls()[0].caption, QStringLiteral("Ошибка"));
}

// A window that fell behind shows the newest reports and how many were lost; later lines push the oldest out.
TEST(TrafficDlg, KeepsTheNewestLines) {
    // The bound is 50. Of 120 entries, the newest 50 (70..119) are shown under one line saying 70
    // were skipped.
    CTrafficDlg dlg(50);
    AppendNumbered(dlg, 0, 120);
    dlg.Refresh();
    QStringList lines = Lines(dlg);
    ASSERT_EQ(lines.size(), 51);
    EXPECT_EQ(lines[0], QStringLiteral("… пропущено записей: 70"));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("| 70 Успешно"))) << lines[1].toStdString();
    EXPECT_TRUE(lines[50].endsWith(QStringLiteral("| 119 Успешно"))) << lines[50].toStdString();

    // Ten more entries push out the skip line and entries 70..78, leaving 79..129.
    AppendNumbered(dlg, 120, 130);
    dlg.Refresh();
    lines = Lines(dlg);
    ASSERT_EQ(lines.size(), 51);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("| 79 Успешно"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[50].endsWith(QStringLiteral("| 129 Успешно"))) << lines[50].toStdString();
}

TEST(TrafficDlg, FollowsNewLinesUnlessScrolledUp) {
    CTrafficDlg dlg(100);
    dlg.show();
    QScrollBar* bar = dlg.View()->verticalScrollBar();
    AppendNumbered(dlg, 0, 80);
    dlg.Refresh();
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum()) << "follows from the start";
    // Halving the height must not stop the view from following new lines.
    dlg.resize(dlg.width(), dlg.height() / 2);
    QCoreApplication::processEvents();
    AppendNumbered(dlg, 80, 81);
    dlg.Refresh();
    EXPECT_EQ(bar->value(), bar->maximum()) << "a smaller window still follows";

    // The first line in view is the one at the bar's value.
    const auto firstShown = [&] { return Lines(dlg)[bar->value()].toStdString(); };
    bar->setValue(30);
    ASSERT_EQ(firstShown(), Lines(dlg)[30].toStdString());
    const std::string reading = firstShown();
    AppendNumbered(dlg, 81, 90);
    dlg.Refresh();
    EXPECT_EQ(firstShown(), reading) << "stays where the operator reads";

    // Thirty more entries drop the oldest lines, so the bar's value falls below 30 while the same
    // line stays first in view.
    AppendNumbered(dlg, 90, 120);  // the oldest lines go
    dlg.Refresh();
    ASSERT_LT(bar->value(), 30);
    EXPECT_EQ(firstShown(), reading) << "on the same line while it is kept";

    // Back at the bottom, following starts again for the next entries.
    bar->setValue(bar->maximum());
    AppendNumbered(dlg, 110, 120);
    dlg.Refresh();
    EXPECT_EQ(bar->value(), bar->maximum()) << "follows again at the bottom";
}

TEST(TrafficDlg, ClearEmptiesTheViewAndWhatWasPending) {
    CTrafficDlg dlg;
    AppendNumbered(dlg, 0, 5);
    dlg.Refresh();
    ASSERT_EQ(Lines(dlg).size(), 5);
    // These entries are appended but not yet shown when Clear is pressed.
    AppendNumbered(dlg, 5, 8);
    QTest::mouseClick(dlg.ClearButton(), Qt::LeftButton);
    EXPECT_TRUE(Lines(dlg).isEmpty());
    // Refresh after Clear shows nothing, so the pending entries were dropped too.
    dlg.Refresh();
    EXPECT_TRUE(Lines(dlg).isEmpty());

    // Only entries appended after Clear appear, so entry 8 is the sole line.
    AppendNumbered(dlg, 8, 9);
    dlg.Refresh();
    ASSERT_EQ(Lines(dlg).size(), 1);
    EXPECT_TRUE(Lines(dlg)[0].endsWith(QStringLiteral("| 8 Успешно")));
}

}  // namespace
}  // namespace qav::panel
