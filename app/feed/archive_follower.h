// qav510 watch following the program root's event archive: the events that the panel and qav510 append to
// it (a clock set, parameters written, the relay's journal read) go out on the event topic of their relay.
// Only what is appended after the watch started goes out: history is never replayed. The archive is read,
// never written, a bounded number of events a pass and without waiting for a lock, so that the polling is
// never held up; an archive that cannot be read (missing, locked, damaged) is passed over and tried again at
// the next pass.
#pragma once

#include <sys/types.h>

#include <QByteArray>
#include <QString>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <vector>

#include "event_record.h"
#include "watch_loop.h"

namespace qav::feed {

class ArchiveFollower {
public:
    using Publish = std::function<void(int address, const QByteArray& json)>;
    // At most this many events are read a pass; a longer burst goes out over the next passes.
    static constexpr int kEventsPerPass = 200;

    // Notes where the archive ends now. `link` and `addresses` are the watched relays.
    ArchiveFollower(std::filesystem::path file, QString link, const std::vector<int>& addresses,
                    Publish publish);

    // Publishes the events of the watched relays appended since the previous call.
    void Poll();

    // The watched relays' events that go out: those of the link and the addresses watched, except the alarms
    // raised and cleared, which the watch publishes itself as it polls them.
    bool Wanted(const archive::EventRecord& event) const;

private:
    // The file as the file system knows it: a damaged archive set aside and a new one started is a new file.
    struct Identity {
        dev_t device = 0;
        ino_t inode = 0;
        friend bool operator==(const Identity&, const Identity&) = default;
    };
    static std::optional<Identity> IdentityOf(const std::filesystem::path& file);

    std::filesystem::path file_;
    QString link_;
    std::set<int> addresses_;
    Publish publish_;
    std::optional<Identity> atStart_;  // the file the watch started with; none when there was none
    std::optional<Identity> read_;     // the file `last_` belongs to
    int64_t last_ = 0;                 // the number of the newest event passed
};

// Follows the archive at the end of every pass.
class ArchiveSink : public RecordSink {
public:
    explicit ArchiveSink(ArchiveFollower& follower) : follower_(follower) {}
    void Record(const RelayRecord&, const std::vector<AlarmEvent>&) override {}
    void PassEnd(const std::vector<RelayRecord>&) override { follower_.Poll(); }

private:
    ArchiveFollower& follower_;
};

}  // namespace qav::feed
