/*
 * Publishes the panel's state to an MQTT broker on every display tick, for as long as the returned
 * object lives. StartPanelPublishing reads the profile's MQTT section and builds a PanelFeed over
 * an MqttPublisher. It hands that feed to a private Publishing object. When the settings cannot be
 * built, or construction throws runtime_error, the problem goes to the panel's feed state instead.
 * On each tick, Publishing fills a PanelSnapshot from the panel and a settings snapshot, publishes
 * it, and writes the feed's state text back to the panel. When given an archive, it also forwards
 * the archive's events to the feed.
 */
#include "panel_publishing.h"

#include <stdexcept>

#include "connection_settings.h"
#include "cx_list_ctrl.h"
#include "mqtt_profile.h"
#include "panel_feed.h"
#include "program_root.h"
#include "settings_use.h"
#include "watch_loop.h"

namespace qav::panel {
namespace {

// Lives as long as the publishing; its connection ends with it.
class Publishing : public QObject {
public:
    Publishing(CCPL_QAV508Dlg& panel, settings::SharedSettings& settings,
               std::unique_ptr<feed::PanelFeed> feed, archive::EventArchive* archive)
        : panel_(panel), settings_(settings), feed_(std::move(feed)), archive_(archive) {
        connect(&panel_, &CCPL_QAV508Dlg::displayTick, this, [this] { Tick(); });
        // The listener keeps a raw pointer to the feed. The destructor clears the listener so the
        // archive never calls a destroyed feed.
        if (archive_) {
            const feed::PanelFeed* events = feed_.get();
            archive_->SetListener(
                [events](const archive::EventRecord& event) { events->PublishArchiveEvent(event); });
        }
    }
    ~Publishing() override {
        if (archive_) {
            archive_->SetListener({});
        }
    }

private:
    void Tick() {
        // One copy per tick, so the link name and the address come from the same settings.
        const settings::_tagSTRUCT_SETTINGS s = settings_.Snapshot();
        feed::PanelSnapshot snapshot;
        const monitor::ConnectionState& state = panel_.Connection();
        snapshot.connected = state.connected.load();
        snapshot.lost = state.lost.load();
        snapshot.link = feed::LinkName(monitor::ConnectionSettingsFrom(s));
        snapshot.address = settings::DevAddress(s);
        snapshot.firmware = state.firmwareVersion.load();
        panel_.Measures().CopyMeasures(snapshot.measures.data(), sizeof snapshot.measures);
        snapshot.status = panel_.RelayStatus();
        snapshot.alarms = panel_.Controls().alarmList->Marks().Marks();
        feed_->Publish(snapshot);
        panel_.SetFeedState(feed_->StateText());
    }

    CCPL_QAV508Dlg& panel_;
    settings::SharedSettings& settings_;
    std::unique_ptr<feed::PanelFeed> feed_;
    archive::EventArchive* archive_;
};

}  // namespace

std::unique_ptr<QObject> StartPanelPublishing(CCPL_QAV508Dlg& panel, settings::SharedSettings& settings,
                                              archive::EventArchive* archive) {
    const settings::MqttProfile profile = settings::ReadMqttProfile(platform::ProfilePath());
    // With no host, nothing is published and the caption is left alone.
    if (profile.host.empty()) {
        return nullptr;
    }
    QString problem;
    const std::optional<feed::MqttSettings> mqtt = feed::MqttSettingsFrom(profile, problem);
    try {
        if (mqtt) {
            const feed::AlarmEvents alarms =
                archive ? feed::AlarmEvents::FromArchive : feed::AlarmEvents::FromList;
            return std::make_unique<Publishing>(
                panel, settings,
                std::make_unique<feed::PanelFeed>(std::make_unique<feed::MqttPublisher>(*mqtt), alarms),
                archive);
        }
    } catch (const std::runtime_error& error) {
        problem = QString::fromLocal8Bit(error.what());
    }
    // This is reached when MqttSettingsFrom filled `problem`, or when construction threw.
    panel.SetFeedState(QStringLiteral("MQTT: %1").arg(problem));
    return nullptr;
}

}  // namespace qav::panel
