// What qav510 refuses in a settings file before it writes anything, and what it says about the rows that
// are not plain settings (read-only rows, actions, link rows), against the simulated relay.
#include <gtest/gtest.h>

#include "run_tool.h"
#include "sim_process.h"
#include "temp_dir.h"

namespace qav::cli {
namespace {

using qav::test::RunTool;
using qav::test::SimProcess;
using qav::test::TempDir;
using qav::test::WriteBytes;

// A literal's bytes, the zero bytes inside it included.
template <std::size_t N>
std::string Bytes(const char (&literal)[N]) {
    // N counts the terminating zero, so N - 1 bytes are kept. For example, Bytes("a\0b") has N = 4
    // and gives three bytes.
    return std::string(literal, N - 1);
}

// Each test gets a fresh simulator with row 151 at 50 and a fresh directory.
class ParamsFileChecksTest : public ::testing::Test {
protected:
    // Global options go first: the simulator's loopback port, a timeout of 1000 and no retries.
    QStringList Args(QStringList command) const {
        return QStringList{"--tcp",     QStringLiteral("127.0.0.1:%1").arg(sim.TcpPort()),
                           "--timeout", "1000",
                           "--retries", "0"} +
               command;
    }
    QString File(const std::string& name) const { return QString::fromStdString((home / name).string()); }

    // Members are built in declaration order, so the simulator starts before the directory exists.
    SimProcess sim{{"--param", "151=50"}};
    TempDir home;
};

TEST_F(ParamsFileChecksTest, AValueThatIsNotAWholeNumberRefusesTheFileBeforeAnythingIsWritten) {
    // The bad values are a word, a digit followed by a letter, a hex literal, a full-width digit,
    // exponent notation and a decimal fraction. The refusal quotes each one as written.
    const struct {
        const char* line;
        const char* listed;  // the row as the refusal lists it
    } cases[] = {
        {"157=two", "[ 157 адрес ] Imax protec : Разрешение работы защиты = \"two\""},
        {"151=5O", "[ 151 адрес ] Rated Inom : Номинальный ток двигателя, А = \"5O\""},
        {"151=0x2", "[ 151 адрес ] Rated Inom : Номинальный ток двигателя, А = \"0x2\""},
        {"200=on", "= \"on\""},
        {"151=\xEF\xBC\x95", "= \"\xEF\xBC\x95\""},  // a full-width 5
        {"151=1e2", "= \"1e2\""},
        {"151=20.7", "= \"20.7\""},
    };
    for (const auto& c : cases) {
        // A valid 153=100 row comes before the bad one, so the checks below show that the refusal
        // happens before any row is sent.
        WriteBytes(home / "bad.qav510", std::string("[QAV510config]\r\n153=100\r\n") + c.line + "\r\n");
        // Compare refuses the same file with the same message.
        for (const char* command : {"write", "compare"}) {
            const auto run = RunTool(Args({"params", command, File("bad.qav510")}), home.Path());
            EXPECT_EQ(run.status, 1) << c.line << " " << command;
            EXPECT_TRUE(run.err.startsWith(
                QStringLiteral("В файле настроек %1 значения параметров не являются целыми числами")
                    .arg(File("bad.qav510"))))
                << run.err.toStdString();
            EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.listed))) << run.err.toStdString();
            // A refused file prints nothing on standard output.
            EXPECT_EQ(run.out, QString());
        }
        EXPECT_EQ(sim.Command("get 153"), "ok 60") << c.line;  // the good row was not written either
        // The other rows keep the simulator's values: 151 its fixture value of 50, and 157 and 200
        // their starting values of 2 and 0.
        EXPECT_EQ(sim.Command("get 151"), "ok 50") << c.line;
        EXPECT_EQ(sim.Command("get 157"), "ok 2") << c.line;
        EXPECT_EQ(sim.Command("get 200"), "ok 0") << c.line;
    }
}

TEST_F(ParamsFileChecksTest, EveryBadRowIsListedAndBlanksAroundANumberAreFine) {
    // " -0 " passes, because blanks are trimmed and minus zero is a whole number. 157=two and
    // 189=49,7 are refused, since a decimal comma is not accepted.
    WriteBytes(home / "two.qav510", "[QAV510config]\n151= -0 \n157=two\n189=49,7\n");
    const auto run = RunTool(Args({"params", "write", File("two.qav510")}), home.Path());
    EXPECT_EQ(run.status, 1);
    // Every refused row is listed in file order, one per CRLF line, after a header line that says
    // nothing was written.
    EXPECT_EQ(run.err, QStringLiteral("В файле настроек %1 значения параметров не являются целыми числами в "
                                      "единицах регистра; ничего не записано:\r\n"
                                      "[ 157 адрес ] Imax protec : Разрешение работы защиты = \"two\"\r\n"
                                      "[ 189 адрес ] Frequency Min : Минимальное значение частоты "
                                      "напряжения, Гц = \"49,7\"\r\n")
                           .arg(File("two.qav510")));
    // The valid 151 row was not written either.
    EXPECT_EQ(sim.Command("get 151"), "ok 50");
}

// None of the three files yields a row under [QAV510config]. They are a binary file with the
// section name between zero bytes, a UTF-16 file, and a text file whose section has another name.
TEST_F(ParamsFileChecksTest, AFileWithNoneOfTheKeysIsNotASettingsFile) {
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"binary", Bytes("\x7F"
                         "ELF\x02\x01\x01\0\0\0[QAV510config]\0"
                         "151\0=\0"
                         "40")},
        {"utf16", Bytes("\xFF\xFE[\0Q\0A\0V\0"
                        "5\0"
                        "1\0"
                        "0\0c\0o\0n\0f\0i\0g\0]\0\r\0\n\0"
                        "1\0"
                        "5\0"
                        "1\0=\0"
                        "4\0"
                        "0\0\r\0\n\0")},
        {"other", "[settings]\r\n151=40\r\n"},
    };
    for (const auto& c : cases) {
        WriteBytes(home / "x.qav510", c.bytes);
        for (const char* command : {"write", "compare"}) {
            const auto run = RunTool(Args({"params", command, File("x.qav510")}), home.Path());
            EXPECT_EQ(run.status, 1) << c.name << " " << command;
            // The message is the same for write and compare and for every kind of file.
            EXPECT_EQ(run.err,
                      QStringLiteral("Файл %1 не является файлом настроек КАВ-510: в нем нет ни одного "
                                     "параметра (раздел [QAV510config]).\r\n")
                          .arg(File("x.qav510")))
                << c.name;
        }
    }
    // Row 151 keeps the fixture's 50 after all six refusals.
    EXPECT_EQ(sim.Command("get 151"), "ok 50");
}

TEST_F(ParamsFileChecksTest, CompareLooksAtTheEditableRowsAndSaysWhenTheFirmwareDiffers) {
    // Another relay's file: its hour counters and firmware differ, its settings are the same.
    WriteBytes(home / "other.qav510", "[QAV510config]\n151=50\n217=1200\n218=800\n230=9\n");
    // By default compare skips rows 217, 218 and 230, so it prints no rows and exits 0. It only
    // warns on standard error that firmware 9 in the file differs from the relay's 15.
    const auto same = RunTool(Args({"params", "compare", File("other.qav510")}), home.Path());
    EXPECT_EQ(same.status, 0) << same.err.toStdString();
    EXPECT_EQ(same.out, QString());
    EXPECT_EQ(
        same.err,
        QStringLiteral("Версия микропрограммы в файле настроек (9) отличается от версии КАВ-510 (15).\r\n"));

    const auto all = RunTool(Args({"params", "compare", "--all-rows", File("other.qav510")}), home.Path());
    EXPECT_EQ(all.status, 1);
    // With --all-rows, each differing row is printed as address, name, relay value and file value,
    // separated by tabs, and any difference makes the status 1.
    EXPECT_EQ(all.out, QStringLiteral("217\tTime QAV-508 : Полное время работы устройства, часы\t0\t1200\n"
                                      "218\tTime motor : Время наработки двигателя, часы\t0\t800\n"
                                      "230\tVersion : Версия микропрограммы КАВ-510\t15\t9\n"));

    // Write gives the same firmware warning and still succeeds, while the relay's 217 counter
    // stays 0.
    const auto write = RunTool(Args({"params", "write", File("other.qav510")}), home.Path());
    EXPECT_EQ(write.status, 0) << write.err.toStdString();
    EXPECT_TRUE(write.err.contains(QStringLiteral("Версия микропрограммы в файле настроек (9)")));
    EXPECT_EQ(sim.Command("get 217"), "ok 0");
}

TEST_F(ParamsFileChecksTest, AnActionInAFileIsWrittenOnlyWhenAskedFor) {
    // Each of the two action rows is tried on its own, after a valid 153=100 row.
    for (const std::string action : {"221", "242"}) {
        WriteBytes(home / "act.qav510", "[QAV510config]\n153=100\n" + action + "=1\n");
        const auto refused = RunTool(Args({"params", "write", File("act.qav510")}), home.Path());
        EXPECT_EQ(refused.status, 1) << action;
        EXPECT_TRUE(refused.err.startsWith(
            QStringLiteral("Файл настроек %1 задает действия; ничего не записано").arg(File("act.qav510"))))
            << refused.err.toStdString();
        EXPECT_TRUE(refused.err.contains(QStringLiteral("[ %1 адрес ]").arg(QString::fromStdString(action))));
        // The refusal comes before any row is sent, so 153 keeps 60 and the action row stays 0.
        EXPECT_EQ(sim.Command("get 153"), "ok 60");
        EXPECT_EQ(sim.Command("get " + action), "ok 0");

        // --all does not take the action either.
        const auto all = RunTool(Args({"params", "write", "--all", File("act.qav510")}), home.Path());
        EXPECT_EQ(all.status, 1) << action;
        EXPECT_EQ(sim.Command("get " + action), "ok 0");

        // Only --actions lets the file's action through.
        const auto asked = RunTool(Args({"params", "write", "--actions", File("act.qav510")}), home.Path());
        EXPECT_EQ(asked.status, 0) << asked.err.toStdString();
        EXPECT_EQ(sim.Command("get " + action), "ok 1");
        // Both rows are set back so the next action starts from the same relay state.
        sim.Command("set " + action + " 0");
        sim.Command("set 153 60");
    }
}

TEST_F(ParamsFileChecksTest, AChangedLinkRowIsAnnounced) {
    WriteBytes(home / "link.qav510", "[QAV510config]\n223=1\n153=100\n222=1\n");
    const auto run = RunTool(Args({"params", "write", File("link.qav510")}), home.Path());
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    // The announcement names only register 223, while 153 is written as usual.
    EXPECT_EQ(run.err,
              QStringLiteral("Изменены параметры связи (регистры 223). КАВ-510 будет отвечать с новыми "
                             "параметрами связи после перезапуска.\r\n"));
    EXPECT_EQ(sim.Command("get 223"), "ok 1");
    EXPECT_EQ(sim.Command("get 153"), "ok 100");

    const auto again = RunTool(Args({"params", "write", "--all", File("link.qav510")}), home.Path());
    EXPECT_EQ(again.status, 0) << again.err.toStdString();
    EXPECT_EQ(again.err, QString());  // nothing the relay did not already have
}

// A relay that acknowledges a write and keeps its old value is caught by reading every written row back.
TEST_F(ParamsFileChecksTest, EveryWrittenRowIsReadBack) {
    // stick makes the simulator acknowledge writes to 153 while keeping its value of 60.
    ASSERT_EQ(sim.Command("stick 153"), "ok");
    WriteBytes(home / "back.qav510", "[QAV510config]\n151=40\n153=100\n");
    const auto run = RunTool(Args({"params", "write", File("back.qav510")}), home.Path());
    EXPECT_EQ(run.status, 1);
    // The message gives the value written and the value read back.
    EXPECT_EQ(run.err,
              QStringLiteral("Проверка записи: [ 153 адрес ] Tm average i : Время, за которое измеряется "
                             "среднее значение тока, с записано 100, в устройстве 60.\r\n"));
    // 151 was still written despite the failed check on 153.
    EXPECT_EQ(sim.Command("get 151"), "ok 40");
}

}  // namespace
}  // namespace qav::cli
