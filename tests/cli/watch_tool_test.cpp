// qav510 watch against the simulator: three relays on one RTU line and three behind one TCP port, the values
// judged against the simulator's registers, the Prometheus file read back by promtool, the end by a signal.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>

#include "QAV508DLL.h"
#include "run_tool.h"
#include "scripted_tcp_server.h"
#include "sim_process.h"
#include "temp_dir.h"
#include "watch_process.h"

namespace qav::cli {
namespace {

using namespace std::chrono_literals;
using qav::test::RunTool;
using qav::test::SimProcess;
using qav::test::TempDir;
using qav::test::WatchProcess;

// One register of one relay, as the simulator holds it.
int Register(SimProcess& sim, int address, int reg) {
    // Sends "@<address> get <reg>" to the simulator and reads the number after the three-character
    // "ok " prefix, so the test judges the tool's output against what the simulator actually holds
    // rather than against constants.
    const std::string answer = sim.Command("@" + std::to_string(address) + " get " + std::to_string(reg));
    EXPECT_EQ(answer.rfind("ok ", 0), 0u) << answer;
    return std::stoi(answer.substr(3));
}

// Distinct fixed values for each relay, and alarm 12 (Umin) tripped at 342 V on the third.
void Prepare(SimProcess& sim) {
    // Each relay's values are offset by its address so records can be told apart: relay 2 gets
    // 102, 222 and 497 in registers 30, 45 and 56.
    for (const int a : {1, 2, 3}) {
        const std::string at = "@" + std::to_string(a) + " ";
        ASSERT_EQ(sim.Command(at + "set 30 " + std::to_string(100 + a)), "ok");
        ASSERT_EQ(sim.Command(at + "set 45 " + std::to_string(220 + a)), "ok");
        ASSERT_EQ(sim.Command(at + "set 56 " + std::to_string(495 + a)), "ok");
    }
    // Only relay 3 has an alarm, so only its records may list 12 and the Prometheus file must hold
    // exactly one alarm series.
    ASSERT_EQ(sim.Command("@3 alarm 12 342"), "ok");
}

// Each test runs twice: once over the simulator's RTU serial line and once over TCP only (kNone).
class WatchTool : public ::testing::TestWithParam<SimProcess::Serial> {
protected:
    // RTU goes through the simulator's serial path at 19200 baud; otherwise the tool connects to
    // the simulator's loopback TCP port.
    QStringList Connection() const {
        if (GetParam() == SimProcess::Serial::kRtu) {
            return {"--port", QString::fromStdString(sim.SerialPath()), "--rtu", "--baud", "19200"};
        }
        return {"--tcp", QStringLiteral("127.0.0.1:%1").arg(sim.TcpPort())};
    }
    // The name each record's "link" field and each Prometheus "link" label must carry: the serial
    // path, or host:port for TCP.
    QString LinkName() const {
        return GetParam() == SimProcess::Serial::kRtu ? QString::fromStdString(sim.SerialPath())
                                                      : QStringLiteral("127.0.0.1:%1").arg(sim.TcpPort());
    }

    // A fresh simulator with relays at 1, 2 and 3 is built per test from the parameter; address 5
    // is deliberately absent.
    SimProcess sim{{"--address", "1", "--address", "2", "--address", "3", "--param", "151=50"}, GetParam()};
    TempDir home;
};

TEST_P(WatchTool, OneRecordARelayAPassJudgedAgainstTheRegisters) {
    Prepare(sim);
    const QString prom = QString::fromStdString((home / "qav510.prom").string());
    // Two passes over four addresses give 4 × 2 = 8 records; a 200 ms timeout with no retries
    // keeps the missing relay 5 from slowing each pass.
    const auto run = RunTool(
        Connection() + QStringList{"--timeout", "200", "--retries", "0", "watch", "--addresses", "1-3,5",
                                   "--count", "2", "--interval", "0.2", "--prometheus", prom},
        home.Path());
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(run.err, QString());
    const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Exactly one JSON line per relay per pass; stderr must also stay empty on success.
    ASSERT_EQ(lines.size(), 8) << run.out.toStdString();
    for (int i = 0; i < 8; ++i) {
        const QJsonObject record = QJsonDocument::fromJson(lines[i].toUtf8()).object();
        const int address = record[QStringLiteral("address")].toInt();
        // Records come in ascending address order within each pass, so index i maps to address
        // [1,2,3,5][i % 4].
        EXPECT_EQ(address, QList<int>({1, 2, 3, 5})[i % 4]) << "the relays in turn, ascending";
        EXPECT_EQ(record[QStringLiteral("link")].toString(), LinkName());
        // The time is local ISO 8601 with milliseconds and a UTC offset, e.g.
        // 2024-02-01T10:00:00.000+03:00.
        EXPECT_TRUE(
            QRegularExpression(QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d$)"))
                .match(record[QStringLiteral("time")].toString())
                .hasMatch());
        // The absent relay is reported offline with the timeout text and carries no "values" key
        // at all.
        if (address == 5) {
            EXPECT_FALSE(record[QStringLiteral("online")].toBool(true)) << "no relay at 5 on this line";
            EXPECT_EQ(record[QStringLiteral("error")].toString(),
                      QStringLiteral("Ошибка таймаута. Нет ответа от устройства."));
            EXPECT_FALSE(record.contains(QStringLiteral("values")));
            continue;
        }
        ASSERT_TRUE(record[QStringLiteral("online")].toBool()) << lines[i].toStdString();
        // Firmware is whatever the simulator holds in register 1.
        EXPECT_EQ(record[QStringLiteral("firmware")].toInt(), Register(sim, address, 1));
        const QJsonArray values = record[QStringLiteral("values")].toArray();
        ASSERT_EQ(values.size(), 55);
        // The expected first value depends on register 150: above 100 it is scaled by 10. For
        // relay 1 that gives 101 × 1 / 10 = 10.1, or 101 × 10 / 10 = 101.
        const int multiplier = Register(sim, address, 150) > 100 ? 10 : 1;
        EXPECT_DOUBLE_EQ(values[0].toDouble(), (100 + address) * multiplier / 10.0);
        // Row 15 is taken unscaled: relay 2 gives 222, the same number the Prometheus line below
        // expects for row 15.
        EXPECT_DOUBLE_EQ(values[15].toDouble(), 220 + address);
        // Row 26 is divided by ten: relay 3 gives 498 / 10 = 49.8.
        EXPECT_DOUBLE_EQ(values[26].toDouble(), (495 + address) / 10.0);
        EXPECT_EQ(record[QStringLiteral("status")].toInt(), Register(sim, address, 900));
        const QJsonArray alarms = record[QStringLiteral("alarms")].toArray();
        EXPECT_EQ(alarms, address == 3 ? QJsonArray{12} : QJsonArray{}) << lines[i].toStdString();
    }

    // An independent reader of the exposition format accepts the file, and it holds the last pass.
    QProcess promtool;
    // promtool reads the file from stdin and must be on PATH; a non-zero exit prints its output
    // for diagnosis.
    promtool.setStandardInputFile(prom);
    promtool.start(QStringLiteral("promtool"), {"check", "metrics"});
    ASSERT_TRUE(promtool.waitForFinished(30000));
    EXPECT_EQ(promtool.exitCode(), 0)
        << promtool.readAllStandardOutput().toStdString() << promtool.readAllStandardError().toStdString();
    QFile file(prom);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    const QString link = LinkName();
    // Only the second pass can be checked here, since the file holds the last pass.
    for (const QString& line :
         {QStringLiteral("qav510_online{link=\"%1\",address=\"5\"} 0").arg(link),
          QStringLiteral(
              "qav510_value{link=\"%1\",address=\"2\",row=\"15\",name=\"Phase U1\",unit=\"В\"} 222")
              .arg(link),
          QStringLiteral("qav510_alarm{link=\"%1\",address=\"3\",row=\"12\",name=\"Umin\"} 1").arg(link)}) {
        // The trailing newline makes each match whole, so a value such as 2220 cannot pass for
        // 222.
        EXPECT_TRUE(text.contains(line + QLatin1Char('\n'))) << line.toStdString();
    }
    // Relays without an alarm must write no alarm series at all, not one with value 0.
    EXPECT_EQ(text.count(QStringLiteral("qav510_alarm{")), 1);
}

// Test names end in Rtu or Tcp.
INSTANTIATE_TEST_SUITE_P(Lines, WatchTool,
                         ::testing::Values(SimProcess::Serial::kRtu, SimProcess::Serial::kNone),
                         [](const auto& line) {
                             return std::string(line.param == SimProcess::Serial::kRtu ? "Rtu" : "Tcp");
                         });

// Without --count the watch runs until signalled; each signal gets its own process against the
// same simulator.
TEST(WatchEnd, SigtermOrSigintEndsItCleanlyAndQuietWritesNothing) {
    SimProcess sim;
    TempDir home;
    for (const int signal : {SIGTERM, SIGINT}) {
        WatchProcess watch(
            {"--tcp", QStringLiteral("127.0.0.1:%1").arg(sim.TcpPort()), "watch", "--interval", "0.2"},
            home.Path());
        // A pass starts an interval after the one before, or at once after a long one: never sooner. Five
        // intervals lie between the starts of the first and the sixth pass, less the first pass's own reads.
        std::vector<QDateTime> times;
        // Six records are read. Any that is missing, offline or has an unparsable time stops the
        // test before the signal is sent.
        for (int k = 0; k < 6; ++k) {
            const QJsonObject record = watch.NextRecord();
            ASSERT_TRUE(record[QStringLiteral("online")].toBool());
            times.push_back(
                QDateTime::fromString(record[QStringLiteral("time")].toString(), Qt::ISODateWithMs));
            ASSERT_TRUE(times.back().isValid());
        }
        // Five 0.2 s intervals make 1000 ms; the check asks for only 600 because the first pass's
        // own reads are subtracted.
        EXPECT_GE(times.front().msecsTo(times.back()), 600) << "one pass every 0.2 s";
        watch.Signal(signal);
        // Exit status 0 after the signal means the end counts as normal, not as a failure.
        EXPECT_EQ(watch.Wait(), 0) << signal;
    }
    // With --quiet and one pass, stdout stays empty while the Prometheus file is still written.
    const auto quiet =
        RunTool({"--tcp", QStringLiteral("127.0.0.1:%1").arg(sim.TcpPort()), "watch", "--quiet", "--count",
                 "1", "--prometheus", QString::fromStdString((home / "p").string())},
                home.Path());
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.out, QString());
    EXPECT_TRUE(std::filesystem::exists(home / "p"));
}

// --count 40 ends the process by itself, so Wait() returns without a signal.
TEST(WatchEnd, ReconnectsByItselfAndKeepsGoingWithoutALink) {
    SimProcess sim;
    TempDir home;
    WatchProcess watch({"--tcp", QStringLiteral("127.0.0.1:%1").arg(sim.TcpPort()), "--timeout", "200",
                        "--retries", "0", "watch", "--interval", "0.1", "--count", "40"},
                       home.Path());
    ASSERT_TRUE(watch.NextRecord()[QStringLiteral("online")].toBool());
    // The simulator drops the connection. The loop then needs to see an offline record first, and
    // only after it an online one, within the 39 remaining records.
    ASSERT_EQ(sim.Command("close"), "ok");
    bool lost = false;
    bool back = false;
    for (int i = 0; i < 39 && !back; ++i) {
        const QJsonObject record = watch.NextRecord();
        ASSERT_FALSE(record.isEmpty());
        // lost latches once set, so back is true only when a reconnect follows a loss.
        lost = lost || !record[QStringLiteral("online")].toBool();
        back = lost && record[QStringLiteral("online")].toBool();
    }
    EXPECT_TRUE(back) << "the link was opened again";
    EXPECT_EQ(watch.Wait(), 0);

    // Nothing listens: every pass reports the relay offline with the link's text, and the count still ends
    // it.
    const uint16_t port = sim.TcpPort();
    // The port is kept but nothing listens on it any more, so every pass fails to connect; two
    // passes must still end with status 0.
    sim.Stop();
    const auto down = RunTool(
        {"--tcp", QStringLiteral("127.0.0.1:%1").arg(port), "watch", "--count", "2", "--interval", "0.1"},
        home.Path());
    EXPECT_EQ(down.status, 0);
    const QStringList lines = down.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(QJsonDocument::fromJson(lines[1].toUtf8()).object()[QStringLiteral("error")].toString(),
              QStringLiteral("TCP/IP - Невозможно подключиться к IP:127.0.0.1 узлу"));
}

// A relay behind a scripted gateway: the identity the link library accepts, every other register as the
// gateway's fake device holds it.
qav::test::Answer IdentifiedRelay(const qav::test::Bytes& request) {
    using qav::test::FirstRegister;
    // Byte 7 is the function code after the 7-byte Modbus TCP header. Only a holding-register read
    // (0x03) starting at register 0 gets the identity; all other requests get the fake device's
    // answer.
    if (request.at(7) != 0x03 || FirstRegister(request) != 0) {
        return qav::test::DeviceAnswer(request);
    }
    qav::test::Bytes data;
    // Register 0 answers dll_nID and register 1 answers dll_nVerMinor, each as a big-endian word,
    // so the link library accepts the device.
    for (uint16_t reg = 0; reg < qav::test::RegisterCount(request); ++reg) {
        const uint16_t word = reg == 0   ? static_cast<uint16_t>(dll_nID)
                              : reg == 1 ? static_cast<uint16_t>(dll_nVerMinor)
                                         : qav::test::RegisterValue(reg);
        data.push_back(static_cast<uint8_t>(word >> 8));
        data.push_back(static_cast<uint8_t>(word & 0xFF));
    }
    return qav::test::Send(qav::test::ReadReply(request, data));
}

// A gateway that goes silent without closing its connection: after 5 s without an answer from any relay the
// link is opened anew, as the panel's watchdog does, and the relay is online again once answers come back.
TEST(WatchEnd, ASilentLinkIsOpenedAgainAfterFiveSeconds) {
    qav::test::ScriptedTcpServer gateway;
    gateway.SetDefault(IdentifiedRelay);
    TempDir home;
    WatchProcess watch({"--tcp", QStringLiteral("127.0.0.1:%1").arg(gateway.Port()), "--timeout", "200",
                        "--retries", "0", "watch", "--interval", "0.2"},
                       home.Path());
    const QJsonObject first = watch.NextRecord();
    ASSERT_TRUE(first[QStringLiteral("online")].toBool()) << QJsonDocument(first).toJson().toStdString();
    const auto silentSince = std::chrono::steady_clock::now();
    // An empty Answer sends nothing back, but the connection stays open, so only the watchdog can
    // notice the silence.
    gateway.SetDefault([](const qav::test::Bytes&) { return qav::test::Answer{}; });
    QJsonObject record;
    // Up to ten records are read until one is offline; the first records may still be online.
    for (int i = 0; i < 10 && (record.isEmpty() || record[QStringLiteral("online")].toBool()); ++i) {
        record = watch.NextRecord();
    }
    ASSERT_FALSE(record[QStringLiteral("online")].toBool()) << "the silent relay is offline";
    EXPECT_FALSE(record[QStringLiteral("error")].toString().isEmpty());
    // The last answer came just before the silence: the link stays as it is for nearly 5 s more.
    const auto notYet = std::chrono::duration_cast<std::chrono::milliseconds>(
        4s - (std::chrono::steady_clock::now() - silentSince));
    // A second accepted connection would mean the link had been reopened too early.
    EXPECT_FALSE(gateway.WaitForConnections(2, notYet)) << "a few silent passes do not reopen the link yet";
    EXPECT_TRUE(gateway.WaitForConnections(2, 10s)) << "the link was opened anew";
    // Identity answers resume, so the reopened link can identify the relay; up to 50 records are
    // allowed for it to come back online.
    gateway.SetDefault(IdentifiedRelay);
    bool back = false;
    for (int i = 0; i < 50 && !back; ++i) {
        back = watch.NextRecord()[QStringLiteral("online")].toBool();
    }
    EXPECT_TRUE(back) << "online again once the gateway answers";
    watch.Signal(SIGTERM);
    EXPECT_EQ(watch.Wait(), 0);
}

// Each malformed command line must exit with status 2 and write nothing to stdout: a zero address,
// a descending range, a zero or non-numeric interval, a zero count, an unknown option, and
// --prometheus with no value.
TEST(WatchEnd, UsageErrors) {
    TempDir home;
    for (const QStringList& args : {QStringList{"watch", "--addresses", "0-3"},
                                    {"watch", "--addresses", "3-1"},
                                    {"watch", "--interval", "0"},
                                    {"watch", "--interval", "x"},
                                    {"watch", "--count", "0"},
                                    {"watch", "--frobnicate"},
                                    {"watch", "--prometheus"}}) {
        const auto run = RunTool(args, home.Path());
        EXPECT_EQ(run.status, 2) << args.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(run.out, QString());
    }
}

}  // namespace
}  // namespace qav::cli
