// The relay's journal collected into the archive from the simulator: every entry exactly once with the
// relay's own stamps while the reader keeps up, and a gap where the ring turned past the archive.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <sstream>
#include <thread>

#include "QAV508DLL.h"
#include "event_archive.h"
#include "event_store.h"
#include "journal_collector.h"
#include "relay_events.h"
#include "relay_link.h"
#include "sim_process.h"
#include "temp_dir.h"

namespace qav::archive {
namespace {

using test::SimProcess;
using test::TempDir;

// The simulator on a link opened as the panel opens it, and an archive in a fresh program root.
class JournalOnSim : public ::testing::Test {
protected:
    JournalOnSim() {
        settings_.port = QStringLiteral("Modbus TCP");
        settings_.tcpPort = sim_.TcpPort();
        settings_.timeoutMs = 1000;
        settings_.retries = 1;
        const QString failure = monitor::OpenRelayLink(settings_);
        EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
        relay_ = {QStringLiteral("127.0.0.1:%1").arg(sim_.TcpPort()), 1, 15};
    }
    ~JournalOnSim() override { monitor::CloseRelayLink(settings_); }

    static RegisterRead Read() {
        return [](int32_t first, int32_t count, uint8_t* buffer, int32_t size) {
            return MODBUS_Read03(1, first, count, buffer, size, 1);
        };
    }
    void Raise(int n) {
        ASSERT_EQ(sim_.Command("alarm " + std::to_string(n % 32) + " " + std::to_string(n)), "ok");
    }
    // A collector as a program starting anew sets it up: from the archive's newest entry of the relay.
    JournalCollector Reconnected() {
        EventStore store;
        EXPECT_EQ(store.Open(file_, true), StoreStatus::Ok);
        JournalCollector collector(relay_);
        collector.SetAnchor(store.LastJournalEntry(relay_.link, 1));
        return collector;
    }
    std::vector<EventRecord> Archived() {
        EventStore store;
        EXPECT_EQ(store.Open(file_, false), StoreStatus::Ok);
        std::vector<EventRecord> events;
        EXPECT_EQ(store.Query({}, events), StoreStatus::Ok);
        return events;
    }
    // The relay's raw value of an entry (the archive keeps it in the alarm row's unit).
    static int Raw(const EventRecord& e) {
        return static_cast<int>(std::lround(e.value.value_or(-2) / AlarmValue(*e.alarm, 1)));
    }
    // Raw values of the archived journal entries, in order; -1 for a gap.
    std::vector<int> Values() {
        std::vector<int> values;
        for (const EventRecord& e : Archived()) {
            values.push_back(e.kind == EventKind::Gap ? -1 : Raw(e));
        }
        return values;
    }
    // The simulator's ring as "stamp row value" of each place.
    std::vector<std::string> SimRing() {
        std::vector<unsigned> words;
        for (const char* half : {"get 1000 125", "get 1125 125"}) {  // 125 registers a read at most
            std::istringstream answer(sim_.Command(half));
            std::string ok;
            answer >> ok;
            for (unsigned word = 0; answer >> word;) {
                words.push_back(word);
            }
        }
        std::vector<std::string> ring;
        for (std::size_t k = 0; k + 5 <= words.size(); k += 5) {
            ring.push_back(JournalStamp(static_cast<uint16_t>(words[k + 2]),
                                        static_cast<uint16_t>(words[k + 3]),
                                        static_cast<uint16_t>(words[k + 4]))
                               .toStdString() +
                           " " + std::to_string(words[k]) + " " + std::to_string(words[k + 1]));
        }
        return ring;
    }

    SimProcess sim_;
    monitor::ConnectionSettings settings_;
    RelayTag relay_;
    TempDir dir_;
    std::filesystem::path file_ = ArchivePath(dir_.Path());
};

std::vector<int> Range(int from, int to) {
    std::vector<int> values;
    for (int v = from; v <= to; ++v) {
        values.push_back(v);
    }
    return values;
}

TEST_F(JournalOnSim, EveryAlarmOfAFastSeriesReachesTheArchiveOnceWithTheRelaysStamp) {
    const QDateTime started = QDateTime::currentDateTime().addSecs(-1);
    EventArchive archive(file_);
    JournalCollector collector(relay_);
    std::atomic<bool> done{false};
    // The poller's part: register 75 on every pass, the journal read when it moved.
    std::thread poller([&] {
        bool last = false;
        while (!last) {
            last = done.load();
            uint8_t pointer[2] = {};
            if (MODBUS_Read03(1, kJournalPointerRegister, 1, pointer, 2, 1) == 2 &&
                collector.PointerMoved(static_cast<uint16_t>(pointer[0] << 8 | pointer[1]))) {
                archive.Append(collector.Collect(Read()));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    // 120 alarms in bursts of 20, with a short breath between them: more than the ring holds come in less
    // time than one report takes.
    for (int n = 1; n <= 120; ++n) {
        Raise(n);
        if (n % 20 == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    done = true;
    poller.join();
    ASSERT_TRUE(archive.Flush(std::chrono::seconds(10)));
    const QDateTime ended = QDateTime::currentDateTime().addSecs(1);

    EXPECT_EQ(Values(), Range(1, 120));
    const std::vector<EventRecord> events = Archived();
    for (const EventRecord& e : events) {
        const QDateTime stamp = QDateTime::fromString(e.relayTime, Qt::ISODate);
        EXPECT_TRUE(stamp >= started.addMSecs(-started.time().msec()) && stamp <= ended)
            << e.relayTime.toStdString();
        EXPECT_EQ(e.alarm, Raw(e) % 32);
    }
    // The newest 50 are exactly what the simulator's ring holds at their places.
    const std::vector<std::string> ring = SimRing();
    ASSERT_EQ(ring.size(), 50u);
    for (std::size_t i = events.size() - 50; i < events.size(); ++i) {
        const EventRecord& e = events[i];
        EXPECT_EQ(ring[static_cast<std::size_t>(*e.position)],
                  e.relayTime.toStdString() + " " + std::to_string(*e.alarm) + " " + std::to_string(Raw(e)));
    }
}

TEST_F(JournalOnSim, AGapMarksAJournalThatTurnedWhileNoOneReadIt) {
    {
        EventArchive archive(file_);
        JournalCollector collector(relay_);
        for (int n = 1; n <= 10; ++n) {
            Raise(n);
        }
        archive.Append(collector.Collect(Read()));
    }
    // 30 more while the program was away: the archive's newest entry still stands in the ring.
    for (int n = 11; n <= 40; ++n) {
        Raise(n);
    }
    {
        EventArchive archive(file_);
        JournalCollector collector = Reconnected();
        archive.Append(collector.Collect(Read()));
        EXPECT_TRUE(collector.Collect(Read()).empty());
    }
    EXPECT_EQ(Values(), Range(1, 40));
    // 60 more: the ring of 50 turned past it.
    for (int n = 41; n <= 100; ++n) {
        Raise(n);
    }
    {
        EventArchive archive(file_);
        JournalCollector collector = Reconnected();
        archive.Append(collector.Collect(Read()));
    }
    std::vector<int> expected = Range(1, 40);
    expected.push_back(-1);
    const std::vector<int> kept = Range(51, 100);
    expected.insert(expected.end(), kept.begin(), kept.end());
    EXPECT_EQ(Values(), expected);
    const std::vector<EventRecord> events = Archived();
    EXPECT_FALSE(events[40].lost.has_value());
    EXPECT_EQ(events[40].relay.link, relay_.link);
}

TEST_F(JournalOnSim, AnEmptyJournalGivesNothingAndAFailedReadMovesNothing) {
    JournalCollector collector(relay_);
    EXPECT_TRUE(collector.PointerMoved(0));  // never read
    EXPECT_TRUE(collector.Collect(Read()).empty());
    EXPECT_FALSE(collector.Anchor().has_value());
    EXPECT_FALSE(collector.PointerMoved(0));  // no read on every pass while the ring stays empty
    EXPECT_TRUE(collector.PointerMoved(1));
    Raise(1);
    const RegisterRead failing = [](int32_t, int32_t, uint8_t*, int32_t) { return -1; };
    EXPECT_TRUE(collector.Collect(failing).empty());
    EXPECT_TRUE(collector.PointerMoved(0));  // a failed read is tried again
    const std::vector<EventRecord> read = collector.Collect(Read());
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].value, 1.0);
}

}  // namespace
}  // namespace qav::archive
