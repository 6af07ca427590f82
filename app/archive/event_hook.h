// Where the program's events go: the panel installs its recorder here at start; without one (tests, tools
// that write their own rows) an event goes nowhere. Any thread.
#pragma once

#include <functional>
#include <vector>

#include "event_record.h"

namespace qav::archive {

using EventSink = std::function<void(EventRecord event)>;

// Installs `sink` (an empty one removes it).
void SetEventSink(EventSink sink);
// Hands the event to the installed sink, if any.
void RecordEvent(EventRecord event);
void RecordEvents(std::vector<EventRecord> events);

}  // namespace qav::archive
