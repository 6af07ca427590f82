// The device search against relay simulators on pseudo-terminals: line settings, addresses, ports side by
// side, the identity check, stopping, the port the panel is connected through and a port the operator may not
// open.
#include "device_search.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QStringList>
#include <algorithm>
#include <filesystem>
#include <mutex>
#include <thread>
#include <tuple>

#include "QAV508DLL.h"
#include "eventually.h"
#include "port_permission.h"
#include "pty_pair.h"
#include "search_progress.h"
#include "sim_process.h"
#include "temp_dir.h"
#include "unprivileged.h"

namespace qav::settings {

// Lets gtest print the port, name, id and settings text of each row when an EXPECT_EQ on rows
// fails.
void PrintTo(const SearchRow& r, std::ostream* out) {
    *out << "{" << r.port.toStdString() << " | " << r.name.toStdString() << " | " << r.id.toStdString()
         << " | " << r.settings.toStdString() << "}";
}

namespace {

using namespace std::chrono_literals;
using test::SimProcess;

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// What a search told: every status and notice by port, and the rows found.
struct Recorder {
    // Ports are searched side by side, so the callbacks may run on several threads. All reads and
    // writes of the lists go through this lock.
    std::mutex mutex;
    std::vector<std::pair<std::size_t, QString>> statuses;
    std::vector<std::pair<std::size_t, QString>> notices;
    std::vector<std::size_t> unopened;
    std::vector<SearchRow> rows;

    // The braces follow the order of SearchEvents: status, row found, position (left empty here),
    // notice, and port not opened.
    SearchEvents Events() {
        return {[this](std::size_t port, const QString& status) {
                    const std::lock_guard lock(mutex);
                    statuses.emplace_back(port, status);
                },
                [this](const SearchRow& row) {
                    const std::lock_guard lock(mutex);
                    rows.push_back(row);
                },
                {},
                [this](std::size_t port, const QString& notice) {
                    const std::lock_guard lock(mutex);
                    notices.emplace_back(port, notice);
                },
                [this](std::size_t port) {
                    const std::lock_guard lock(mutex);
                    unopened.push_back(port);
                }};
    }
    std::vector<QString> StatusesOf(std::size_t port) { return Of(statuses, port); }
    std::vector<QString> NoticesOf(std::size_t port) { return Of(notices, port); }
    // The matching texts are copied while the lock is held, so the caller gets a snapshot that
    // search threads cannot change.
    std::vector<QString> Of(const std::vector<std::pair<std::size_t, QString>>& told, std::size_t port) {
        const std::lock_guard lock(mutex);
        std::vector<QString> out;
        for (const auto& [p, text] : told) {
            if (p == port) {
                out.push_back(text);
            }
        }
        return out;
    }
    // The highest address a status has named so far.
    int HighestAddress() {
        const std::lock_guard lock(mutex);
        int highest = 0;
        for (const auto& status : statuses) {
            const qsizetype at = status.second.lastIndexOf(QStringLiteral(" id:"));
            if (at >= 0) {
                highest = std::max(highest, status.second.mid(at + 4).toInt());
            }
        }
        return highest;
    }
};

TEST(DeviceSearch, FindsEachRelayWithItsOwnSettingsOnPortsSearchedSideBySide) {
    SimProcess fast({"--baud", "19200", "--address", "5"}, SimProcess::Serial::kRtu);
    SimProcess ascii({"--baud", "9600", "--address", "3", "--firmware", "12"}, SimProcess::Serial::kAscii);
    // This simulator answers at address 2 with another identity, so the identity check must keep
    // it out of the rows.
    SimProcess foreign({"--address", "2", "--identity", "27"}, SimProcess::Serial::kRtu);
    SearchOptions options;
    options.ports = {Q(fast.SerialPath()), Q(ascii.SerialPath()), Q(foreign.SerialPath()),
                     QStringLiteral("/nonexistent/tty")};
    // The addresses searched are 1 to 6, so on the first port address 6 has no relay and the last
    // status names id:6.
    options.firstAddress = 1;
    options.lastAddress = 6;
    options.retries = 2;  // replies late on a loaded machine get more chances
    Recorder recorder;
    const std::atomic<bool> running{true};
    // RunSearch returns only after every port has been searched, because running stays true.
    RunSearch(options, recorder.Events(), running);

    std::vector<SearchRow> rows = recorder.rows;
    // The order of rows depends on which port finished first, so they are sorted by id before
    // comparing.
    std::sort(rows.begin(), rows.end(), [](const SearchRow& a, const SearchRow& b) { return a.id < b.id; });
    // Each relay is found at the step whose settings text matches the simulator's own line
    // settings: 9600 ASCII for address 3 and 19200 RTU for address 5.
    EXPECT_EQ(rows, (std::vector<SearchRow>{
                        {Q(ascii.SerialPath()), QStringLiteral("КАВ-510 вер.12"), QStringLiteral("3"),
                         QStringLiteral("9600 7 Нет 2 150 ASCII")},
                        {Q(fast.SerialPath()), QStringLiteral("КАВ-510 вер.15"), QStringLiteral("5"),
                         QStringLiteral("19200 8 Нет 2 150 RTU")},
                    }));

    const std::vector<QString> first = recorder.StatusesOf(0);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.front(), QStringLiteral("Открываем %1... OK\r\nНастраиваем... OK\r\nПоиск КАВ-510...")
                                 .arg(Q(fast.SerialPath())));
    EXPECT_EQ(first.back(), first.front() + QStringLiteral(" id:6"));
    // A silent address is asked twice in every step: once and once more with the spare attempt.
    EXPECT_EQ(std::count(first.begin(), first.end(), first.front() + QStringLiteral(" id:6")), 2 * 4);
    EXPECT_TRUE(recorder.StatusesOf(3).empty()) << "a missing port is passed over silently";
    EXPECT_TRUE(recorder.notices.empty());
    // The missing port gets no status and no notice, and it is reported only through the callback
    // for ports that could not be opened.
    EXPECT_EQ(recorder.unopened, std::vector<std::size_t>{3}) << "but the tool learns of it";
}

TEST(DeviceSearch, StopTakesEffectWithinOneAddressReadAndFreesThePort) {
    // Nothing answers on this pseudo-terminal, so every address waits its full time and the search
    // is still running when it is stopped.
    test::PtyPair silent;
    SearchOptions options;
    options.ports = {Q(silent.SlavePath())};
    options.retries = 0;
    Recorder recorder;
    std::atomic<bool> running{true};
    std::atomic<bool> done{false};
    std::thread search([&] {
        RunSearch(options, recorder.Events(), running);
        done = true;
    });
    ASSERT_TRUE(test::Eventually([&] { return recorder.HighestAddress() >= 3; }));
    // The flag is cleared once address 3 has been named. The search may then name at most one
    // further address before it returns.
    running = false;
    const int atStop = recorder.HighestAddress();
    EXPECT_TRUE(test::Eventually([&] { return done.load(); }));
    search.join();
    EXPECT_LE(recorder.HighestAddress(), atStop + 1);
    const std::u16string path(silent.SlavePath().begin(), silent.SlavePath().end());
    // Opening the same port again succeeds only if the search closed it. COM_Close releases it
    // again so later tests can use it.
    EXPECT_EQ(COM_Open(path.c_str()), 0) << "the search closed the port";
    COM_Close();
}

// A port that never opens for real: what each step's open gives.
struct ScriptedOpener {
    // This outcome is what every open attempt reports back through the out parameter.
    OpenOutcome outcome;
    std::atomic<int> opens{0};

    PortOpener Opener() {
        // Returning nullptr means no port is ever probed. The search sees only the outcome it is
        // given.
        return [this](const QString&, const SearchStep&, OpenOutcome& out) -> std::unique_ptr<ProbePort> {
            // The counter is atomic because the search may call the opener from its own threads.
            ++opens;
            out = outcome;
            return nullptr;
        };
    }
};

TEST(DeviceSearch, PortsThatCannotBeSetUpOrAreInUseByThePanel) {
    SimProcess connected({}, SimProcess::Serial::kRtu);
    ScriptedOpener refusing{OpenOutcome::NotConfigured};
    SearchOptions options;
    options.ports = {QStringLiteral("ttyREFUSING"), Q(connected.SerialPath())};
    // busyPort holds the canonical path, while the port list holds SerialPath as it is. The notice
    // below shows that the search resolves the port path before comparing it with busyPort.
    options.busyPort = Q(std::filesystem::canonical(connected.SerialPath()).string());
    options.open = refusing.Opener();
    // With no pause after a failed set-up, the four failing steps do not slow the test down.
    options.setupFailurePause = 0ms;
    Recorder recorder;
    const std::atomic<bool> running{true};
    RunSearch(options, recorder.Events(), running);

    // The port used by the panel is skipped before the opener is ever called, so only port 0
    // counts four opens.
    EXPECT_EQ(refusing.opens, 4) << "only the port not in use, once per step";
    EXPECT_EQ(
        recorder.StatusesOf(0),
        std::vector<QString>(4, QStringLiteral("Открываем ttyREFUSING... OK\r\nНастраиваем... ошибка!")));
    EXPECT_TRUE(recorder.StatusesOf(1).empty());
    EXPECT_EQ(
        recorder.NoticesOf(1),
        std::vector<QString>{
            QStringLiteral("%1: порт занят подключением панели, пропущен.").arg(Q(connected.SerialPath()))});
    EXPECT_TRUE(recorder.NoticesOf(0).empty()) << "a port that cannot be set up is no notice";
    EXPECT_TRUE(recorder.rows.empty());
}

TEST(DeviceSearch, APortTheOperatorMayNotOpenIsNamedWithTheGroupToJoin) {
    if (getuid() != 0) {
        // Creating a device that the operator may not open needs root. The search itself then runs
        // under an unprivileged identity.
        GTEST_SKIP() << "needs root to play an unprivileged operator";
    }
    test::TempDir dir;
    const test::DeniedDevice denied = test::MakeDeniedDevice(dir.Path(), "ttyUSB7");
    const QString port = Q(denied.path.string());
    SearchOptions options;
    options.ports = {port, QStringLiteral("/nonexistent/tty")};
    EXPECT_TRUE(test::AsUnprivilegedOperator([&] {
        Recorder recorder;
        const std::atomic<bool> running{true};
        RunSearch(options, recorder.Events(), running);
        // The only output allowed is one notice for port 0, naming the group to join. The missing
        // port 1 produces no notice.
        return recorder.NoticesOf(0) == std::vector<QString>{PortPermissionText(port, Q(denied.group))} &&
               recorder.StatusesOf(0).empty() && recorder.NoticesOf(1).empty() && recorder.rows.empty();
    }));
}

// The search dialog's progress over all ports: each port weighs alike, a port done or passed over counts
// whole, and the time left follows the rate so far.
TEST(SearchProgressTest, SharePositionAndTimeLeft) {
    SearchOptions options;
    options.ports = {QStringLiteral("ttyS0"), QStringLiteral("ttyUSB0")};
    SearchProgress progress(options);
    EXPECT_EQ(progress.Share(), 0.0);
    EXPECT_EQ(progress.PositionText(), QString());
    // With nothing done yet, no remaining time can be worked out, so the text only says an
    // estimate is pending.
    EXPECT_EQ(progress.TimeLeftText(0ms), QStringLiteral("Осталось: оценка..."));

    // The braces are step, address and share. Port 1 reaches step 4 with share 1.0, which counts
    // as a port passed over and whole.
    progress.Update(0, {1, 17, 0.25});
    progress.Update(1, {4, 0, 1.0});  // passed over
    // Both ports weigh alike: (0.25 + 1.0) / 2 = 0.625.
    EXPECT_DOUBLE_EQ(progress.Share(), 0.625);
    // Step 1 is shown as "2 из 4", so steps count from zero internally. Only port 0 is described,
    // since port 1 is finished.
    EXPECT_EQ(progress.PositionText(),
              QStringLiteral("ttyS0: настройка 2 из 4 (19200 8 Нет 2 150 RTU), адрес 17 из 247"));
    // 62.5 % in 100 s: 60 s to go.
    EXPECT_EQ(progress.TimeLeftText(100s), QStringLiteral("Осталось около 1 мин 00 с"));
    progress.Update(0, {3, 200, 0.95});
    // The share is now (0.95 + 1.0) / 2 = 0.975. Then 100 s × 0.025 / 0.975 ≈ 2.6 s, which is
    // shown as 3 s.
    EXPECT_EQ(progress.TimeLeftText(100s), QStringLiteral("Осталось около 3 с"));
    progress.Update(0, {4, 0, 1.0});
    EXPECT_EQ(progress.Share(), 1.0);
    // When every port is done, no remaining time is shown.
    EXPECT_EQ(progress.TimeLeftText(100s), QString());
}

// A search tells each port's position before every address, and its end.
TEST(DeviceSearch, ReportsWhereEachPortIs) {
    test::PtyPair silent;
    SearchOptions options;
    options.ports = {Q(silent.SlavePath()), QStringLiteral("/nonexistent/tty")};
    options.lastAddress = 2;
    options.retries = 0;
    // With only two steps and addresses 1 and 2, the share moves in quarters: (step × 2 + address
    // - 1) / 4. So step 0, address 2 gives 0.25, and step 1, address 1 gives 0.5.
    options.steps.resize(2);
    std::mutex mutex;
    std::vector<std::pair<std::size_t, SearchPosition>> told;
    SearchEvents events{[](std::size_t, const QString&) {},
                        [](const SearchRow&) {},
                        [&](std::size_t port, const SearchPosition& at) {
                            const std::lock_guard lock(mutex);
                            told.emplace_back(port, at);
                        },
                        {},
                        {}};
    const std::atomic<bool> running{true};
    RunSearch(options, events, running);
    std::vector<std::tuple<std::size_t, int32_t, double>> first;
    for (const auto& [port, at] : told) {
        if (port == 0) {
            first.emplace_back(at.step, at.address, at.share);
        }
    }
    // Each address once per step and once more on its spare attempt, then the end.
    const std::vector<std::tuple<std::size_t, int32_t, double>> expected = {
        {0, 1, 0.0}, {0, 1, 0.0}, {0, 1, 0.0},  {0, 2, 0.25}, {0, 2, 0.25}, {1, 1, 0.5},
        {1, 1, 0.5}, {1, 1, 0.5}, {1, 2, 0.75}, {1, 2, 0.75}, {2, 0, 1.0}};
    // The final position {2, 0, 1.0} has a step index equal to the number of steps and address 0,
    // and that marks the port's end.
    EXPECT_EQ(first, expected);
    // The missing port is passed over, and counts as done.
    std::vector<double> missing;
    for (const auto& [port, at] : told) {
        if (port == 1) {
            missing.push_back(at.share);
        }
    }
    ASSERT_FALSE(missing.empty());
    // Only the last share of the missing port is checked, and it must be 1.0.
    EXPECT_EQ(missing.back(), 1.0);
}

TEST(DeviceSearch, ResultOfAListRow) {
    const QString port = QStringLiteral("ttyUSB0");
    struct Case {
        QString settings;
        SearchResult expected;
    };
    // Fields that are missing from the settings text stay empty, and the numeric field becomes 0.
    // A non-number "x" also gives 0 and drops the mode that follows it. The address 5 comes from
    // the row's id.
    const std::vector<Case> cases = {
        {QStringLiteral("19200 8 Нет 2 150 RTU"),
         {port, QStringLiteral("19200"), QStringLiteral("8"), QStringLiteral("Нет"), QStringLiteral("2"),
          QStringLiteral("RTU"), 150, 5}},
        {QStringLiteral("9600 7"), {port, QStringLiteral("9600"), QStringLiteral("7"), {}, {}, {}, 0, 5}},
        {QStringLiteral("9600 7 Нет 2 x ASCII"),
         {port,
          QStringLiteral("9600"),
          QStringLiteral("7"),
          QStringLiteral("Нет"),
          QStringLiteral("2"),
          {},
          0,
          5}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ResultOfRow({port, QStringLiteral("КАВ-510 вер.15"), QStringLiteral("5"), c.settings}),
                  c.expected)
            << c.settings.toStdString();
    }
    // Without a row, the result falls back to COM1 and address 1 with the first step's line
    // settings.
    EXPECT_EQ(NoRowResult(),
              (SearchResult{QStringLiteral("COM1"), QStringLiteral("9600"), QStringLiteral("8"),
                            QStringLiteral("Нет"), QStringLiteral("2"), QStringLiteral("RTU"), 150, 1}));
    QStringList texts;
    for (const SearchStep& step : kSearchSteps) {
        texts << StepSettingsText(step);
    }
    // These are the four steps in search order. Step index 1, "19200 8 Нет 2 150 RTU", is the one
    // the progress text above names as step 2 of 4.
    EXPECT_EQ(texts, (QStringList{"9600 8 Нет 2 150 RTU", "19200 8 Нет 2 150 RTU", "9600 7 Нет 2 150 ASCII",
                                  "19200 7 Нет 2 150 ASCII"}));
}

}  // namespace
}  // namespace qav::settings
