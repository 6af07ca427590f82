// The formats of `qav510 events`: the JSON Lines members of each kind, and CSV cells quoted where needed.
#include <gtest/gtest.h>

#include <QTimeZone>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <thread>

#include "event_format.h"
#include "relay_events.h"

namespace qav::archive {
namespace {

// Fixes time, user and host, so each expected line is constant. The +03:00 offset of the time must
// appear in the output as given.
EventRecord Fixed(EventRecord event) {
    event.time = QDateTime::fromString(QStringLiteral("2026-12-13T15:04:05.123+03:00"), Qt::ISODateWithMs);
    event.user = QStringLiteral("ivan");
    event.host = QStringLiteral("pc1");
    return event;
}

// The link, address and firmware that the JSON cases show as "link", "address" and "firmware".
const RelayTag kTcpRelay{QStringLiteral("127.0.0.1:5020"), 1, 15};

// Each case expects only the members of its own kind. The gap, whose firmware is nullopt, has no
// "firmware"; the settings event has no link, address or firmware at all. Values that are nullopt
// are written as null.
TEST(EventFormat, JsonLinesCarryTheMembersOfTheirKindOnly) {
    struct Case {
        EventRecord event;
        const char* json;
    };
    EventRecord tool = CommandEvent(kTcpRelay, QStringLiteral("restart"));
    // A Tool source is written as "qav510" in the JSON.
    tool.source = EventSource::Tool;
    const Case cases[] = {
        {JournalEvent(kTcpRelay, 0, 57, QStringLiteral("2026-12-13T15:04:01"), 4),
         R"({"time": "2026-12-13T15:04:05.123+03:00", "kind": "journal", "link": "127.0.0.1:5020", "address": 1, )"
         R"("firmware": 15, "user": "ivan", "host": "pc1", "source": "panel", )"
         R"("text": "Журнал реле: Максимальный ток фазы, 5.7 А, время реле 13.12.2026 15:04:01", )"
         R"("alarm": 0, "value": 5.7, "relay_time": "2026-12-13T15:04:01"})"},
        {GapEvent({QStringLiteral("/dev/ttyUSB0"), 3, std::nullopt}, std::nullopt),
         R"({"time": "2026-12-13T15:04:05.123+03:00", "kind": "gap", "link": "/dev/ttyUSB0", "address": 3, )"
         R"("user": "ivan", "host": "pc1", "source": "panel", "text": "Пропуск в журнале реле: журнал переполнился )"
         R"(с прошлого чтения, часть записей может быть утрачена", "lost": null})"},
        {AlarmEvent(kTcpRelay, true, 30, std::nullopt),
         R"({"time": "2026-12-13T15:04:05.123+03:00", "kind": "alarm_raised", "link": "127.0.0.1:5020", )"
         R"("address": 1, "firmware": 15, "user": "ivan", "host": "pc1", "source": "panel", )"
         R"("text": "Авария: %1, —", "alarm": 30, "value": null})"},
        {tool,
         R"({"time": "2026-12-13T15:04:05.123+03:00", "kind": "command", "link": "127.0.0.1:5020", "address": 1, )"
         R"("firmware": 15, "user": "ivan", "host": "pc1", "source": "qav510", "text": "Команда: перезапуск", )"
         R"("command": "restart"})"},
        {ParamWriteEvent(kTcpRelay, 151, QStringLiteral("Iн \"A\""), 5, 5.5, QStringLiteral("editor")),
         R"({"time": "2026-12-13T15:04:05.123+03:00", "kind": "param_write", "link": "127.0.0.1:5020", )"
         R"("address": 1, "firmware": 15, "user": "ivan", "host": "pc1", "source": "panel", )"
         R"("text": "Параметр 151 (Iн \"A\"): 5 → 5.5, editor", "register": 151, "name": "Iн \"A\"", )"
         R"("old": 5, "new": 5.5, "origin": "editor"})"},
        {SettingsEvent(QStringLiteral("Настройки программы сохранены")),
         R"({"time": "2026-12-13T15:04:05.123+03:00", "kind": "settings", "user": "ivan", "host": "pc1", )"
         R"("source": "panel", "text": "Настройки программы сохранены"})"},
    };
    for (const Case& c : cases) {
        // The alarm case expects %1 in its text, filled here by AlarmDescription(30), so the
        // description is not written into the test. The name with quotes in the parameter case
        // must come out escaped as \".
        const QString expected = QString::fromUtf8(c.json).arg(AlarmDescription(30));
        EXPECT_EQ(QString::fromUtf8(EventJsonLine(Fixed(c.event))), expected);
    }
}

TEST(EventFormat, CsvQuotesCellsWithSeparatorsQuotesOrLineBreaks) {
    // A cell holding a separator, quotes or a line break is wrapped in quotes, each inner quote is
    // doubled, and the line break stays inside the quotes.
    EventRecord event = Fixed(SettingsEvent(QStringLiteral("a;b \"c\"\nd")));
    EXPECT_EQ(
        QString::fromUtf8(EventCsvLine(event)),
        QStringLiteral(
            "2026-12-13T15:04:05.123+03:00;settings;;;;ivan;pc1;panel;\"a;b \"\"c\"\"\nd\";;;;;;;;;;;;\n"));
    // The line has one semicolon more than the header, the one inside the quoted text.
    EXPECT_EQ(CsvHeader().count(';'), EventCsvLine(event).count(';') - 1);  // one inside the text
}

TEST(EventFormat, LocalTimeCarriesANumericOffsetNeverZ) {
    const QDateTime utc =
        QDateTime::fromString(QStringLiteral("2026-12-13T15:04:05.007Z"), Qt::ISODateWithMs);
    EXPECT_EQ(IsoLocalTime(utc.toOffsetFromUtc(0)), QStringLiteral("2026-12-13T15:04:05.007+00:00"));
    // Example: an offset of -(3 * 3600 + 1800) is -12600 s, or -03:30, so 15:04:05 UTC becomes
    // 11:34:05.
    EXPECT_EQ(IsoLocalTime(utc.toOffsetFromUtc(-(3 * 3600 + 1800))),
              QStringLiteral("2026-12-13T11:34:05.007-03:30"));
}

TEST(EventFormat, StampsWriteTheLocalTimeOfTheirMomentAsQtWrites) {
    const char* moments[] = {"1969-12-31T23:59:59.999Z", "1970-01-01T00:00:00.000Z",
                             "2000-02-29T12:00:00.001Z", "2024-02-29T23:30:00.500Z",
                             "2026-12-31T22:30:00.050Z", "2100-03-01T00:00:00.000Z",
                             "1900-01-01T05:00:00.000Z", "9999-12-31T05:00:00.000Z"};
    // The moments cover a time before the epoch, the epoch, leap days and distant centuries. The
    // offsets run from -12 h to +14 h and include half-hour and quarter-hour ones.
    const int offsets[] = {0, 3 * 3600, -(3 * 3600 + 1800), 14 * 3600, -12 * 3600, 5 * 3600 + 45 * 60};
    for (const char* moment : moments) {
        const QDateTime utc = QDateTime::fromString(QString::fromLatin1(moment), Qt::ISODateWithMs);
        for (const int offset : offsets) {
            const QDateTime time = AtOffset(utc.toMSecsSinceEpoch(), offset);
            // QDateTime equality compares instants, so this checks that AtOffset keeps the moment
            // and changes only its offset.
            ASSERT_EQ(time, utc);
            EXPECT_EQ(StampText(time, StampStyle::Text),
                      time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")))
                << moment << " " << offset;
            EXPECT_EQ(StampText(time, StampStyle::DayFirst),
                      time.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")))
                << moment << " " << offset;
            EXPECT_EQ(StampText(time, StampStyle::Iso),
                      time.toString(Qt::ISODateWithMs).replace(QStringLiteral("Z"), QStringLiteral("+00:00")))
                << moment << " " << offset;
        }
    }
    // A local time of the system's zone, as a caller may give one.
    const QDateTime local(QDate(2026, 7, 1), QTime(9, 8, 7, 6));
    EXPECT_EQ(StampText(local, StampStyle::Text), QStringLiteral("2026-07-01 09:08:07.006"));
    // An invalid QDateTime gives an empty string.
    EXPECT_EQ(StampText(QDateTime(), StampStyle::Iso), QString());
}

// The time zone for the scope of a test, as the environment's TZ names it.
class ZoneScope {
public:
    // The old value is copied into a std::string, because the pointer returned by getenv may be
    // invalidated by setenv. The destructor restores the old value, or unsets TZ if there was
    // none, and tzset makes the C library read TZ again each time.
    explicit ZoneScope(const char* zone) : had_(std::getenv("TZ") != nullptr) {
        if (had_) {
            old_ = std::getenv("TZ");
        }
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ZoneScope() {
        had_ ? setenv("TZ", old_.c_str(), 1) : unsetenv("TZ");
        tzset();
    }

private:
    bool had_;
    std::string old_;
};

TEST(EventFormat, NowCarriesTheOffsetOfTheZoneSetAtMostASecondBefore) {
    // In a POSIX TZ string the sign is inverted, so "IST-5:30" is 5 h 30 min east of UTC, an
    // offset of +19800 s.
    const ZoneScope india("IST-5:30");
    // The zone's rules are looked at again once a second.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    const QDateTime now = LocalNow();
    EXPECT_EQ(now.offsetFromUtc(), 5 * 3600 + 1800);
    // The stamp must also lie within a second of the real clock.
    EXPECT_LT(std::abs(now.toMSecsSinceEpoch() - QDateTime::currentMSecsSinceEpoch()), 1000);
    EXPECT_TRUE(IsoLocalTime(now).endsWith(QStringLiteral("+05:30")));
}

}  // namespace
}  // namespace qav::archive
