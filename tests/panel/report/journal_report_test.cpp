// The alarm-journal report: template expansion, the journal's ring walk and row texts, and a whole report
// written from the relay simulator's journal, read back as windows-1251 XHTML.
#include "journal_report.h"

#include <gtest/gtest.h>

#include <QStringDecoder>
#include <QStringEncoder>
#include <QXmlStreamReader>
#include <map>

#include "QAV508DLL.h"
#include "sim_process.h"
#include "temp_dir.h"

namespace qav::panel {
namespace {

// Helpers that convert between text and the windows-1251 bytes the report is built in.
QByteArray Cp1251(const QString& text) {
    return QStringEncoder("windows-1251").encode(text);
}

QString FromCp1251(const QByteArray& bytes) {
    return QStringDecoder("windows-1251").decode(bytes);
}

// Fixed inputs: 5 March 2026 07:08:09, identity 26, firmware 15 and address 7. The two row blocks
// are the short literals <J> and <P>, so expansion results stay small.
ReportInputs SampleInputs() {
    ReportInputs in;
    in.now = QDateTime(QDate(2026, 3, 5), QTime(7, 8, 9));
    in.identity = 26;
    in.firmware = 15;
    in.address = 7;
    in.journalRows = QStringLiteral("<J>");
    in.panelRows = QStringLiteral("<P>");
    return in;
}

struct ExpansionCase {
    QByteArray templateBytes;
    QString expected;
};

TEST(JournalReportTemplate, MarkersAreExpandedAsTheRulesSay) {
    const QByteArray fifty(50, 'B');
    // Each template goes in as bytes and comes out as text after decoding. %%NAME%% markers become
    // values and unknown names vanish. A marker that opens but never closes is dropped through to
    // the end, as in "5%%" and "<%%DEVICE_LAN". The date is unpadded (5.3.2026), while the time is
    // padded (07:08:09).
    const std::vector<ExpansionCase> cases = {
        {"a%%DEVICE_LAN%%b", "a7b"},
        {"%%CURRENT_DATE%% %%CURRENT_TIME%%", "5.3.2026 07:08:09"},
        {"%%DEVICE_NAME%%|%%DEVICE_NAMES%%", "\"КАВ-510\" : ID_26|\"КАВ-510\" : ID_26"},
        {"%%DEVICE_FIRMWARE%%", "15"},
        {"x%%OTHER%%y", "xy"},
        {"[%%EVENT_TABLE_DEVICE%%][%%EVENT_TABLE_DATA%%]", "[<J>][<P>]"},
        {"100% sure, 5%%", "100% sure, 5"},
        // 50 characters are still a name (unknown, so removed); the 51st abandons it and is text again.
        {"<%%" + fifty + "%%>", "<>"},
        {"<%%" + fifty + "C rest>", "<C rest>"},
        {"<%%DEVICE_LAN", "<"},
    };
    // The case index is printed so that a failure names its row.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(FromCp1251(BuildReport(cases[i].templateBytes, SampleInputs())), cases[i].expected)
            << "case " << i;
    }
    // The output is also compared as bytes, which shows the device name really is encoded in
    // windows-1251.
    EXPECT_EQ(BuildReport("%%DEVICE_NAME%%", SampleInputs()), Cp1251(QStringLiteral("\"КАВ-510\" : ID_26")));
}

TEST(JournalReportRows, StampsAndValuesOfEntries) {
    // The arguments are the minute-second, day-hour and year-month words in BCD. For example,
    // 0x1912 gives year 2019 and month 12, and date and time are separated by two spaces.
    EXPECT_EQ(JournalStampText(0x2315, 0x1406, 0x1912), QStringLiteral("14.12.2019  06:23:15"));
    EXPECT_EQ(JournalStampText(0x0000, 0x0100, 0x0001), QStringLiteral("01.01.2000  00:00:00"));
    // JournalValueText(code, value) scales the value by the code's divisor and appends its unit.
    // Code 0 divides 57 by 10 into 5.7 with unit А; without a unit a trailing space remains.
    EXPECT_EQ(JournalValueText(0, 57), QStringLiteral("5.7 А"));     // divisor 10
    EXPECT_EQ(JournalValueText(1, 7), QStringLiteral("7 "));         // divisor 0, no unit
    EXPECT_EQ(JournalValueText(30, 1234), QStringLiteral("1234 "));  // divisor 1
    EXPECT_EQ(JournalValueText(12, 380), QStringLiteral("380 В"));
}

// A relay's registers as a table; registers missing from it fail to read.
struct TableRelay {
    // registers maps an address to its word. reads logs the first address of every read, in order,
    // so tests can see which entries the walk touched.
    std::map<int32_t, uint16_t> registers;
    std::vector<int32_t> reads;

    // Fills the buffer big-endian, two bytes per register, and returns the byte count. A buffer
    // smaller than 2*count gives MB_ERR_BUFFER, and any missing register gives MB_ERR_TIMEOUT,
    // with earlier registers already written.
    int32_t Read(int32_t first, int32_t count, uint8_t* buffer, int32_t size) {
        reads.push_back(first);
        if (2 * count > size) {
            return MB_ERR_BUFFER;
        }
        for (int32_t k = 0; k < count; ++k) {
            const auto found = registers.find(first + k);
            if (found == registers.end()) {
                return MB_ERR_TIMEOUT;
            }
            buffer[2 * k] = static_cast<uint8_t>(found->second >> 8);
            buffer[2 * k + 1] = static_cast<uint8_t>(found->second);
        }
        return 2 * count;
    }
    // Entry index occupies five registers starting at 1000 + 5*index: the code first, then four
    // words of 0x0101.
    void Entry(int index, uint16_t code) {
        const int32_t first = 1000 + 5 * index;
        registers[first] = code;
        for (int32_t k = 1; k < 5; ++k) {
            registers[first + k] = 0x0101;
        }
    }
    RegisterRead Reader() {
        return [this](int32_t f, int32_t c, uint8_t* b, int32_t s) { return Read(f, c, b, s); };
    }
};

TEST(JournalReportRows, UnreadableNewestIndexStartsAtZeroAndUnreadableEntriesLeaveNoGap) {
    TableRelay relay;  // register 75 missing
    relay.Entry(0, 5);
    relay.Entry(48, 6);  // 49 missing: skipped
    relay.Entry(47, 0xFFFF);
    relay.Entry(46, 7);  // after the end of the table: never read
    const QString rows = JournalRows(relay.Reader());
    // With register 75 unreadable the walk starts at entry 0 (address 1000). It wraps to 49
    // (1245), whose failed read is skipped, moves on to 48 (1240) and stops at 47 (1235), whose
    // code 0xFFFF marks an empty entry. Entry 46 is never read.
    EXPECT_EQ(relay.reads, (std::vector<int32_t>{75, 1000, 1245, 1240, 1235}));
    // Only entries 0 and 48 make rows, and entry 48's row is numbered 2, with no gap left for 49.
    EXPECT_EQ(rows.count(QStringLiteral("<tr")), 2);
    EXPECT_TRUE(
        rows.contains(QStringLiteral("<td align=\"center\">2</td>\r\n<td></td>\r\n<td>Затянутый пуск")));
}

TEST(JournalReportRows, NewestIndexOutsideTheRingStartsAtZero) {
    TableRelay relay;
    // 60 is past the last index, 49, so the walk starts at entry 0, which is empty, and yields no
    // rows.
    relay.registers[75] = 60;
    relay.Entry(0, 0xFFFF);
    EXPECT_EQ(JournalRows(relay.Reader()), QString());
    EXPECT_EQ(relay.reads, (std::vector<int32_t>{75, 1000}));
}

TEST(JournalReportRows, PanelRowsInListOrderWithTimeBeforeDate) {
    // Every row is prefixed with CRLF. So the first row's "</tr>\r\n" includes the next row's
    // prefix, while the last row ends at "</tr>". The last cell holds the entry's fifth field (25,
    // then 0).
    EXPECT_EQ(PanelRows({}), QString());
    const QString rows = PanelRows({{QStringLiteral("Обрыв фазы"), QStringLiteral("-"),
                                     QStringLiteral("10:11:12"), QStringLiteral("01.02.2026"), 25},
                                    {QStringLiteral("Максимальный ток фазы"), QStringLiteral("52.0 А"),
                                     QStringLiteral("09:00:00"), QStringLiteral("01.02.2026"), 0}});
    EXPECT_TRUE(rows.startsWith(QStringLiteral(
        "\r\n<tr style=\"background-color: #8080FF\">\r\n<td align=\"center\">1</td>\r\n<td></td>\r\n"
        "<td>Обрыв фазы</td>\r\n<td></td>\r\n<td align=\"center\">10:11:12 01.02.2026</td>\r\n<td></td>\r\n"
        "<td align=\"center\">-</td>\r\n<td></td>\r\n<td align=\"center\">25</td>\r\n</tr>\r\n")));
    EXPECT_TRUE(rows.endsWith(QStringLiteral("<td align=\"center\">0</td>\r\n</tr>")));
}

// The simulator's journal, registers forced through its control channel.
class JournalReportSim : public testing::Test {
protected:
    // Each test gets its own simulator and connects to it with I/O timeout 1000. TearDown closes
    // the connection.
    void SetUp() override {
        ASSERT_EQ(TCP_Open(u"127.0.0.1", sim_.TcpPort()), 0);
        DLL_SetIOTimeout(1000);
    }
    void TearDown() override { TCP_Close(); }

    // Writes one register in decimal over the simulator's control channel and fails the test
    // unless the reply starts with "ok".
    void Set(int32_t reg, uint16_t value) {
        ASSERT_EQ(sim_.Command("set " + std::to_string(reg) + " " + std::to_string(value)).rfind("ok", 0),
                  0u);
    }
    // Writes an entry's five words in order: code, value, minutes-seconds, day-hour and
    // year-month.
    void Entry(int index, uint16_t code, uint16_t value, uint16_t minSec, uint16_t dayHour,
               uint16_t yearMonth) {
        int32_t reg = 1000 + 5 * index;
        for (const uint16_t word : {code, value, minSec, dayHour, yearMonth}) {
            Set(reg++, word);
        }
    }

    test::SimProcess sim_;
};

TEST_F(JournalReportSim, RingIsWalkedBackwardsFromTheNewestEntry) {
    // With newest index 3, rows come from entries 3, 2, 1 and 0, then wrap to 49 and stop at the
    // empty 48. That makes five rows, numbered 1 to 5.
    Set(75, 3);
    Entry(3, 0, 57, 0x2315, 0x1406, 0x1912);
    Entry(2, 1, 7, 0x0000, 0x0100, 0x0101);
    Entry(1, 30, 1234, 0x0000, 0x0100, 0x0101);
    Entry(0, 12, 380, 0x0000, 0x0100, 0x0101);
    Entry(49, 2, 15, 0x5959, 0x3123, 0x9912);
    Entry(48, 0xFFFF, 0, 0, 0, 0);
    Entry(47, 5, 1, 0x0000, 0x0100, 0x0101);  // beyond the empty entry
    const QString rows = JournalRows(LinkRegisterRead(1, 1));
    EXPECT_EQ(rows.count(QStringLiteral("<tr")), 5);
    const QStringList expected = {
        QStringLiteral(
            "<td align=\"center\">1</td>\r\n<td></td>\r\n<td>Максимальный ток фазы</td>\r\n<td></td>\r\n"
            "<td align=\"center\">14.12.2019  06:23:15</td>\r\n<td></td>\r\n"
            "<td align=\"center\">5.7 А</td>\r\n<td></td>\r\n<td align=\"center\">0</td>"),
        QStringLiteral("<td align=\"center\">2</td>\r\n<td></td>\r\n<td>Тепловая перегрузка</td>"),
        QStringLiteral("<td align=\"center\">1234 </td>\r\n<td></td>\r\n<td align=\"center\">30</td>"),
        QStringLiteral("<td align=\"center\">380 В</td>\r\n<td></td>\r\n<td align=\"center\">12</td>"),
        QStringLiteral(
            "<td align=\"center\">5</td>\r\n<td></td>\r\n<td>Замыкание на землю</td>\r\n<td></td>\r\n"
            "<td align=\"center\">31.12.2099  23:59:59</td>\r\n<td></td>\r\n<td align=\"center\">1.5 А</td>"),
    };
    // Each part must be found at or after the previous match, so the rows are checked in order. A
    // missing part gives -1 and fails, and at never moves backwards.
    qsizetype at = 0;
    for (const QString& part : expected) {
        const qsizetype found = rows.indexOf(part, at);
        EXPECT_GE(found, at) << part.toStdString();
        at = std::max(at, found);
    }
    // Code 5 in entry 47 lies past the empty entry, so it must never be reached.
    EXPECT_FALSE(rows.contains(QStringLiteral("Минимальный ток по фазе")));
}

TEST_F(JournalReportSim, ReportFileIsWindows1251XhtmlThatOverwritesAnOldOne) {
    // One real entry followed by an empty one at 49 gives exactly one journal row.
    Set(75, 0);
    Entry(0, 0, 57, 0x2315, 0x1406, 0x1912);
    Entry(49, 0xFFFF, 0, 0, 0, 0);
    test::TempDir dir;
    const std::filesystem::path file = dir / "report.html";
    // The older 10000-byte file must be fully replaced; the check below looks for any leftover run
    // of ten x.
    test::WriteBytes(file, std::string(10000, 'x'));

    ReportInputs in = SampleInputs();
    in.journalRows = JournalRows(LinkRegisterRead(1, 1));
    in.panelRows = PanelRows({});
    // WriteReport returns nullopt on success.
    ASSERT_EQ(WriteReport(file, in), std::nullopt);

    const QByteArray bytes = QByteArray::fromStdString(test::FileBytes(file));
    // There is no UTF-8 byte order mark: the file is plain windows-1251 and declares that charset
    // itself.
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_FALSE(bytes.contains('x' + QByteArray(9, 'x')));
    EXPECT_TRUE(bytes.contains(Cp1251(QStringLiteral("Журнал аварий КАВ-510"))));
    EXPECT_TRUE(bytes.contains("charset=windows-1251"));
    const QString text = FromCp1251(bytes);
    EXPECT_TRUE(text.contains(QStringLiteral("Сгенерирован 5.3.2026 в 07:08:09")));
    EXPECT_TRUE(text.contains(QStringLiteral("Название устройства: \"КАВ-510\" : ID_26")));
    EXPECT_TRUE(text.contains(QStringLiteral("Сетевой адрес: 7")));
    EXPECT_EQ(text.count(QStringLiteral("<tr")), 3);  // two header rows, one journal entry
    EXPECT_FALSE(text.contains(QStringLiteral("%%")));

    // The decoded text must parse as XML. The 27 cells are the journal row's nine plus eighteen in
    // the two header rows.
    QXmlStreamReader xml(text);
    int cells = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("td")) {
            ++cells;
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(cells, 27);
}

TEST(JournalReportFile, UnwritableFileIsReportedAndNothingIsWritten) {
    test::TempDir dir;
    const std::filesystem::path file = dir / "missing" / "report.html";
    // The missing parent folder makes the write fail, no file is left behind, and the failure box
    // carries the disk message.
    EXPECT_EQ(WriteReport(file, SampleInputs()), ReportFailure::FileNotWritten);
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(ReportFailureBox(ReportFailure::FileNotWritten).text,
              QStringLiteral(
                  "Невозможно создать файл отчета. Нет доступа к диску или недостаточно свободного места."));
}

}  // namespace
}  // namespace qav::panel
