// CSettingsDlg: "Настройки", how to reach the relay, how the program behaves and looks. Edits stay in the
// dialog until "Сохранить" copies them into the settings and stores them.
#pragma once

#include <QColor>
#include <QString>
#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "find_device_dlg.h"
#include "prompt.h"
#include "quiet_dialog.h"
#include "settings_form.h"
#include "shared_settings.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace qav::controls {
class CXLed;
}

namespace qav::settings {

// What the dialog asks of the desktop and of the program's other windows; tests give their own.
struct SettingsServices {
    QStringList presentPorts;
    // The colour dialog: the colour chosen, nothing when cancelled.
    std::function<std::optional<QColor>(const QColor& current, QWidget* parent)> chooseColor;
    // The device search dialog over `ports` with the dialog's colours: the chosen relay, nothing when
    // cancelled.
    std::function<std::optional<SearchResult>(const std::vector<QString>& ports, const DialogColors& colors,
                                              QWidget* parent)>
        search;
    // The new-password dialog: the text entered, nothing when cancelled.
    std::function<std::optional<QString>(QWidget* parent)> askNewPassword;
    // Writes or deletes the desktop's start-up entry (after a save).
    std::function<void(bool enabled)> applyAutostart;
    // The publishing dialog (its own settings, saved by itself); no button without it.
    std::function<void(QWidget* parent)> editMqtt;
};

class CSettingsDlg : public panel::CQuietDialog {
    Q_OBJECT
public:
    CSettingsDlg(SharedSettings& settings, platform::Prompt& prompt, SettingsServices services,
                 QWidget* parent = nullptr);

    // The controls, for tests.
    struct Controls {
        QComboBox* port;
        QPushButton* search;
        QComboBox* baud;
        QComboBox* dataBits;
        QComboBox* parity;
        QComboBox* stopBits;
        QComboBox* protocol;
        std::array<QSpinBox*, 4> ip;
        QSpinBox* tcpPort;
        QSpinBox* address;
        QSpinBox* timeout;
        QSpinBox* retries;
        QCheckBox* topMost;
        QCheckBox* autoStart;
        QCheckBox* autoConnect;
        QCheckBox* password;
        QLineEdit* passwordMask;
        QPushButton* changePassword;
        std::array<QCheckBox*, 5> passwordFlags;
        controls::CXLed* passwordLed;
        QRadioButton* themePlain;
        QRadioButton* themeStylish;
        QPushButton* colorBack;
        QPushButton* colorText;
        QPushButton* colorParam;
        QPushButton* reset;
        QPushButton* mqtt;
        QPushButton* save;
        QPushButton* close;
    };
    const Controls& Widgets() const { return c_; }
    // The colours the dialog previews.
    DialogColors Colors() const;

    // "Закрыть" and the close box: with changes not saved, asks first whether to leave them.
    void reject() override;

private:
    void Build();
    void Load();
    void Show(const SettingsForm& form);
    SettingsForm Taken() const;
    void ApplyPortChoice();
    void ApplyProtocolChoice();
    void ApplyPasswordBox();
    void ApplyColors();
    void CheckPortPermission();
    void ChooseTheme(int theme);
    void ChooseColor(uint32_t SettingsForm::*color);
    void ResetToDefaults();
    void Save();
    void Search();
    void ChangePassword();
    void ShowPasswordMask();
    bool Unsaved() const;

    SharedSettings& settings_;
    platform::Prompt& prompt_;
    SettingsServices services_;
    Controls c_{};
    // The colours and theme shown, which the controls do not hold.
    SettingsForm shown_;
    // What "Сохранить" stored last (or what the dialog opened with), to tell unsaved changes; a new password
    // or the factory settings live in the shared settings only until saved.
    SettingsForm saved_;
    bool unsavedRecord_ = false;
};

// The services of the real desktop: the present ports, the colour dialog, CFindDeviceDlg (with `retries`,
// skipping `busyPort`), CPasswordDlg and the autostart entry.
SettingsServices DesktopSettingsServices(platform::Prompt& prompt, int32_t retries, QString busyPort);

}  // namespace qav::settings
