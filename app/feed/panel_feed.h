// The panel's relay on the broker: once a second the panel's live values, status and alarms become the
// record that qav510 watch publishes, at the same topics, with the alarms raised and cleared as events.
#pragma once

#include <QString>
#include <array>
#include <memory>
#include <optional>

#include "alarm_marks.h"
#include "measure_array.h"
#include "mqtt_profile.h"
#include "mqtt_publisher.h"
#include "relay_record.h"

namespace qav::feed {

// What the panel knows of its relay at a tick.
struct PanelSnapshot {
    bool connected = false;  // the operator connected
    bool lost = false;       // the watchdog declared the link lost
    QString link;
    int address = 1;
    uint32_t firmware = 0;
    std::array<int32_t, monitor::kMeasureCount> measures{};  // as the measurement array stores them
    std::optional<uint16_t> status;                          // empty before the first status read
    monitor::AlarmSet alarms;                                // the listed alarms
};

// The record of a snapshot: offline ("Связь с устройством потеряна") while the link is lost, nothing while
// the panel is not connected.
std::optional<RelayRecord> PanelRecord(const PanelSnapshot& snapshot, const QDateTime& now);

// The broker settings of a profile section: the password read from its file. Empty, with `problem` set, when
// the file cannot be read.
std::optional<MqttSettings> MqttSettingsFrom(const settings::MqttProfile& profile, QString& problem);

class PanelFeed {
public:
    explicit PanelFeed(std::unique_ptr<MqttPublisher> publisher) : publisher_(std::move(publisher)) {}

    // Publishes the snapshot's record and the alarms that changed since the previous one; once the operator
    // disconnects, an offline record ("Отключен") in place of the last values.
    void Publish(const PanelSnapshot& snapshot);
    // "MQTT: подключено" or why not, for the panel's state.
    QString StateText() const;

private:
    std::unique_ptr<MqttPublisher> publisher_;
    monitor::AlarmSet published_;
    bool connected_ = false;
};

}  // namespace qav::feed
