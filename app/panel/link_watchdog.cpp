/*
 * Runs one watchdog tick: an active link refills the counter to 5, each quiet tick takes one off,
 * and the sixth quiet tick after the last activity reports the loss. The exchange calls report a
 * loss or a restoration only once per change, and the activity image is reported only when it
 * changes.
 */
#include "link_watchdog.h"

namespace qav::panel {

WatchdogVerdict LinkWatchdogTick(monitor::ConnectionState& state) {
    WatchdogVerdict verdict;
    const bool active = state.link.linkActivity.load() == 1;
    if (active) {
        state.watchdog.store(5);
        verdict.linkRestored = state.lost.exchange(false);
    } else if (state.watchdog.load() > 0) {
        state.watchdog.fetch_sub(1);
    } else {
        verdict.linkLost = !state.lost.exchange(true);
    }
    const ActivityImage wanted = active ? ActivityImage::Exchange : ActivityImage::NoAnswer;
    if (state.activityIcon.load() != static_cast<int>(wanted)) {
        state.activityIcon.store(static_cast<int>(wanted));
        verdict.activity = wanted;
    }
    return verdict;
}

}  // namespace qav::panel
