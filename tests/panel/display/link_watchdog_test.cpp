// The link watchdog of the display timer.
#include <gtest/gtest.h>

#include <vector>

#include "link_watchdog.h"

namespace qav::panel {
namespace {

TEST(LinkWatchdog, SixthSilentTickDeclaresTheLossOnceAndAGoodReadEndsIt) {
    monitor::ConnectionState state;
    state.watchdog = 5;
    state.link.linkActivity = 1;
    WatchdogVerdict v = LinkWatchdogTick(state);
    EXPECT_FALSE(v.linkLost);
    EXPECT_FALSE(v.linkRestored);
    EXPECT_EQ(v.activity, ActivityImage::Exchange);
    EXPECT_FALSE(LinkWatchdogTick(state).activity);  // unchanged image is not set again

    state.link.linkActivity = 0;
    std::vector<bool> losses;
    for (int tick = 1; tick <= 7; ++tick) {
        v = LinkWatchdogTick(state);
        losses.push_back(v.linkLost);
        EXPECT_FALSE(v.linkRestored);
        EXPECT_EQ(v.activity.has_value(), tick == 1);
    }
    EXPECT_EQ(losses, (std::vector<bool>{false, false, false, false, false, true, false}));
    EXPECT_TRUE(state.lost.load());

    state.link.linkActivity = 1;
    v = LinkWatchdogTick(state);
    EXPECT_FALSE(v.linkLost);
    EXPECT_TRUE(v.linkRestored);
    EXPECT_FALSE(state.lost.load());
    EXPECT_FALSE(LinkWatchdogTick(state).linkRestored);
    EXPECT_EQ(state.watchdog.load(), 5);
    EXPECT_EQ(v.activity, ActivityImage::Exchange);
}

// A link the peer closed cannot come back by waiting: the next tick declares it lost, however many ticks the
// watchdog had left, and only once.
TEST(LinkWatchdog, AClosedLinkIsLostAtTheNextTick) {
    for (const int left : {5, 3, 0}) {
        SCOPED_TRACE(left);
        monitor::ConnectionState state;
        state.watchdog = left;
        state.link.linkActivity = 0;
        state.link.closed = true;
        EXPECT_TRUE(LinkWatchdogTick(state).linkLost);
        EXPECT_TRUE(state.lost.load());
        for (int tick = 0; tick < 6; ++tick) {
            EXPECT_FALSE(LinkWatchdogTick(state).linkLost);
        }
    }
}

TEST(LinkWatchdog, AReopenedLinkThatFallsSilentBeforeAGoodTickIsDeclaredLostAgain) {
    monitor::ConnectionState state;
    state.watchdog = 5;
    state.link.linkActivity = 0;
    auto lossesOver = [&state](int ticks) {
        int losses = 0;
        for (int tick = 0; tick < ticks; ++tick) {
            losses += LinkWatchdogTick(state).linkLost ? 1 : 0;
        }
        return losses;
    };
    EXPECT_EQ(lossesOver(10), 1);
    // The background recovery reopened the link and reloaded the watchdog; the link died again before the
    // display timer saw a good read.
    state.watchdog = 5;
    EXPECT_EQ(lossesOver(5), 0);
    EXPECT_EQ(lossesOver(5), 1);
    EXPECT_TRUE(state.lost.load());
}

}  // namespace
}  // namespace qav::panel
