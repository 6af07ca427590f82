// The archive's database file: one SQLite file in WAL mode, opened by one thread at a time. Several
// processes (the panel and qav510) may share the file; SQLite's locks order their writes.
#pragma once

#include <QDateTime>
#include <filesystem>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "event_record.h"

struct sqlite3;
struct sqlite3_stmt;

namespace qav::archive {

// What became of an operation on the file.
enum class StoreStatus {
    Ok,
    Damaged,  // the file is not a database, or a damaged one
    Full,     // the disk (or the quota) is full
    Busy,     // another process held the file longer than the wait allows
    Failed,   // anything else: no access, a read-only disk, ...
};

struct EventQuery {
    std::optional<QDateTime> since;  // inclusive
    std::optional<QDateTime> until;  // inclusive
    std::vector<EventKind> kinds;    // all when empty
    QString text;  // a case-insensitive part of the text, link, name or user; all when empty
    bool newestFirst = false;
    int limit = -1;  // all when negative
};

class EventStore {
public:
    EventStore() = default;
    ~EventStore();
    EventStore(const EventStore&) = delete;
    EventStore& operator=(const EventStore&) = delete;

    // Opens the file, creating it (and its tables) when `create` is set. A file that exists but is not an
    // archive gives Damaged.
    StoreStatus Open(const std::filesystem::path& file, bool create);
    // Opens an existing file for reading only, without waiting for another program's lock and without
    // changing anything in it: for a follower that must never hold up its caller.
    StoreStatus OpenForReading(const std::filesystem::path& file);
    void Close();
    bool IsOpen() const { return db_ != nullptr; }

    // The events in one transaction: all of them or none. Journal entries of a relay that the archive already
    // holds are left out: when the newest archived entry of that relay is among them, that entry and those
    // before it were archived already (by this or another program).
    StoreStatus Insert(std::span<const EventRecord> events);

    // The events the query selects, in time order (newest first when asked).
    StoreStatus Query(const EventQuery& query, std::vector<EventRecord>& out);

    // The events after the one numbered `after`, in the order they were archived, at most `limit`; each with
    // its number.
    StoreStatus ReadAfter(int64_t after, int limit, std::vector<std::pair<int64_t, EventRecord>>& out);
    // The number of the newest event, 0 when the archive is empty.
    StoreStatus LastNumber(int64_t& number);

    // The newest journal entry archived for the relay at `link` and `address`.
    std::optional<EventRecord> LastJournalEntry(const QString& link, int address);

    // SQLite's words for the last failure, for a log line.
    QString LastError() const { return lastError_; }

private:
    // Opens `file` with sqlite3_open_v2's `flags`; nothing more is set up.
    StoreStatus OpenFile(const std::filesystem::path& file, int flags);
    StoreStatus Status(int code);
    StoreStatus Exec(const char* sql);
    StoreStatus UserVersion(int& version);
    // Brings a file of the previous schema to this one, keeping its events.
    StoreStatus Migrate();
    StoreStatus InsertOne(const EventRecord& event);
    // Journal entries of `events` already in the archive: those up to the relay's newest archived entry.
    std::vector<bool> AlreadyArchived(std::span<const EventRecord> events);

    sqlite3* db_ = nullptr;
    sqlite3_stmt* insert_ = nullptr;
    QString lastError_;
};

// Journal entries are the same entry when their stamp, row, value and place in the ring agree.
bool SameJournalEntry(const EventRecord& a, const EventRecord& b);

}  // namespace qav::archive
