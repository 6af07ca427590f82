/*
 * Turns once-a-second counter samples into a good-reply percentage over a ring of eleven samples;
 * counters that fall below the previous sample restart the window.
 */
#include "good_reply_share.h"

namespace qav::panel {

std::optional<double> GoodReplyShare::Add(uint64_t requests, uint64_t goodReplies) {
    const std::size_t capacity = samples_.size();
    if (size_ > 0) {
        const Sample& last = samples_[(next_ + capacity - 1) % capacity];
        if (requests < last.requests || goodReplies < last.good) {
            size_ = 0;
        }
    }
    samples_[next_] = {requests, goodReplies};
    next_ = (next_ + 1) % capacity;
    if (size_ < capacity) {
        ++size_;
    }
    // Eleven slots span ten one-second intervals. After a restart the only sample is its own
    // oldest, so asked is 0 and no share is returned.
    const Sample& oldest = samples_[(next_ + capacity - size_) % capacity];
    const uint64_t asked = requests - oldest.requests;
    if (asked == 0) {
        return std::nullopt;
    }
    return 100.0 * static_cast<double>(goodReplies - oldest.good) / static_cast<double>(asked);
}

}  // namespace qav::panel
