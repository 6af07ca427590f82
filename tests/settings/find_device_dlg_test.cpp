// The device search dialog on the offscreen platform against relay simulators: the question, the rows newest
// first, choosing a row, stopping, a port passed over.
#include "find_device_dlg.h"

#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QPushButton>

#include "cx_list_ctrl.h"
#include "pty_pair.h"
#include "scripted_prompt.h"
#include "sim_process.h"
#include "widget_check.h"

namespace qav::settings {
namespace {

using platform::PromptAnswer;

const DialogColors kColors{Qt::gray, Qt::black, Qt::blue};

QString Status(const CFindDeviceDlg& dialog) {
    return dialog.Status()->toPlainText();
}

TEST(FindDeviceDlg, AnsweredNoStartsNothing) {
    test::ScriptedPrompt prompt;
    CFindDeviceDlg dialog(prompt, {}, kColors);
    EXPECT_EQ(Status(dialog), "Для начала поиска нажмите кнопку...");
    prompt.Script({PromptAnswer::No});
    dialog.StartButton()->click();
    EXPECT_EQ(
        prompt.Calls().front(),
        (platform::PromptRequest{"Данный процесс может длиться больше 5 минут. Продолжить?", "Предуприждение",
                                 platform::PromptIcon::Warning, platform::PromptButtons::YesNo}));
    EXPECT_FALSE(dialog.Searching());
    EXPECT_TRUE(dialog.StartButton()->isEnabled());
    EXPECT_EQ(Status(dialog), "Для начала поиска нажмите кнопку...");
}

TEST(FindDeviceDlg, ListsTheFindsNewestFirstAndHandsBackTheChosenRow) {
    // Without --baud the simulator answers at both speeds: found in steps 1 and 2.
    test::SimProcess sim({"--address", "4", "--firmware", "9"}, test::SimProcess::Serial::kRtu);
    const QString port = QString::fromStdString(sim.SerialPath());
    SearchOptions options;
    options.ports = {port};
    options.lastAddress = 4;
    options.retries = 1;  // a reply late on a loaded machine gets another chance
    test::ScriptedPrompt prompt;
    CFindDeviceDlg dialog(prompt, options, kColors);
    bool finished = false;
    QObject::connect(&dialog, &CFindDeviceDlg::searchFinished, [&] { finished = true; });
    prompt.Script({PromptAnswer::Yes});
    dialog.StartButton()->click();
    EXPECT_EQ(dialog.StartButton()->text(), "Остановить\nпоиск");
    EXPECT_FALSE(dialog.CancelButton()->isEnabled());
    ASSERT_GE(test::RunEventsUntil([&] { return finished; }, 60000), 0);

    EXPECT_EQ(Status(dialog), "Поиск завершен. Доступные устройства\nперечислены в списке ниже.");
    EXPECT_EQ(dialog.StartButton()->text(), "Начать\nпоиск");
    EXPECT_TRUE(dialog.CancelButton()->isEnabled());
    EXPECT_FALSE(dialog.ConnectButton()->isEnabled());
    controls::CXListCtrl* list = dialog.List();
    ASSERT_EQ(list->rowCount(), 2);
    const QStringList top = {port, "КАВ-510 вер.9", "4", "19200 8 Нет 2 150 RTU"};
    const QStringList below = {port, "КАВ-510 вер.9", "4", "9600 8 Нет 2 150 RTU"};
    for (int column = 0; column < 4; ++column) {
        EXPECT_EQ(list->ItemText(0, column), top[column]);
        EXPECT_EQ(list->ItemText(1, column), below[column]);
    }

    list->selectRow(0);
    EXPECT_TRUE(dialog.ConnectButton()->isEnabled());
    EXPECT_EQ(dialog.Result(), (SearchResult{port, "19200", "8", "Нет", "2", "RTU", 150, 4}));
    list->clearSelection();
    EXPECT_FALSE(dialog.ConnectButton()->isEnabled());
    EXPECT_EQ(dialog.Result(), NoRowResult());
}

TEST(FindDeviceDlg, StopEndsTheSearchWithTheFinalStatus) {
    test::PtyPair silent;
    SearchOptions options;
    options.ports = {QString::fromStdString(silent.SlavePath())};
    options.retries = 0;
    test::ScriptedPrompt prompt;
    CFindDeviceDlg dialog(prompt, options, kColors);
    bool finished = false;
    QObject::connect(&dialog, &CFindDeviceDlg::searchFinished, [&] { finished = true; });
    prompt.Script({PromptAnswer::Yes});
    dialog.StartButton()->click();
    ASSERT_GE(test::RunEventsUntil([&] { return Status(dialog).contains(" id:2"); }, 20000), 0);
    EXPECT_TRUE(Status(dialog).startsWith(
        QStringLiteral("Открываем %1... OK\nНастраиваем... OK\nПоиск КАВ-510... id:")
            .arg(QString::fromStdString(silent.SlavePath()))));
    dialog.StartButton()->click();
    ASSERT_GE(test::RunEventsUntil([&] { return finished; }, 20000), 0);
    EXPECT_EQ(Status(dialog), "Поиск завершен. Доступные устройства\nперечислены в списке ниже.");
    EXPECT_FALSE(dialog.Searching());
    EXPECT_EQ(dialog.List()->rowCount(), 0);
}

TEST(FindDeviceDlg, APortPassedOverIsStillNamedWhenTheSearchEnds) {
    test::PtyPair connected;
    const QString port = QString::fromStdString(connected.SlavePath());
    SearchOptions options;
    options.ports = {port, QStringLiteral("/nonexistent/tty")};
    options.busyPort = port;
    test::ScriptedPrompt prompt;
    CFindDeviceDlg dialog(prompt, options, kColors);
    bool finished = false;
    QObject::connect(&dialog, &CFindDeviceDlg::searchFinished, [&] { finished = true; });
    prompt.Script({PromptAnswer::Yes});
    dialog.StartButton()->click();
    ASSERT_GE(test::RunEventsUntil([&] { return finished; }, 20000), 0);
    EXPECT_EQ(Status(dialog),
              QStringLiteral("Поиск завершен. Доступные устройства\nперечислены в списке ниже.\n"
                             "%1: порт занят подключением панели, пропущен.")
                  .arg(port));
}

}  // namespace
}  // namespace qav::settings
