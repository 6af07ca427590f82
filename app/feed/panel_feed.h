// The panel's relay on the broker: once a second the panel's live values, status and alarms become the
// record that qav510 watch publishes, at the same topics, with the alarms raised and cleared as events.
#pragma once

#include <QString>
#include <array>
#include <memory>
#include <optional>

#include "alarm_marks.h"
#include "event_record.h"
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

// Where the alarms raised and cleared on the event topic come from: the panel's alarm list, as qav510 watch
// publishes them, or, where the panel keeps its archive, the archive's own alarm events (the same members and
// more: the value at the trip, the text, the link), so that each alarm goes out once.
enum class AlarmEvents { FromList, FromArchive };

class PanelFeed {
public:
    explicit PanelFeed(std::unique_ptr<MqttPublisher> publisher, AlarmEvents alarms = AlarmEvents::FromList)
        : publisher_(std::move(publisher)), alarms_(alarms) {}

    // Publishes the snapshot's record and the alarms that changed since the previous one (from the list);
    // once the operator disconnects, an offline record ("Отключен") in place of the last values.
    void Publish(const PanelSnapshot& snapshot);
    // Any thread: an event of the panel's archive on its relay's event topic, with the members of
    // qav510 events --format jsonl. An event of no relay (settings saved) has no topic and goes nowhere.
    void PublishArchiveEvent(const archive::EventRecord& event) const;
    // "MQTT: подключено" or why not, for the panel's state.
    QString StateText() const;

private:
    const std::unique_ptr<MqttPublisher> publisher_;
    const AlarmEvents alarms_;
    monitor::AlarmSet published_;
    bool connected_ = false;
};

}  // namespace qav::feed
