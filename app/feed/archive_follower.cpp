#include "archive_follower.h"

#include <sys/stat.h>

#include "event_format.h"
#include "event_store.h"

namespace qav::feed {

ArchiveFollower::ArchiveFollower(std::filesystem::path file, QString link, const std::vector<int>& addresses,
                                 Publish publish)
    : file_(std::move(file)),
      link_(std::move(link)),
      addresses_(addresses.begin(), addresses.end()),
      publish_(std::move(publish)),
      atStart_(IdentityOf(file_)) {
    Poll();
}

std::optional<ArchiveFollower::Identity> ArchiveFollower::IdentityOf(const std::filesystem::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) {
        return std::nullopt;
    }
    return Identity{st.st_dev, st.st_ino};
}

bool ArchiveFollower::Wanted(const archive::EventRecord& event) const {
    using archive::EventKind;
    return event.relay.address && addresses_.contains(*event.relay.address) && event.relay.link == link_ &&
           event.kind != EventKind::AlarmRaised && event.kind != EventKind::AlarmCleared;
}

void ArchiveFollower::Poll() {
    const std::optional<Identity> identity = IdentityOf(file_);
    if (!identity) {
        return;
    }
    // Opened for each pass: a handle kept open would go on reading a file that was set aside.
    archive::EventStore store;
    int64_t newest = 0;
    if (store.OpenForReading(file_) != archive::StoreStatus::Ok ||
        store.LastNumber(newest) != archive::StoreStatus::Ok) {
        return;
    }
    if (identity != read_) {
        // The file of the start begins where it ended when first read; a file that came later (the first
        // archive, or a new one after a damaged one) is all new.
        last_ = identity == atStart_ && !read_ ? newest : 0;
        read_ = identity;
    }
    std::vector<std::pair<int64_t, archive::EventRecord>> events;
    if (newest <= last_ || store.ReadAfter(last_, kEventsPerPass, events) != archive::StoreStatus::Ok) {
        return;
    }
    for (const auto& [number, event] : events) {
        last_ = number;
        if (Wanted(event)) {
            publish_(*event.relay.address, archive::EventJsonLine(event));
        }
    }
}

}  // namespace qav::feed
