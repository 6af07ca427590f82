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
               std::unique_ptr<feed::PanelFeed> feed)
        : panel_(panel), settings_(settings), feed_(std::move(feed)) {
        connect(&panel_, &CCPL_QAV508Dlg::displayTick, this, [this] { Tick(); });
    }

private:
    void Tick() {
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
};

}  // namespace

std::unique_ptr<QObject> StartPanelPublishing(CCPL_QAV508Dlg& panel, settings::SharedSettings& settings) {
    const settings::MqttProfile profile = settings::ReadMqttProfile(platform::ProfilePath());
    if (profile.host.empty()) {
        return nullptr;
    }
    QString problem;
    const std::optional<feed::MqttSettings> mqtt = feed::MqttSettingsFrom(profile, problem);
    try {
        if (mqtt) {
            return std::make_unique<Publishing>(
                panel, settings,
                std::make_unique<feed::PanelFeed>(std::make_unique<feed::MqttPublisher>(*mqtt)));
        }
    } catch (const std::runtime_error& error) {
        problem = QString::fromLocal8Bit(error.what());
    }
    panel.SetFeedState(QStringLiteral("MQTT: %1").arg(problem));
    return nullptr;
}

}  // namespace qav::panel
