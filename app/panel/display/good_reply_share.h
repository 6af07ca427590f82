// The share of good replies the panel shows beside the rate: taken over the last ten seconds from the
// link's running counters, so that a link losing one reply in five stands out at once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace qav::panel {

class GoodReplyShare {
public:
    static constexpr std::size_t kSeconds = 10;

    // One sample of the counters a second; the share in percent over the samples kept, or none while no
    // request was made in that time. Counters that went back (a new connection) start the window anew.
    std::optional<double> Add(uint64_t requests, uint64_t goodReplies);
    void Clear() { size_ = 0; }

private:
    struct Sample {
        uint64_t requests = 0;
        uint64_t good = 0;
    };
    std::array<Sample, kSeconds + 1> samples_{};
    std::size_t next_ = 0;
    std::size_t size_ = 0;
};

}  // namespace qav::panel
