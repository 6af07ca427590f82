// The commands of the main panel and the tray menu that open the program's other windows.
#pragma once

#include <QObject>
#include <QPointer>
#include <cstdint>
#include <functional>

#include "journal_command.h"
#include "password.h"
#include "prompt.h"
#include "settings_dlg.h"
#include "shared_settings.h"

namespace qav::panel {

class CAboutDlg;

// What the commands need of the main panel and of the desktop besides the settings.
struct ShellHooks {
    // The connected relay and its alarm list, for the journal report.
    std::function<JournalSubject()> journalSubject;
    // The serial port the panel is connected through; empty when none.
    std::function<QString()> connectedPort;
    // The settings dialog's services for a search that leaves `busyPort` alone; the desktop's when not set.
    std::function<settings::SettingsServices(const QString& busyPort)> settingsServices;
    // The journal report's save dialog and viewer; the desktop's when not set.
    std::optional<JournalWindows> journalWindows;
};

class ShellCommands : public QObject {
    Q_OBJECT
public:
    // `askPassword` asks for the password when a command is guarded; `window` owns the dialogs opened.
    ShellCommands(settings::SharedSettings& settings, platform::Prompt& prompt,
                  settings::AskPassword askPassword, QWidget* window, ShellHooks hooks = {});

    // Brings an open settings dialog forward; otherwise runs the password check, then the dialog modally,
    // and says settingsClosed() when it is closed.
    void Settings();
    // Run the password check with their flag, then open what their opener opens.
    void Parameters();
    void Database();
    // The alarm-journal report (no password).
    void Journal();

    // Brings an open About box forward, otherwise shows one modally.
    void About();
    // Opens the operator's guide; nothing is said when it is missing.
    void Help();

    // What "База данных" and "Параметры КАВ" open once the password allows it.
    void SetDatabaseOpener(std::function<void()> open) { openDatabase_ = std::move(open); }
    void SetParametersOpener(std::function<void()> open) { openParameters_ = std::move(open); }

    // The About box while it is open.
    CAboutDlg* OpenAbout() const;
    // The settings dialog while it is open.
    settings::CSettingsDlg* OpenSettings() const;

signals:
    // The settings dialog has closed: the main window takes its settings again.
    void settingsClosed();

private:
    bool PasswordAccepted(uint32_t passwordFlag);
    void Guarded(uint32_t passwordFlag, const std::function<void()>& open = {});

    settings::SharedSettings& settings_;
    platform::Prompt& prompt_;
    settings::AskPassword askPassword_;
    QPointer<QWidget> window_;
    QPointer<CAboutDlg> about_;
    std::function<void()> openDatabase_;
    std::function<void()> openParameters_;
    QPointer<settings::CSettingsDlg> settingsDlg_;
    ShellHooks hooks_;
};

}  // namespace qav::panel
