// The device search dialog on the offscreen platform against relay simulators: the question, the rows newest
// first, choosing a row, stopping, a port passed over.
#include "find_device_dlg.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

#include "cx_list_ctrl.h"
#include "pty_pair.h"
#include "scripted_prompt.h"
#include "sim_process.h"
#include "widget_check.h"

namespace qav::settings {
namespace {

using platform::PromptAnswer;

// The three dialog colours given to every dialog in this file; no test here checks how they are
// drawn.
const DialogColors kColors{Qt::gray, Qt::black, Qt::blue};

// The status pane's whole text, which the tests compare exactly or by prefix.
QString Status(const CFindDeviceDlg& dialog) {
    return dialog.Status()->toPlainText();
}

// A search dialog whose question will be answered Yes, and whether its search has finished.
struct Search {
    // The prompt member is declared before the dialog, so it exists when the dialog is built
    // around it. The lambda captures this, so a Search must stay where it was constructed for as
    // long as its dialog can emit searchFinished.
    explicit Search(const SearchOptions& options) : dialog(prompt, options, kColors) {
        QObject::connect(&dialog, &CFindDeviceDlg::searchFinished, [this] { finished = true; });
    }
    // The Yes is scripted before the click because the dialog asks its question during the click
    // itself: the No test finds that question in Calls() right after clicking.
    void Start() {
        prompt.Script({PromptAnswer::Yes});
        dialog.StartButton()->click();
    }
    // True once searchFinished has been seen within timeoutMs; a negative result from
    // RunEventsUntil counts as a timeout.
    bool Finishes(int timeoutMs) {
        return test::RunEventsUntil([this] { return finished; }, timeoutMs) >= 0;
    }

    test::ScriptedPrompt prompt;
    CFindDeviceDlg dialog;
    // Set only by the searchFinished connection made in the constructor.
    bool finished = false;
};

// Refusing the warning leaves the dialog idle: no search, the start button still enabled, and the
// status still the initial text.
TEST(FindDeviceDlg, AnsweredNoStartsNothing) {
    test::ScriptedPrompt prompt;
    CFindDeviceDlg dialog(prompt, {}, kColors);
    EXPECT_EQ(Status(dialog), "Для начала поиска нажмите кнопку...");
    prompt.Script({PromptAnswer::No});
    dialog.StartButton()->click();
    // The first prompt is the long-duration warning with a warning icon and Yes/No buttons.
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
    // Without this bound the position line counts addresses up to 247, as the stop test shows.
    // Here the bound is the simulator's own address, so a short scan still reaches the relay.
    options.lastAddress = 4;
    options.retries = 1;  // a reply late on a loaded machine gets another chance
    Search search(options);
    search.Start();
    // While searching, the start button becomes the stop button and cancel is disabled, so the
    // dialog cannot be left mid-search.
    EXPECT_EQ(search.dialog.StartButton()->text(), "Остановить\nпоиск");
    EXPECT_FALSE(search.dialog.CancelButton()->isEnabled());
    // The first find, chosen while the search goes on: usable once the search has ended.
    controls::CXListCtrl* list = search.dialog.List();
    // Waits for the first row or for the end of the search, whichever comes first. If the only
    // rows arrive with the end, nothing can be chosen while searching.
    ASSERT_GE(test::RunEventsUntil([&] { return list->rowCount() > 0 || search.finished; }, 60000), 0);
    // Recorded so that the checks on the early choice run only when a row really was selected
    // before the end.
    const bool chosenWhileSearching = !search.finished;
    if (chosenWhileSearching) {
        list->selectRow(0);
        // A selection made during the search does not yet enable connecting.
        EXPECT_FALSE(search.dialog.ConnectButton()->isEnabled());
    }
    ASSERT_TRUE(search.Finishes(60000));

    EXPECT_EQ(Status(search.dialog), "Поиск завершен. Доступные устройства\nперечислены в списке ниже.");
    EXPECT_EQ(search.dialog.StartButton()->text(), "Начать\nпоиск");
    EXPECT_TRUE(search.dialog.CancelButton()->isEnabled());
    // At the end the bar is full and the time-left label is cleared.
    EXPECT_EQ(search.dialog.Bar()->value(), search.dialog.Bar()->maximum());
    EXPECT_EQ(search.dialog.TimeLeft()->text(), QString());
    // One row for each speed at which the simulator answered, 9600 and 19200.
    ASSERT_EQ(list->rowCount(), 2);
    if (chosenWhileSearching) {
        EXPECT_TRUE(search.dialog.ConnectButton()->isEnabled());
        // The row chosen early was the 9600 find at index 0. The 19200 find was then put above it,
        // so the selection followed its item to index 1 and still yields 9600.
        EXPECT_EQ(search.dialog.Result(), (SearchResult{port, "9600", "8", "Нет", "2", "RTU", 150, 4}));
    }
    list->clearSelection();
    EXPECT_FALSE(search.dialog.ConnectButton()->isEnabled());
    // Columns are port, device with firmware, address and line settings. The top row is the newer
    // find, at 19200.
    const QStringList top = {port, "КАВ-510 вер.9", "4", "19200 8 Нет 2 150 RTU"};
    const QStringList below = {port, "КАВ-510 вер.9", "4", "9600 8 Нет 2 150 RTU"};
    for (int column = 0; column < 4; ++column) {
        EXPECT_EQ(list->ItemText(0, column), top[column]);
        EXPECT_EQ(list->ItemText(1, column), below[column]);
    }

    // Selecting index 0 now yields the 19200 parameters, and clearing the selection yields
    // NoRowResult.
    list->selectRow(0);
    EXPECT_TRUE(search.dialog.ConnectButton()->isEnabled());
    EXPECT_EQ(search.dialog.Result(), (SearchResult{port, "19200", "8", "Нет", "2", "RTU", 150, 4}));
    list->clearSelection();
    EXPECT_FALSE(search.dialog.ConnectButton()->isEnabled());
    EXPECT_EQ(search.dialog.Result(), NoRowResult());
}

// A pty with nothing on the other side, so no address ever answers and the search runs until
// stopped.
TEST(FindDeviceDlg, StopEndsTheSearchWithTheFinalStatus) {
    test::PtyPair silent;
    SearchOptions options;
    options.ports = {QString::fromStdString(silent.SlavePath())};
    // No retries, so each silent address costs a single timeout and the status moves on quickly.
    options.retries = 0;
    Search search(options);
    search.Start();
    // Waits until the status has reached " id:2", by which point the scan has moved past its first
    // address.
    ASSERT_GE(test::RunEventsUntil([&] { return Status(search.dialog).contains(" id:2"); }, 20000), 0);
    EXPECT_TRUE(Status(search.dialog)
                    .startsWith(QStringLiteral("Открываем %1... OK\nНастраиваем... OK\nПоиск КАВ-510... id:")
                                    .arg(QString::fromStdString(silent.SlavePath()))));
    // The whole search's progress: the line setting and the address, the bar, the time left.
    ASSERT_GE(test::RunEventsUntil([&] { return search.dialog.Bar()->value() > 0; }, 20000), 0);
    // The position line names the port, line setting 1 of 4 with its parameters, and the current
    // address out of 247.
    EXPECT_TRUE(search.dialog.Position()->text().startsWith(
        QStringLiteral("%1: настройка 1 из 4 (9600 8 Нет 2 150 RTU), адрес ")
            .arg(QString::fromStdString(silent.SlavePath()))));
    EXPECT_TRUE(search.dialog.Position()->text().endsWith(QStringLiteral(" из 247")));
    EXPECT_TRUE(search.dialog.TimeLeft()->text().startsWith(QStringLiteral("Осталось")));
    // During the search this button carries the stop label, so clicking it stops the search.
    search.dialog.StartButton()->click();
    ASSERT_TRUE(search.Finishes(20000));
    EXPECT_EQ(Status(search.dialog), "Поиск завершен. Доступные устройства\nперечислены в списке ниже.");
    EXPECT_FALSE(search.dialog.Searching());
    // The search was stopped with the usual final status and no rows, since nothing answered.
    EXPECT_EQ(search.dialog.List()->rowCount(), 0);
}

// The busy port is skipped and named after the final status. The nonexistent port adds no line of
// its own, because the comparison is exact.
TEST(FindDeviceDlg, APortPassedOverIsStillNamedWhenTheSearchEnds) {
    test::PtyPair connected;
    const QString port = QString::fromStdString(connected.SlavePath());
    SearchOptions options;
    options.ports = {port, QStringLiteral("/nonexistent/tty")};
    // The busy port is the same path as the first listed port, so that port is passed over instead
    // of opened.
    options.busyPort = port;
    Search search(options);
    search.Start();
    ASSERT_TRUE(search.Finishes(20000));
    EXPECT_EQ(Status(search.dialog),
              QStringLiteral("Поиск завершен. Доступные устройства\nперечислены в списке ниже.\n"
                             "%1: порт занят подключением панели, пропущен.")
                  .arg(port));
}

}  // namespace
}  // namespace qav::settings
