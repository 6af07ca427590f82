#include "link_watchdog.h"

namespace qav::panel {

WatchdogVerdict LinkWatchdogTick(monitor::ConnectionState& state) {
    WatchdogVerdict verdict;
    const bool active = state.link.linkActivity.load() == 1;
    if (active) {
        state.watchdog.store(5);
        verdict.linkRestored = state.lost.exchange(false);
    } else if (state.watchdog.load() > 0 && !state.link.closed.load()) {
        state.watchdog.fetch_sub(1);
    } else if (state.watchdog.exchange(-1) >= 0) {
        // A closed link cannot come back by waiting: lost at once, so that the recovery starts now. Declared
        // once per run-down: a link reopened in the background reloads the watchdog, and if it falls silent
        // again before any tick saw a good read, it is declared lost anew.
        state.lost.store(true);
        verdict.linkLost = true;
    }
    const ActivityImage wanted = active ? ActivityImage::Exchange : ActivityImage::NoAnswer;
    if (state.activityIcon.load() != static_cast<int>(wanted)) {
        state.activityIcon.store(static_cast<int>(wanted));
        verdict.activity = wanted;
    }
    return verdict;
}

}  // namespace qav::panel
