// Opening the program's windows.
#include "shell_commands.h"

#include <utility>

#include "about_dlg.h"
#include "help_opener.h"
#include "settings_use.h"

namespace qav::panel {

ShellCommands::ShellCommands(settings::SharedSettings& settings, platform::Prompt& prompt,
                             settings::AskPassword askPassword, QWidget* window, ShellHooks hooks)
    : settings_(settings),
      prompt_(prompt),
      askPassword_(std::move(askPassword)),
      window_(window),
      hooks_(std::move(hooks)) {}

bool ShellCommands::PasswordAccepted(uint32_t passwordFlag) {
    // The snapshot is taken at each command, not at construction, so the check uses the password
    // settings current at that moment.
    return settings::CheckPassword(settings_.Snapshot(), passwordFlag, askPassword_);
}

void ShellCommands::Guarded(uint32_t passwordFlag, const std::function<void()>& open) {
    if (!PasswordAccepted(passwordFlag)) {
        return;
    }
    // When no opener is set, a passed check does nothing.
    if (open) {
        open();
    }
}

void ShellCommands::Settings() {
    // settingsDlg_ is set only while the modal dialog runs. The QPointer turns null once the
    // dialog on the stack is destroyed, so a request made during the modal loop only brings the
    // dialog forward.
    if (settingsDlg_ != nullptr) {
        settingsDlg_->showNormal();
        settingsDlg_->raise();
        settingsDlg_->activateWindow();
        return;
    }
    if (!PasswordAccepted(settings::PASSWORD_ON_SETTINGS)) {
        return;
    }
    // The connected port goes to the services, so that the dialog's port search leaves the port in
    // use alone.
    const QString busyPort = hooks_.connectedPort ? hooks_.connectedPort() : QString();
    settings::CSettingsDlg dialog(
        settings_, prompt_,
        hooks_.settingsServices
            ? hooks_.settingsServices(busyPort)
            : settings::DesktopSettingsServices(prompt_, settings::Retries(settings_.Snapshot()), busyPort),
        window_.data());
    // This is set before exec, so a Settings call made from the tray during the modal loop finds
    // the open dialog.
    settingsDlg_ = &dialog;
    dialog.exec();
    // Emitted once the dialog has returned, whatever the operator chose in it.
    emit settingsClosed();
}

void ShellCommands::Parameters() {
    Guarded(settings::PASSWORD_ON_PARAMS, openParameters_);
}

void ShellCommands::Database() {
    Guarded(settings::PASSWORD_ON_DATABASE, openDatabase_);
}

void ShellCommands::Journal() {
    // Without a journalSubject hook the report gets a default subject. Without journalWindows the
    // desktop's dialogs are used.
    const JournalSubject subject = hooks_.journalSubject ? hooks_.journalSubject() : JournalSubject{};
    RunJournalReport(subject, prompt_, hooks_.journalWindows.value_or(DesktopJournalWindows()),
                     window_.data());
}

void ShellCommands::About() {
    if (about_ != nullptr) {
        about_->showNormal();
        about_->raise();
        about_->activateWindow();
        return;
    }
    // As with settings, about_ clears itself when this stack dialog is destroyed at the end of
    // About.
    CAboutDlg dialog(settings_.Snapshot(), prompt_, window_.data());
    about_ = &dialog;
    dialog.exec();
}

CAboutDlg* ShellCommands::OpenAbout() const {
    return about_.data();
}

settings::CSettingsDlg* ShellCommands::OpenSettings() const {
    return settingsDlg_.data();
}

void ShellCommands::Help() {
    OpenHelp();
}

}  // namespace qav::panel
