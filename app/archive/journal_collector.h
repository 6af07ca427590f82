// Collects the relay's alarm journal into the archive. The relay keeps a ring of 50 entries (registers
// 1000 + 5 × k) and the place of the newest in register 75; it has no running count. The collector keeps the
// newest entry it has archived (its place, stamp, row and value) as an anchor: while that entry still stands
// at its place, exactly the entries after it up to the newest are new; once it is overwritten, the ring has
// turned past it, every entry now in the ring is new, and some may be lost: a gap marks the place.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "event_record.h"

namespace qav::archive {

inline constexpr int kJournalEntries = 50;
inline constexpr int32_t kJournalPointerRegister = 75;
inline constexpr int32_t kJournalRegister = 1000;

// Reads `count` holding registers from `first` into `buffer` as MODBUS_Read03 does; its result (bytes read,
// or a negative code).
using RegisterRead = std::function<int32_t(int32_t first, int32_t count, uint8_t* buffer, int32_t size)>;

// "20YY-MM-DDTHH:MM:SS" of an entry's three BCD stamp registers.
QString JournalStamp(uint16_t minutesSeconds, uint16_t dayHours, uint16_t yearMonth);

class JournalCollector {
public:
    explicit JournalCollector(RelayTag relay) : relay_(std::move(relay)) {}

    const RelayTag& Relay() const { return relay_; }
    // The newest archived entry of this relay (EventStore::LastJournalEntry), or none for a relay never read.
    void SetAnchor(std::optional<EventRecord> lastArchived) { anchor_ = std::move(lastArchived); }
    const std::optional<EventRecord>& Anchor() const { return anchor_; }

    // True when `newest` (register 75 as the poller read it) differs from where the last complete read found
    // it: a read is due. Also true before the first read and after a failed one. The first entry of an
    // empty ring leaves the pointer where it was: an alarm raised is the other sign that a read is due.
    bool PointerMoved(uint16_t newest) const;
    // Register 75 as the last complete read found it; -1 before the first read and after a failed one.
    int SeenPointer() const { return seen_.value_or(-1); }

    // Reads what is new since the anchor: a gap event first when the ring turned past the anchor, then the
    // new entries oldest first. A relay never read gives every entry of its ring and no gap. A failed read
    // ends the walk: what was read before it is given and the anchor moves past it only.
    std::vector<EventRecord> Collect(const RegisterRead& read);
    // The last Collect stopped at a read that failed.
    bool ReadFailed() const { return failed_; }

private:
    struct Entry {
        bool read = false;
        uint16_t code = 0xFFFF;
        uint16_t value = 0;
        QString stamp;
    };
    Entry ReadEntry(const RegisterRead& read, int position) const;
    bool IsAnchor(const Entry& entry) const;
    // Entries `count` places from the one after `from`, oldest first, empty ones left out.
    bool ReadSpan(const RegisterRead& read, int from, int count, std::vector<EventRecord>& out) const;

    RelayTag relay_;
    std::optional<EventRecord> anchor_;
    std::optional<int> seen_;  // register 75 as the last complete read found it
    bool failed_ = false;
};

}  // namespace qav::archive
