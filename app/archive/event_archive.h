// The appender: events are queued by any thread without waiting and written by a thread of the archive's own,
// in batched transactions (an event after a quiet spell at once, a burst at most every 25 ms). A damaged file
// is set aside and a new one started; while the disk is full (or the file cannot be written) events wait in
// memory, up to a limit, and are written when writing works again. The operator is told of each trouble once
// through the notice sink.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "event_record.h"
#include "event_store.h"

namespace qav::archive {

// The archive's file in a program root.
inline constexpr const char* kArchiveFileName = "qav_events.db";
std::filesystem::path ArchivePath(const std::filesystem::path& programRoot);

// The operating system's user name and the host name, as events carry them.
QString CurrentUser();
QString CurrentHost();

// A damaged archive moved aside as "qav_events.db.damaged-YYYYMMDD-HHMMSS" (with "-2", "-3", ... when taken),
// its write-ahead log beside it; the new name, or nothing when it could not be moved.
std::optional<std::filesystem::path> SetDamagedArchiveAside(const std::filesystem::path& file);

class EventArchive {
public:
    struct Options {
        std::filesystem::path file;
        EventSource source = EventSource::Panel;
        // Events waiting in memory at most; what comes beyond is dropped, and the operator told.
        std::size_t memoryLimit = 100000;
        // How often writing is tried again after a full disk or a failure.
        std::chrono::milliseconds retryInterval = std::chrono::seconds(2);
        // The operator's message of a trouble, in Russian; called on the archive's thread.
        std::function<void(const QString& text)> notice;
    };

    explicit EventArchive(Options options);
    // An archive with the panel's source and no notices, as tests and benchmarks use it.
    explicit EventArchive(const std::filesystem::path& file)
        : EventArchive(Options{file, EventSource::Panel, 100000, std::chrono::seconds(2), {}}) {}
    // Writes what it can of the waiting events (the writer's one last try), then stops.
    ~EventArchive();
    EventArchive(const EventArchive&) = delete;
    EventArchive& operator=(const EventArchive&) = delete;

    // Queues one event, or a group that is written in one transaction (a journal read). The user, host and
    // source are filled in here where empty. Never waits for the disk.
    void Append(EventRecord event);
    void Append(std::vector<EventRecord> group);

    // Who sees every event handed to the archive, stamped, on the thread that hands it, whether or not the
    // disk takes it then: the panel's publishing on the broker. An empty one removes it; once this returns,
    // the one before is no longer called.
    using Listener = std::function<void(const EventRecord& event)>;
    void SetListener(Listener listener);

    // Waits until everything queued before the call is written; false when `within` ran out first.
    bool Flush(std::chrono::milliseconds within);

    const std::filesystem::path& File() const { return options_.file; }
    // Events queued and not yet written.
    std::size_t Waiting() const;
    // Events dropped because the memory limit was reached.
    std::size_t Dropped() const;

private:
    enum class Trouble { Damaged, Full, Failed, Overflow };
    void Run();
    void Stamp(EventRecord& event) const;
    // Opens the file when it is not open; a damaged file is set aside and replaced.
    StoreStatus EnsureOpen();
    // Sets the damaged file aside, tells the operator and starts a new one.
    StoreStatus ReplaceDamaged();
    StoreStatus WriteFront(const std::vector<EventRecord>& batch);
    void Notice(Trouble trouble, const QString& text);
    void Rearm(Trouble trouble);

    Options options_;
    QString user_;
    QString host_;
    EventStore store_;  // the writer thread's alone

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable written_;
    std::deque<std::vector<EventRecord>> queue_;
    std::size_t waiting_ = 0;
    std::size_t dropped_ = 0;
    uint64_t queuedGroups_ = 0;
    uint64_t writtenGroups_ = 0;
    bool stop_ = false;
    bool idle_ = false;  // the writer waits for events
    bool told_[4] = {};
    std::mutex listenerMutex_;  // held while the listener is called, so that removing it waits for the call
    Listener listener_;
    std::thread writer_;
};

}  // namespace qav::archive
