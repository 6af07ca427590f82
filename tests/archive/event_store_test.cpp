// The archive's file: what is written comes back whole, the queries select and order, and journal entries
// that another reader archived already are not archived twice.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <QTimeZone>

#include "event_archive.h"
#include "event_store.h"
#include "relay_events.h"
#include "temp_dir.h"

namespace qav::archive {
namespace {

using test::TempDir;

// Text that does not parse gives an invalid QDateTime.
QDateTime At(const char* iso) {
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs);
}

EventRecord Stamped(EventRecord event, const char* iso) {
    event.time = At(iso);
    event.user = QStringLiteral("оператор");
    event.host = QStringLiteral("pc1");
    return event;
}

const RelayTag kRelay{QStringLiteral("127.0.0.1:5020"), 1, 15};

// One event of each kind, with some members left nullopt, must come back equal in every member,
// including the offset of its time.
TEST(EventStore, EveryMemberOfEveryKindComesBack) {
    TempDir dir;
    EventStore store;
    ASSERT_EQ(store.Open(ArchivePath(dir.Path()), true), StoreStatus::Ok);
    const std::vector<EventRecord> events{
        Stamped(JournalEvent(kRelay, 0, 57, QStringLiteral("2026-12-13T15:04:05"), 7),
                "2026-12-13T15:04:06.001+03:00"),
        Stamped(GapEvent(kRelay, std::nullopt), "2026-12-13T15:04:06.002+03:00"),
        Stamped(GapEvent(kRelay, 12), "2026-12-13T15:04:06.003+03:00"),
        Stamped(AlarmEvent(kRelay, false, 30, std::nullopt), "2026-12-13T15:04:06.004+03:00"),
        Stamped(CommandEvent(kRelay, QStringLiteral("restart")), "2026-12-13T15:04:06.005+03:00"),
        Stamped(ParamWriteEvent(kRelay, 151, QStringLiteral("Iном"), std::nullopt, 5.5,
                                QStringLiteral("file:a.qav510")),
                "2026-12-13T15:04:06.006-05:30"),
        Stamped(ClockSyncEvent(kRelay, QStringLiteral("2019-01-01T00:00:00"),
                               QStringLiteral("2026-12-13T15:04:07"), true),
                "2026-12-13T15:04:06.007+00:00"),
        Stamped(SettingsEvent(QStringLiteral("Настройки сохранены")), "2026-12-13T15:04:06.008+03:00"),
    };
    ASSERT_EQ(store.Insert(events), StoreStatus::Ok);
    std::vector<EventRecord> back;
    ASSERT_EQ(store.Query({}, back), StoreStatus::Ok);
    // In the order of the moments: 15:04 at +00:00 and at -05:30 come after 15:04 at +03:00.
    const std::size_t order[] = {0, 1, 2, 3, 4, 7, 6, 5};
    ASSERT_EQ(back.size(), events.size());
    for (std::size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(back[i], events[order[i]]) << i;
    }
    // Each record keeps its own offset, not only the instant it names.
    EXPECT_EQ(back.back().time.offsetFromUtc(), -(5 * 3600 + 1800));
}

TEST(EventStore, QueriesSelectByTimeKindAndTextInAnyCase) {
    TempDir dir;
    EventStore store;
    ASSERT_EQ(store.Open(ArchivePath(dir.Path()), true), StoreStatus::Ok);
    ASSERT_EQ(store.Insert(std::vector<EventRecord>{
                  Stamped(CommandEvent(kRelay, QStringLiteral("start")), "2026-11-30T23:59:59.999+03:00"),
                  Stamped(CommandEvent(kRelay, QStringLiteral("stop")), "2026-12-01T00:00:00.000+03:00"),
                  Stamped(PasswordFailedEvent(QStringLiteral("настройки")), "2026-12-15T10:00:00.000+03:00"),
                  Stamped(CommandEvent(kRelay, QStringLiteral("reset")), "2026-12-31T23:59:59.999+03:00"),
                  Stamped(CommandEvent(kRelay, QStringLiteral("start")), "2027-01-01T00:00:00.000+03:00"),
              }),
              StoreStatus::Ok);
    const auto commands = [&](const EventQuery& query) {
        std::vector<EventRecord> out;
        EXPECT_EQ(store.Query(query, out), StoreStatus::Ok);
        QStringList names;
        for (const EventRecord& e : out) {
            // Events without a command are named by their kind, as the password failure is.
            names << (e.command.isEmpty() ? KindName(e.kind) : e.command);
        }
        return names.join(QLatin1Char(','));
    };
    EventQuery december;
    december.since = At("2026-12-01T00:00:00.000+03:00");
    december.until = At("2026-12-31T23:59:59.999+03:00");
    // Both bounds are inclusive: the events at 00:00:00.000 and at 23:59:59.999 are in, while the
    // one a millisecond before and the one in 2027 are out.
    EXPECT_EQ(commands(december), QStringLiteral("stop,password_failed,reset"));
    december.kinds = {EventKind::Command};
    december.newestFirst = true;
    // With newestFirst set, the order is reversed, and the kind filter leaves out the password
    // failure.
    EXPECT_EQ(commands(december), QStringLiteral("reset,stop"));
    EventQuery text;
    text.text = QStringLiteral("СБРОС");
    EXPECT_EQ(commands(text), QStringLiteral("reset"));
    // The search also matches the user, in any case, so every event matches. The limit of 2 then
    // keeps the first two in oldest-first order.
    text.text = QStringLiteral("оПеРаТоР");  // the user
    text.limit = 2;
    EXPECT_EQ(commands(text), QStringLiteral("start,stop"));
}

TEST(EventStore, JournalEntriesArchivedByAnotherReaderAreLeftOut) {
    TempDir dir;
    EventStore first;
    EventStore second;
    // Two stores open on one file, as two programs would be.
    ASSERT_EQ(first.Open(ArchivePath(dir.Path()), true), StoreStatus::Ok);
    ASSERT_EQ(second.Open(ArchivePath(dir.Path()), true), StoreStatus::Ok);
    const auto entry = [](int position, int value) {
        return JournalEvent(kRelay, 3, static_cast<uint16_t>(value), QStringLiteral("2026-12-13T15:04:05"),
                            position);
    };
    // Both programs read entries 10-12; the second then also read 13. Same stamp, row and value: only the
    // place tells them apart.
    ASSERT_EQ(first.Insert(std::vector<EventRecord>{entry(10, 1), entry(11, 1), entry(12, 1)}),
              StoreStatus::Ok);
    // Of the second store's four entries, only position 13 is new. Entries 10 to 12 are already
    // there from the first store and are not added again.
    ASSERT_EQ(second.Insert(std::vector<EventRecord>{entry(10, 1), entry(11, 1), entry(12, 1), entry(13, 1)}),
              StoreStatus::Ok);
    // Another relay's entries are its own.
    EventRecord other = entry(13, 1);
    other.relay.address = 2;
    // The same position for address 2 counts as a separate entry and is stored.
    ASSERT_EQ(second.Insert(std::vector<EventRecord>{other}), StoreStatus::Ok);
    std::vector<EventRecord> all;
    ASSERT_EQ(first.Query({}, all), StoreStatus::Ok);
    std::vector<int> positions;
    for (const EventRecord& e : all) {
        // Packs address and position into one number. Example: address 1 at position 10 gives 110,
        // and address 2 at position 13 gives 213.
        positions.push_back(*e.position + 100 * *e.relay.address);
    }
    EXPECT_EQ(positions, (std::vector<int>{110, 111, 112, 113, 213}));
    // The last entry known for the relay is the one at position 13, added through the other store.
    EXPECT_EQ(first.LastJournalEntry(kRelay.link, 1)->position, 13);
}

// Plain SQL on a file, for what only SQLite itself may write or read; the first column of the last row.
QString Sql(const std::filesystem::path& file, const char* sql) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    QString last;
    const auto row = [](void* out, int, char** values, char**) {
        *static_cast<QString*>(out) = QString::fromUtf8(values[0] ? values[0] : "NULL");
        return 0;
    };
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql, row, &last, &error), SQLITE_OK) << (error ? error : "");
    // SQLite documents that freeing a null pointer does nothing, so this is called whether or not
    // an error was reported.
    sqlite3_free(error);
    sqlite3_close(db);
    return last;
}

TEST(EventStore, AnArchiveOfThePreviousSchemaKeepsItsEventsAndIsIndexedAnew) {
    TempDir dir;
    const std::filesystem::path file = ArchivePath(dir.Path());
    // The file as the previous version made it: its table, its two indexes and two events, one a journal
    // entry (2026-12-13T12:04:06.001Z at +03:00, then a command).
    Sql(file,
        "PRAGMA journal_mode=WAL;"
        "CREATE TABLE events(id INTEGER PRIMARY KEY, time_ms INTEGER NOT NULL, utc_offset INTEGER NOT NULL,"
        " kind TEXT NOT NULL, link TEXT, address INTEGER, firmware INTEGER, user TEXT, host TEXT,"
        " source TEXT NOT NULL, text TEXT NOT NULL, alarm INTEGER, value REAL, relay_time TEXT,"
        " position INTEGER, lost INTEGER, command TEXT, register INTEGER, name TEXT, old REAL, new REAL,"
        " origin TEXT, before TEXT, after TEXT);"
        "CREATE INDEX events_time_kind ON events(time_ms, kind);"
        "CREATE INDEX events_journal ON events(link, address, id) WHERE kind = 'journal';"
        "INSERT INTO events(time_ms, utc_offset, kind, link, address, firmware, user, host, source, text,"
        " alarm, value, relay_time, position) VALUES(1797163446001, 10800, 'journal', '127.0.0.1:5020', 1,"
        " 15, 'оператор', 'pc1', 'panel', 'Журнал реле', 0, 5.7, '2026-12-13T15:04:05', 7);"
        "INSERT INTO events(time_ms, utc_offset, kind, link, address, firmware, user, host, source, text,"
        " command) VALUES(1797163447000, 10800, 'command', '127.0.0.1:5020', 1, 15, 'оператор', 'pc1',"
        " 'qav510', 'Команда: пуск', 'start');"
        "PRAGMA user_version=1;");

    EventStore store;
    // Opening with false must accept the file of the earlier schema and migrate it.
    ASSERT_EQ(store.Open(file, false), StoreStatus::Ok) << store.LastError().toStdString();
    std::vector<EventRecord> kept;
    ASSERT_EQ(store.Query({}, kept), StoreStatus::Ok);
    ASSERT_EQ(kept.size(), 2u);
    // The stored utc_offset of 10800 s is +03:00, and the time is written back at that offset.
    EXPECT_EQ(IsoLocalTime(kept[0].time), QStringLiteral("2026-12-13T15:04:06.001+03:00"));
    EXPECT_EQ(kept[0].kind, EventKind::Journal);
    EXPECT_EQ(kept[0].value, 5.7);
    EXPECT_EQ(kept[0].user, QStringLiteral("оператор"));
    EXPECT_EQ(kept[1].command, QStringLiteral("start"));
    // The earlier source 'qav510' reads back as EventSource::Tool, the same value the JSON format
    // writes as "qav510".
    EXPECT_EQ(kept[1].source, EventSource::Tool);

    // The journal entry it held is still known: read again, it is not archived twice.
    EventRecord again = JournalEvent(kRelay, 0, 57, QStringLiteral("2026-12-13T15:04:05"), 7);
    // The journal entry at position 7 of the same relay is already there, so only the stop command
    // is added, and the count becomes 3.
    ASSERT_EQ(
        store.Insert(std::vector<EventRecord>{
            again, Stamped(CommandEvent(kRelay, QStringLiteral("stop")), "2026-12-13T15:05:00.000+03:00")}),
        StoreStatus::Ok);
    ASSERT_EQ(store.Query({}, kept), StoreStatus::Ok);
    EXPECT_EQ(kept.size(), 3u);
    // Closed first, so that the raw SQL reads the file as the store left it.
    store.Close();

    // After migration the version is 2, and the earlier events_time_kind index has given way to
    // events_time.
    EXPECT_EQ(Sql(file, "PRAGMA user_version"), QStringLiteral("2"));
    EXPECT_EQ(Sql(file,
                  "SELECT group_concat(name, ',') FROM (SELECT name FROM sqlite_master "
                  "WHERE type = 'index' ORDER BY name)"),
              QStringLiteral("events_journal,events_time"));
    // Opened again, as migrated.
    ASSERT_EQ(store.Open(file, false), StoreStatus::Ok);
    ASSERT_EQ(store.Query({}, kept), StoreStatus::Ok);
    EXPECT_EQ(kept.size(), 3u);
}

TEST(EventStore, AFileThatIsNoArchiveIsDamaged) {
    TempDir dir;
    test::WriteBytes(dir / "not.db", std::string(4096, 'x'));
    EventStore store;
    // A file that is not a database reports Damaged. A missing file opened without create reports
    // Failed, not Damaged.
    EXPECT_EQ(store.Open(dir / "not.db", true), StoreStatus::Damaged);
    EXPECT_EQ(store.Open(dir / "missing.db", false), StoreStatus::Failed);
}

}  // namespace
}  // namespace qav::archive
