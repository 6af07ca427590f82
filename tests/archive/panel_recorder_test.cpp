// The panel's recorder behind a real poller and the simulator: the journal follows register 75 as the poller
// reads it, alarms are recorded as listed and cleared, and the connection's events carry the relay.
#include <gtest/gtest.h>

#include <cmath>

#include "QAV508DLL.h"
#include "event_hook.h"
#include "event_store.h"
#include "eventually.h"
#include "panel_recorder.h"
#include "poller.h"
#include "program_archive.h"
#include "relay_events.h"
#include "sim_process.h"
#include "temp_dir.h"

namespace qav::archive {
namespace {

// A panel that shows nothing.
class BlindDisplay final : public monitor::MonitorDisplay {
public:
    void ShowCurrents(const monitor::CurrentValues&) override {}
    void ShowVoltages(const monitor::VoltageValues&) override {}
    void ShowPowers(const monitor::PowerValues&) override {}
    void ShowEnergies(const monitor::EnergyValues&) override {}
    void ShowBalance(int32_t, int32_t) override {}
    void ShowRelayClock(const monitor::RelayClock&) override {}
    void ShowAverages(const monitor::AverageValues&) override {}
    void ShowTimes(const monitor::TimeValues&) override {}
    void ShowSensors(const monitor::SensorValues&) override {}
    void ShowHeating(uint32_t, int32_t) override {}
    void ShowStatus(uint16_t) override {}
    void InsertAlarmRow(const monitor::AlarmRow&) override {}
    void RemoveAlarmRows(int) override {}
    void RemoveAllAlarmRows() override {}
    void ShowAlarmBanner(int) override {}
    void ShowAlarmReset(bool) override {}
    void SetRecloseRange(int32_t) override {}
    void ShowRatedCurrent(int32_t) override {}
    void ShowVoltageLimits(int32_t, int32_t) override {}
    void ShowRemoteControl(bool) override {}
};

class PanelRecorderTest : public ::testing::Test {
protected:
    PanelRecorderTest() {
        settings.port = QStringLiteral("Modbus TCP");
        settings.tcpPort = sim.TcpPort();
        settings.timeoutMs = 1000;
        settings.retries = 1;
        EXPECT_TRUE(monitor::OpenRelayLink(settings).isEmpty());
        archiving.SetRecorder(&recorder);
    }
    ~PanelRecorderTest() override {
        poller.RequestStop();
        poller.Join();
        monitor::CloseRelayLink(settings);
    }
    std::vector<EventRecord> Archived(EventKind kind) {
        EXPECT_TRUE(recorder.Archive().Flush(std::chrono::seconds(10)));
        EventStore store;
        EXPECT_EQ(store.Open(file, false), StoreStatus::Ok);
        std::vector<EventRecord> events;
        EventQuery query;
        query.kinds = {kind};
        EXPECT_EQ(store.Query(query, events), StoreStatus::Ok);
        return events;
    }
    // Events of alarm 12 (the relay may list others beside it, such as a start it refuses).
    std::vector<EventRecord> Of12(EventKind kind) {
        std::vector<EventRecord> events = Archived(kind);
        std::erase_if(events, [](const EventRecord& e) { return e.alarm != 12; });
        return events;
    }
    std::vector<int> JournalValues() {
        std::vector<int> values;
        for (const EventRecord& e : Archived(EventKind::Journal)) {
            values.push_back(static_cast<int>(std::lround(*e.value / AlarmValue(*e.alarm, 1))));
        }
        return values;
    }

    test::SimProcess sim;
    test::TempDir dir;
    std::filesystem::path file = ArchivePath(dir.Path());
    monitor::ConnectionSettings settings;
    std::atomic<int> journalReads{0};
    PanelRecorder recorder{std::make_unique<EventArchive>(file), [this](int32_t address, int32_t retries) {
                               ++journalReads;
                               return LinkRegisterRead(address, retries);
                           }};
    BlindDisplay blind;
    ArchivingDisplay archiving{blind};
    monitor::LinkRegisterSource source;
    monitor::MeasureArray measures;
    monitor::AlarmMarks marks;
    monitor::LinkStatus status;
    monitor::Poller poller{{source, measures, marks, archiving, status, [] { return 1; }}};
};

TEST_F(PanelRecorderTest, TheJournalFollowsThePointerThePollerReads) {
    for (int n = 1; n <= 3; ++n) {
        ASSERT_EQ(sim.Command("alarm " + std::to_string(n) + " " + std::to_string(n)), "ok");
    }
    recorder.Connected(settings, 15);
    ASSERT_TRUE(poller.Start(1));
    ASSERT_TRUE(test::Eventually([&] { return JournalValues().size() == 3; }));
    // Bursts of 20 while the poller runs: each is collected from the pointer the poller saw move.
    for (int n = 4; n <= 63; ++n) {
        ASSERT_EQ(sim.Command("alarm " + std::to_string(n % 32) + " " + std::to_string(n)), "ok");
        if (n % 20 == 3) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
    }
    ASSERT_TRUE(test::Eventually([&] { return JournalValues().size() >= 63; }));
    std::vector<int> expected;
    for (int n = 1; n <= 63; ++n) {
        expected.push_back(n);
    }
    EXPECT_EQ(JournalValues(), expected);
    EXPECT_TRUE(Archived(EventKind::Gap).empty());
}

TEST_F(PanelRecorderTest, AlarmsAndConnectionEventsCarryTheRelay) {
    recorder.Connected(settings, 15);
    ASSERT_TRUE(poller.Start(1));
    ASSERT_EQ(sim.Command("alarm 12 380"), "ok");
    ASSERT_TRUE(test::Eventually([&] { return Of12(EventKind::AlarmRaised).size() == 1; }));
    ASSERT_EQ(sim.Command("clear all"), "ok");
    ASSERT_TRUE(test::Eventually([&] { return Of12(EventKind::AlarmCleared).size() == 1; }));
    RecordEvent(CommandEvent({}, QStringLiteral("start")));  // as the panel's command hands it over
    poller.RequestStop();
    poller.Join();
    recorder.Disconnected();

    EXPECT_EQ(Of12(EventKind::AlarmRaised)[0].value, 380.0);
    EXPECT_EQ(Of12(EventKind::AlarmCleared)[0].value, 380.0);  // its last value
    const RelayTag relay{QStringLiteral("127.0.0.1:%1").arg(sim.TcpPort()), 1, 15};
    for (EventKind kind : {EventKind::Connect, EventKind::Command, EventKind::Disconnect}) {
        const std::vector<EventRecord> events = Archived(kind);
        ASSERT_EQ(events.size(), 1u) << KindName(kind).toStdString();
        EXPECT_EQ(events[0].relay, relay);
        EXPECT_EQ(events[0].source, EventSource::Panel);
    }
}

// While the link is down the panel's list is empty; the first pass after it answers again tells which alarms
// went on (not raised a second time) and which cleared meanwhile (cleared with the value last seen).
TEST_F(PanelRecorderTest, AnAlarmOutlastingALinkLossIsRaisedOnceAndClearedWhenSeenGone) {
    recorder.Connected(settings, 15);
    ASSERT_TRUE(poller.Start(1));
    ASSERT_EQ(sim.Command("alarm 12 380"), "ok");
    ASSERT_TRUE(test::Eventually([&] { return Of12(EventKind::AlarmRaised).size() == 1; }));
    const auto loseAndRecover = [&] {
        recorder.LinkLost();
        marks.ClearMarks();                                                 // as the panel empties its list
        ASSERT_TRUE(test::Eventually([&] { return marks.IsMarked(12); }));  // listed again by a pass
        recorder.LinkRecovered();
    };

    loseAndRecover();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // passes after the recovery
    EXPECT_EQ(Of12(EventKind::AlarmRaised).size(), 1u);
    EXPECT_TRUE(Of12(EventKind::AlarmCleared).empty());

    recorder.LinkLost();
    marks.ClearMarks();
    ASSERT_EQ(sim.Command("clear all"), "ok");
    recorder.LinkRecovered();
    ASSERT_TRUE(test::Eventually([&] { return Of12(EventKind::AlarmCleared).size() == 1; }));
    EXPECT_EQ(Of12(EventKind::AlarmCleared)[0].value, 380.0);
    EXPECT_EQ(Of12(EventKind::AlarmRaised).size(), 1u);
}

// An empty journal is read at connect and not again while register 75 stands still; the first entry, which
// leaves it standing, is read because its alarm shows.
TEST_F(PanelRecorderTest, AnEmptyJournalIsReadOnceAndItsFirstEntryWithItsAlarm) {
    recorder.Connected(settings, 15);
    ASSERT_TRUE(poller.Start(1));
    // The reads of the connect and of the alarms the relay shows at once.
    ASSERT_TRUE(test::Eventually([&] { return journalReads.load() >= 1 && recorder.JournalIdle(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const int settled = journalReads.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // passes reading register 75
    EXPECT_EQ(journalReads.load(), settled);
    ASSERT_EQ(sim.Command("alarm 12 380"), "ok");
    ASSERT_TRUE(test::Eventually([&] { return JournalValues() == std::vector<int>{380}; }));
}

}  // namespace
}  // namespace qav::archive
