// qav510 watch publishing to a real mosquitto on loopback: the retained states judged against the simulator's
// registers, the alarm events, the last will when it is killed, a broker that goes away and comes back, and
// a broker that wants a user name and password.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <fstream>
#include <iterator>

#include "event_archive.h"
#include "mqtt_broker.h"
#include "relay_events.h"
#include "run_tool.h"
#include "sim_process.h"
#include "temp_dir.h"
#include "watch_process.h"

namespace qav::cli {
namespace {

using namespace std::chrono_literals;
using qav::test::MqttBroker;
using qav::test::MqttMessage;
using qav::test::MqttSubscriber;
using qav::test::RunTool;
using qav::test::SimProcess;
using qav::test::TempDir;
using qav::test::WatchProcess;

// Reads one register of the relay at `address` with the simulator's "@address get reg" command.
// The reply must begin with "ok ", and the number after those three characters is returned; for
// example, "ok 17" gives 17.
int SimRegister(SimProcess& sim, int address, int reg) {
    const std::string answer = sim.Command("@" + std::to_string(address) + " get " + std::to_string(reg));
    EXPECT_EQ(answer.rfind("ok ", 0), 0u) << answer;
    return std::stoi(answer.substr(3));
}

// Parses a message's payload as a JSON object. A payload that is not a JSON object gives an empty
// object, so a lookup in it finds nothing.
QJsonObject Json(const MqttMessage& message) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(message.payload)).object();
}

// Makes a predicate for WaitFor that matches one exact topic. The topic is captured by value, so
// the predicate stays valid after the argument is gone.
auto Topic(const std::string& topic) {
    return [topic](const MqttMessage& m) { return m.topic == topic; };
}

// The `--mqtt` option and its value, pointing at the broker's port on loopback.
QStringList Mqtt(const MqttBroker& broker) {
    return {"--mqtt", QStringLiteral("127.0.0.1:%1").arg(broker.Port())};
}

// Runs each test once per serial mode of the simulator. The members are built in declaration
// order, so the simulator exists before Connection reads its path or port.
class WatchMqtt : public ::testing::TestWithParam<SimProcess::Serial> {
protected:
    QStringList Connection() const {
        // In RTU mode watch reads the relays over the simulator's serial line at 19200 baud;
        // otherwise it reads them over TCP.
        if (GetParam() == SimProcess::Serial::kRtu) {
            return {"--port", QString::fromStdString(sim.SerialPath()), "--rtu", "--baud", "19200"};
        }
        return {"--tcp", QStringLiteral("127.0.0.1:%1").arg(sim.TcpPort())};
    }

    // One simulator answers at addresses 1, 2 and 3, so a single connection carries all three
    // relays.
    SimProcess sim{{"--address", "1", "--address", "2", "--address", "3", "--param", "151=50"}, GetParam()};
    MqttBroker broker;
    TempDir home;
};

TEST_P(WatchMqtt, RetainedStatesJudgedAgainstTheRegistersAndAlarmEvents) {
    // Writes a different value into register 45 of each relay, 221 to 223. The retained states
    // checked below must show it at index 15 of their values.
    for (const int a : {1, 2, 3}) {
        ASSERT_EQ(sim.Command("@" + std::to_string(a) + " set 45 " + std::to_string(220 + a)), "ok");
    }
    // Only relay 3 gets an alarm, number 12 with value 342. It is raised before watch starts, so
    // the first pass already finds it.
    ASSERT_EQ(sim.Command("@3 alarm 12 342"), "ok");
    // The subscriber exists before watch starts because events are not retained; one that
    // subscribed later would never receive them.
    MqttSubscriber events(broker.Port(), "plant/+/event");
    WatchProcess watch(
        Connection() + QStringList{"watch", "--addresses", "1-3", "--interval", "0.2", "--topic", "plant"} +
            Mqtt(broker),
        home.Path());
    // WaitFor gives a message with an empty topic when nothing matching arrives in time, hence the
    // check on the topic.
    const MqttMessage raised = events.WaitFor(Topic("plant/3/event"));
    ASSERT_FALSE(raised.topic.empty());
    EXPECT_FALSE(raised.retained);
    const QJsonObject event = Json(raised);
    EXPECT_EQ(event[QStringLiteral("kind")].toString(), QStringLiteral("alarm_raised"));
    EXPECT_EQ(event[QStringLiteral("alarm")].toInt(), 12);
    EXPECT_EQ(event[QStringLiteral("address")].toInt(), 3);
    EXPECT_EQ(event[QStringLiteral("value")].toDouble(), 342.0);
    ASSERT_EQ(sim.Command("@3 clear 12"), "ok");
    // The cleared event shares its topic with the raised one, so it is waited for by its kind.
    const MqttMessage cleared = events.WaitFor([](const MqttMessage& m) {
        return m.topic == "plant/3/event" && Json(m)[QStringLiteral("kind")].toString() == "alarm_cleared";
    });
    ASSERT_FALSE(cleared.topic.empty());
    EXPECT_EQ(Json(cleared)[QStringLiteral("value")].toDouble(), 342.0) << "its last value";
    EXPECT_EQ(events.Messages().size(), 2u) << "nothing for the relays without alarms";

    // SIGTERM must end watch with status 0, which is the clean end that publishes the retained
    // "offline" status.
    watch.Signal(SIGTERM);
    ASSERT_EQ(watch.Wait(), 0);
    // A subscriber that comes later is given what was retained: each relay's newest state, and the status
    // the clean end published.
    MqttSubscriber later(broker.Port(), "plant/#");
    const MqttMessage status = later.WaitFor(Topic("plant/status"));
    EXPECT_EQ(status.payload, "offline");
    EXPECT_TRUE(status.retained);
    for (const int a : {1, 2, 3}) {
        const MqttMessage state = later.WaitFor(Topic("plant/" + std::to_string(a) + "/state"));
        ASSERT_TRUE(state.retained) << a;
        const QJsonObject record = Json(state);
        EXPECT_TRUE(record[QStringLiteral("online")].toBool());
        EXPECT_EQ(record[QStringLiteral("address")].toInt(), a);
        // Index 15 of the values holds register 45 written at the start; for example, 223 for
        // relay 3.
        EXPECT_EQ(record[QStringLiteral("values")].toArray()[15].toDouble(), 220 + a);
        // The status member must match register 900, read straight from the simulator after watch
        // has ended.
        EXPECT_EQ(record[QStringLiteral("status")].toInt(), SimRegister(sim, a, 900));
        // The retained state shows no alarms, because relay 3's alarm was cleared before the end.
        EXPECT_EQ(record[QStringLiteral("alarms")].toArray(), QJsonArray()) << "the alarm was cleared";
    }
}

// Each WatchMqtt test runs twice, once over an RTU serial line and once over TCP with no serial
// line. The names end in Rtu or Tcp.
INSTANTIATE_TEST_SUITE_P(Lines, WatchMqtt,
                         ::testing::Values(SimProcess::Serial::kRtu, SimProcess::Serial::kNone),
                         [](const auto& line) {
                             return std::string(line.param == SimProcess::Serial::kRtu ? "Rtu" : "Tcp");
                         });

// SIGKILL leaves watch no chance to publish anything. The "offline" that follows can only be the
// last will the broker holds from the connection, and it must replace the "online" published while
// watch was running.
TEST(WatchMqttBroker, LastWillWhenKilledAndOnlineWhileRunning) {
    SimProcess sim;
    MqttBroker broker;
    TempDir home;
    MqttSubscriber status(broker.Port(), "qav510/status");
    WatchProcess watch(
        QStringList{"--tcp", QStringLiteral("127.0.0.1:%1").arg(sim.TcpPort()), "watch", "--quiet"} +
            Mqtt(broker),
        home.Path());
    ASSERT_EQ(status.WaitFor(Topic("qav510/status")).payload, "online");
    watch.Signal(SIGKILL);
    // Matched by payload, because "online" has already arrived on the same topic.
    const MqttMessage will = status.WaitFor([](const MqttMessage& m) { return m.payload == "offline"; });
    EXPECT_EQ(will.topic, "qav510/status") << "the broker published the last will";
    // A fresh subscriber still receives "offline", so the will was published as retained.
    MqttSubscriber later(broker.Port(), "qav510/status");
    const MqttMessage retained = later.WaitFor(Topic("qav510/status"));
    EXPECT_EQ(retained.payload, "offline");
    EXPECT_TRUE(retained.retained);
}

TEST(WatchMqttBroker, ABrokerThatGoesAwayNeitherStopsThePollingNorLosesTheNewestState) {
    SimProcess sim;
    MqttBroker broker;
    TempDir home;
    ASSERT_EQ(sim.Command("set 45 230"), "ok");
    WatchProcess watch(QStringList{"--tcp", QStringLiteral("127.0.0.1:%1").arg(sim.TcpPort()), "watch",
                                   "--interval", "0.1"} +
                           Mqtt(broker),
                       home.Path());
    {
        // The inner scope destroys this subscriber before the broker stops.
        MqttSubscriber before(broker.Port(), "qav510/1/state");
        ASSERT_FALSE(before.WaitFor(Topic("qav510/1/state")).topic.empty());
    }
    // The register changes after the broker is gone, so 250 can reach a subscriber only in a state
    // published after the broker is back.
    broker.Stop();
    ASSERT_EQ(sim.Command("set 45 250"), "ok");
    // Polling goes on at its pace while nothing takes the states.
    const auto start = std::chrono::steady_clock::now();
    int records = 0;
    bool newest = false;
    // For two seconds the records that watch prints are read one by one. Each must come within 2
    // s, so a stalled poll fails at once instead of only lowering the count.
    while (std::chrono::steady_clock::now() - start < 2s) {
        const QJsonObject record = watch.NextRecord(2s);
        ASSERT_FALSE(record.isEmpty()) << "the polling stopped";
        ++records;
        // `newest` holds the result for the last record read only, so that final record must carry
        // 250.
        newest = record[QStringLiteral("values")].toArray()[15].toDouble() == 250;
    }
    EXPECT_GE(records, 8) << "about 20 passes in 2 s; a poll held up by the broker gives one or none";
    EXPECT_TRUE(newest);
    broker.Start();  // without persistence: it has forgotten every retained message
    MqttSubscriber after(broker.Port(), "qav510/#");
    // Nothing retained survived the restart, so the 250 state must come from watch reconnecting
    // and publishing again. The 40 s allows for its reconnection delay.
    const MqttMessage state = after.WaitFor(
        [](const MqttMessage& m) {
            return m.topic == "qav510/1/state" &&
                   Json(m)[QStringLiteral("values")].toArray()[15].toDouble() == 250;
        },
        40s);
    EXPECT_FALSE(state.topic.empty()) << "the newest state published once the broker is back";
    // After reconnecting, watch must publish "online" again.
    EXPECT_EQ(after.WaitFor(Topic("qav510/status")).payload, "online");
    watch.Signal(SIGINT);
    EXPECT_EQ(watch.Wait(), 0);
}

TEST(WatchMqttBroker, UserNameAndPasswordFile) {
    TempDir home;
    const std::string passwords = (home / "passwd").string();
    // mosquitto_passwd creates the password file with the user plant. Its output is discarded, and
    // only its exit status is checked.
    ASSERT_EQ(
        std::system(("mosquitto_passwd -b -c " + passwords + " plant 's3cret' >/dev/null 2>&1").c_str()), 0);
    // A broker started by root runs as the user mosquitto, which must be able to read the file.
    using std::filesystem::perms;
    std::filesystem::permissions(home.Path(), perms::owner_all | perms::group_exec | perms::others_exec);
    std::filesystem::permissions(
        passwords, perms::owner_read | perms::owner_write | perms::group_read | perms::others_read);
    // The broker refuses anonymous clients and checks logins against that file.
    MqttBroker broker("allow_anonymous false\npassword_file " + passwords + "\n");
    SimProcess sim;
    std::ofstream(home / "right") << "s3cret\n";
    std::ofstream(home / "wrong") << "guess\n";
    // The subscriber logs in with the right password, so it sees only what accepted clients
    // publish.
    MqttSubscriber sub(broker.Port(), "qav510/#", "plant", "s3cret");
    // `--count 3` makes watch end after three passes, so RunTool returns without a signal.
    const QStringList base{"--tcp",      QStringLiteral("127.0.0.1:%1").arg(sim.TcpPort()),
                           "watch",      "--quiet",
                           "--count",    "3",
                           "--interval", "0.2",
                           "--username", "plant"};
    const auto refused =
        RunTool(base + Mqtt(broker) +
                    QStringList{"--password-file", QString::fromStdString((home / "wrong").string())},
                home.Path());
    // The wrong password is refused by the broker, yet watch still polls its three passes and
    // exits with 0.
    EXPECT_EQ(refused.status, 0) << "the polling does not depend on the broker";
    const auto accepted =
        RunTool(base + Mqtt(broker) +
                    QStringList{"--password-file", QString::fromStdString((home / "right").string())},
                home.Path());
    EXPECT_EQ(accepted.status, 0);
    EXPECT_FALSE(sub.WaitFor(Topic("qav510/1/state")).topic.empty());
    // The subscriber was listening through the refused run as well. The first message being
    // "online" shows that the refused run published nothing.
    EXPECT_EQ(sub.Messages().front().payload, "online") << "only the accepted run published";

    // A password file that cannot be read fails at run time with status 1, not as a usage error.
    const auto missing =
        RunTool(base + Mqtt(broker) + QStringList{"--password-file", "/nonexistent/file"}, home.Path());
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(missing.err.startsWith(QStringLiteral("Невозможно прочитать файл пароля")));
    // Each of these is a usage error with status 2: a topic without `--mqtt`, an empty host, a
    // port above 65535, a user name without a password file, and a topic holding a wildcard.
    for (const QStringList& args : {QStringList{"watch", "--topic", "x"},
                                    {"watch", "--mqtt", ":1883"},
                                    {"watch", "--mqtt", "h:70000"},
                                    {"watch", "--mqtt", "h", "--username", "u"},
                                    {"watch", "--mqtt", "h", "--topic", "a/#"}}) {
        EXPECT_EQ(RunTool(args, home.Path()).status, 2) << args.join(QLatin1Char(' ')).toStdString();
    }
}

// A certificate authority and a broker certificate for 127.0.0.1, made with openssl; the folder readable by
// the user a broker started by root runs as.
bool MakeCertificates(const std::filesystem::path& folder) {
    using std::filesystem::perms;
    // Others get only execute on the folder, which lets the broker's user reach the files without
    // listing them.
    std::filesystem::permissions(folder, perms::owner_all | perms::group_exec | perms::others_exec);
    const std::string f = folder.string();
    const std::string script =
        "cd " + f +
        " && openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.crt -subj /CN=qav-test-ca "
        "-days 1"
        " && openssl req -newkey rsa:2048 -nodes -keyout server.key -out server.csr -subj /CN=127.0.0.1"
        " && printf 'subjectAltName=IP:127.0.0.1\\n' > san.ext"
        " && openssl x509 -req -in server.csr -CA ca.crt -CAkey ca.key -CAcreateserial -out server.crt -days "
        "1"
        " -extfile san.ext && chmod 644 server.key ca.crt server.crt";
    // The steps are chained with &&, so success means every step exited with 0. Their output is
    // discarded.
    return std::system((script + " >/dev/null 2>&1").c_str()) == 0;
}

TEST(WatchMqttBroker, TlsWithTheBrokersCertificateAuthority) {
    TempDir certificates;
    ASSERT_TRUE(MakeCertificates(certificates.Path()));
    const std::string f = certificates.Path().string();
    // The broker's only listener uses TLS with the generated authority, certificate and key.
    MqttBroker broker("allow_anonymous true\ncafile " + f + "/ca.crt\ncertfile " + f +
                      "/server.crt\nkeyfile " + f + "/server.key\n");
    SimProcess sim;
    TempDir home;
    const QStringList base{"--tcp",      QStringLiteral("127.0.0.1:%1").arg(sim.TcpPort()),
                           "watch",      "--quiet",
                           "--count",    "3",
                           "--interval", "0.3",
                           "--topic",    "tls"};
    // A subscriber without TLS cannot listen on this port, so the retained state is read by mosquitto_sub.
    const auto run = RunTool(
        base + Mqtt(broker) + QStringList{"--tls-ca", QString::fromStdString(f + "/ca.crt")}, home.Path());
    // watch must finish its three passes with status 0, trusting the broker only through the
    // authority given with `--tls-ca`.
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    QProcess sub;
    // mosquitto_sub takes one message (-C 1) and gives up after 10 s (-W 10). Relay 1's retained
    // state under the topic tls is that message.
    sub.start(QStringLiteral("mosquitto_sub"),
              {"-h", "127.0.0.1", "-p", QString::number(broker.Port()), "--cafile",
               QString::fromStdString(f + "/ca.crt"), "-t", "tls/1/state", "-C", "1", "-W", "10"});
    // The 20 s wait is longer than mosquitto_sub's own 10 s limit, so it ends by itself first.
    ASSERT_TRUE(sub.waitForFinished(20000));
    const QJsonObject record = QJsonDocument::fromJson(sub.readAllStandardOutput()).object();
    EXPECT_TRUE(record[QStringLiteral("online")].toBool()) << sub.readAllStandardError().toStdString();
    EXPECT_EQ(record[QStringLiteral("address")].toInt(), 1);
}

// Makes a predicate that matches an event by both its topic and its kind.
auto EventOfKind(const std::string& topic, const QString& kind) {
    return [topic, kind](const MqttMessage& m) {
        return m.topic == topic && Json(m)[QStringLiteral("kind")].toString() == kind;
    };
}

// The event topic's messages that came from the archive (the alarms that watch polls itself carry no source).
std::vector<std::string> ArchiveEvents(const MqttSubscriber& subscriber) {
    std::vector<std::string> events;
    for (const MqttMessage& m : subscriber.Messages()) {
        // Only event-topic messages whose JSON has a "source" member are kept.
        if (m.topic.ends_with("/event") && Json(m).contains(QStringLiteral("source"))) {
            // Topic and payload are joined into one string so that a failed assertion prints both.
            events.push_back(m.topic + " " + m.payload);
        }
    }
    return events;
}

// Another program appends to the archive while watch runs: its events of the watched relays go out on their
// event topic, with exactly the members qav510 events gives them.
TEST(WatchMqttArchive, AnArchiveStartedWhileWatchRunsIsFollowed) {
    SimProcess sim{{"--address", "1", "--address", "2"}};
    MqttBroker broker;
    TempDir home;
    const QString link = QStringLiteral("127.0.0.1:%1").arg(sim.TcpPort());
    // The archive does not exist when watch starts, so watch must begin following it once another
    // program creates it.
    ASSERT_FALSE(std::filesystem::exists(home / "qav_events.db"));
    MqttSubscriber events(broker.Port(), "qav510/+/event");
    MqttSubscriber states(broker.Port(), "qav510/2/state");
    WatchProcess watch(
        QStringList{"--tcp", link, "watch", "--addresses", "1,2", "--interval", "0.2", "--quiet"} +
            Mqtt(broker),
        home.Path());
    // The first state of relay 2 shows that watch is polling before the archive appears.
    ASSERT_FALSE(states.WaitFor(Topic("qav510/2/state")).topic.empty());

    // A separate qav510 run in the same program root syncs relay 2's clock, which writes an event
    // to the archive.
    const auto sync = RunTool({"--tcp", link, "--address", "2", "clock", "sync"}, home.Path());
    ASSERT_EQ(sync.status, 0) << sync.err.toStdString();
    const MqttMessage synced = events.WaitFor(EventOfKind("qav510/2/event", QStringLiteral("clock_sync")));
    ASSERT_FALSE(synced.topic.empty()) << "the clock set by qav510 went out";
    EXPECT_FALSE(synced.retained);
    // The archive listed as JSON lines must equal the published payload plus a newline, byte for
    // byte.
    const auto listed = RunTool({"events", "--kind", "clock_sync", "--format", "jsonl"}, home.Path());
    ASSERT_EQ(listed.status, 0);
    EXPECT_EQ(QString::fromStdString(synced.payload + "\n"), listed.out) << "the members of qav510 events";
    const QJsonObject event = Json(synced);
    EXPECT_EQ(event[QStringLiteral("link")].toString(), link);
    EXPECT_EQ(event[QStringLiteral("source")].toString(), QStringLiteral("qav510"));
    EXPECT_FALSE(event[QStringLiteral("before")].toString().isEmpty());
    watch.Signal(SIGTERM);
    EXPECT_EQ(watch.Wait(), 0);
    // Exactly one event from the archive went out while watch ran.
    EXPECT_EQ(ArchiveEvents(events).size(), 1u);
}

// What the archive held when watch started is not sent again; of what comes later only the events of the
// watched link and addresses go out, and not the archived alarms: watch publishes the alarms it polls itself.
TEST(WatchMqttArchive, NoHistoryNorOtherRelaysNorArchivedAlarms) {
    SimProcess sim;
    MqttBroker broker;
    TempDir home;
    const QString link = QStringLiteral("127.0.0.1:%1").arg(sim.TcpPort());
    const archive::RelayTag relay{link, 1, 15};
    {
        // The history is written and flushed before watch starts. The scope closes the archive
        // before watch opens it.
        archive::EventArchive history(home / "qav_events.db");
        history.Append(archive::CommandEvent(relay, QStringLiteral("start")));
        history.Append(archive::ClockSyncEvent(relay, "2026-12-13T15:04:05", "2026-12-13T15:04:06", true));
        ASSERT_TRUE(history.Flush(5s));
    }
    MqttSubscriber events(broker.Port(), "qav510/#");
    // Without `--addresses`, watch is expected to poll address 1, whose state is waited for below.
    WatchProcess watch(QStringList{"--tcp", link, "watch", "--interval", "0.2", "--quiet"} + Mqtt(broker),
                       home.Path());
    ASSERT_FALSE(events.WaitFor(Topic("qav510/1/state")).topic.empty());
    {
        // A second writer appends while watch runs.
        archive::EventArchive other(home / "qav_events.db");
        // Of the five events appended, only the reset on the watched relay should be published.
        // The others are another link, address 3 which is not watched, an archived alarm, and a
        // settings event of no relay.
        other.Append(archive::CommandEvent({QStringLiteral("/dev/ttyS9"), 1, 15}, QStringLiteral("stop")));
        other.Append(archive::CommandEvent({link, 3, 15}, QStringLiteral("stop")));
        other.Append(archive::AlarmEvent(relay, true, 12, 342.0));
        other.Append(archive::SettingsEvent(QStringLiteral("Настройки связи")));
        other.Append(archive::CommandEvent(relay, QStringLiteral("reset")));
        ASSERT_TRUE(other.Flush(5s));
    }
    // The reset is the only command event expected on relay 1's topic.
    const MqttMessage reset = events.WaitFor(EventOfKind("qav510/1/event", QStringLiteral("command")));
    ASSERT_FALSE(reset.topic.empty());
    EXPECT_EQ(Json(reset)[QStringLiteral("command")].toString(), QStringLiteral("reset"));
    watch.Signal(SIGTERM);
    EXPECT_EQ(watch.Wait(), 0);
    const std::vector<std::string> sent = ArchiveEvents(events);
    EXPECT_EQ(sent.size(), 1u) << "the archive's history, another link, an address not watched, an archived "
                                  "alarm and an event of no relay stay off the topic; sent: "
                               << testing::PrintToString(sent);
}

// An archive that cannot be read is passed over at every pass: the polling goes on and the file is left as
// it was.
TEST(WatchMqttArchive, ADamagedArchiveNeitherStopsThePollingNorIsTouched) {
    SimProcess sim;
    MqttBroker broker;
    TempDir home;
    // 5000 bytes of 'x' stand where the archive should be.
    const std::string garbage(5000, 'x');
    std::ofstream(home / "qav_events.db", std::ios::binary) << garbage;
    // `--count 5` ends watch after five passes, so RunTool returns on its own.
    const auto run = RunTool(QStringList{"--tcp", QStringLiteral("127.0.0.1:%1").arg(sim.TcpPort()), "watch",
                                         "--interval", "0.1", "--count", "5"} +
                                 Mqtt(broker),
                             home.Path());
    EXPECT_EQ(run.status, 0);
    // Each pass prints one record with "online": true, so five records show the polling never
    // stopped.
    EXPECT_EQ(run.out.count(QStringLiteral("\"online\": true")), 5) << run.out.toStdString();
    std::ifstream in(home / "qav_events.db", std::ios::binary);
    // The whole file is read back and must equal the bytes written.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), garbage);
    // No file with the -wal suffix appears beside it.
    EXPECT_FALSE(std::filesystem::exists(home / "qav_events.db-wal"));
}

}  // namespace
}  // namespace qav::cli
