// Opening the program's windows.
#include "shell_commands.h"

#include <utility>

#include "about_dlg.h"
#include "help_opener.h"

namespace qav::panel {

ShellCommands::ShellCommands(settings::SharedSettings& settings, platform::Prompt& prompt,
                             settings::AskPassword askPassword, QWidget* window)
    : settings_(settings), prompt_(prompt), askPassword_(std::move(askPassword)), window_(window) {}

platform::PromptRequest ShellCommands::NotAvailableBox() {
    return {QStringLiteral("Эта функция будет доступна в следующей версии программы."),
            QStringLiteral("CPL_QAV510"), platform::PromptIcon::Information};
}

void ShellCommands::Guarded(uint32_t passwordFlag, const std::function<void()>& open) {
    // A flag of 0 skips the password check altogether; Journal relies on this.
    if (passwordFlag != 0 && !settings::CheckPassword(settings_.Snapshot(), passwordFlag, askPassword_)) {
        return;
    }
    if (open) {
        open();
    } else {
        prompt_.Ask(NotAvailableBox());
    }
}

void ShellCommands::Settings() {
    // No opener is passed, so a passed check always ends in the not-available box.
    Guarded(settings::PASSWORD_ON_SETTINGS);
}

void ShellCommands::Parameters() {
    Guarded(settings::PASSWORD_ON_PARAMS, parametersOpener_);
}

void ShellCommands::Database() {
    Guarded(settings::PASSWORD_ON_DATABASE);
}

void ShellCommands::Journal() {
    // Flag 0 and no opener: the information box, with no password asked.
    Guarded(0);
}

void ShellCommands::About() {
    if (about_ != nullptr) {
        about_->showNormal();
        about_->raise();
        about_->activateWindow();
        return;
    }
    CAboutDlg dialog(settings_.Snapshot(), prompt_, window_.data());
    // about_ clears itself when this stack dialog is destroyed, so the next About opens a new one.
    about_ = &dialog;
    dialog.exec();
}

CAboutDlg* ShellCommands::OpenAbout() const {
    return about_.data();
}

void ShellCommands::Help() {
    OpenHelp();
}

}  // namespace qav::panel
