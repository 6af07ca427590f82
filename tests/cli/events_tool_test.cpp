// qav510 events and journal --archive, and the audit rows that params write, clock sync and restart leave in
// the program root's archive.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include "event_archive.h"
#include "event_store.h"
#include "run_tool.h"
#include "sim_process.h"
#include "temp_dir.h"

namespace qav::cli {
namespace {

using qav::test::RunTool;
using qav::test::SimProcess;
using qav::test::TempDir;

// Each test gets its own empty program root, which every tool run is given, so one run reads what
// an earlier run or Plant left in its archive.
class EventsToolTest : public ::testing::Test {
protected:
    // Prefixes the link options that point the tool at the simulator's TCP port with a 1000 ms
    // timeout; only commands that talk to the relay need them.
    QStringList Args(SimProcess& sim, QStringList command) const {
        return QStringList{"--tcp", QStringLiteral("127.0.0.1:%1").arg(sim.TcpPort()), "--timeout", "1000"} +
               command;
    }
    // The archive's events as JSON objects, through the tool.
    std::vector<QJsonObject> Events(const QStringList& filters = {}) {
        // No link options here: events reads only the program root's archive. In jsonl each event
        // is one line, and an empty output gives no events.
        const auto run = RunTool(QStringList{"events", "--format", "jsonl"} + filters, home.Path());
        EXPECT_EQ(run.status, 0) << run.err.toStdString();
        std::vector<QJsonObject> events;
        for (const QString& line : run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            QJsonParseError error;
            // An unparsable line still adds an empty object, so the count stays one per line and
            // the expectation below names the line.
            events.push_back(QJsonDocument::fromJson(line.toUtf8(), &error).object());
            EXPECT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
        }
        return events;
    }
    // Events with fixed times, written as the panel would.
    void Plant(const std::vector<std::pair<const char*, archive::EventRecord>>& events) {
        archive::EventStore store;
        ASSERT_EQ(store.Open(archive::ArchivePath(home.Path()), true), archive::StoreStatus::Ok);
        std::vector<archive::EventRecord> records;
        // The structured binding copies each pair, so setting the time, user and host leaves the
        // caller's records untouched.
        for (auto [time, event] : events) {
            // The format carries no time zone, so these stamps are local times, which the --since
            // and --until checks rely on.
            event.time =
                QDateTime::fromString(QString::fromLatin1(time), QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
            // Fixed user and host let the csv and text outputs be compared literally.
            event.user = QStringLiteral("ivan");
            event.host = QStringLiteral("pc1");
            records.push_back(event);
        }
        ASSERT_EQ(store.Insert(records), archive::StoreStatus::Ok);
    }

    TempDir home;
};

TEST_F(EventsToolTest, ParamsWriteClockSyncAndRestartLeaveAuditRows) {
    // Register 151 starts at 50, so the audit row's old value is 50.
    SimProcess sim({"--param", "151=50"});
    sim.Command("set 85 1");  // the relay's clock in 2001
    // The file sets 150 and 151. Only 151=40 is expected to leave a row, while the refused 150
    // makes the run end with status 1.
    test::WriteBytes(home / "bad.qav510", "[QAV510config]\n150=12\n151=40\n");
    EXPECT_EQ(RunTool(Args(sim, {"params", "write", QString::fromStdString((home / "bad.qav510").string())}),
                      home.Path())
                  .status,
              1);  // 150=12 is refused
    EXPECT_EQ(RunTool(Args(sim, {"clock", "sync"}), home.Path()).status, 0);
    EXPECT_EQ(RunTool(Args(sim, {"restart", "--yes"}), home.Path()).status, 0);

    const std::vector<QJsonObject> events = Events();
    // One row each for the accepted 151 write, the clock sync and the restart, in that order; none
    // for the refused 150.
    ASSERT_EQ(events.size(), 3u);
    const QString link = QStringLiteral("127.0.0.1:%1").arg(sim.TcpPort());
    for (const QJsonObject& e : events) {
        EXPECT_EQ(e["source"].toString(), QStringLiteral("qav510"));
        EXPECT_EQ(e["link"].toString(), link);
        EXPECT_EQ(e["address"].toInt(), 1);
        EXPECT_FALSE(e["user"].toString().isEmpty());
        EXPECT_FALSE(e["host"].toString().isEmpty());
    }
    EXPECT_EQ(events[0]["kind"].toString(), QStringLiteral("param_write"));
    EXPECT_EQ(events[0]["register"].toInt(), 151);
    EXPECT_EQ(events[0]["old"].toDouble(), 50);
    EXPECT_EQ(events[0]["new"].toDouble(), 40);
    EXPECT_EQ(events[0]["origin"].toString(), QStringLiteral("qav510"));
    EXPECT_TRUE(events[0]["name"].toString().startsWith(QStringLiteral("CT")) ||
                !events[0]["name"].toString().isEmpty());
    EXPECT_EQ(events[1]["kind"].toString(), QStringLiteral("clock_sync"));
    EXPECT_TRUE(events[1]["before"].toString().startsWith(QStringLiteral("2001-")))
        << events[1]["before"].toString().toStdString();
    const QDateTime after = QDateTime::fromString(events[1]["after"].toString(), Qt::ISODate);
    // After the sync the relay's clock should be within a minute of the PC's clock.
    EXPECT_LT(std::abs(after.secsTo(QDateTime::currentDateTime())), 60);
    EXPECT_EQ(events[2]["kind"].toString(), QStringLiteral("command"));
    EXPECT_EQ(events[2]["command"].toString(), QStringLiteral("restart"));
}

TEST_F(EventsToolTest, JournalArchiveAddsOnlyNewEntries) {
    SimProcess sim;
    for (const char* alarm : {"alarm 0 57", "alarm 30 3", "alarm 2 15"}) {
        ASSERT_EQ(sim.Command(alarm), "ok");
    }
    // The first run archives all three entries. The second adds only the entry raised since, as it
    // starts from the archive's newest journal entry.
    const auto first = RunTool(Args(sim, {"journal", "--archive"}), home.Path());
    EXPECT_EQ(first.status, 0) << first.err.toStdString();
    EXPECT_EQ(first.out, QStringLiteral("Новых записей журнала: 3\n"));
    ASSERT_EQ(sim.Command("alarm 5 9"), "ok");
    const auto second = RunTool(Args(sim, {"journal", "--archive"}), home.Path());
    EXPECT_EQ(second.out, QStringLiteral("Новых записей журнала: 1\n"));

    // Gaps are asked for too, so the count of four also shows that no gap was written between the
    // runs.
    const std::vector<QJsonObject> events = Events({"--kind", "journal,gap"});
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0]["alarm"].toInt(), 0);
    // The raw 57 of alarm 0 is archived in the alarm row's unit as 5.7.
    EXPECT_EQ(events[0]["value"].toDouble(), 5.7);
    EXPECT_EQ(events[3]["alarm"].toInt(), 5);
    EXPECT_TRUE(QDateTime::fromString(events[3]["relay_time"].toString(), Qt::ISODate).isValid());
    EXPECT_FALSE(events[3].contains("lost"));
}

TEST_F(EventsToolTest, FiltersSelectByLocalTimeAndKindWithUntilInclusive) {
    const archive::RelayTag relay{QStringLiteral("/dev/ttyUSB0"), 2, 15};
    // The stamps sit one millisecond on either side of a day or minute boundary, so each filter's
    // inclusive end is tested at its edge.
    Plant({{"2026-11-30T23:59:59.999", archive::CommandEvent(relay, QStringLiteral("start"))},
           {"2026-12-01T00:00:00.000", archive::CommandEvent(relay, QStringLiteral("stop"))},
           {"2026-12-13T15:04:59.999", archive::SettingsEvent(QStringLiteral("Настройки; сохранены"))},
           {"2026-12-13T15:05:00.000", archive::CommandEvent(relay, QStringLiteral("reset"))}});
    // Names each event by its command, or by its kind when it has none, and joins the names, so
    // one string checks both which events were chosen and their order.
    const auto commands = [&](const QStringList& filters) {
        QStringList kinds;
        for (const QJsonObject& e : Events(filters)) {
            kinds << (e.contains("command") ? e["command"].toString() : e["kind"].toString());
        }
        return kinds.join(QLatin1Char(','));
    };
    EXPECT_EQ(commands({}), QStringLiteral("start,stop,settings,reset"));
    // A date alone for --since starts at that day's local midnight.
    EXPECT_EQ(commands({"--since", "2026-12-01"}), QStringLiteral("stop,settings,reset"));
    // A date alone for --until takes in the whole day: 23:59:59.999 is in and the next midnight is
    // out.
    EXPECT_EQ(commands({"--until", "2026-11-30"}), QStringLiteral("start"));
    // An --until with minutes takes in the whole minute: 15:04:59.999 is in and 15:05:00.000 is
    // out.
    EXPECT_EQ(commands({"--since", "2026-12-01T00:00", "--until", "2026-12-13T15:04"}),
              QStringLiteral("stop,settings"));
    // Filters combine: the kind drops settings, and reset on 2026-12-13 is still within an --until
    // of that day.
    EXPECT_EQ(commands({"--kind", "command", "--until", "2026-12-13"}), QStringLiteral("start,stop,reset"));

    // csv is semicolon separated with a header row; the settings text contains a semicolon and
    // comes out quoted.
    const auto csv = RunTool({"events", "--format", "csv", "--kind", "settings"}, home.Path());
    EXPECT_EQ(csv.status, 0);
    const QStringList lines = csv.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("time;kind;link;address;")));
    // A settings event has no relay, so link, address and the fields after them are empty.
    EXPECT_TRUE(lines[1].contains(QStringLiteral(";settings;;;;ivan;pc1;panel;\"Настройки; сохранены\";")))
        << lines[1].toStdString();
    const auto text = RunTool({"events", "--kind", "command", "--since", "2026-12-13"}, home.Path());
    EXPECT_EQ(text.out,
              QStringLiteral("2026-12-13 15:05:00.000  Команда  /dev/ttyUSB0 адрес 2 (прошивка 15)  "
                             "Команда: сброс  (ivan@pc1, panel)\n"));
}

TEST_F(EventsToolTest, BadArgumentsAreUsageErrorsAndADamagedArchiveFails) {
    // Each of these is refused with status 2 and a message: a dotted date, an --until with only an
    // hour, an unknown kind, an unknown format and an extra argument.
    for (const QStringList& args :
         {QStringList{"events", "--since", "13.12.2026"}, QStringList{"events", "--until", "2026-12-13T15"},
          QStringList{"events", "--kind", "journal,trip"}, QStringList{"events", "--format", "xml"},
          QStringList{"events", "extra"}}) {
        const auto run = RunTool(args, home.Path());
        EXPECT_EQ(run.status, 2) << args.join(' ').toStdString();
        EXPECT_FALSE(run.err.isEmpty());
    }
    // With no archive file yet, the tool lists nothing and succeeds.
    const auto none = RunTool({"events"}, home.Path());
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(none.out, QString());
    // 4096 bytes of 'z' are not a readable archive, so the run fails with status 1 and a message
    // on stderr.
    test::WriteBytes(archive::ArchivePath(home.Path()), std::string(4096, 'z'));
    const auto damaged = RunTool({"events"}, home.Path());
    EXPECT_EQ(damaged.status, 1);
    EXPECT_TRUE(damaged.err.startsWith(QStringLiteral("Архив событий"))) << damaged.err.toStdString();
}

}  // namespace
}  // namespace qav::cli
