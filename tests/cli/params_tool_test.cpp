// params, clock sync and restart through the tool, against the simulated relay: files, exit statuses and the
// messages of every failure.
#include <gtest/gtest.h>

#include "run_tool.h"
#include "sim_process.h"
#include "temp_dir.h"

namespace qav::cli {
namespace {

using qav::test::FileBytes;
using qav::test::RunTool;
using qav::test::SimProcess;
using qav::test::TempDir;
using qav::test::WriteBytes;

// Each test makes its own simulator with its own options, so Args takes the simulator as a
// parameter.
class ParamsToolTest : public ::testing::Test {
protected:
    // Global options go first (the loopback port, a timeout of 1000 and no retries), then the
    // command.
    QStringList Args(SimProcess& sim, QStringList command) const {
        return QStringList{"--tcp",     QStringLiteral("127.0.0.1:%1").arg(sim.TcpPort()),
                           "--timeout", "1000",
                           "--retries", "0"} +
               command;
    }
    QString File(const std::string& name) const { return QString::fromStdString((home / name).string()); }

    TempDir home;
};

TEST_F(ParamsToolTest, ReadSavesTheRelaysValuesAndCompareFindsNoDifference) {
    // The simulator starts with 151 at 50, 232 at -35 and firmware 11.
    SimProcess sim({"--param", "151=50", "--param", "232=-35", "--firmware", "11"});
    const auto read = RunTool(Args(sim, {"params", "read", File("relay.qav510")}), home.Path());
    EXPECT_EQ(read.status, 0) << read.err.toStdString();
    EXPECT_EQ(read.err, QString());
    const std::string bytes = FileBytes(home / "relay.qav510");
    // rfind at position 0 is a prefix test: the file must open with the section line, then rows
    // 150 and 151, each on its own CRLF line.
    EXPECT_EQ(bytes.rfind("[QAV510config]\r\n150=100\r\n151=50\r\n", 0), 0u) << bytes;
    // The firmware goes to row 230, and the negative 232 is saved as the signed -35.
    EXPECT_NE(bytes.find("\r\n230=11\r\n231=1\r\n232=-35\r\n"), std::string::npos);

    // Comparing against the file just read finds nothing, so there is no output and the status is
    // 0.
    const auto same = RunTool(Args(sim, {"params", "compare", File("relay.qav510")}), home.Path());
    EXPECT_EQ(same.status, 0) << same.err.toStdString();
    EXPECT_EQ(same.out, QString());
}

TEST_F(ParamsToolTest, AReadThatFailsLeavesNoFile) {
    // The simulator answers some requests with an exception, and the fixed seed makes which ones
    // repeatable.
    SimProcess sim({"--exception", "0.2:4", "--seed", "3"});
    const auto read = RunTool(Args(sim, {"params", "read", File("relay.qav510")}), home.Path());
    EXPECT_EQ(read.status, 1);
    EXPECT_TRUE(read.err.contains(QStringLiteral("Ошибка загрузки параметра 'адрес:")))
        << read.err.toStdString();
    // After one or more per-row load errors, the last line says the read was incomplete.
    EXPECT_TRUE(read.err.endsWith(QStringLiteral("Параметры прочитаны не полностью.\r\n")));
    // Neither the settings file nor a .partial file is left behind.
    EXPECT_FALSE(std::filesystem::exists(home / "relay.qav510"));
    EXPECT_FALSE(std::filesystem::exists(home / "relay.qav510.partial"));
}

TEST_F(ParamsToolTest, WriteSendsOnlyTheDifferingRowsOfAHandWrittenFile) {
    SimProcess sim({"--param", "153=100"});
    // The hand-written file has a comment line before the section and blanks around 12.
    WriteBytes(home / "hand.qav510",
               "; pump 3\r\n[QAV510config]\r\n151= 12 \r\n153=100\r\n155=25\r\n217=777\r\n232=-100\r\n");
    const auto write = RunTool(Args(sim, {"params", "write", File("hand.qav510")}), home.Path());
    EXPECT_EQ(write.status, 0) << write.err.toStdString();
    EXPECT_EQ(sim.Command("get 151"), "ok 12");
    EXPECT_EQ(sim.Command("get 155"), "ok 25");
    // The register holds -100 as 65536 - 100 = 65436.
    EXPECT_EQ(sim.Command("get 232"), "ok 65436");  // -100
    EXPECT_EQ(sim.Command("get 217"), "ok 0");      // the relay's own counter is never written

    const auto compare = RunTool(Args(sim, {"params", "compare", File("hand.qav510")}), home.Path());
    // Plain compare leaves out 217, so the file now matches.
    EXPECT_EQ(compare.status, 0) << compare.out.toStdString();
    const auto all =
        RunTool(Args(sim, {"params", "compare", "--all-rows", File("hand.qav510")}), home.Path());
    EXPECT_EQ(all.status, 1);
    // With --all-rows the only difference is 217: 0 on the relay, 777 in the file.
    EXPECT_EQ(all.out, QStringLiteral("217\tTime QAV-508 : Полное время работы устройства, часы\t0\t777\n"));
}

TEST_F(ParamsToolTest, ARefusedRowIsReportedAndTheOthersAreStillWritten) {
    SimProcess sim;
    // Rows 150 and 189 carry values the simulator refuses; 151 and 244 are good.
    WriteBytes(home / "bad.qav510", "[QAV510config]\n150=12\n151=40\n189=200\n244=30\n");
    const auto write = RunTool(Args(sim, {"params", "write", File("bad.qav510")}), home.Path());
    EXPECT_EQ(write.status, 1);
    // Each refused row gives two CRLF lines: the address, then the quoted row description.
    EXPECT_EQ(write.err,
              QStringLiteral(
                  "Ошибка сохранения параметра 'адрес:150'\r\n\"[ 150 адрес ] CT nom i : Номинальный ток "
                  "ТТ, А\"\r\n"
                  "Ошибка сохранения параметра 'адрес:189'\r\n\"[ 189 адрес ] Frequency Min : Минимальное "
                  "значение частоты напряжения, Гц\"\r\n"));
    // Refused rows keep their old values and do not stop the rows after them.
    EXPECT_EQ(sim.Command("get 150"), "ok 100");
    EXPECT_EQ(sim.Command("get 151"), "ok 40");
    EXPECT_EQ(sim.Command("get 244"), "ok 30");
}

TEST_F(ParamsToolTest, WriteAllSendsEveryEditableRow) {
    SimProcess sim;
    sim.Command("set 153 100");  // differs from the file only by being the relay's
    WriteBytes(home / "good.qav510", "[QAV510config]\n151=40\n");
    const auto changed = RunTool(Args(sim, {"params", "write", File("good.qav510")}), home.Path());
    EXPECT_EQ(changed.status, 0) << changed.err.toStdString();
    // 153 is set again and 151 cleared, so that --all has a difference to restore in 151.
    sim.Command("set 153 100");
    sim.Command("set 151 0");
    const auto all = RunTool(Args(sim, {"params", "write", "--all", File("good.qav510")}), home.Path());
    EXPECT_EQ(all.status, 0) << all.err.toStdString();
    EXPECT_EQ(sim.Command("get 151"), "ok 40");
    EXPECT_EQ(sim.Command("get 153"), "ok 100");  // read from the relay, written back as it was
}

TEST_F(ParamsToolTest, AFileWithoutTheParametersIsRefusedBeforeAnythingIsWritten) {
    SimProcess sim;
    WriteBytes(home / "other.qav510", "[settings]\r\n151=40\r\n");
    const auto write = RunTool(Args(sim, {"params", "write", File("other.qav510")}), home.Path());
    EXPECT_EQ(write.status, 1);
    EXPECT_EQ(write.err, QStringLiteral("Файл %1 не является файлом настроек КАВ-510: в нем нет ни одного "
                                        "параметра (раздел [QAV510config]).\r\n")
                             .arg(File("other.qav510")));
    // Row 151 stays at the simulator's 0.
    EXPECT_EQ(sim.Command("get 151"), "ok 0");

    const auto missing = RunTool(Args(sim, {"params", "compare", File("none.qav510")}), home.Path());
    EXPECT_EQ(missing.status, 1);  // a file refused, not trouble with the relay
    EXPECT_EQ(missing.err,
              QStringLiteral("Невозможно прочитать файл настроек %1\r\n").arg(File("none.qav510")));
}

TEST_F(ParamsToolTest, DefaultsNeedNoRelay) {
    // Port 1 on the loopback address is given, yet the command succeeds, since defaults needs no
    // relay.
    const auto defaults = RunTool(
        {"--tcp", "127.0.0.1:1", "params", "defaults", File("d.qav510"), "--firmware", "7"}, home.Path());
    EXPECT_EQ(defaults.status, 0) << defaults.err.toStdString();
    const std::string bytes = FileBytes(home / "d.qav510");
    EXPECT_EQ(bytes.rfind("[QAV510config]\r\n150=100\r\n151=0\r\n152=5\r\n153=60\r\n154=0\r\n155=40\r\n", 0),
              0u);
    EXPECT_NE(bytes.find("\r\n189=497\r\n"), std::string::npos);
    EXPECT_NE(bytes.find("\r\n230=7\r\n"), std::string::npos);

    // Without --firmware, row 230 gets 15.
    EXPECT_EQ(RunTool({"params", "defaults", File("e.qav510")}, home.Path()).status, 0);
    EXPECT_NE(FileBytes(home / "e.qav510").find("\r\n230=15\r\n"), std::string::npos);
    // Firmware 16 is a usage error with status 2, and no file is made.
    const auto bad = RunTool({"params", "defaults", File("f.qav510"), "--firmware", "16"}, home.Path());
    EXPECT_EQ(bad.status, 2);
    EXPECT_FALSE(std::filesystem::exists(home / "f.qav510"));
}

TEST_F(ParamsToolTest, ClockSyncAndRestart) {
    SimProcess sim;
    sim.Command("set 85 1");
    const auto sync = RunTool(Args(sim, {"clock", "sync"}), home.Path());
    EXPECT_EQ(sync.status, 0) << sync.err.toStdString();
    // After the sync, the simulator's state no longer shows a clock in 2001.
    EXPECT_EQ(sim.Command("state").find("clock=2001"), std::string::npos);

    // Restart without --yes is refused with usage status 2, and the relay keeps answering.
    const auto refused = RunTool(Args(sim, {"restart"}), home.Path());
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(sim.Command("state").find("answering=1"), std::string::npos);
    const auto restart = RunTool(Args(sim, {"restart", "--yes"}), home.Path());
    EXPECT_EQ(restart.status, 0) << restart.err.toStdString();
    // With --yes the simulator stops answering.
    EXPECT_NE(sim.Command("state").find("answering=0"), std::string::npos);
}

TEST_F(ParamsToolTest, AClockTheRelayDoesNotTakeFailsWithTheEditorsText) {
    // Half the requests refused: with this seed the identification passes and all four attempts fail.
    SimProcess sim({"--exception", "0.5:4", "--seed", "6"});
    const auto sync = RunTool(Args(sim, {"clock", "sync"}), home.Path());
    EXPECT_EQ(sync.status, 1);
    // Both lines of the message, the sync error and then the clock write failure, end with CRLF.
    EXPECT_EQ(sync.err,
              QStringLiteral("Ошибка синхронизации времени.\r\nНевозможно записать часы в устройство.\r\n"));
}

}  // namespace
}  // namespace qav::cli
