#include "journal_collector.h"

#include "relay_events.h"

namespace qav::archive {

namespace {

constexpr int kEntryRegisters = 5;
// An alarm code of 40 or more is an entry never written.
constexpr uint16_t kFirstEmptyCode = 40;
// A whole-ring read that the relay wrote into meanwhile is read again, so many times at most.
constexpr int kWholeRingTries = 3;

int Bcd(uint8_t byte) {
    return (byte >> 4) * 10 + (byte & 0x0F);
}

uint16_t Word(const uint8_t* bytes) {
    return static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
}

std::optional<int> ReadPointer(const RegisterRead& read) {
    uint8_t buffer[2] = {};
    if (read(kJournalPointerRegister, 1, buffer, sizeof buffer) != 2) {
        return std::nullopt;
    }
    const int newest = Word(buffer);
    return newest < kJournalEntries ? std::optional<int>(newest) : std::nullopt;
}

}  // namespace

QString JournalStamp(uint16_t minutesSeconds, uint16_t dayHours, uint16_t yearMonth) {
    return QStringLiteral("%1-%2-%3T%4:%5:%6")
        .arg(2000 + Bcd(static_cast<uint8_t>(yearMonth >> 8)))
        .arg(Bcd(static_cast<uint8_t>(yearMonth)), 2, 10, QLatin1Char('0'))
        .arg(Bcd(static_cast<uint8_t>(dayHours >> 8)), 2, 10, QLatin1Char('0'))
        .arg(Bcd(static_cast<uint8_t>(dayHours)), 2, 10, QLatin1Char('0'))
        .arg(Bcd(static_cast<uint8_t>(minutesSeconds >> 8)), 2, 10, QLatin1Char('0'))
        .arg(Bcd(static_cast<uint8_t>(minutesSeconds)), 2, 10, QLatin1Char('0'));
}

bool JournalCollector::PointerMoved(uint16_t newest) const {
    return !seen_ || *seen_ != static_cast<int>(newest);
}

JournalCollector::Entry JournalCollector::ReadEntry(const RegisterRead& read, int position) const {
    uint8_t buffer[2 * kEntryRegisters] = {};
    Entry entry;
    if (read(kJournalRegister + kEntryRegisters * position, kEntryRegisters, buffer, sizeof buffer) !=
        2 * kEntryRegisters) {
        return entry;
    }
    entry.read = true;
    entry.code = Word(buffer);
    entry.value = Word(buffer + 2);
    entry.stamp = JournalStamp(Word(buffer + 4), Word(buffer + 6), Word(buffer + 8));
    return entry;
}

bool JournalCollector::IsAnchor(const Entry& entry) const {
    return entry.read && entry.code < kFirstEmptyCode && anchor_->alarm == entry.code &&
           anchor_->value == AlarmValue(entry.code, entry.value) && anchor_->relayTime == entry.stamp;
}

bool JournalCollector::ReadSpan(const RegisterRead& read, int from, int count,
                                std::vector<EventRecord>& out) const {
    for (int k = 1; k <= count; ++k) {
        const int position = (from + k) % kJournalEntries;
        const Entry entry = ReadEntry(read, position);
        if (!entry.read) {
            return false;
        }
        if (entry.code < kFirstEmptyCode) {
            out.push_back(JournalEvent(relay_, entry.code, entry.value, entry.stamp, position));
        }
    }
    return true;
}

std::vector<EventRecord> JournalCollector::Collect(const RegisterRead& read) {
    std::vector<EventRecord> events;
    failed_ = true;
    seen_.reset();
    std::optional<int> newest = ReadPointer(read);
    if (!newest) {
        return events;
    }
    bool wholeRing = true;
    bool turned = false;
    if (anchor_ && anchor_->position && *anchor_->position >= 0 && *anchor_->position < kJournalEntries) {
        const Entry standing = ReadEntry(read, *anchor_->position);
        if (!standing.read) {
            return events;
        }
        if (IsAnchor(standing)) {
            wholeRing = false;
            const int count = (*newest - *anchor_->position + kJournalEntries) % kJournalEntries;
            failed_ = !ReadSpan(read, *anchor_->position, count, events);
        } else {
            // Overwritten by a later entry: the ring turned past the anchor. An empty place instead means a
            // cleared journal (or another relay at this address), where nothing was lost.
            turned = standing.code < kFirstEmptyCode;
        }
    }
    if (wholeRing) {
        for (int attempt = 0; attempt < kWholeRingTries; ++attempt) {
            events.clear();
            const bool complete = ReadSpan(read, *newest, kJournalEntries, events);
            failed_ = !complete;
            const std::optional<int> after = complete ? ReadPointer(read) : std::nullopt;
            // Entries written during the walk may have replaced the oldest before they were read.
            if (!complete || after == newest || !after) {
                break;
            }
            newest = after;
        }
        if (turned) {
            events.insert(events.begin(), GapEvent(relay_, std::nullopt));
        }
    }
    if (!failed_) {
        seen_ = newest;
    }
    // One moment for the whole read, so that the gap sorts before the entries it precedes.
    const QDateTime now = LocalNow();
    for (EventRecord& event : events) {
        event.time = now;
    }
    for (auto it = events.rbegin(); it != events.rend(); ++it) {
        if (it->kind == EventKind::Journal) {
            anchor_ = *it;
            break;
        }
    }
    return events;
}

}  // namespace qav::archive
