// The display timer's judgement of the link, once a second while connected: a read that succeeded reloads
// the watchdog; five ticks without one run it down, and the next silent tick declares the link lost. A read
// that found the link closed has it declared lost at the next tick. It stays lost until a read succeeds
// again; a reopened link reloads the watchdog and is declared lost again when it runs down once more. The
// activity image follows the latest read.
#pragma once

#include <optional>

#include "connection_state.h"

namespace qav::panel {

enum class ActivityImage { Idle = 0, NoAnswer = 1, Exchange = 2 };

struct WatchdogVerdict {
    bool linkLost = false;                  // the link has just been declared lost
    bool linkRestored = false;              // a read succeeded after the link was declared lost
    std::optional<ActivityImage> activity;  // set when the image must change
};

WatchdogVerdict LinkWatchdogTick(monitor::ConnectionState& state);

}  // namespace qav::panel
