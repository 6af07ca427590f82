// CMqttDlg: "Публикация MQTT", the panel's publishing to the plant's broker, kept in the profile's section
// [mqtt]. An empty host turns the publishing off; the change takes effect at the next start of the program.
#pragma once

#include <filesystem>

#include "mqtt_profile.h"
#include "prompt.h"
#include "quiet_dialog.h"

class QLineEdit;
class QPushButton;
class QSpinBox;

namespace qav::settings {

class CMqttDlg : public panel::CQuietDialog {
    Q_OBJECT
public:
    CMqttDlg(std::filesystem::path profile, platform::Prompt& prompt, QWidget* parent = nullptr);

    struct Controls {
        QLineEdit* host;
        QSpinBox* port;
        QLineEdit* topic;
        QLineEdit* username;
        QLineEdit* passwordFile;
        QLineEdit* tlsCa;
        QPushButton* save;
        QPushButton* close;
    };
    const Controls& Widgets() const { return c_; }

private:
    void Save();

    std::filesystem::path profile_;
    platform::Prompt& prompt_;
    Controls c_{};
};

}  // namespace qav::settings
