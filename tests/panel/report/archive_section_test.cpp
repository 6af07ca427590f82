// The report's section of the event archive, read from a real archive file written through the archive's own
// store: the period's bounds, the order, escaping in windows-1251 XHTML, an empty period, a long period, and
// an archive that cannot be read.
#include "archive_section.h"

#include <gtest/gtest.h>

#include <QStringDecoder>
#include <QXmlStreamReader>

#include "event_archive.h"
#include "event_store.h"
#include "journal_report.h"
#include "temp_dir.h"

namespace qav::panel {
namespace {

// Every event in these tests carries this relay tag, and each test reads one whole calendar month.
const archive::RelayTag kSectionRelay{QStringLiteral("127.0.0.1:5020"), 1, 15};
const ArchivePeriod kPeriod{QDate(2026, 11, 1), QDate(2026, 11, 30)};

// Fixed user and host let a row's source cell be checked as user@host.
archive::EventRecord At(archive::EventRecord event, QDate day, QTime time) {
    event.time = QDateTime(day, time);
    event.user = QStringLiteral("оператор");
    event.host = QStringLiteral("pc1");
    return event;
}

archive::EventRecord Command(const char* command, QDate day, QTime time) {
    return At(archive::CommandEvent(kSectionRelay, QString::fromLatin1(command)), day, time);
}

// The temp dir is declared before the path, so the path's initializer can already use it. The
// store lives only inside the constructor, so it is gone before any test reads the file.
struct ArchiveFile {
    explicit ArchiveFile(const std::vector<archive::EventRecord>& events) {
        archive::EventStore store;
        EXPECT_EQ(store.Open(file, true), archive::StoreStatus::Ok);
        EXPECT_EQ(store.Insert(events), archive::StoreStatus::Ok);
    }
    test::TempDir dir;
    std::filesystem::path file = archive::ArchivePath(dir.Path());
};

// The whole report with the section, as the viewer and a browser decode it.
QString ReportWith(const QString& section) {
    // Only the section differs between reports built here, so two reports can be compared text for
    // text.
    ReportInputs in;
    in.now = QDateTime(QDate(2026, 12, 1), QTime(8, 0));
    in.identity = 26;
    in.firmware = 15;
    in.archiveSection = section;
    // BuildReport yields windows-1251 bytes, so decoding with that code page reproduces what a
    // reader sees.
    return QStringDecoder("windows-1251").decode(BuildReport(*ReportTemplate(), in));
}

// The texts of the table cells of the page, in order; the page must be well-formed XHTML.
QStringList CellTexts(const QString& page) {
    // Cell text includes child elements. A parse error fails the test, so every report passed in
    // must be well-formed XHTML.
    QXmlStreamReader xml(page);
    QStringList cells;
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("td")) {
            cells << xml.readElementText(QXmlStreamReader::IncludeChildElements);
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return cells;
}

TEST(ReportArchiveSection, BothDaysOfThePeriodAreWholeAndEventsComeOldestFirst) {
    // The events are inserted out of order, so the read order must come from their times. The two
    // outside events sit a millisecond before the period and exactly at its end, proving both
    // bounds cover whole days.
    const ArchiveFile archive({
        Command("start", QDate(2026, 10, 31), QTime(23, 59, 59, 999)),
        Command("stop", QDate(2026, 11, 30), QTime(23, 59, 59, 999)),
        Command("reset", QDate(2026, 11, 1), QTime(0, 0)),
        Command("restart", QDate(2026, 11, 15), QTime(12, 0)),
        Command("start", QDate(2026, 12, 1), QTime(0, 0)),
    });
    const ArchiveExtract extract = ReadArchivePeriod(archive.file, kPeriod);
    ASSERT_TRUE(extract.readable) << extract.failure.toStdString();
    EXPECT_FALSE(extract.truncated);
    QStringList commands;
    for (const archive::EventRecord& event : extract.events) {
        commands << event.command;
    }
    EXPECT_EQ(commands, (QStringList{"reset", "restart", "stop"}));

    const QString report = ReportWith(ArchiveSectionHtml(extract, kPeriod));
    EXPECT_TRUE(report.contains(QStringLiteral("События архива с 01.11.2026 по 30.11.2026.")));
    const QStringList cells = CellTexts(report);
    // Two tables without rows above (9 header cells each), then the section's header and its three rows.
    constexpr qsizetype kColumns = 13;  // № and the window's six columns, with empty cells between
    // There are 18 header cells from the two empty alarm tables, then 4 rows of 13 cells: the
    // header and three events.
    ASSERT_EQ(cells.size(), 18 + 4 * kColumns);
    const QStringList header = cells.mid(18, kColumns);
    EXPECT_EQ(header[0], QStringLiteral("№"));
    EXPECT_EQ(header[2], QStringLiteral("Время"));
    EXPECT_EQ(header[12], QStringLiteral("Источник"));
    const QStringList last = cells.mid(18 + 3 * kColumns, kColumns);
    EXPECT_EQ(last[0], QStringLiteral("3"));
    // Rows are numbered by position, oldest first, and times are shown to the second, dropping the
    // 999 ms.
    EXPECT_EQ(last[2], QStringLiteral("30.11.2026 23:59:59"));
    EXPECT_EQ(last[8], archive::CommandEvent(kSectionRelay, QStringLiteral("stop")).text);
    EXPECT_EQ(last[10], QStringLiteral("оператор@pc1"));
}

TEST(ReportArchiveSection, NamesFromFilesAreEscapedAndCharactersBeyondTheCodePageKept) {
    // The origin carries markup, literal entity text and a control character. The cell later shows
    // the markup and "&amp;" as plain text, with the control character turned into a space.
    const QString origin = QStringLiteral("file:<script>alert(\"x\")</script>&amp;\x01.qav510");
    const ArchiveFile archive(
        {At(archive::ParamWriteEvent(kSectionRelay, 151, QStringLiteral("Iном"), 5.0, 5.5, origin),
            QDate(2026, 11, 2), QTime(9, 30))});
    const QString report = ReportWith(ArchiveSectionHtml(ReadArchivePeriod(archive.file, kPeriod), kPeriod));
    EXPECT_FALSE(report.contains(QStringLiteral("<script")));
    EXPECT_TRUE(report.contains(QStringLiteral("&lt;script&gt;")));
    // The arrow of the text has no byte in windows-1251: it is a character reference, never a "?".
    EXPECT_TRUE(report.contains(QStringLiteral("&#8594;")));
    EXPECT_FALSE(report.contains(QLatin1Char('?')));
    const QStringList cells = CellTexts(report);
    ASSERT_FALSE(cells.isEmpty());
    EXPECT_EQ(cells.back(), QStringLiteral("панель"));
    // The event text sits four cells before the source cell, at index 8 of 13.
    EXPECT_EQ(
        cells[cells.size() - 5],
        QStringLiteral("Параметр 151 (Iном): 5 → 5.5, file:<script>alert(\"x\")</script>&amp; .qav510"));
}

TEST(ReportArchiveSection, LongPeriodKeepsItsNewestEventsAndSaysSo) {
    const ArchiveFile archive({
        Command("start", QDate(2026, 11, 1), QTime(1, 0)),
        Command("stop", QDate(2026, 11, 2), QTime(1, 0)),
        Command("reset", QDate(2026, 11, 3), QTime(1, 0)),
        Command("restart", QDate(2026, 11, 4), QTime(1, 0)),
    });
    // With a limit of 3 the oldest event is dropped and the rest stay oldest first. A limit of 4
    // fits all four, so truncation means more events than the limit, not equal.
    const ArchiveExtract extract = ReadArchivePeriod(archive.file, kPeriod, 3);
    ASSERT_TRUE(extract.readable);
    EXPECT_TRUE(extract.truncated);
    ASSERT_EQ(extract.events.size(), 3u);
    EXPECT_EQ(extract.events.front().command, QStringLiteral("stop"));
    EXPECT_EQ(extract.events.back().command, QStringLiteral("restart"));
    EXPECT_TRUE(ArchiveSectionHtml(extract, kPeriod)
                    .contains(QStringLiteral("За период событий больше 3; показаны последние 3.")));
    EXPECT_FALSE(ReadArchivePeriod(archive.file, kPeriod, 4).truncated);
}

TEST(ReportArchiveSection, EmptyPeriodAndUnreadableArchiveStillGiveAWholeReport) {
    const ArchiveFile archive({Command("start", QDate(2026, 10, 1), QTime(1, 0))});
    const ArchiveExtract empty = ReadArchivePeriod(archive.file, kPeriod);
    EXPECT_TRUE(empty.readable);
    EXPECT_TRUE(empty.events.empty());
    const QString emptySection = ArchiveSectionHtml(empty, kPeriod);
    // An empty period gets a sentence instead of an empty table.
    EXPECT_TRUE(emptySection.contains(QStringLiteral("За выбранный период событий нет.")));
    EXPECT_FALSE(emptySection.contains(QStringLiteral("<table")));

    // Plain repeated bytes make a file that exists but does not open as a database, beside a path
    // that does not exist at all.
    const std::string notADatabase(4096, 'x');
    test::WriteBytes(archive.dir / "damaged.db", notADatabase);
    for (const std::filesystem::path& file : {archive.dir / "missing.db", archive.dir / "damaged.db"}) {
        const ArchiveExtract extract = ReadArchivePeriod(file, kPeriod);
        EXPECT_FALSE(extract.readable) << file;
        EXPECT_TRUE(extract.events.empty());
        // The failure text names the file, and the report still carries its closing line.
        EXPECT_TRUE(extract.failure.contains(QString::fromStdString(file.string())));
        const QString report = ReportWith(ArchiveSectionHtml(extract, kPeriod));
        EXPECT_TRUE(report.contains(QStringLiteral("Архив событий прочитать не удалось: "))) << file;
        EXPECT_TRUE(report.contains(QStringLiteral("Отчет создан панелью управления")));
        // Called only for its well-formedness check.
        CellTexts(report);
    }
    // A reader leaves a damaged archive to the program that writes it.
    EXPECT_EQ(test::FileBytes(archive.dir / "damaged.db"), notADatabase);
    EXPECT_FALSE(std::filesystem::exists(archive.dir / "missing.db"));
}

TEST(ReportArchiveSection, ReportWithoutTheSectionIsTheReportWithItLessTheSection) {
    const QString section = QStringLiteral("\r\n<p>СЕКЦИЯ</p>");
    QString with = ReportWith(section);
    const QString without = ReportWith(QString());
    // The section is inserted exactly once, as given. Removing it must leave exactly the report
    // built without a section.
    EXPECT_EQ(with.count(section), 1);
    EXPECT_EQ(with.remove(section), without);
    // After both alarm tables and their notes, before the closing line.
    EXPECT_GT(ReportWith(section).indexOf(section),
              without.indexOf(QStringLiteral("Аварии отсортированы снизу вверх")));
    // An empty section leaves no "%%" placeholder behind.
    EXPECT_FALSE(without.contains(QStringLiteral("%%")));
}

}  // namespace
}  // namespace qav::panel
