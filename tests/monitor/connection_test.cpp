// Connecting through the real link library to a scripted Modbus TCP peer: identification, every failure
// text (a serial port the operator may not open among them), the password, disconnecting, and the device
// commands.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "QAV508DLL.h"
#include "connection_manager.h"
#include "connection_settings.h"
#include "device_commands.h"
#include "eventually.h"
#include "fake_relay.h"
#include "port_permission.h"
#include "recording_views.h"
#include "scripted_prompt.h"
#include "scripted_tcp_server.h"
#include "settings_record.h"
#include "temp_dir.h"
#include "unprivileged.h"

namespace qav::monitor {
namespace {

using platform::PromptIcon;
using platform::PromptRequest;
using qav::test::Bytes;
using qav::test::ScriptedTcpServer;

// A peer that answers the identification with `identity` and `firmware` and every other read with zeros.
qav::test::Responder Relay(uint16_t identity, uint16_t firmware) {
    // Echoes a write back unchanged and answers any other request as a register read. Byte 7 of a
    // Modbus TCP frame is the function code, right after the seven-byte header, and 0x06 is the
    // single-register write.
    return [=](const Bytes& request) {
        if (request[7] == 0x06) {
            return qav::test::Send(qav::test::EchoReply(request));
        }
        // The reply carries two bytes for each register asked for, all zero unless the block
        // starts at register 0.
        Bytes data(2u * qav::test::RegisterCount(request), 0);
        // Register 0 gets the identity and register 1 the firmware, high byte first as Modbus
        // orders them: Relay(26, 15) yields the bytes 00 1A 00 0F.
        if (qav::test::FirstRegister(request) == 0) {
            data[0] = static_cast<uint8_t>(identity >> 8);
            data[1] = static_cast<uint8_t>(identity);
            data[2] = static_cast<uint8_t>(firmware >> 8);
            data[3] = static_cast<uint8_t>(firmware);
        }
        return qav::test::Send(qav::test::ReadReply(request, data));
    };
}

class ConnectionTest : public ::testing::Test {
protected:
    // Every case talks over TCP to the scripted server. The 100 ms time-out and zero retries keep
    // the failing cases short and make each failed read cost exactly one request.
    ConnectionTest() {
        settings.port = QStringLiteral("Modbus TCP");
        settings.tcpPort = server.Port();
        settings.timeoutMs = 100;
        settings.retries = 0;
    }
    // Runs in the destructor body, before any member is destroyed, so the manager still finds its
    // poller, view and state alive while it stops them.
    ~ConnectionTest() override { manager.Shutdown(); }

    // The error box every failure here is expected to raise: the given text, the shared caption,
    // the error icon and a lone Ok button, with the last two fields as every case in this file
    // expects them.
    PromptRequest Error(const char* text) const {
        return {QString::fromUtf8(text),
                QStringLiteral("Ошибка"),
                PromptIcon::Error,
                platform::PromptButtons::Ok,
                0,
                true};
    }

    // Members are built in the order declared. deps refers to the source, measures, marks, display
    // and state.link above it, the poller refers to deps, and the manager refers to the poller.
    // Moving a line up could hand a reference to an object not yet built.
    ScriptedTcpServer server;
    ConnectionSettings settings;
    // Read through a lambda at each Press, so a test may flip it between presses.
    bool passwordAccepted = true;
    test::RecordingConnectionView view;
    qav::test::ScriptedPrompt prompt;
    test::TableSource unusedSource;
    MeasureArray measures;
    AlarmMarks marks;
    test::RecordingDisplay display;
    ConnectionState state;
    LinkRegisterSource source;
    PollerDeps deps{source, measures, marks, display, state.link, [this] { return settings.retries; }};
    Poller poller{deps};
    // The settings lambda returns a copy of the fixture's settings at each call, so a change made
    // before a Press takes effect on that Press.
    ConnectionManager manager{view,
                              prompt,
                              poller,
                              measures,
                              state,
                              [this] { return settings; },
                              [this] { return passwordAccepted; }};
};

TEST_F(ConnectionTest, ConnectsAndDisconnects) {
    server.SetDefault(Relay(26, 15));
    manager.Press();
    // A successful connection raises no box at all.
    EXPECT_TRUE(prompt.Calls().empty());
    EXPECT_TRUE(state.connected.load());
    EXPECT_TRUE(poller.IsRunning());
    EXPECT_EQ(state.watchdog.load(), 5);
    EXPECT_EQ(state.firmwareVersion.load(), 15u);
    EXPECT_EQ(view.caption, QStringLiteral("Отключиться"));
    EXPECT_EQ(view.linkStatus, QStringLiteral("Подключен"));
    EXPECT_TRUE(server.WaitForRequests(20, std::chrono::seconds(5)));  // the poller is reading

    // Cleared so the expected log below holds only the calls made by the disconnect, in their
    // order.
    view.log.clear();
    passwordAccepted = false;  // disconnecting never asks
    manager.Press();
    EXPECT_FALSE(state.connected.load());
    EXPECT_FALSE(poller.IsRunning());
    // Asks the link library itself whether its TCP side is open, besides the manager's flags.
    EXPECT_EQ(TCP_IsOpen(), 0);
    const std::vector<std::string> expected = {
        "caption Подключиться", "status Отключен", "hide commands", "settings on",   "journal off",
        "scroll off",           "reset panel",     "title idle",    "idle activity",
    };
    EXPECT_EQ(view.log, expected);

    passwordAccepted = true;
    manager.Press();  // and once more: a reconnect works
    EXPECT_TRUE(state.connected.load());
    EXPECT_TRUE(poller.IsRunning());
}

// Answers the poller only once the operator has begun to disconnect, as a reply already on its way does.
class LateSource : public RegisterSource {
public:
    // Keeps a reference to the state, which must outlive this source.
    explicit LateSource(const ConnectionState& state) : state_(state) {}

    // Set as soon as the poller enters Read, so the test knows a read is under way before it
    // disconnects.
    std::atomic<bool> waiting{false};

    // Spins until the connection is dropped, then fills the buffer. The result is capped at the
    // buffer size: 6 registers asked into a 10-byte buffer give 10 bytes.
    int32_t Read(int32_t, int32_t, int32_t count, uint8_t* buffer, int32_t size, int32_t) override {
        waiting.store(true);
        while (state_.connected.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const int32_t bytes = std::min(2 * count, size);
        // Nonzero bytes, so any measure this reply reached would show 0x1111, that is 4369,
        // instead of 0.
        std::fill(buffer, buffer + bytes, uint8_t{0x11});
        return bytes;
    }

private:
    const ConnectionState& state_;
};

TEST_F(ConnectionTest, AReplyLateForTheDisconnectLeavesNoValues) {
    server.SetDefault(Relay(26, 15));
    LateSource late(state);
    // Builds its own poller and manager around the late source, sharing the fixture's view,
    // prompt, measures and state, with retries at 0.
    PollerDeps lateDeps{late, measures, marks, display, state.link, [] { return 0; }};
    Poller latePoller(lateDeps);
    ConnectionManager lateManager(
        view, prompt, latePoller, measures, state, [this] { return settings; }, [] { return true; });
    lateManager.Press();
    ASSERT_TRUE(state.connected.load());
    // Waits until the poller is blocked inside the read, so the disconnect below comes while the
    // reply is pending.
    ASSERT_TRUE(qav::test::Eventually([&] { return late.waiting.load(); }));
    // Clears the connected flag, which releases the blocked read. Its 0x11 bytes must then not
    // reach the first six measures.
    lateManager.Press();
    EXPECT_FALSE(latePoller.IsRunning());
    for (int row = 0; row < 6; ++row) {
        EXPECT_EQ(measures.GetMeasure(row), 0) << row;
    }
}

TEST_F(ConnectionTest, IdentificationByFirmware) {
    struct Case {
        uint16_t identity, firmware;
        bool accepted;
    };
    // Identity 26 with firmware 5 through 15 is accepted. Firmware 4 or 16, or identity 27, is
    // refused.
    for (const Case c : {Case{26, 4, false}, Case{26, 5, true}, Case{26, 15, true}, Case{26, 16, false},
                         Case{27, 10, false}}) {
        SCOPED_TRACE(c.firmware);
        server.SetDefault(Relay(c.identity, c.firmware));
        // Counted before each press, so each case checks only the box it raised itself.
        const auto boxes = prompt.Calls().size();
        manager.Press();
        EXPECT_EQ(state.connected.load(), c.accepted);
        if (c.accepted) {
            // Disconnects again so the next case starts disconnected, since Press toggles.
            manager.Press();
            EXPECT_EQ(prompt.Calls().size(), boxes);
        } else {
            ASSERT_EQ(prompt.Calls().size(), boxes + 1);
            EXPECT_EQ(prompt.Calls().back(), Error("Ошибка идентификации устройства. \r\nПодключено не "
                                                   "поддерживаемое устройство."));
            EXPECT_EQ(TCP_IsOpen(), 0);
        }
    }
}

TEST_F(ConnectionTest, FailureTexts) {
    struct Case {
        const char* name;
        qav::test::Responder responder;
        const char* text;
    };
    // Each responder makes the identification fail in its own way, and the text is what the box
    // must then show.
    const Case cases[] = {
        {"silent", [](const Bytes&) { return qav::test::Answer{}; },
         "Ошибка таймаута. Нет ответа от устройства."},
        {"exception 2", [](const Bytes& r) { return qav::test::Send(qav::test::ExceptionReply(r, 2)); },
         "Прибор вернул ошибку 'ILLEGAL DATA ADDRESS'"},
        {"gateway", [](const Bytes& r) { return qav::test::Send(qav::test::ExceptionReply(r, 11)); },
         "Шлюз вернул ошибку 'Нет ответа от устройства'"},
        {"another unit",
         [](const Bytes& r) {
             // Answers with the request's transaction id but as unit 9, carrying function 3 and
             // four data bytes.
             return qav::test::Send(
                 qav::test::Frame(qav::test::TransactionId(r), 9, {0x03, 0x04, 0, 26, 0, 15}));
         },
         "Принят неполный кадр или кадр содержит недопустимые символы"},
        {"more registers than asked",
         [](const Bytes& r) { return qav::test::Send(qav::test::ReadReply(r, Bytes(12, 0))); },
         "Принят неполный кадр или кадр содержит недопустимые символы"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.SetDefault(c.responder);
        // Counted before the press, so the five expected requests are this case's alone.
        const auto requests = server.RequestCount();
        manager.Press();
        EXPECT_FALSE(state.connected.load());
        EXPECT_EQ(server.RequestCount() - requests, 5u);  // five identification reads, no retries set
        ASSERT_FALSE(prompt.Calls().empty());
        EXPECT_EQ(prompt.Calls().back(), Error(c.text));
        // A failed identification leaves the link closed.
        EXPECT_EQ(TCP_IsOpen(), 0);
        // Each failure ends with the view's idle activity call, as the disconnect in the first
        // test does.
        EXPECT_EQ(view.log.back(), "idle activity");
    }
}

TEST_F(ConnectionTest, OpenFailures) {
    settings.ipAddress = 0x7F000001;
    settings.tcpPort = 1;  // nothing listens there
    manager.Press();
    // Only the open failure is reported, since no identification is tried on a link that never
    // opened.
    ASSERT_EQ(prompt.Calls().size(), 1u);
    EXPECT_EQ(prompt.Calls()[0], Error("TCP/IP - Невозможно подключиться к IP:127.0.0.1 узлу"));
    EXPECT_EQ(TCP_IsOpen(), 0);

    // A port name other than Modbus TCP is taken as a serial device path, so the failure text
    // becomes the COM one.
    settings.port = QStringLiteral("/nonexistent/ttyQAV");
    manager.Press();
    ASSERT_EQ(prompt.Calls().size(), 2u);
    EXPECT_EQ(prompt.Calls()[1], Error("COM - Невозможно открыть порт"));
    EXPECT_FALSE(state.connected.load());
}

TEST(RelayLink, APortTheOperatorMayNotOpenNamesTheGroupToJoin) {
    // Playing an unprivileged operator means dropping privileges, which only root can do.
    if (getuid() != 0) {
        GTEST_SKIP() << "needs root to play an unprivileged operator";
    }
    qav::test::TempDir dir;
    // A device node in a temporary directory that the operator may not open, together with the
    // group that may open it.
    const qav::test::DeniedDevice denied = qav::test::MakeDeniedDevice(dir.Path(), "ttyUSB7");
    ConnectionSettings serial;
    serial.port = QString::fromStdString(denied.path.string());
    EXPECT_TRUE(qav::test::AsUnprivilegedOperator([&] {
        // Opened and closed inside the unprivileged call. The check is that the failure text names
        // both the port and the group to join.
        const QString failure = OpenRelayLink(serial);
        CloseRelayLink(serial);
        return failure == settings::PortPermissionText(serial.port, QString::fromStdString(denied.group));
    }));
}

TEST_F(ConnectionTest, AddressTextFromTheSettingsWord) {
    // Each byte of the word appears in turn in the text, most significant first.
    settings.ipAddress = 0x7F000105;  // 127.0.1.5: loopback, and nothing listens there
    settings.tcpPort = 1;
    manager.Press();
    ASSERT_EQ(prompt.Calls().size(), 1u);
    EXPECT_EQ(prompt.Calls()[0].text, QStringLiteral("TCP/IP - Невозможно подключиться к IP:127.0.1.5 узлу"));
}

TEST_F(ConnectionTest, RefusedPasswordOpensNothing) {
    passwordAccepted = false;
    manager.Press();
    EXPECT_FALSE(state.connected.load());
    // With the password refused, no connection and no request reaches the server.
    EXPECT_EQ(server.RequestCount(), 0u);
    EXPECT_FALSE(server.WaitForConnections(1, std::chrono::milliseconds(100)));
    EXPECT_TRUE(prompt.Calls().empty());
}

TEST_F(ConnectionTest, Commands) {
    server.SetDefault(Relay(26, 10));
    // The target is read from the settings at each command.
    DeviceCommands commands(view, prompt, state, poller, [this] {
        return DeviceCommands::Target{settings.deviceAddress, settings.retries};
    });
    manager.Press();
    ASSERT_TRUE(state.connected.load());
    // Taken once connected. The poller's reads go on alongside the commands, so the loop below
    // keeps only the writes.
    const auto before = server.RequestCount();
    commands.Stop();
    commands.Start();
    commands.ResetAlarms();
    EXPECT_TRUE(prompt.Calls().empty());
    std::vector<uint16_t> written;
    const auto requests = server.Requests();
    for (std::size_t i = before; i < requests.size(); ++i) {
        // Function 0x06 writes one register: bytes 8 and 9 hold its address, and bytes 10 and 11
        // hold its value, high byte first.
        if (requests[i][7] == 0x06) {
            EXPECT_EQ(qav::test::FirstRegister(requests[i]), 903);
            written.push_back(static_cast<uint16_t>(requests[i][10] << 8 | requests[i][11]));
        }
    }
    // Stop, Start and ResetAlarms each write one value to register 903, in that order.
    EXPECT_EQ(written, (std::vector<uint16_t>{0, 2, 55}));

    // From now on every request is refused with exception code 1, so the next write fails.
    server.SetDefault([](const Bytes& r) { return qav::test::Send(qav::test::ExceptionReply(r, 1)); });
    commands.Stop();
    // The only box of this test. A failed write raises a warning, not the error box.
    ASSERT_EQ(prompt.Calls().size(), 1u);
    EXPECT_EQ(
        prompt.Calls()[0].text,
        QStringLiteral("Ошибка записи параметра.\r\nВозможные причины: произошла ошибка во время записи "
                       "\r\nили устройство не поддерживает данную функцию"));
    EXPECT_EQ(prompt.Calls()[0].icon, PromptIcon::Warning);

    manager.Press();  // disconnected: the buttons hide and nothing is written
    const auto afterDisconnect = server.RequestCount();
    view.log.clear();
    // Once disconnected, the commands write nothing and only ask the view to hide their buttons.
    commands.Start();
    commands.ResetAlarms();
    EXPECT_EQ(server.RequestCount(), afterDisconnect);
    EXPECT_EQ(view.log, (std::vector<std::string>{"hide motor buttons", "hide reset button"}));
}

}  // namespace
}  // namespace qav::monitor

namespace qav::monitor {
namespace {

TEST(ConnectionSettingsFrom, TakesTheRecordBounded) {
    // Starts from the defaults and overwrites only the port, address, time-out and device address.
    settings::_tagSTRUCT_SETTINGS record = settings::DefaultSettings();
    const std::u16string port = u"Modbus TCP";
    // The UTF-16 name is copied without a terminating NUL.
    std::copy(port.begin(), port.end(), record.szPort);
    record.nIpAddress = 0xC0A80105;
    record.nTimeout = -5;  // a hand-edited profile
    // Above 255, the highest device address allowed, so it comes back bounded.
    record.nDevAddress = 300;
    const ConnectionSettings c = ConnectionSettingsFrom(record);
    EXPECT_TRUE(c.IsTcp());
    EXPECT_EQ(c.ipAddress, 0xC0A80105u);
    // The port, retries and stop bits index are never set here, so 502, 3 and 1 come from the
    // defaults.
    EXPECT_EQ(c.tcpPort, 502);
    EXPECT_EQ(c.retries, 3);
    EXPECT_GT(c.timeoutMs, 0);
    EXPECT_LE(c.deviceAddress, 255);
    EXPECT_EQ(c.stopBitsIndex, 1);

    std::fill(std::begin(record.szPort), std::end(record.szPort), u'X');  // no terminating NUL
    // With no NUL, the name stops at the array's end, 260 characters, instead of running past it.
    EXPECT_EQ(ConnectionSettingsFrom(record).port.size(), 260);
}

}  // namespace
}  // namespace qav::monitor
