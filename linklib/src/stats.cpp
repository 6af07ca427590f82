// The quality figures and their export. Everything lives in one constant-initialised block: counting takes
// an uncontended lock and touches a few words, and never allocates.
#include "stats.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "QAV508DLL.h"

namespace qav::link::stats {
namespace {

using Clock = std::chrono::steady_clock;

// Response times fall into bins: microseconds 0-15 exactly, then 16 bins per power of two, so that a
// quantile read from the bins is within about 6 % of the true one.
constexpr int kSubBins = 16;
constexpr int kOctaves = 28;  // up to 2^31 us, far beyond any time-out
constexpr int kBins = kSubBins + (kOctaves - 4) * kSubBins;
constexpr int kSeconds = 60;

int BinOf(uint32_t us) {
    if (us < kSubBins) {
        return static_cast<int>(us);
    }
    const int octave = 31 - __builtin_clz(us);
    const int sub = static_cast<int>(us >> (octave - 4)) & (kSubBins - 1);
    return std::min(kBins - 1, kSubBins + (octave - 4) * kSubBins + sub);
}

// The middle of a bin, in microseconds.
uint32_t BinMiddle(int bin) {
    if (bin < kSubBins) {
        return static_cast<uint32_t>(bin);
    }
    const int octave = (bin - kSubBins) / kSubBins + 4;
    const uint32_t sub = static_cast<uint32_t>((bin - kSubBins) % kSubBins);
    const uint32_t low = (1u << octave) + (sub << (octave - 4));
    return low + (1u << (octave - 4)) / 2;
}

// One second of response times.
struct Second {
    int64_t second = -1;
    uint32_t count = 0;
    uint32_t minUs = 0;
    uint32_t maxUs = 0;
    uint32_t bins[kBins] = {};
};

struct Figures {
    std::mutex mutex;
    QAV_LinkStats counts{};
    Second seconds[kSeconds];
};

constinit Figures g_figures;

int64_t SecondOf(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
}

void AddResponse(Clock::time_point now, uint32_t us) {
    const int64_t second = SecondOf(now);
    Second& s = g_figures.seconds[second % kSeconds];
    if (s.second != second) {
        s = Second{};
        s.second = second;
        s.minUs = us;
        s.maxUs = us;
    }
    ++s.count;
    s.minUs = std::min(s.minUs, us);
    s.maxUs = std::max(s.maxUs, us);
    ++s.bins[BinOf(us)];
}

// The response times of the last minute into `out`.
void Summarise(Clock::time_point now, QAV_LinkStats& out) {
    const int64_t current = SecondOf(now);
    static uint32_t bins[kBins];  // under the figures' lock
    std::fill(std::begin(bins), std::end(bins), 0u);
    uint32_t count = 0;
    uint32_t minUs = UINT32_MAX;
    uint32_t maxUs = 0;
    for (const Second& s : g_figures.seconds) {
        if (s.second < 0 || current - s.second >= kSeconds || s.count == 0) {
            continue;
        }
        count += s.count;
        minUs = std::min(minUs, s.minUs);
        maxUs = std::max(maxUs, s.maxUs);
        for (int b = 0; b < kBins; ++b) {
            bins[b] += s.bins[b];
        }
    }
    out.responses = count;
    if (count == 0) {
        out.responseMinUs = out.responseMedianUs = out.response95Us = out.responseMaxUs = 0;
        return;
    }
    // The smallest bin whose running total reaches the share; exact minimum and maximum bound it.
    const auto quantile = [&](uint64_t permille) {
        const uint64_t rank = std::max<uint64_t>(1, (count * permille + 999) / 1000);
        uint64_t seen = 0;
        for (int b = 0; b < kBins; ++b) {
            seen += bins[b];
            if (seen >= rank) {
                return std::clamp(BinMiddle(b), minUs, maxUs);
            }
        }
        return maxUs;
    };
    out.responseMinUs = minUs;
    out.responseMedianUs = quantile(500);
    out.response95Us = quantile(950);
    out.responseMaxUs = maxUs;
}

}  // namespace

void Count(int32_t result, uint32_t exceptionCode, Clock::duration elapsed) {
    const Clock::time_point now = Clock::now();
    const auto us = static_cast<uint32_t>(std::min<int64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count(), UINT32_MAX));
    std::lock_guard lock(g_figures.mutex);
    QAV_LinkStats& c = g_figures.counts;
    ++c.requests;
    bool answered = false;
    if (result > 0) {
        ++c.goodReplies;
        answered = true;
    } else if (result == MB_ERR_TIMEOUT) {
        ++c.timeouts;
    } else if (result == MB_ERR_CHECKSUM) {
        ++c.checksumErrors;
    } else if (result == MB_ERR_EXCEPTION) {
        ++c.exceptions[exceptionCode & 0xFF];
        answered = true;
    } else {
        ++c.otherFaults;
    }
    if (answered) {
        AddResponse(now, us);
    }
}

void Reset() {
    std::lock_guard lock(g_figures.mutex);
    g_figures.counts = QAV_LinkStats{};
    for (Second& s : g_figures.seconds) {
        s.second = -1;
    }
}

}  // namespace qav::link::stats

extern "C" {

int32_t DLL_GetLinkStats(struct QAV_LinkStats* stats, int32_t size) {
    if (stats == nullptr || size < static_cast<int32_t>(sizeof(QAV_LinkStats))) {
        return -1;
    }
    using qav::link::stats::g_figures;
    std::lock_guard lock(g_figures.mutex);
    *stats = g_figures.counts;
    qav::link::stats::Summarise(std::chrono::steady_clock::now(), *stats);
    return 0;
}

}  // extern "C"
