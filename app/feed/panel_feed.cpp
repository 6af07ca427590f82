/*
 * Turns the panel's per-tick snapshot into the same records and alarm events that the watch
 * publishes. PanelRecord builds the record, and PanelFeed::Publish sends it as the relay's state.
 * When the alarm list is the event source, Publish compares the alarms with the set last published
 * and sends a raised or cleared event for each difference. connected_ remembers whether the
 * previous tick had a record, so a disconnection yields a single offline state. MqttSettingsFrom
 * builds the publisher's settings from a profile section.
 */
#include "panel_feed.h"

#include <QFile>

#include "QAV508DLL.h"
#include "event_format.h"
#include "json_format.h"

namespace qav::feed {

std::optional<RelayRecord> PanelRecord(const PanelSnapshot& snapshot, const QDateTime& now) {
    if (!snapshot.connected) {
        return std::nullopt;
    }
    if (snapshot.lost) {
        // The reason text is entry 38 of the DLL's error table.
        return OfflineRecord(now, snapshot.link, snapshot.address,
                             QString::fromUtf16(dll_nErrInfo[38].szDescription));
    }
    RelayRecord record;
    record.time = now;
    record.link = snapshot.link;
    record.address = snapshot.address;
    record.online = true;
    record.firmware = snapshot.firmware;
    // Each stored integer is divided by its row's divisor; for example 455 with divisor 10 gives
    // 45.5.
    for (int row = 0; row < monitor::kMeasureCount; ++row) {
        record.values[static_cast<std::size_t>(row)] =
            static_cast<double>(snapshot.measures[static_cast<std::size_t>(row)]) /
            dll_nMeasureInfo[row].nDivisor;
    }
    record.status = snapshot.status;
    // Alarms are copied only once a status has been read. Before that the record has no alarms,
    // and Publish sends no events.
    if (snapshot.status) {
        record.alarms = snapshot.alarms;
    }
    return record;
}

std::optional<MqttSettings> MqttSettingsFrom(const settings::MqttProfile& profile, QString& problem) {
    MqttSettings settings;
    settings.host = profile.host;
    settings.port = profile.port;
    settings.topic = profile.topic;
    settings.username = profile.username;
    settings.tlsCa = profile.tlsCa;
    // The password file is read only when a user name is set, and only its first line is used,
    // trimmed.
    if (!profile.username.empty()) {
        QFile file(QString::fromStdString(profile.passwordFile));
        if (!file.open(QIODevice::ReadOnly)) {
            problem = QStringLiteral("Невозможно прочитать файл пароля %1: %2")
                          .arg(file.fileName(), file.errorString());
            return std::nullopt;
        }
        settings.password = file.readLine().trimmed().toStdString();
    }
    return settings;
}

void PanelFeed::Publish(const PanelSnapshot& snapshot) {
    const QDateTime now = QDateTime::currentDateTime();
    const std::optional<RelayRecord> record = PanelRecord(snapshot, now);
    if (!record) {
        // The offline state goes out only on the tick after the last record, not on every tick
        // while disconnected.
        if (connected_) {
            const RelayRecord offline =
                OfflineRecord(now, snapshot.link, snapshot.address, QStringLiteral("Отключен"));
            publisher_->PublishState(offline.address, RecordJson(offline));
        }
        connected_ = false;
        return;
    }
    connected_ = true;
    publisher_->PublishState(record->address, RecordJson(*record));
    // Here the function returns without updating published_.
    if (!record->alarms || alarms_ == AlarmEvents::FromArchive) {
        return;
    }
    for (int k = 0; k < monitor::kAlarmCount; ++k) {
        const auto bit = static_cast<std::size_t>(k);
        // A difference from the last published set is a change; for example, bit 3 set now but
        // clear before gives a raised event for alarm 3.
        if (record->alarms->test(bit) != published_.test(bit)) {
            // The panel lists the value at the trip as text only: the event carries none.
            const AlarmEvent event{
                now, record->address,
                record->alarms->test(bit) ? AlarmEvent::Kind::kRaised : AlarmEvent::Kind::kCleared, k,
                std::nullopt};
            publisher_->PublishEvent(record->address, EventJson(event));
        }
    }
    published_ = *record->alarms;
}

void PanelFeed::PublishArchiveEvent(const archive::EventRecord& event) const {
    // Events without a relay address have no topic and are dropped.
    if (event.relay.address) {
        publisher_->PublishEvent(*event.relay.address, archive::EventJsonLine(event));
    }
}

QString PanelFeed::StateText() const {
    const MqttStatus status = publisher_->Status();
    if (status.connected) {
        return QStringLiteral("MQTT: подключено");
    }
    // An empty problem while not connected means no attempt has failed yet.
    return status.problem.isEmpty() ? QStringLiteral("MQTT: подключение…")
                                    : QStringLiteral("MQTT: нет связи с брокером (%1)").arg(status.problem);
}

}  // namespace qav::feed
