// The records and alarm events of a watch, on the broker.
#pragma once

#include "mqtt_publisher.h"
#include "watch_loop.h"

namespace qav::feed {

class MqttSink : public RecordSink {
public:
    explicit MqttSink(MqttPublisher& publisher) : publisher_(publisher) {}
    // The state as soon as the relay is read; its alarms raised and cleared after it. The event archive's
    // events go to the same topic through MqttPublisher::PublishEvent where the archive exists.
    void Record(const RelayRecord& record, const std::vector<AlarmEvent>& events) override;
    void PassEnd(const std::vector<RelayRecord>&) override {}

private:
    MqttPublisher& publisher_;
};

}  // namespace qav::feed
