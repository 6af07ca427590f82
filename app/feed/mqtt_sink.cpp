/*
 * Adapts a watch's output to MqttPublisher: each record becomes its relay's retained state,
 * followed by each alarm event on its relay's event topic.
 */
#include "mqtt_sink.h"

#include "json_format.h"

namespace qav::feed {

void MqttSink::Record(const RelayRecord& record, const std::vector<AlarmEvent>& events) {
    publisher_.PublishState(record.address, RecordJson(record));
    for (const AlarmEvent& event : events) {
        publisher_.PublishEvent(event.address, EventJson(event));
    }
}

}  // namespace qav::feed
