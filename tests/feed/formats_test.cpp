// The record as a JSON line and as Prometheus text, exactly as the contract writes them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <future>

#include "fifo_reader.h"
#include "json_format.h"
#include "prometheus_text.h"

namespace qav::feed {
namespace {

// A fixed instant at a +03:00 offset with milliseconds, so the JSON time must show both the offset
// and a three-digit fraction.
QDateTime Moscow() {
    return QDateTime(QDate(2026, 12, 13), QTime(15, 4, 5, 123), QTimeZone(3 * 3600));
}

// An online record with two currents, one value each at rows 33 and 36, status 5 and two alarms;
// every other row stays empty, so the tests see how empty rows are written.
RelayRecord Online() {
    RelayRecord record;
    record.time = Moscow();
    record.link = QStringLiteral("127.0.0.1:5020");
    record.address = 1;
    record.online = true;
    record.firmware = 15;
    record.values[0] = 45.5;
    record.values[1] = 45.4;
    record.values[36] = -80;
    record.values[33] = 0.812;
    record.status = 5;
    // The alarm set is built from a bit mask with bits 12 and 39 set, which JSON writes as [12,
    // 39] and the Prometheus text as two alarm lines.
    record.alarms = monitor::AlarmSet(1ull << 12 | 1ull << 39);
    return record;
}

TEST(JsonFormat, RecordAsTheContractWritesIt) {
    const QByteArray json = RecordJson(Online());
    QByteArray values = "45.5, 45.4";
    // Rows 2 to 54 are appended after the two currents, so the array holds 55 entries; empty rows
    // come out as null, and -80 has no fraction.
    for (int row = 2; row < 55; ++row) {
        values += row == 33 ? ", 0.812" : row == 36 ? ", -80" : ", null";
    }
    EXPECT_EQ(json.toStdString(),
              "{\"time\": \"2026-12-13T15:04:05.123+03:00\", \"link\": \"127.0.0.1:5020\", "
              "\"address\": 1, \"online\": true, \"firmware\": 15, \"values\": [" +
                  values.toStdString() + "], \"status\": 5, \"alarms\": [12, 39]}");
    // An offline record has no values, firmware, status or alarms, so its line ends with the error
    // text instead; the link's quote and the error's CR LF must come out as \" and \r\n, while
    // Cyrillic stays as plain UTF-8.
    const RelayRecord offline =
        OfflineRecord(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 6), QTimeZone::utc()),
                      QStringLiteral("/dev/tty\"x"), 7, QStringLiteral("Ошибка таймаута.\r\nНет ответа"));
    // UTC is written as +00:00 rather than Z, and 6 ms as .006.
    EXPECT_EQ(RecordJson(offline).toStdString(),
              "{\"time\": \"2026-01-02T03:04:05.006+00:00\", \"link\": \"/dev/tty\\\"x\", \"address\": 7, "
              "\"online\": false, \"error\": \"Ошибка таймаута.\\r\\nНет ответа\"}");
}

TEST(JsonFormat, EventsAndOffsetsWestOfGreenwich) {
    // A half-hour offset west of Greenwich checks both the minus sign and the minutes of the
    // offset: -05:30.
    AlarmEvent event{QDateTime(QDate(2026, 12, 13), QTime(9, 0), QTimeZone(-(5 * 3600 + 30 * 60))), 3,
                     AlarmEvent::Kind::kCleared, 12, 342};
    EXPECT_EQ(EventJson(event).toStdString(),
              "{\"time\": \"2026-12-13T09:00:00.000-05:30\", \"address\": 3, \"kind\": \"alarm_cleared\", "
              "\"alarm\": 12, \"value\": 342}");
    event.kind = AlarmEvent::Kind::kRaised;
    // With no value the key stays and holds null rather than being left out.
    event.value.reset();
    EXPECT_NE(EventJson(event).indexOf("\"kind\": \"alarm_raised\", \"alarm\": 12, \"value\": null}"), -1);
}

TEST(PrometheusText, FamiliesWithHelpAndTypeAndEscapedLabels) {
    RelayRecord online = Online();
    // A backslash, a quote and a newline in the link, which a label value must escape as \\, \"
    // and \n.
    online.link = QStringLiteral("C:\\a\"b\nc");
    const RelayRecord offline = OfflineRecord(Moscow(), QStringLiteral("x"), 2, QStringLiteral("e"));
    const QString text = QString::fromUtf8(PrometheusText({online, offline}));
    // The labels every line of the online relay starts with, link before address.
    const QString labels = QStringLiteral("link=\"C:\\\\a\\\"b\\nc\",address=\"1\"");
    for (const QString& line : {
             QStringLiteral("# TYPE qav510_online gauge"),
             QStringLiteral("qav510_online{%1} 1").arg(labels),
             QStringLiteral("qav510_online{link=\"x\",address=\"2\"} 0"),
             QStringLiteral("# TYPE qav510_value gauge"),
             QStringLiteral("qav510_value{%1,row=\"0\",name=\"Phase i1\",unit=\"А\"} 45.5").arg(labels),
             QStringLiteral("qav510_value{%1,row=\"33\",name=\"Cos A\",unit=\"\"} 0.812").arg(labels),
             QStringLiteral("qav510_value{%1,row=\"36\",name=\"Temp dat 1\",unit=\"°С\"} -80").arg(labels),
             QStringLiteral("# TYPE qav510_alarm gauge"),
             QStringLiteral("qav510_alarm{%1,row=\"12\",name=\"Umin\"} 1").arg(labels),
             QStringLiteral("qav510_alarm{%1,row=\"39\",name=\"Rated Inom\"} 1").arg(labels),
         }) {
        // Splitting on newlines makes each expected line match whole, not as a substring of a
        // longer line.
        EXPECT_TRUE(text.split(QLatin1Char('\n')).contains(line)) << line.toStdString();
    }
    // One HELP line for each of the three families: online, value and alarm.
    EXPECT_EQ(text.count(QStringLiteral("# HELP ")), 3);
    // The value lines expected are for rows 0, 1, 33 and 36, the only rows that hold a value.
    EXPECT_EQ(text.count(QStringLiteral("qav510_value{")), 4) << "rows without a value have no line";
    EXPECT_EQ(text.count(QStringLiteral("address=\"2\"")), 1) << "an offline relay: its online line only";
    // The text ends with a newline, as the Prometheus text format requires for its last line.
    EXPECT_TRUE(text.endsWith(QLatin1Char('\n')));
}

TEST(PrometheusText, FileReplacedWholeOrLeftAlone) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("qav510.prom"));
    // An empty string means the file was replaced; a non-empty one is the error text, as the
    // missing folder below shows.
    ASSERT_EQ(ReplaceFile(path, "one\n"), QString());
    ASSERT_EQ(ReplaceFile(path, "two\n"), QString());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "two\n");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("qav510.prom")})
        << "no temporary file left";
    // A path whose folder does not exist fails and returns a reason.
    EXPECT_NE(ReplaceFile(dir.filePath(QStringLiteral("missing/qav510.prom")), "x"), QString());
}

// The collector's folder may hold a link to the file, or a FIFO that another program reads: the link stays a
// link and its target is replaced; the FIFO is written into, never replaced by a regular file.
TEST(PrometheusText, ALinkStaysAndAFifoIsWrittenThrough) {
    QTemporaryDir dir;
    const std::filesystem::path root = dir.path().toStdString();
    std::filesystem::create_directory(root / "data");
    QFile old(QString::fromStdString((root / "data/qav510.prom").string()));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.close();
    // A relative link target, resolved against the link's own folder.
    std::filesystem::create_symlink("data/qav510.prom", root / "link.prom");
    ASSERT_EQ(ReplaceFile(QString::fromStdString((root / "link.prom").string()), "one\n"), QString());
    ASSERT_EQ(ReplaceFile(QString::fromStdString((root / "link.prom").string()), "two\n"), QString());
    // The writes went through the link: it is still a symlink, and its target holds the second
    // content.
    EXPECT_TRUE(std::filesystem::is_symlink(root / "link.prom"));
    QFile target(QString::fromStdString((root / "data/qav510.prom").string()));
    ASSERT_TRUE(target.open(QIODevice::ReadOnly));
    EXPECT_EQ(target.readAll(), "two\n");
    EXPECT_EQ(QDir(QString::fromStdString((root / "data").string())).entryList(QDir::Files).size(), 1)
        << "no temporary file left beside the target";

    const std::filesystem::path fifo = root / "fifo.prom";
    // The FIFO must exist before the write, or a regular file would be made in its place.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A writer opening a FIFO normally waits for a reader, so the reader runs on its own thread
    // first and is given five seconds.
    std::future<std::string> read = std::async(
        std::launch::async, [&fifo] { return qav::test::ReadFifoFor(fifo, std::chrono::seconds(5)); });
    ASSERT_EQ(ReplaceFile(QString::fromStdString(fifo.string()), "# pass\n"), QString());
    // get() waits for the reader, which must have received exactly the bytes written.
    EXPECT_EQ(read.get(), "# pass\n");
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
}

}  // namespace
}  // namespace qav::feed
