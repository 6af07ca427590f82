// The tool's frame: connection options and the profile, identification, usage errors and the manual page.
#include <gtest/gtest.h>

#include <functional>

#include "run_tool.h"
#include "settings_store.h"
#include "sim_process.h"
#include "temp_dir.h"

namespace qav::cli {
namespace {

using qav::test::RunTool;
using qav::test::SimProcess;
using qav::test::TempDir;

QString Tcp(const SimProcess& sim) {
    return QStringLiteral("127.0.0.1:%1").arg(sim.TcpPort());
}

TEST(ToolTest, IdentifiesTheRelayOverTcpAndOverItsSerialLine) {
    // A single simulator serves both TCP and an ASCII serial line, so the two runs below query the
    // same relay with firmware 12.
    SimProcess sim({"--firmware", "12"}, SimProcess::Serial::kAscii);
    TempDir home;
    const auto tcp = RunTool({"--tcp", Tcp(sim), "identify"}, home.Path());
    EXPECT_EQ(tcp.status, 0) << tcp.err.toStdString();
    // Identification is printed as tab-separated name and value pairs, one per line, with nothing
    // on standard error.
    EXPECT_EQ(tcp.out, QStringLiteral("identity\t26\nfirmware\t12\n"));
    EXPECT_EQ(tcp.err, QString());

    // The serial run must name the ASCII framing that the simulator uses. `--timeout=1000` shows
    // that an option also takes its value after "=".
    const auto serial =
        RunTool({"--port", QString::fromStdString(sim.SerialPath()), "--ascii", "--timeout=1000", "identify"},
                home.Path());
    EXPECT_EQ(serial.status, 0) << serial.err.toStdString();
    // The serial output is compared with the TCP output, so both links must report the same
    // identity and firmware.
    EXPECT_EQ(serial.out, tcp.out);
}

TEST(ToolTest, TakesTheConnectionFromTheProfileInTheProgramRoot) {
    SimProcess sim;
    TempDir home;
    // The profile saved under the default name CPL_QAV510.INI names "Modbus TCP" as its port and
    // the simulator's TCP port. identify with no connection options must then reach the relay
    // through it.
    auto settings = settings::DefaultSettings();
    std::u16string port = u"Modbus TCP";
    std::copy(port.begin(), port.end(), settings.szPort);
    settings.nTcpPort = sim.TcpPort();
    ASSERT_TRUE(settings::SaveSettings(home / "CPL_QAV510.INI", settings));
    EXPECT_EQ(RunTool({"identify"}, home.Path()).status, 0);

    // Another profile, and the options over it: a relay at another address does not answer.
    ASSERT_TRUE(settings::SaveSettings(home / "other.ini", settings));
    // Options override the profile. The profile still leads to the simulator, but address 7 is not
    // served there, and a 100 ms timeout with no retries makes the failure quick: status 1, with
    // only the timeout message on standard error.
    const auto other = RunTool({"--profile", QString::fromStdString((home / "other.ini").string()),
                                "--address", "7", "--timeout", "100", "--retries", "0", "identify"},
                               home.Path());
    EXPECT_EQ(other.status, 1);
    EXPECT_EQ(other.out, QString());
    EXPECT_EQ(other.err, QStringLiteral("Ошибка таймаута. Нет ответа от устройства.\r\n"));

    // A profile named with `--profile` that does not exist is an error with status 1, not a
    // fallback to the defaults.
    const auto missing =
        RunTool({"--profile", QString::fromStdString((home / "none.ini").string()), "identify"}, home.Path());
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(missing.err.startsWith(QStringLiteral("Невозможно прочитать настройки связи из профиля")));
}

TEST(ToolTest, ADamagedProfileInTheProgramRootFailsInsteadOfTakingTheDefaults) {
    SimProcess sim;
    TempDir home;
    const auto profile = home / "CPL_QAV510.INI";
    // Each case names a way of damaging the profile in the program root, and the loop below
    // expects the same refusal for every one.
    const struct {
        const char* name;
        std::function<void()> damage;
    } cases[] = {
        {"a record that lost one letter",
         [&] {
             ASSERT_TRUE(settings::SaveSettings(profile, settings::DefaultSettings()));
             std::string text = qav::test::FileBytes(profile);
             // Removes the one character right after "system=" (7 is the length of "system="), so
             // the saved record no longer reads back as it was written.
             text.erase(text.find("system=") + 7, 1);
             qav::test::WriteBytes(profile, text);
         }},
        {"a profile that is not a file", [&] { std::filesystem::create_directory(profile); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // remove_all clears whatever the previous case left, whether a file or a directory, before
        // the next damage is applied.
        std::filesystem::remove_all(profile);
        c.damage();
        // The options name the relay, but the rest of the connection would come from the defaults.
        const auto run = RunTool({"--tcp", Tcp(sim), "identify"}, home.Path());
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, QString());
        // The message names the damaged profile's path, so only its start is compared, with the
        // path filled in.
        EXPECT_TRUE(run.err.startsWith(QStringLiteral("Настройки связи в профиле %1 повреждены")
                                           .arg(QString::fromStdString(profile.string()))))
            << run.err.toStdString();
    }
}

TEST(ToolTest, ReportsTheLinkAndIdentificationFailuresInThePanelsTexts) {
    // This simulator reports identity 27, which the tool refuses. The refusal text spans two
    // CRLF-ended lines on standard error, and nothing reaches standard output.
    SimProcess sim({"--identity", "27"});
    TempDir home;
    const auto unsupported = RunTool({"--tcp", Tcp(sim), "identify"}, home.Path());
    EXPECT_EQ(unsupported.status, 1);
    EXPECT_EQ(unsupported.out, QString());
    EXPECT_EQ(
        unsupported.err,
        QStringLiteral("Ошибка идентификации устройства. \r\nПодключено не поддерживаемое устройство.\r\n"));

    // A serial port that cannot be opened also ends with status 1, with a one-line message of its
    // own.
    const auto noPort = RunTool({"--port", "/nonexistent/tty", "identify"}, home.Path());
    EXPECT_EQ(noPort.status, 1);
    EXPECT_EQ(noPort.err, QStringLiteral("COM - Невозможно открыть порт\r\n"));
}

TEST(ToolTest, UsageErrorsExitWithTwoAndNameTheTrouble) {
    TempDir home;
    // Each case pairs the arguments with the first line expected on standard error.
    const struct {
        QStringList args;
        const char* message;
    } cases[] = {
        {{}, "Не указана команда"},
        {{"frobnicate"}, "Неизвестная команда: frobnicate"},
        {{"--verbose", "identify"}, "Неизвестный параметр: --verbose"},
        {{"--tcp"}, "Не указано значение параметра --tcp"},
        {{"--tcp", "localhost:502", "identify"}, "Недопустимое значение параметра --tcp: localhost:502"},
        {{"--baud", "4800", "identify"}, "Недопустимое значение параметра --baud: 4800"},
        {{"--address", "0", "identify"}, "Недопустимое значение параметра --address: 0"},
        {{"--retries=x", "identify"}, "Недопустимое значение параметра --retries: x"},
        {{"identify", "extra"}, "Лишний аргумент: extra"},
    };
    // Every usage error must give status 2, an empty standard output, and on standard error the
    // message followed by CRLF and a line pointing to `--help`.
    for (const auto& c : cases) {
        const auto run = RunTool(c.args, home.Path());
        EXPECT_EQ(run.status, 2) << c.message;
        EXPECT_EQ(run.out, QString());
        EXPECT_EQ(run.err, QString::fromUtf8(c.message) + QStringLiteral("\r\nСправка: qav510 --help\r\n"));
    }
}

TEST(ToolTest, HelpIsAManualPageListingEveryCommand) {
    TempDir home;
    // Help is written to standard output with status 0 and nothing on standard error.
    const auto help = RunTool({"--help"}, home.Path());
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, QString());
    // Each section heading must be followed by a newline, so it stands on a line of its own.
    for (const char* heading : {"NAME\n", "SYNOPSIS\n", "CONNECTION\n", "COMMANDS\n", "EXIT STATUS\n"}) {
        EXPECT_TRUE(help.out.contains(QString::fromUtf8(heading))) << heading;
    }
    EXPECT_TRUE(help.out.contains(QStringLiteral("  identify\n")));
    EXPECT_TRUE(help.out.contains(QStringLiteral("--tcp A.B.C.D:PORT")));
}

}  // namespace
}  // namespace qav::cli
