/*
 * Keeps the archive's events in one SQLite file, one row per event, with the moment in UTC
 * milliseconds and the offset needed to give back local time. Open creates or migrates the schema
 * and checks that the file has the events table. Insert writes a batch in one IMMEDIATE
 * transaction, first dropping journal and gap events already stored, then binds each event through
 * one persistent statement whose texts are encoded into a reused buffer. Query filters by time,
 * kind and text and ReadAfter pages by row id, both decoding rows through ReadEvent. Results come
 * back as StoreStatus, with SQLite's message in lastError_; a failed open leaves the store closed.
 */
#include "event_store.h"

#include <sqlite3.h>

#include <QStringEncoder>
#include <array>
#include <cstring>
#include <map>
#include <utility>

namespace qav::archive {

namespace {

// 1: the events table with an index on (time_ms, kind). 2: the index on time_ms alone, whose entries (time,
// id) are in the order the queries give, so that a month is read in its order and the window's newest rows
// are read without sorting the whole period.
constexpr int kSchemaVersion = 2;
// How long a write waits for another program's transaction on the same file.
constexpr int kBusyWaitMs = 5000;

// events_time serves Query's time range and order; events_journal, a partial index over journal
// rows only, serves LastJournalEntry's newest row for one link and address.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS events("
    " id INTEGER PRIMARY KEY,"
    " time_ms INTEGER NOT NULL,"     // milliseconds since 1970 UTC
    " utc_offset INTEGER NOT NULL,"  // seconds east of UTC at that moment, to give back the local time
    " kind TEXT NOT NULL, link TEXT, address INTEGER, firmware INTEGER,"
    " user TEXT, host TEXT, source TEXT NOT NULL, text TEXT NOT NULL,"
    " alarm INTEGER, value REAL, relay_time TEXT, position INTEGER, lost INTEGER, command TEXT,"
    " register INTEGER, name TEXT, old REAL, new REAL, origin TEXT, before TEXT, after TEXT);"
    "CREATE INDEX IF NOT EXISTS events_time ON events(time_ms);"
    "CREATE INDEX IF NOT EXISTS events_journal ON events(link, address, id) WHERE kind = 'journal';";

// From version 1 to 2; the events stay as they are.
constexpr const char* kMigration1 =
    "DROP INDEX IF EXISTS events_time_kind;"
    "CREATE INDEX IF NOT EXISTS events_time ON events(time_ms);";

// Columns 0-22 in this order: BindEvent binds them as ?1-?23 and ReadEvent reads them by position,
// so all three change together.
constexpr const char* kColumns =
    "time_ms, utc_offset, kind, link, address, firmware, user, host, source, text, alarm, value, relay_time, "
    "position, lost, command, register, name, old, new, origin, before, after";

// A prepared statement, finalised at the end of its scope.
class Statement {
public:
    // The result code is kept instead of reported: callers check Prepared() and read
    // sqlite3_errmsg themselves.
    Statement(sqlite3* db, const QString& sql) {
        const QByteArray utf8 = sql.toUtf8();
        code_ = sqlite3_prepare_v2(db, utf8.constData(), static_cast<int>(utf8.size()), &stmt_, nullptr);
    }
    // A statement kept prepared by its owner: reset for its next use at the end of the scope.
    explicit Statement(sqlite3_stmt* kept) : stmt_(kept), owned_(false) {}
    // An owned statement is finalised; a kept one is reset and its bindings cleared, so its next
    // use starts with no stale values.
    ~Statement() {
        if (owned_) {
            sqlite3_finalize(stmt_);
        } else {
            sqlite3_reset(stmt_);
            sqlite3_clear_bindings(stmt_);
        }
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    int Prepared() const { return code_; }
    sqlite3_stmt* get() const { return stmt_; }

    // A null QString is bound as SQL NULL and an empty one as '', so the two stay apart in the
    // file; SQLITE_TRANSIENT makes SQLite copy the local UTF-8.
    void Bind(int index, const QString& text) {
        if (text.isNull()) {
            sqlite3_bind_null(stmt_, index);
            return;
        }
        const QByteArray utf8 = text.toUtf8();
        sqlite3_bind_text(stmt_, index, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
    }
    // Text that outlives the statement's step.
    void BindStatic(int index, const QByteArray& text) {
        // SQLITE_STATIC: SQLite keeps the pointer without a copy, so the bytes must live until the
        // statement is reset, as the static kind and source keys do.
        sqlite3_bind_text(stmt_, index, text.constData(), static_cast<int>(text.size()), SQLITE_STATIC);
    }
    void Bind(int index, std::optional<int64_t> number) {
        number ? sqlite3_bind_int64(stmt_, index, *number) : sqlite3_bind_null(stmt_, index);
    }
    // Widened to 64 bits; an empty optional becomes NULL.
    void Bind(int index, std::optional<int> number) {
        Bind(index, number ? std::optional<int64_t>(*number) : std::nullopt);
    }
    void Bind(int index, std::optional<double> number) {
        number ? sqlite3_bind_double(stmt_, index, *number) : sqlite3_bind_null(stmt_, index);
    }

    // A NULL column gives a null QString, the same null that Bind turned into NULL.
    QString Text(int column) const {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
        return text ? QString::fromUtf8(text, sqlite3_column_bytes(stmt_, column)) : QString();
    }
    bool IsNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }
    // sqlite3_column_int gives 32 bits; Int64 is used for lost, the one 64-bit member.
    std::optional<int> Int(int column) const {
        return IsNull(column) ? std::nullopt : std::optional<int>(sqlite3_column_int(stmt_, column));
    }
    std::optional<int64_t> Int64(int column) const {
        return IsNull(column) ? std::nullopt : std::optional<int64_t>(sqlite3_column_int64(stmt_, column));
    }
    std::optional<double> Real(int column) const {
        return IsNull(column) ? std::nullopt : std::optional<double>(sqlite3_column_double(stmt_, column));
    }

private:
    // Null when preparing failed.
    sqlite3_stmt* stmt_ = nullptr;
    int code_ = SQLITE_OK;
    bool owned_ = true;
};

// The names of the kinds as the file stores them.
const std::vector<QByteArray>& KindKeys() {
    // Built once, in AllKinds order, so KindKey indexes it by the kind's numeric value.
    static const std::vector<QByteArray> keys = [] {
        std::vector<QByteArray> made;
        for (EventKind kind : AllKinds()) {
            made.push_back(KindName(kind).toLatin1());
        }
        return made;
    }();
    return keys;
}

const QByteArray& KindKey(EventKind kind) {
    return KindKeys()[static_cast<std::size_t>(kind)];
}

// Compares the column's bytes with a key without decoding the row's text into a QString.
bool ColumnIs(const Statement& s, int column, const QByteArray& text) {
    return sqlite3_column_bytes(s.get(), column) == text.size() &&
           std::memcmp(sqlite3_column_text(s.get(), column), text.constData(), text.size()) == 0;
}

// The UTF-8 of the texts of one insert, in one buffer kept from event to event that does not move while they
// are bound: SQLite takes them without a copy of its own, and no text needs an allocation of its own.
class Utf8Texts {
public:
    // Room for `texts`, about to be bound.
    void Prepare(std::initializer_list<const QString*> texts) {
        // requiredSpace is the worst case for each text, so appendToBuffer never outgrows the
        // buffer and the pointers already bound stay valid. Every text bound after Prepare must be
        // in its list.
        qsizetype need = 0;
        for (const QString* text : texts) {
            need += encoder_.requiredSpace(text->size());
        }
        // The buffer only grows; at its size it stays put from one event to the next.
        if (static_cast<qsizetype>(buffer_.size()) < need) {
            buffer_.resize(static_cast<std::size_t>(need));
        }
        end_ = buffer_.data();
    }
    // Appends the text after the previous one and binds its bytes with SQLITE_STATIC; they stay
    // valid until the next Prepare.
    void Bind(Statement& s, int index, const QString& text) {
        if (text.isNull()) {
            sqlite3_bind_null(s.get(), index);
            return;
        }
        char* start = end_;
        end_ = encoder_.appendToBuffer(end_, text);
        sqlite3_bind_text(s.get(), index, start, static_cast<int>(end_ - start), SQLITE_STATIC);
    }

private:
    // Stateless, so no conversion state carries from one text to the next.
    QStringEncoder encoder_{QStringEncoder::Utf8, QStringConverter::Flag::Stateless};
    std::vector<char> buffer_;
    char* end_ = nullptr;
};

// The texts are encoded into `texts`; the numbers, kind and source are bound directly.
void BindEvent(Statement& s, Utf8Texts& texts, const EventRecord& e) {
    // The text column is NOT NULL, so a null text is stored as '' instead.
    static const QString none = QStringLiteral("");
    const QString& text = e.text.isNull() ? none : e.text;
    texts.Prepare({&e.relay.link, &e.user, &e.host, &text, &e.relayTime, &e.command, &e.name, &e.origin,
                   &e.before, &e.after});
    s.Bind(1, std::optional<int64_t>(e.time.toMSecsSinceEpoch()));
    s.Bind(2, std::optional<int>(e.time.offsetFromUtc()));
    s.BindStatic(3, KindKey(e.kind));
    texts.Bind(s, 4, e.relay.link);
    s.Bind(5, e.relay.address);
    s.Bind(6, e.relay.firmware);
    texts.Bind(s, 7, e.user);
    texts.Bind(s, 8, e.host);
    // Static, as BindStatic needs bytes that outlive the statement's step.
    static const QByteArray panel = SourceName(EventSource::Panel).toLatin1();
    static const QByteArray tool = SourceName(EventSource::Tool).toLatin1();
    s.BindStatic(9, e.source == EventSource::Panel ? panel : tool);
    texts.Bind(s, 10, text);
    s.Bind(11, e.alarm);
    s.Bind(12, e.value);
    texts.Bind(s, 13, e.relayTime);
    s.Bind(14, e.position);
    s.Bind(15, e.lost);
    texts.Bind(s, 16, e.command);
    s.Bind(17, e.reg);
    texts.Bind(s, 18, e.name);
    s.Bind(19, e.oldValue);
    s.Bind(20, e.newValue);
    texts.Bind(s, 21, e.origin);
    texts.Bind(s, 22, e.before);
    texts.Bind(s, 23, e.after);
}

// The texts of a query's rows that repeat from row to row (the link, the user, the host): the last one is
// given again, shared, instead of a new string for every row.
class RepeatedTexts {
public:
    // Decodes a column's UTF-8 only when its bytes differ from the last row's: a thousand rows
    // from one link decode the link once and share one QString. The reference holds until the next
    // call for the same column.
    const QString& Text(const Statement& s, int column) {
        Last& last = last_[column];
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(s.get(), column));
        const int size = sqlite3_column_bytes(s.get(), column);
        if (bytes == nullptr) {
            last.null = true;
            last.text = QString();
        } else if (last.null || last.bytes.size() != size ||
                   std::memcmp(last.bytes.constData(), bytes, size) != 0) {
            last.null = false;
            last.bytes = QByteArray(bytes, size);
            last.text = QString::fromUtf8(last.bytes);
        }
        return last.text;
    }

private:
    // The last value seen in one column; null starts true, so the first row always decodes.
    struct Last {
        bool null = true;
        QByteArray bytes;
        QString text;
    };
    // One entry per column index; the rows read here use indexes 3, 6 and 7.
    std::array<Last, 32> last_;
};

// The row's columns are in kColumns order. The moment is given back at its stored offset, not the
// computer's present one.
EventRecord ReadEvent(const Statement& s, RepeatedTexts& repeated) {
    EventRecord e;
    e.time = AtOffset(sqlite3_column_int64(s.get(), 0), sqlite3_column_int(s.get(), 1));
    // A kind name outside the table is read as Settings.
    e.kind = EventKind::Settings;
    for (EventKind kind : AllKinds()) {
        if (ColumnIs(s, 2, KindKey(kind))) {
            e.kind = kind;
            break;
        }
    }
    e.relay = {repeated.Text(s, 3), s.Int(4), s.Int(5)};
    e.user = repeated.Text(s, 6);
    e.host = repeated.Text(s, 7);
    static const QByteArray tool = SourceName(EventSource::Tool).toLatin1();
    // Any source but the tool's name reads as Panel.
    e.source = ColumnIs(s, 8, tool) ? EventSource::Tool : EventSource::Panel;
    e.text = s.Text(9);
    e.alarm = s.Int(10);
    e.value = s.Real(11);
    e.relayTime = s.Text(12);
    e.position = s.Int(13);
    e.lost = s.Int64(14);
    e.command = s.Text(15);
    e.reg = s.Int(16);
    e.name = s.Text(17);
    e.oldValue = s.Real(18);
    e.newValue = s.Real(19);
    e.origin = s.Text(20);
    e.before = s.Text(21);
    e.after = s.Text(22);
    return e;
}

// contains(haystack, needle): case-insensitive in every alphabet (SQLite's LIKE folds ASCII only).
void ContainsFunction(sqlite3_context* context, int, sqlite3_value** values) {
    // A NULL argument becomes a null QString; Query adds these calls only for a non-empty needle,
    // and a null haystack never contains one.
    const auto text = [](sqlite3_value* value) {
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(value));
        return bytes ? QString::fromUtf8(bytes, sqlite3_value_bytes(value)) : QString();
    };
    sqlite3_result_int(context, text(values[0]).contains(text(values[1]), Qt::CaseInsensitive) ? 1 : 0);
}

}  // namespace

// One relay's journal entry read twice carries the same stamp, row, value and ring position; value
// is compared exactly, so both must hold the same double.
bool SameJournalEntry(const EventRecord& a, const EventRecord& b) {
    return a.kind == EventKind::Journal && b.kind == EventKind::Journal && a.relayTime == b.relayTime &&
           a.alarm == b.alarm && a.value == b.value && a.position == b.position;
}

EventStore::~EventStore() {
    Close();
}

// The kept insert statement is finalised before the connection, so the connection has no statement
// left open when closed.
void EventStore::Close() {
    sqlite3_finalize(insert_);
    insert_ = nullptr;
    sqlite3_close_v2(db_);
    db_ = nullptr;
}

StoreStatus EventStore::Status(int code) {
    // Extended codes are on, so the low byte picks the primary code: SQLITE_BUSY_SNAPSHOT counts
    // as Busy, and SQLITE_IOERR_WRITE falls to the default.
    switch (code & 0xFF) {
        case SQLITE_OK:
        case SQLITE_DONE:
        case SQLITE_ROW:
            return StoreStatus::Ok;
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            return StoreStatus::Damaged;
        case SQLITE_FULL:
            return StoreStatus::Full;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return StoreStatus::Busy;
        default:
            // A write that ran out of room may come back as an I/O error that names ENOSPC.
            if (db_ && sqlite3_system_errno(db_) == ENOSPC) {
                return StoreStatus::Full;
            }
            return StoreStatus::Failed;
    }
}

// sqlite3_exec's message is SQLite's to free; a missing one is replaced by the code's general
// text.
StoreStatus EventStore::Exec(const char* sql) {
    char* message = nullptr;
    const int code = sqlite3_exec(db_, sql, nullptr, nullptr, &message);
    if (code != SQLITE_OK) {
        lastError_ = QString::fromUtf8(message ? message : sqlite3_errstr(code));
    }
    sqlite3_free(message);
    return Status(code);
}

// Any open connection is closed first, so an EventStore holds at most one.
StoreStatus EventStore::OpenFile(const std::filesystem::path& file, int flags) {
    Close();
    // NOMUTEX: SQLite does not serialise calls on this connection, so one EventStore must be used
    // by one thread at a time.
    const int code = sqlite3_open_v2(file.c_str(), &db_, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (code != SQLITE_OK) {
        lastError_ = QString::fromUtf8(sqlite3_errmsg(db_));
        // Taken before Close, since Status reads db_ for the system error.
        const StoreStatus status = Status(code);
        Close();
        return status;
    }
    sqlite3_extended_result_codes(db_, 1);
    return StoreStatus::Ok;
}

// Status must be Ok before any other call on the store; any failure closes the file again.
StoreStatus EventStore::Open(const std::filesystem::path& file, bool create) {
    if (const StoreStatus opened = OpenFile(file, SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0));
        opened != StoreStatus::Ok) {
        return opened;
    }
    // Writes wait up to kBusyWaitMs for another program's lock before returning Busy.
    sqlite3_busy_timeout(db_, kBusyWaitMs);
    // qav_contains is registered per connection, so only stores opened here can run a text search;
    // OpenForReading does not register it.
    sqlite3_create_function(db_, "qav_contains", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                            ContainsFunction, nullptr, nullptr);
    // WAL lets the window read while the poller's events are written. synchronous=FULL syncs the log at
    // every commit: with NORMAL a power cut may take back every commit since the last checkpoint, while
    // with FULL it can lose only what was not yet committed, the event in flight.
    StoreStatus status = Exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;");
    // Stays 0 if reading the version fails.
    int version = 0;
    if (status == StoreStatus::Ok) {
        status = UserVersion(version);
        // Version 0 is a new file: the schema and the current version are written in one exec. A
        // file of a later version is neither migrated nor changed.
        if (status == StoreStatus::Ok && version == 0) {
            status = Exec((QByteArray(kSchema) + "PRAGMA user_version=" + QByteArray::number(kSchemaVersion))
                              .constData());
        }
        if (status != StoreStatus::Ok) {
            lastError_ = QString::fromUtf8(sqlite3_errmsg(db_));
        }
    }
    if (status == StoreStatus::Ok) {
        // A file with the schema's number but without its table is not our archive.
        Statement probe(db_, QStringLiteral("SELECT id FROM events LIMIT 1"));
        // An empty table steps to SQLITE_DONE, which counts as Ok.
        status = Status(probe.Prepared() == SQLITE_OK ? sqlite3_step(probe.get()) : probe.Prepared());
        // SQLITE_ERROR from preparing means there is no events table.
        if (probe.Prepared() == SQLITE_ERROR) {
            status = StoreStatus::Damaged;
        }
    }
    if (status == StoreStatus::Ok && version == 1) {
        status = Migrate();
    }
    if (status != StoreStatus::Ok) {
        Close();
    }
    return status;
}

// On failure `version` is 0 and the status says why.
StoreStatus EventStore::UserVersion(int& version) {
    Statement s(db_, QStringLiteral("PRAGMA user_version"));
    const int code = s.Prepared() == SQLITE_OK ? sqlite3_step(s.get()) : s.Prepared();
    version = code == SQLITE_ROW ? sqlite3_column_int(s.get(), 0) : 0;
    return Status(code);
}

StoreStatus EventStore::Migrate() {
    // In one transaction, taken before the version is read again: another program opening the file at the
    // same time migrates it first or finds it migrated.
    StoreStatus status = Exec("BEGIN IMMEDIATE");
    if (status != StoreStatus::Ok) {
        return status;
    }
    int version = 0;
    // Another program may have migrated the file since Open read version 1; then the version is 2
    // and nothing is run.
    status = UserVersion(version);
    if (status == StoreStatus::Ok && version == 1) {
        status = Exec((QByteArray(kMigration1) + "PRAGMA user_version=" + QByteArray::number(kSchemaVersion))
                          .constData());
    }
    if (status == StoreStatus::Ok) {
        status = Exec("COMMIT");
    }
    if (status != StoreStatus::Ok) {
        // ROLLBACK's own result is not checked; the first failure's status is returned.
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    return status;
}

// Read-only and without qav_contains, so Query with a text filter fails to prepare here.
StoreStatus EventStore::OpenForReading(const std::filesystem::path& file) {
    return OpenFile(file, SQLITE_OPEN_READONLY);
}

StoreStatus EventStore::ReadAfter(int64_t after, int limit,
                                  std::vector<std::pair<int64_t, EventRecord>>& out) {
    out.clear();
    if (!db_) {
        return StoreStatus::Failed;
    }
    // id is added as column 23, after the 23 event columns.
    Statement s(db_, QStringLiteral("SELECT %1, id FROM events WHERE id > ?1 ORDER BY id LIMIT ?2")
                         .arg(QLatin1String(kColumns)));
    if (s.Prepared() != SQLITE_OK) {
        lastError_ = QString::fromUtf8(sqlite3_errmsg(db_));
        return s.Prepared() == SQLITE_ERROR ? StoreStatus::Damaged : Status(s.Prepared());
    }
    // Rows strictly after `after`, by ascending id: pass the last id returned to read the next
    // page. A negative limit means no limit to SQLite.
    s.Bind(1, std::optional<int64_t>(after));
    s.Bind(2, std::optional<int>(limit));
    int code = SQLITE_ROW;
    RepeatedTexts repeated;
    while ((code = sqlite3_step(s.get())) == SQLITE_ROW) {
        out.emplace_back(sqlite3_column_int64(s.get(), 23), ReadEvent(s, repeated));
    }
    if (code != SQLITE_DONE) {
        lastError_ = QString::fromUtf8(sqlite3_errmsg(db_));
    }
    return Status(code);
}

// coalesce gives 0 for an empty table, so ReadAfter(0, ...) reads from the first event.
StoreStatus EventStore::LastNumber(int64_t& number) {
    if (!db_) {
        return StoreStatus::Failed;
    }
    Statement s(db_, QStringLiteral("SELECT coalesce(max(id), 0) FROM events"));
    if (s.Prepared() != SQLITE_OK) {
        lastError_ = QString::fromUtf8(sqlite3_errmsg(db_));
        // No table of events: not an archive.
        return s.Prepared() == SQLITE_ERROR ? StoreStatus::Damaged : Status(s.Prepared());
    }
    const int code = sqlite3_step(s.get());
    if (code == SQLITE_ROW) {
        number = sqlite3_column_int64(s.get(), 0);
    } else {
        lastError_ = QString::fromUtf8(sqlite3_errmsg(db_));
    }
    return Status(code);
}

std::optional<EventRecord> EventStore::LastJournalEntry(const QString& link, int address) {
    // Served by the partial events_journal index. A failed prepare and no matching row both give
    // nothing.
    Statement s(db_,
                QStringLiteral("SELECT %1 FROM events WHERE kind = 'journal' AND link = ?1 AND address = ?2 "
                               "ORDER BY id DESC LIMIT 1")
                    .arg(QLatin1String(kColumns)));
    if (s.Prepared() != SQLITE_OK) {
        return std::nullopt;
    }
    s.Bind(1, link);
    s.Bind(2, std::optional<int>(address));
    if (sqlite3_step(s.get()) != SQLITE_ROW) {
        return std::nullopt;
    }
    RepeatedTexts repeated;
    return ReadEvent(s, repeated);
}

// Marks, for each relay whose journal entries are in the batch, every journal and gap event of
// that relay up to the last one equal to the relay's newest stored journal entry. Batch [J1, Gap,
// J2, J3] with J2 stored newest gives true, true, true, false. The batch must be in the relay's
// reading order; other kinds, other relays and entries without an address are never marked.
std::vector<bool> EventStore::AlreadyArchived(std::span<const EventRecord> events) {
    std::vector<bool> archived(events.size(), false);
    std::map<std::pair<QString, int>, std::optional<EventRecord>> newest;
    for (const EventRecord& e : events) {
        if (e.kind == EventKind::Journal && e.relay.address) {
            const auto key = std::make_pair(e.relay.link, *e.relay.address);
            // One lookup per link and address, however many of its entries the batch holds.
            if (!newest.contains(key)) {
                newest[key] = LastJournalEntry(key.first, key.second);
            }
        }
    }
    for (const auto& [key, last] : newest) {
        // A relay with no stored journal has nothing to skip.
        if (!last) {
            continue;
        }
        const auto ofRelay = [&key](const EventRecord& e) {
            return e.relay.link == key.first && e.relay.address == key.second &&
                   (e.kind == EventKind::Journal || e.kind == EventKind::Gap);
        };
        // Past the last match, so a repeated entry in the batch marks everything up to its final
        // copy; with no match end stays 0 and nothing is marked.
        std::size_t end = 0;
        for (std::size_t i = 0; i < events.size(); ++i) {
            if (SameJournalEntry(events[i], *last) && events[i].relay.link == key.first &&
                events[i].relay.address == key.second) {
                end = i + 1;
            }
        }
        for (std::size_t i = 0; i < end; ++i) {
            archived[i] = archived[i] || ofRelay(events[i]);
        }
    }
    return archived;
}

StoreStatus EventStore::InsertOne(const EventRecord& event) {
    if (!insert_) {
        // Prepared once for the file's life: the writer inserts every event through it.
        const QByteArray sql =
            QStringLiteral(
                "INSERT INTO events(%1) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, "
                "?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20, ?21, ?22, ?23)")
                .arg(QLatin1String(kColumns))
                .toUtf8();
        // PERSISTENT tells SQLite the statement is long-lived; it stays prepared until Close.
        const int code = sqlite3_prepare_v3(db_, sql.constData(), static_cast<int>(sql.size()),
                                            SQLITE_PREPARE_PERSISTENT, &insert_, nullptr);
        if (code != SQLITE_OK) {
            lastError_ = QString::fromUtf8(sqlite3_errmsg(db_));
            return Status(code);
        }
    }
    // thread_local so each thread has its own buffer; the bytes it binds must stay put until the
    // step below.
    thread_local Utf8Texts texts;
    // The kept statement is reset and cleared when `s` goes out of scope, after the step.
    Statement s(insert_);
    BindEvent(s, texts, event);
    const int code = sqlite3_step(s.get());
    if (code != SQLITE_DONE) {
        lastError_ = QString::fromUtf8(sqlite3_errmsg(db_));
    }
    return Status(code);
}

// All or nothing: a failure on any event rolls back those already inserted in the batch.
StoreStatus EventStore::Insert(std::span<const EventRecord> events) {
    if (!db_) {
        return StoreStatus::Failed;
    }
    // IMMEDIATE takes the write lock before the journal check, so that two programs reading the same relay
    // cannot both decide that an entry is new.
    StoreStatus status = Exec("BEGIN IMMEDIATE");
    if (status != StoreStatus::Ok) {
        return status;
    }
    // Checked inside the write lock, so the newest stored entry cannot change before the inserts.
    const std::vector<bool> archived = AlreadyArchived(events);
    for (std::size_t i = 0; i < events.size() && status == StoreStatus::Ok; ++i) {
        if (!archived[i]) {
            status = InsertOne(events[i]);
        }
    }
    if (status == StoreStatus::Ok) {
        status = Exec("COMMIT");
    }
    if (status != StoreStatus::Ok) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    return status;
}

StoreStatus EventStore::Query(const EventQuery& query, std::vector<EventRecord>& out) {
    out.clear();
    if (!db_) {
        return StoreStatus::Failed;
    }
    // Both ends are inclusive, in UTC milliseconds.
    QString sql = QStringLiteral("SELECT %1 FROM events WHERE time_ms >= ?1 AND time_ms <= ?2")
                      .arg(QLatin1String(kColumns));
    if (!query.kinds.empty()) {
        QStringList names;
        for (EventKind kind : query.kinds) {
            // Kind names are fixed ASCII names from the table without quotes, so they are written
            // into the SQL as literals.
            names << QLatin1Char('\'') + KindName(kind) + QLatin1Char('\'');
        }
        sql += QStringLiteral(" AND kind IN (%1)").arg(names.join(QLatin1Char(',')));
    }
    // ?3 appears four times but is bound once; a row matches if any of the four columns contains
    // the text.
    if (!query.text.isEmpty()) {
        sql += QStringLiteral(
            " AND (qav_contains(text, ?3) OR qav_contains(link, ?3) OR qav_contains(name, ?3) OR "
            "qav_contains(user, ?3))");
    }
    // id breaks ties between events of the same millisecond, keeping their insert order;
    // events_time's entries are already in this order, so the newest rows come first without
    // sorting the whole period.
    sql += query.newestFirst ? QStringLiteral(" ORDER BY time_ms DESC, id DESC")
                             : QStringLiteral(" ORDER BY time_ms, id");
    // A negative limit adds no LIMIT: every matching row is read.
    if (query.limit >= 0) {
        sql += QStringLiteral(" LIMIT %1").arg(query.limit);
    }
    Statement s(db_, sql);
    if (s.Prepared() != SQLITE_OK) {
        lastError_ = QString::fromUtf8(sqlite3_errmsg(db_));
        return Status(s.Prepared());
    }
    // A missing bound becomes the smallest or largest 64-bit value, leaving that end open.
    s.Bind(1, std::optional<int64_t>(query.since ? query.since->toMSecsSinceEpoch() : INT64_MIN));
    s.Bind(2, std::optional<int64_t>(query.until ? query.until->toMSecsSinceEpoch() : INT64_MAX));
    if (!query.text.isEmpty()) {
        s.Bind(3, query.text);
    }
    int code = SQLITE_ROW;
    RepeatedTexts repeated;
    while ((code = sqlite3_step(s.get())) == SQLITE_ROW) {
        out.push_back(ReadEvent(s, repeated));
    }
    if (code != SQLITE_DONE) {
        lastError_ = QString::fromUtf8(sqlite3_errmsg(db_));
    }
    return Status(code);
}

}  // namespace qav::archive
