// The panel's relay on a real mosquitto: the profile's section [mqtt] beside the untouched settings record,
// the dialog that edits it, and the states and alarm events the connected panel publishes.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include "event_format.h"
#include "event_store.h"
#include "main_panel_dlg.h"
#include "mqtt_broker.h"
#include "mqtt_dlg.h"
#include "mqtt_profile.h"
#include "panel_publishing.h"
#include "panel_recorder.h"
#include "scripted_prompt.h"
#include "settings_store.h"
#include "sim_process.h"
#include "temp_dir.h"

namespace qav::panel {
namespace {

using qav::test::MqttBroker;
using qav::test::MqttMessage;
using qav::test::MqttSubscriber;

// Reads the whole file as raw bytes, so comparisons see line endings and every byte. A file that
// cannot be read gives an empty string.
std::string Bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A payload that is not a JSON object yields an empty object, so field lookups give undefined
// values instead of failing.
QJsonObject Json(const MqttMessage& message) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(message.payload)).object();
}

class PanelPublishingTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so dir exists before sim and settings use it. The
    // settings record is bound to the profile file in that folder.
    PanelPublishingTest() : sim({"--param", "151=50"}), settings(dir / "CPL_QAV510.INI") {
        // The overwrite flag 1 replaces any inherited value; the destructor removes the variable
        // again.
        setenv("QAV510_HOME", dir.Path().c_str(), 1);
        settings.Update([this](settings::_tagSTRUCT_SETTINGS& s) {
            const std::u16string port = u"Modbus TCP";
            std::copy(port.begin(), port.end(), s.szPort);
            s.nIpAddress = 0x7F000001;
            s.nTcpPort = sim.TcpPort();
            s.nTimeout = 300;
            s.nRetries = 0;
        });
        // The record must be on disk before a test appends to the file or the panel reads it.
        EXPECT_TRUE(settings.Save());
    }
    ~PanelPublishingTest() override { unsetenv("QAV510_HOME"); }
    // The profile's [mqtt] section pointing at `broker`, under the topic "desk".
    bool PublishTo(const MqttBroker& broker) {
        // Only host, port and topic are set; every other field keeps MqttProfile's defaults.
        settings::MqttProfile profile;
        profile.host = "127.0.0.1";
        profile.port = broker.Port();
        profile.topic = "desk";
        // Returns whether the section was written, so callers can assert on it.
        return settings::WriteMqttProfile(dir / "CPL_QAV510.INI", profile);
    }

    qav::test::TempDir dir;
    qav::test::SimProcess sim;
    settings::SharedSettings settings;
    qav::test::ScriptedPrompt prompt;
};

TEST_F(PanelPublishingTest, TheDialogWritesTheSectionAndLeavesTheRecordAsItWas) {
    // A foreign section in CRLF form is appended, so the test can check it survives the dialog's
    // write byte for byte.
    std::ofstream(dir / "CPL_QAV510.INI", std::ios::app) << "[other]\r\nkey=kept\r\n";
    const std::string before = Bytes(dir / "CPL_QAV510.INI");
    settings::CMqttDlg dialog(dir / "CPL_QAV510.INI", prompt);
    const settings::CMqttDlg::Controls& c = dialog.Widgets();
    // With no [mqtt] section yet, the dialog shows the defaults: topic qav510 and port 1883.
    EXPECT_EQ(c.topic->text(), QStringLiteral("qav510"));
    EXPECT_EQ(c.port->value(), 1883);
    c.host->setText(QStringLiteral("broker.plant"));
    c.port->setValue(8883);
    c.topic->setText(QStringLiteral("a/#"));
    // A prefix holding the wildcard # is refused with one warning prompt, and the file stays as it
    // was.
    c.save->click();
    ASSERT_EQ(prompt.Calls().size(), 1u);
    EXPECT_EQ(prompt.Calls()[0].icon, platform::PromptIcon::Warning) << "a wildcard in the prefix is refused";
    EXPECT_EQ(Bytes(dir / "CPL_QAV510.INI"), before);
    c.topic->setText(QStringLiteral("plant/line1"));
    c.username->setText(QStringLiteral("panel"));
    c.passwordFile->setText(QStringLiteral("/etc/qav510/mqtt.pass"));
    c.save->click();
    // The second save, with an allowed topic, accepts the dialog.
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    const settings::MqttProfile stored = settings::ReadMqttProfile(dir / "CPL_QAV510.INI");
    EXPECT_EQ(stored.host, "broker.plant");
    EXPECT_EQ(stored.port, 8883);
    EXPECT_EQ(stored.topic, "plant/line1");
    EXPECT_EQ(stored.username, "panel");
    EXPECT_EQ(stored.passwordFile, "/etc/qav510/mqtt.pass");
    const std::string after = Bytes(dir / "CPL_QAV510.INI");
    // The new section is only appended: the earlier bytes, including [other], remain a prefix of
    // the file.
    EXPECT_EQ(after.substr(0, before.size()), before) << "every byte before the new section is kept";
    const auto record = settings::LoadSettings(dir / "CPL_QAV510.INI");
    ASSERT_TRUE(record.has_value());
    const settings::_tagSTRUCT_SETTINGS saved = settings.Snapshot();
    // The record read back from the file equals the in-memory snapshot byte for byte, so writing
    // [mqtt] left the record untouched.
    EXPECT_EQ(std::memcmp(&*record, &saved, sizeof saved), 0);
}

TEST_F(PanelPublishingTest, TheConnectedPanelPublishesItsRelay) {
    MqttBroker broker;
    ASSERT_TRUE(PublishTo(broker));
    // The simulator is primed before the panel connects. The published state and event must carry
    // this alarm 12 with value 342.
    sim.Command("set 45 231");
    sim.Command("alarm 12 342");
    // The subscription is made before the panel starts, so every message published from the
    // connection on is received.
    MqttSubscriber sub(broker.Port(), "desk/#");

    CCPL_QAV508Dlg panel(settings, prompt);
    panel.show();
    // The returned object owns the publishing. Holding it keeps publishing alive for the test, and
    // it is destroyed at scope exit.
    const std::unique_ptr<QObject> publishing = StartPanelPublishing(panel, settings);
    ASSERT_NE(publishing, nullptr);
    panel.Controls().connect->click();
    ASSERT_TRUE(panel.IsConnected());
    // The title reports the MQTT link. Waiting on it, for up to 10 s, ensures the client is
    // connected before messages are awaited.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return panel.windowTitle().endsWith(QStringLiteral("MQTT: подключено")); }, 10000))
        << panel.windowTitle().toStdString();

    const MqttMessage state = sub.WaitFor([](const MqttMessage& m) {
        // A state is accepted only once it lists alarm 12 alone; earlier state messages without it
        // are passed over.
        return m.topic == "desk/1/state" && Json(m)[QStringLiteral("alarms")].toArray() == QJsonArray{12};
    });
    // WaitFor gives a message with an empty topic when nothing matched.
    ASSERT_FALSE(state.topic.empty());
    const QJsonObject record = Json(state);
    EXPECT_TRUE(record[QStringLiteral("online")].toBool());
    EXPECT_EQ(record[QStringLiteral("link")].toString(), QStringLiteral("127.0.0.1:%1").arg(sim.TcpPort()));
    EXPECT_EQ(record[QStringLiteral("firmware")].toInt(), 15);
    EXPECT_EQ(record[QStringLiteral("values")].toArray()[15].toDouble(), 231.0);
    const MqttMessage event = sub.WaitFor([](const MqttMessage& m) { return m.topic == "desk/1/event"; });
    EXPECT_EQ(Json(event)[QStringLiteral("kind")].toString(), QStringLiteral("alarm_raised"));
    EXPECT_EQ(Json(event)[QStringLiteral("alarm")].toInt(), 12);
    // The bare status topic carries the plain text online.
    EXPECT_EQ(sub.WaitFor([](const MqttMessage& m) { return m.topic == "desk/status"; }).payload, "online");

    panel.Disconnect();
    // After Disconnect, a state with the error Отключен must arrive, so a subscriber is not left
    // holding the last connected values.
    const auto offline = [](const MqttMessage& m) {
        return m.topic == "desk/1/state" &&
               Json(m)[QStringLiteral("error")].toString() == QStringLiteral("Отключен");
    };
    // A zero timeout makes WaitFor check only the messages already received. qWaitFor repeats the
    // check while processing events, for up to 10 s.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !sub.WaitFor(offline, std::chrono::milliseconds(0)).topic.empty(); }, 10000))
        << "the last values do not stay retained as if the relay were still watched";
    panel.AllowClose();
    panel.close();
}

// With the panel's archive every event it records goes out on the relay's event topic, exactly as the archive
// holds it (the members of qav510 events --format jsonl), and each alarm once: in the archive's form, which
// carries the value at the trip, not also in the alarm list's.
TEST_F(PanelPublishingTest, TheArchivesEventsGoOutAndEachAlarmOnce) {
    MqttBroker broker;
    ASSERT_TRUE(PublishTo(broker));
    sim.Command("alarm 12 342");
    MqttSubscriber sub(broker.Port(), "desk/#");
    const auto kind = [](const QString& name) {
        return [name](const MqttMessage& m) {
            return m.topic == "desk/1/event" && Json(m)[QStringLiteral("kind")].toString() == name;
        };
    };

    // The recorder owns an archive in the temporary folder. It is handed to both the panel and the
    // publishing, so recorded events reach the event topic.
    archive::PanelRecorder recorder(std::make_unique<archive::EventArchive>(dir / "qav_events.db"));
    CCPL_QAV508Dlg panel(settings, prompt);
    panel.SetEventRecorder(&recorder);
    panel.show();
    const std::unique_ptr<QObject> publishing = StartPanelPublishing(panel, settings, &recorder.Archive());
    ASSERT_NE(publishing, nullptr);
    panel.Controls().connect->click();
    ASSERT_TRUE(panel.IsConnected());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !sub.WaitFor(
                           [](const MqttMessage& m) {
                               return m.topic == "desk/1/state" &&
                                      Json(m)[QStringLiteral("alarms")].toArray() == QJsonArray{12};
                           },
                           std::chrono::milliseconds(0))
                        .topic.empty();
        },
        10000));
    // Waits until the recorder reports its journal idle before disconnecting.
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.JournalIdle(); }, 10000));
    panel.Disconnect();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !sub.WaitFor(kind(QStringLiteral("disconnect")), std::chrono::milliseconds(0))
                        .topic.empty();
        },
        10000));
    // Flushing, within 5 s, lets the store opened below see every event the archive took.
    ASSERT_TRUE(recorder.Archive().Flush(std::chrono::seconds(5)));

    archive::EventStore store;
    ASSERT_EQ(store.Open(dir / "qav_events.db", false), archive::StoreStatus::Ok);
    std::vector<archive::EventRecord> archived;
    // With a default query the store returns the archived events, each turned into its JSON line
    // for comparison.
    ASSERT_EQ(store.Query({}, archived), archive::StoreStatus::Ok);
    std::vector<std::string> expected;
    for (const archive::EventRecord& event : archived) {
        expected.push_back(archive::EventJsonLine(event).toStdString());
    }
    // Both lists are sorted because two threads hand events in interleaved order. Only the set of
    // lines and their counts are compared.
    std::sort(expected.begin(), expected.end());
    // The archive's own thread and the window's hand events to it side by side: the topic has them all, in
    // the order each thread handed them.
    std::vector<std::string> published;
    // Rebuilds the list from all messages received so far on each poll. It is done once it holds
    // at least as many lines as the archive; any surplus then fails the equality check.
    const auto collect = [&] {
        published.clear();
        for (const MqttMessage& m : sub.Messages()) {
            if (m.topic == "desk/1/event") {
                // Events are sent unretained, so a subscriber arriving later is not given old
                // events.
                EXPECT_FALSE(m.retained);
                published.push_back(m.payload);
            }
        }
        std::sort(published.begin(), published.end());
        return published.size() >= expected.size();
    };
    EXPECT_TRUE(QTest::qWaitFor(collect, 5000));
    EXPECT_EQ(published, expected) << "every archived event once, as qav510 events gives it";
    const auto raised = std::count_if(published.begin(), published.end(), [](const std::string& p) {
        return p.find("\"alarm_raised\"") != std::string::npos;
    });
    // Exactly one alarm_raised: the alarm list's own report of alarm 12 must not add a second.
    EXPECT_EQ(raised, 1);
    const MqttMessage alarm = sub.WaitFor(kind(QStringLiteral("alarm_raised")), std::chrono::milliseconds(0));
    EXPECT_EQ(Json(alarm)[QStringLiteral("alarm")].toInt(), 12);
    // The archive's form carries the value 342 that was set at the simulator.
    EXPECT_EQ(Json(alarm)[QStringLiteral("value")].toDouble(), 342.0) << "the value at the trip";
    EXPECT_EQ(Json(alarm)[QStringLiteral("source")].toString(), QStringLiteral("panel"));
    panel.AllowClose();
    panel.close();
}

// With no [mqtt] section written, StartPanelPublishing returns null and nothing is started.
TEST_F(PanelPublishingTest, NoHostNoPublishing) {
    CCPL_QAV508Dlg panel(settings, prompt);
    EXPECT_EQ(StartPanelPublishing(panel, settings), nullptr);
    panel.AllowClose();
}

}  // namespace
}  // namespace qav::panel
