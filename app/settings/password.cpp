// Password decisions and their messages.
#include "password.h"

#include <QStringView>
#include <algorithm>

#include "event_hook.h"
#include "settings_use.h"

namespace qav::settings {

using platform::PromptIcon;
using platform::PromptRequest;

QString PasswordActionText(uint32_t actionFlag) {
    // Each case is one PASSWORD_ON_ flag; any other value, a combination of flags included, is
    // named "база данных".
    switch (actionFlag) {
        case PASSWORD_ON_START:
            return QStringLiteral("запуск программы");
        case PASSWORD_ON_SETTINGS:
            return QStringLiteral("настройки программы");
        case PASSWORD_ON_PARAMS:
            return QStringLiteral("параметры устройства");
        case PASSWORD_ON_CONNECT:
            return QStringLiteral("подключение");
        default:
            return QStringLiteral("база данных");
    }
}

bool CheckPassword(const _tagSTRUCT_SETTINGS& settings, uint32_t actionFlag, const AskPassword& ask) {
    // Nothing is asked when protection is off or the action's bit is not in the flags: with only
    // PASSWORD_ON_START set, PASSWORD_ON_CONNECT passes at once.
    if (settings.bPassword == 0 || (settings.nPasswordFlags & actionFlag) == 0) {
        return true;
    }
    const std::optional<QString> entered = ask();
    // A cancelled dialog refuses the action without recording an event.
    if (!entered) {
        return false;
    }
    const std::u16string_view stored = PasswordText(settings);
    // Compared as UTF-16 text, so "Secret" and "secret" differ.
    const bool right = QStringView(stored.data(), static_cast<qsizetype>(stored.size())) == *entered;
    if (!right) {
        // Only a wrong entry is archived, named by the action it was meant to allow.
        archive::RecordEvent(archive::PasswordFailedEvent(PasswordActionText(actionFlag)));
    }
    return right;
}

std::optional<PromptRequest> NewPasswordRefusal(const QString& password, const QString& repeat,
                                                bool showPassword) {
    // The length is counted in UTF-16 units: a 7-character password is refused.
    if (password.size() < kMinNewPasswordLength) {
        return PromptRequest{QStringLiteral("Длина пароля должна составлять не менее 8 символов"),
                             QStringLiteral("Ввод пароля"), PromptIcon::Warning};
    }
    // The repetition is compared only while the password is hidden.
    if (!showPassword && repeat != password) {
        return PromptRequest{QStringLiteral("Ошибка при вводе пароля."), QStringLiteral("Ввод пароля"),
                             PromptIcon::Error};
    }
    return std::nullopt;
}

std::optional<PromptRequest> SetNewPassword(_tagSTRUCT_SETTINGS& settings, const QString& password) {
    // Checked before the record is touched, so a refused password leaves the stored one intact.
    if (password.size() > kMaxPasswordLength) {
        return PromptRequest{QStringLiteral("Невозможно сохранить новый пароль."),
                             QStringLiteral("Ошибка ввода пароля"), PromptIcon::Warning};
    }
    // Zeroing the whole buffer first leaves no trace of a longer old password: an old 10-character
    // password replaced by an 8-character one has positions 8 and 9 zeroed.
    std::fill(std::begin(settings.szPassword), std::end(settings.szPassword), u'\0');
    std::transform(password.begin(), password.end(), settings.szPassword,
                   [](QChar c) { return c.unicode(); });
    return std::nullopt;
}

}  // namespace qav::settings
