/*
 * Holds one process-wide event sink behind a mutex; RecordEvents hands each event, in order, to
 * RecordEvent, which drops it when no sink is installed.
 */
#include "event_hook.h"

#include <mutex>

namespace qav::archive {

namespace {

std::mutex& SinkMutex() {
    static std::mutex mutex;
    return mutex;
}

EventSink& Sink() {
    static EventSink sink;
    return sink;
}

}  // namespace

void SetEventSink(EventSink sink) {
    const std::lock_guard lock(SinkMutex());
    Sink() = std::move(sink);
}

void RecordEvent(EventRecord event) {
    EventSink sink;
    {
        const std::lock_guard lock(SinkMutex());
        // Copied so the sink runs unlocked and may itself record events or replace the sink.
        sink = Sink();
    }
    if (sink) {
        sink(std::move(event));
    }
}

void RecordEvents(std::vector<EventRecord> events) {
    for (EventRecord& event : events) {
        RecordEvent(std::move(event));
    }
}

}  // namespace qav::archive
