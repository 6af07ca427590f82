// Connecting and polling the relay simulator through the link library, over Modbus TCP and over its
// pseudo-terminal in RTU and ASCII: identification, decoded values, alarms, a silent or vanished relay,
// disconnecting while polling, reconnecting.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include "QAV508DLL.h"
#include "connection_manager.h"
#include "device_commands.h"
#include "eventually.h"
#include "fake_relay.h"
#include "recording_views.h"
#include "scripted_prompt.h"
#include "sim_process.h"
#include "temp_dir.h"

namespace qav::monitor {
namespace {

using namespace std::chrono_literals;
using qav::test::SimProcess;

using qav::test::Eventually;

// A connected panel's monitoring side without a window.
struct Monitor {
    explicit Monitor(ConnectionSettings s) : settings(std::move(s)) {}
    // Runs before any member is destroyed, so the poller stops while the display, measures and
    // state it writes are still alive.
    ~Monitor() { manager.Shutdown(); }

    // Declared first because the lambdas below read it at each call. Every later member depends on
    // those above it, so reordering changes the order they are built in.
    ConnectionSettings settings;
    test::RecordingConnectionView view;
    qav::test::ScriptedPrompt prompt;
    MeasureArray measures;
    AlarmMarks marks;
    // Locked, because the poller writes it from its own thread while the test reads the rows.
    test::LockedDisplay display;
    ConnectionState state;
    LinkRegisterSource source;
    // Retries are read from the settings at each call.
    PollerDeps deps{source, measures, marks, display, state.link, [this] { return settings.retries; }};
    Poller poller{deps};
    ConnectionManager manager{
        view, prompt, poller, measures, state, [this] { return settings; }, [] { return true; }};
    DeviceCommands commands{view, prompt, state, poller, [this] {
                                return DeviceCommands::Target{settings.deviceAddress, settings.retries};
                            }};

    // Copies the rows under the display's lock, so the test never reads them while the poller
    // inserts or removes one.
    std::vector<AlarmRow> Rows() const {
        return display.Read([](const test::RecordingDisplay& d) { return d.rows; });
    }
};

// Loopback to the simulator's TCP port, with a 300 ms time-out and one retry.
ConnectionSettings TcpSettings(const SimProcess& sim) {
    ConnectionSettings s;
    s.port = QStringLiteral("Modbus TCP");
    s.ipAddress = 0x7F000001;
    s.tcpPort = sim.TcpPort();
    s.timeoutMs = 300;
    s.retries = 1;
    return s;
}

// Protocol 0 selects RTU and 1 selects ASCII, as Settings maps them. The port is the simulator's
// pseudo-terminal.
ConnectionSettings SerialSettings(const SimProcess& sim, int protocol) {
    ConnectionSettings s;
    s.port = QString::fromStdString(sim.SerialPath());
    s.protocol = protocol;
    s.baudIndex = 1;
    s.timeoutMs = 300;
    s.retries = 1;
    return s;
}

enum class Transport { kTcp, kRtu, kAscii };

class EndToEnd : public ::testing::TestWithParam<Transport> {
protected:
    std::unique_ptr<SimProcess> StartSim(std::vector<std::string> args = {}) {
        // Every simulator gets parameter 151 set to 50. The poll cycle tests show a zero there
        // listing alarm 39, which would add a row the alarm checks do not expect.
        args.insert(args.end(), {"--param", "151=50"});
        // The TCP case starts no serial side.
        const SimProcess::Serial serial = GetParam() == Transport::kRtu     ? SimProcess::Serial::kRtu
                                          : GetParam() == Transport::kAscii ? SimProcess::Serial::kAscii
                                                                            : SimProcess::Serial::kNone;
        return std::make_unique<SimProcess>(args, serial);
    }

    ConnectionSettings Settings(const SimProcess& sim) {
        switch (GetParam()) {
            case Transport::kTcp:
                return TcpSettings(sim);
            case Transport::kRtu:
                return SerialSettings(sim, 0);
            case Transport::kAscii:
                return SerialSettings(sim, 1);
        }
        // Reached only by a value outside the enum.
        return {};
    }
};

TEST_P(EndToEnd, PollsValuesAndAlarms) {
    auto sim = StartSim();
    Monitor m(Settings(*sim));
    // The simulator answers each command with a line that starts with ok when it accepted it.
    ASSERT_EQ(sim->Command("set 45 231").rfind("ok", 0), 0u);
    ASSERT_EQ(sim->Command("set 30 123").rfind("ok", 0), 0u);
    m.manager.Press();
    // On failure the message shows the first box's text, if there was one.
    ASSERT_TRUE(m.state.connected.load())
        << (m.prompt.Calls().empty() ? "" : m.prompt.Calls()[0].text.toStdString());
    // The simulator's firmware, inside the accepted range of 5 to 15.
    EXPECT_EQ(m.state.firmwareVersion.load(), 15u);

    // Parameter 150 is 100 A, so after the first settings block the relay's currents count tenths.
    EXPECT_TRUE(
        Eventually([&] { return m.measures.GetMeasure(15) == 231 && m.measures.GetMeasure(0) == 123; }));
    // The rate stays zero until more than a second of polling has passed, so this waits for it.
    EXPECT_TRUE(Eventually([&] { return m.state.link.rate.load() > 0.0f; }));

    // Raises alarm 12 with a value of 380.
    ASSERT_EQ(sim->Command("alarm 12 380").rfind("ok", 0), 0u);
    EXPECT_TRUE(Eventually([&] { return m.marks.IsMarked(12); }));
    const auto rows = m.Rows();
    // Listed exactly once, however many status reads saw it.
    ASSERT_EQ(std::count_if(rows.begin(), rows.end(), [](const AlarmRow& r) { return r.alarm == 12; }), 1);
    // The newest row comes first.
    EXPECT_EQ(rows.front().value, QString::fromUtf8("380 В"));

    m.commands.ResetAlarms();  // the relay clears its alarms; the row goes on the next status read
    EXPECT_TRUE(m.prompt.Calls().empty());
    EXPECT_TRUE(Eventually([&] { return !m.marks.IsMarked(12); }));
    EXPECT_TRUE(Eventually([&] { return m.Rows().empty(); }));

    const auto before = std::chrono::steady_clock::now();
    m.manager.Press();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 3s);  // the poller's read is cut short
    EXPECT_FALSE(m.poller.IsRunning());
    // The disconnect clears the measures.
    EXPECT_EQ(m.measures.GetMeasure(15), 0);

    // A second press reconnects, and polling brings the same value back.
    m.manager.Press();
    EXPECT_TRUE(m.state.connected.load());
    EXPECT_TRUE(Eventually([&] { return m.measures.GetMeasure(15) == 231; }));
}

TEST_P(EndToEnd, SilentThenVanishedRelay) {
    auto sim = StartSim();
    Monitor m(Settings(*sim));
    ASSERT_EQ(sim->Command("set 45 231").rfind("ok", 0), 0u);
    m.manager.Press();
    ASSERT_TRUE(m.state.connected.load());
    ASSERT_TRUE(Eventually([&] { return m.measures.GetMeasure(15) == 231; }));

    // While dropping, the simulator leaves requests unanswered, so link activity falls to 0.
    ASSERT_EQ(sim->Command("drop 1").rfind("ok", 0), 0u);
    EXPECT_TRUE(Eventually([&] { return m.state.link.linkActivity.load() == 0; }));
    EXPECT_EQ(m.measures.GetMeasure(15), 231);  // a failed read keeps the last values
    ASSERT_EQ(sim->Command("drop 0").rfind("ok", 0), 0u);
    // Activity returns once it answers again, without a reconnect.
    EXPECT_TRUE(Eventually([&] { return m.state.link.linkActivity.load() == 1; }));

    // Kills the simulator outright, so the relay vanishes mid-poll.
    sim->Signal(SIGKILL);
    EXPECT_TRUE(Eventually([&] { return m.state.link.linkActivity.load() == 0; }));
    EXPECT_TRUE(m.poller.IsRunning());  // it never gives up by itself
    m.manager.Press();
    EXPECT_FALSE(m.state.connected.load());
    EXPECT_FALSE(m.poller.IsRunning());
}

// Runs each test over TCP, RTU and ASCII. The lambda names each instance after its transport.
INSTANTIATE_TEST_SUITE_P(Transports, EndToEnd,
                         ::testing::Values(Transport::kTcp, Transport::kRtu, Transport::kAscii),
                         [](const auto& param) {
                             switch (param.param) {
                                 case Transport::kTcp:
                                     return "Tcp";
                                 case Transport::kRtu:
                                     return "Rtu";
                                 case Transport::kAscii:
                                     return "Ascii";
                             }
                             // Reached only by a value outside the enum.
                             return "";
                         });

// A lost link reopened in the background, as the panel's watchdog asks for it: every case ends with fresh
// values read, and no message is shown while it retries.
bool Reading(const Monitor& m, int32_t volts) {
    // True once a read has succeeded and measure 15, where register 45 lands, holds the given
    // volts.
    return m.state.link.linkActivity.load() == 1 && m.measures.GetMeasure(15) == volts;
}

TEST(Recovery, PausesDoubleUpToHalfAMinute) {
    std::vector<int> pauses;
    for (int failures = 0; failures < 8; ++failures) {
        // The pause after the given number of failures.
        pauses.push_back(BackOffSeconds(failures));
    }
    // Doubles from 1 second and is capped at 30 once doubling would give 32.
    EXPECT_EQ(pauses, (std::vector<int>{1, 2, 4, 8, 16, 30, 30, 30}));
    // A very large count still gives 30.
    EXPECT_EQ(BackOffSeconds(1000), 30);
}

TEST(Recovery, ReconnectsAfterTheRelayClosedTheConnection) {
    SimProcess sim;
    Monitor m(TcpSettings(sim));
    ASSERT_EQ(sim.Command("set 45 231").rfind("ok", 0), 0u);
    m.manager.Press();
    ASSERT_TRUE(Eventually([&] { return Reading(m, 231); }));

    ASSERT_EQ(sim.Command("close").rfind("ok", 0), 0u);
    EXPECT_TRUE(Eventually([&] { return m.state.link.linkActivity.load() == 0; }));
    // Starts the background recovery, as the panel's watchdog does.
    m.manager.LinkLost();
    EXPECT_TRUE(m.state.recovery.running.load());
    // A new value, so reading 232 proves a fresh read after the reconnect, not a leftover one.
    ASSERT_EQ(sim.Command("set 45 232").rfind("ok", 0), 0u);
    // 20 s leaves room for the pauses between attempts.
    EXPECT_TRUE(Eventually([&] { return Reading(m, 232); }, 20s));
    EXPECT_TRUE(Eventually([&] { return !m.state.recovery.running.load(); }));
    EXPECT_TRUE(m.state.connected.load());
    EXPECT_TRUE(m.prompt.Calls().empty());
}

TEST(Recovery, RetriesASilentRelayWithGrowingPausesUntilItAnswers) {
    SimProcess sim;
    Monitor m(TcpSettings(sim));
    ASSERT_EQ(sim.Command("set 45 231").rfind("ok", 0), 0u);
    m.manager.Press();
    ASSERT_TRUE(Eventually([&] { return Reading(m, 231); }));

    // Keeps the simulator silent until the silence 0 command below.
    ASSERT_EQ(sim.Command("silence 600").rfind("ok", 0), 0u);
    EXPECT_TRUE(Eventually([&] { return m.state.link.linkActivity.load() == 0; }));
    m.manager.LinkLost();
    // The first attempt comes a second after the loss and fails against the silent relay; the next one is
    // planned two seconds after that failure.
    ASSERT_TRUE(Eventually([&] { return m.state.recovery.attempting.load(); }, 3s));
    // The time planned for the attempt now under way.
    const int64_t firstAttempt = m.state.recovery.nextAttemptMs.load();
    // Changes once that attempt fails and the next one is planned.
    ASSERT_TRUE(Eventually([&] { return m.state.recovery.nextAttemptMs.load() != firstAttempt; }));
    EXPECT_TRUE(m.state.recovery.running.load());
    // BackOffSeconds(1) is 2, so the next attempt lies at least 2000 ms after the first.
    EXPECT_GE(m.state.recovery.nextAttemptMs.load() - firstAttempt, 2000);
    ASSERT_EQ(sim.Command("silence 0").rfind("ok", 0), 0u);
    ASSERT_EQ(sim.Command("set 45 233").rfind("ok", 0), 0u);
    // 30 s covers the growing pauses before an attempt succeeds.
    EXPECT_TRUE(Eventually([&] { return Reading(m, 233); }, 30s));
    EXPECT_TRUE(m.prompt.Calls().empty());
}

TEST(Recovery, DisconnectingDuringThePauseStopsIt) {
    SimProcess sim;
    Monitor m(TcpSettings(sim));
    m.manager.Press();
    ASSERT_TRUE(Eventually([&] { return m.state.link.linkActivity.load() == 1; }));
    ASSERT_EQ(sim.Command("close").rfind("ok", 0), 0u);
    m.manager.LinkLost();
    // A press during the pause disconnects and ends the recovery at once.
    m.manager.Press();
    EXPECT_FALSE(m.state.connected.load());
    EXPECT_FALSE(m.state.recovery.running.load());
    std::this_thread::sleep_for(2500ms);  // past the first attempt that must not come
    EXPECT_EQ(TCP_IsOpen(), 0);
    EXPECT_FALSE(m.poller.IsRunning());
    EXPECT_TRUE(m.prompt.Calls().empty());
}

// The disconnect cuts the attempt short: with a time-out of a minute, an identification it waited out would
// keep this test (and the operator's window) waiting for minutes.
TEST(Recovery, DisconnectingDuringAnAttemptStopsIt) {
    SimProcess sim;
    ConnectionSettings s = TcpSettings(sim);
    // A minute-long time-out, so an attempt that was not cut short would far outlast the checks
    // below.
    s.timeoutMs = 60000;
    Monitor m(s);
    ASSERT_EQ(sim.Command("set 45 231").rfind("ok", 0), 0u);
    m.manager.Press();
    ASSERT_TRUE(Eventually([&] { return Reading(m, 231); }));

    ASSERT_EQ(sim.Command("silence 600").rfind("ok", 0), 0u);
    m.manager.LinkLost();
    // An attempt is now waiting on the silent relay.
    ASSERT_TRUE(Eventually([&] { return m.state.recovery.attempting.load(); }, 5s));
    // Cleared so the count below sees only what this disconnect, and anything after it, logs.
    m.view.log.clear();
    m.manager.Press();
    EXPECT_FALSE(m.state.connected.load());
    EXPECT_FALSE(m.state.recovery.running.load());
    EXPECT_FALSE(m.poller.IsRunning());
    EXPECT_EQ(TCP_IsOpen(), 0);
    // The measures are cleared as on any disconnect.
    EXPECT_EQ(m.measures.GetMeasure(15), 0);
    EXPECT_EQ(m.view.caption, QStringLiteral("Подключиться"));
    EXPECT_EQ(m.view.linkStatus, QStringLiteral("Отключен"));

    // The relay answers again: still nothing reconnects.
    ASSERT_EQ(sim.Command("silence 0").rfind("ok", 0), 0u);
    std::this_thread::sleep_for(2500ms);  // past the next attempt, had the recovery gone on
    EXPECT_EQ(TCP_IsOpen(), 0);
    EXPECT_FALSE(m.state.connected.load());
    // Reported disconnected once, by the press, so no later attempt touched the view.
    EXPECT_EQ(std::count(m.view.log.begin(), m.view.log.end(), "status Отключен"), 1);
    EXPECT_TRUE(m.prompt.Calls().empty());
}

TEST(Recovery, ReopensASerialPortThatCameBack) {
    qav::test::TempDir dir;
    const std::string path = (dir.Path() / "relay").string();
    // The simulator serves RTU at this path, so a new simulator can bring the port back under the
    // same name.
    auto sim = std::make_unique<SimProcess>(std::vector<std::string>{"--rtu", path});
    ConnectionSettings s;
    s.port = QString::fromStdString(path);
    s.baudIndex = 1;
    s.timeoutMs = 300;
    s.retries = 1;
    Monitor m(s);
    ASSERT_EQ(sim->Command("set 45 231").rfind("ok", 0), 0u);
    m.manager.Press();
    ASSERT_TRUE(Eventually([&] { return Reading(m, 231); }));

    sim.reset();  // the port goes away with the simulator
    EXPECT_TRUE(Eventually([&] { return m.state.link.linkActivity.load() == 0; }));
    // Recovery starts while the port is gone.
    m.manager.LinkLost();
    std::this_thread::sleep_for(2s);  // an attempt or two fail while the port is missing
    // Same path, so recovery finds the port again under the name in the settings.
    sim = std::make_unique<SimProcess>(std::vector<std::string>{"--rtu", path});
    // A new value, so only a fresh read after the reopen satisfies the check.
    ASSERT_EQ(sim->Command("set 45 234").rfind("ok", 0), 0u);
    EXPECT_TRUE(Eventually([&] { return Reading(m, 234); }, 30s));
    EXPECT_TRUE(m.prompt.Calls().empty());
}

TEST(Identification, ByIdentityAndFirmware) {
    struct Case {
        std::vector<std::string> args;
        bool accepted;
    };
    const Case cases[] = {
        {{"--firmware", "4"}, false},  {{"--firmware", "5"}, true},   {{"--firmware", "15"}, true},
        {{"--firmware", "16"}, false}, {{"--identity", "27"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        // A fresh simulator for each case, so every case connects from scratch.
        SimProcess sim(c.args);
        Monitor m(TcpSettings(sim));
        m.manager.Press();
        EXPECT_EQ(m.state.connected.load(), c.accepted);
        if (!c.accepted) {
            ASSERT_EQ(m.prompt.Calls().size(), 1u);
            EXPECT_EQ(m.prompt.Calls()[0].text,
                      QString::fromUtf8(
                          "Ошибка идентификации устройства. \r\nПодключено не поддерживаемое устройство."));
            EXPECT_EQ(TCP_IsOpen(), 0);
        }
    }
}

TEST(Identification, SilentSerialRelayTimesOut) {
    SimProcess sim({"--address", "7"}, SimProcess::Serial::kRtu);  // answers address 7 only
    ConnectionSettings s = SerialSettings(sim, 0);
    // A short time-out keeps the failure quick.
    s.timeoutMs = 50;
    Monitor m(s);
    m.manager.Press();
    EXPECT_FALSE(m.state.connected.load());
    ASSERT_EQ(m.prompt.Calls().size(), 1u);
    EXPECT_EQ(m.prompt.Calls()[0].text, QString::fromUtf8("Ошибка таймаута. Нет ответа от устройства."));
    // The serial link is left closed after the time-out.
    EXPECT_EQ(COM_IsOpen(), 0);
}

}  // namespace
}  // namespace qav::monitor
