// qav510 journal and qav510 search against relay simulators.
#include <gtest/gtest.h>

#include <QStringDecoder>

#include "run_tool.h"
#include "sim_process.h"
#include "temp_dir.h"

namespace qav::cli {
namespace {

using qav::test::RunTool;
using qav::test::SimProcess;
using qav::test::TempDir;

// Three ports are searched at addresses 1 to 3. Only the relay at address 2 on the first port is
// expected on standard output; the second simulator answers at address 1 with identity 40 yet is
// expected nowhere in the output. `--retries 1` keeps the many unanswered addresses short.
TEST(ToolSearch, ListsTheFindsOfTheGivenPortsAndAddresses) {
    SimProcess relay({"--baud", "9600", "--address", "2", "--firmware", "11"}, SimProcess::Serial::kRtu);
    SimProcess foreign({"--address", "1", "--identity", "40"}, SimProcess::Serial::kRtu);
    TempDir home;
    const QString port = QString::fromStdString(relay.SerialPath());
    const auto run = RunTool({"--retries", "1", "search", "--ports",
                              port + "," + QString::fromStdString(foreign.SerialPath()) + ",/nonexistent/tty",
                              "--addresses", "1-3"},
                             home.Path());
    // The run fails with status 1 although one find was listed. The third port alone could not be
    // opened, and only its message goes to standard error.
    EXPECT_EQ(run.status, 1) << "a port of the list could not be opened";
    // Each find is one tab-separated line on standard output: the port, the model with its
    // firmware, the address, then the serial settings it answered with, here 9600 baud and RTU.
    EXPECT_EQ(run.out, port + QStringLiteral("\tКАВ-510 вер.11\t2\t9600 8 Нет 2 150 RTU\n"));
    EXPECT_EQ(run.err, QStringLiteral("/nonexistent/tty: порт не открывается, пропущен.\r\n"));
}

TEST(ToolSearch, BadAddressRangesAreUsageErrors) {
    TempDir home;
    // Each range breaks a different rule: bounds in reverse order, a zero, an upper bound past
    // 247, one number with no dash, and no numbers at all. The port does not exist, so status 2
    // rather than 1 shows that the range is refused as a usage error.
    for (const char* range : {"5-2", "0-3", "1-248", "7", "a-b"}) {
        const auto run =
            RunTool({"search", "--ports", "/nonexistent/tty", "--addresses", range}, home.Path());
        EXPECT_EQ(run.status, 2) << range;
        EXPECT_TRUE(
            run.err.startsWith(QStringLiteral("--addresses: ожидается диапазон A-B в пределах 1-247")))
            << range;
    }
}

TEST(ToolJournal, WritesTheReportOfTheRelaysJournal) {
    SimProcess sim;
    // The registers are written through the simulator's command line, and every reply must begin
    // with "ok". Their values are what the report checked below must show.
    for (const char* line :
         {"set 75 0", "set 1000 2", "set 1001 15", "set 1002 8965", "set 1003 5126", "set 1004 6418"}) {
        ASSERT_EQ(sim.Command(line).rfind("ok", 0), 0u);
    }
    TempDir home;
    const std::filesystem::path file = home / "report.html";
    const auto run = RunTool({"--tcp", QStringLiteral("127.0.0.1:%1").arg(sim.TcpPort()), "journal",
                              QString::fromStdString(file.string())},
                             home.Path());
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    const QString report =
        QStringDecoder("windows-1251").decode(QByteArray::fromStdString(test::FileBytes(file)));
    EXPECT_TRUE(report.contains(QStringLiteral("<td>Замыкание на землю</td>")));
    EXPECT_TRUE(report.contains(QStringLiteral("14.12.2019  06:23:05")));
    EXPECT_TRUE(report.contains(QStringLiteral("1.5 А")));

    // The target lies in a folder that does not exist, so the file cannot be created. This gives
    // status 1 and the disk message.
    const auto unwritable = RunTool({"--tcp", QStringLiteral("127.0.0.1:%1").arg(sim.TcpPort()), "journal",
                                     QString::fromStdString((home / "missing" / "report.html").string())},
                                    home.Path());
    EXPECT_EQ(unwritable.status, 1);
    EXPECT_EQ(
        unwritable.err,
        QStringLiteral("Невозможно создать файл отчета. Нет доступа к диску или недостаточно свободного "
                       "места.\r\n"));
    // journal without its file argument is a usage error, status 2.
    EXPECT_EQ(RunTool({"journal"}, home.Path()).status, 2);
}

}  // namespace
}  // namespace qav::cli
