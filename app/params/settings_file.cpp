/*
 * Saves, reads and loads the settings file. The file is one profile section with one key per
 * catalogue row: the key is the row's register number and the value is its register value as a
 * whole number. Loading goes through ReadSettingsFile, which parses the section once, and then
 * LoadSettingsFile, which stores the values into the set and keeps back what it refused.
 * LoadResultText turns that outcome into a report. Saving writes row by row and clears each row's
 * not-saved mark, while SettingsFileText only builds the text.
 */
#include "settings_file.h"

#include <QStringList>

#include "private_profile.h"
#include "register_text.h"
#include "row_roles.h"

namespace qav::params {

namespace {

constexpr qsizetype kShownTextLength = 40;

QString Shown(const std::string& text) {
    QString shown = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    for (QChar& c : shown) {
        // Any unprintable character becomes '?', and text longer than 40 characters is cut and
        // ends with an ellipsis, so each line of the report stays short.
        if (!c.isPrint()) {
            c = QLatin1Char('?');
        }
    }
    return shown.size() > kShownTextLength ? shown.left(kShownTextLength) + QStringLiteral("…") : shown;
}

}  // namespace

QString ProposedFileName(const QDate& date) {
    // Year, month and day, zero-padded to four, two and two digits, with no separators.
    return QString::asprintf("%.4d%.2d%.2d", date.year(), date.month(), date.day());
}

platform::PromptRequest SaveFailureBox(const ParameterSet& set, int32_t reg) {
    return {
        QStringLiteral("Ошибка сохранения параметра 'адрес:%1'\r\n\"%2\"").arg(reg).arg(set.DisplayName(reg)),
        QStringLiteral("Внимание"),
        platform::PromptIcon::Warning,
        platform::PromptButtons::CancelTryContinue,
        1,
        true};
}

bool SaveSettingsFile(ParameterSet& set, const std::filesystem::path& file, platform::Prompt& prompt) {
    for (const ParameterDef& def : set.Catalogue().Rows()) {
        const std::string key = std::to_string(def.reg);
        // Each row is written with its own call, and a failure asks the operator. Cancel stops the
        // save and leaves the later rows unsaved. Continue leaves this row's not-saved mark and
        // moves on. Any other answer tries the row again.
        while (true) {
            if (platform::WriteProfileString(file, kSettingsFileSection, key,
                                             std::to_string(set.RegisterValue(def.reg)))) {
                // Only a successful write clears this row's not-saved mark.
                set.SetSaved(def.reg);
                break;
            }
            const platform::PromptAnswer answer = prompt.Ask(SaveFailureBox(set, def.reg));
            if (answer == platform::PromptAnswer::Cancel) {
                return false;
            }
            if (answer == platform::PromptAnswer::Continue) {
                break;
            }
        }
    }
    return true;
}

std::optional<std::string> SettingsFileText(const ParameterSet& set, std::string_view existing) {
    platform::ProfileEntries entries;
    // Every catalogue row goes in, and the set's marks stay as they are; only SaveSettingsFile
    // clears them.
    for (const ParameterDef& def : set.Catalogue().Rows()) {
        entries.emplace_back(std::to_string(def.reg), std::to_string(set.RegisterValue(def.reg)));
    }
    return platform::WithProfileStrings(existing, kSettingsFileSection, entries);
}

std::vector<int32_t> SettingsFileContent::Actions() const {
    std::vector<int32_t> actions;
    for (const auto& [reg, value] : values) {
        // Any nonzero value counts here, not only 1.
        if (IsActionRow(reg) && value != 0) {
            actions.push_back(reg);
        }
    }
    return actions;
}

SettingsFileContent ReadSettingsFile(const ParameterCatalogue& catalogue, const std::filesystem::path& file) {
    SettingsFileContent content;
    // Read and parsed once: a file of any size costs one pass, not one a row.
    const platform::ProfileSection section = platform::ReadProfileSection(file, kSettingsFileSection);
    content.status = section.status;
    if (content.status != platform::ReadStatus::Ok) {
        return content;
    }
    for (const ParameterDef& def : catalogue.Rows()) {
        // Only catalogue rows are looked up; other keys in the section are ignored.
        const std::optional<std::string> found = section.Find(std::to_string(def.reg));
        if (!found) {
            continue;
        }
        // A key with an empty value still sets anyKey, but it neither loads a value nor counts as
        // bad.
        content.anyKey = true;
        if (found->empty()) {
            continue;
        }
        if (const auto number = ParseRegisterText(*found)) {
            content.values.emplace(def.reg, *number);
        } else {
            // Text that is not a whole number, such as "20.7", is kept raw for the report.
            content.bad.push_back({def.reg, *found});
        }
    }
    return content;
}

LoadOutcome LoadSettingsFile(ParameterSet& set, const std::filesystem::path& file, bool takeActions) {
    const SettingsFileContent content = ReadSettingsFile(set.Catalogue(), file);
    LoadOutcome outcome;
    if (content.status != platform::ReadStatus::Ok) {
        outcome.status = LoadStatus::Unreadable;
        return outcome;
    }
    if (!content.IsSettingsFile()) {
        outcome.status = LoadStatus::NotSettingsFile;
        return outcome;
    }
    outcome.bad = content.bad;
    for (const auto& [reg, value] : content.values) {
        // Checked before the editable test, so a differing firmware is recorded whether or not its
        // row is editable.
        if (reg == kFirmwareRegister && value != set.Catalogue().Firmware()) {
            outcome.fileFirmware = value;
        }
        // Find always succeeds here, because values holds only registers taken from this same
        // catalogue's rows.
        if (!set.Catalogue().Find(reg)->editable) {
            continue;
        }
        // Without takeActions, a nonzero action value is refused and listed. With takeActions,
        // every value is passed with arm set, which arms an action row set to 1.
        if (IsActionRow(reg) && value != 0 && !takeActions) {
            outcome.actions.push_back(reg);
            continue;
        }
        set.LoadValue(reg, value, takeActions);
    }
    return outcome;
}

QString BadValueText(const ParameterSet& set, const BadValue& bad) {
    return QStringLiteral("%1 = \"%2\"").arg(set.DisplayName(bad.reg), Shown(bad.text));
}

QString FirmwareDiffersText(int32_t fileFirmware, int32_t firmware) {
    return QStringLiteral("Версия микропрограммы в файле настроек (%1) отличается от версии КАВ-510 (%2).")
        .arg(fileFirmware)
        .arg(firmware);
}

QString UnreadableFileText(const QString& file) {
    return QStringLiteral("Невозможно прочитать файл настроек %1").arg(file);
}

QString NotSettingsFileText(const QString& file) {
    return QStringLiteral(
               "Файл %1 не является файлом настроек КАВ-510: в нем нет ни одного параметра "
               "(раздел [QAV510config]).")
        .arg(file);
}

QString LoadResultText(const ParameterSet& set, const LoadOutcome& outcome, const QString& file) {
    if (outcome.status == LoadStatus::Unreadable) {
        return UnreadableFileText(file);
    }
    if (outcome.status == LoadStatus::NotSettingsFile) {
        return NotSettingsFileText(file);
    }
    QStringList lines;
    // Bad values or refused actions make the load partial; a differing firmware only adds a line
    // to the report.
    if (outcome.bad.empty() && outcome.actions.empty()) {
        lines << QStringLiteral("Файл настроек успешно загружен.");
    } else {
        lines << QStringLiteral("Файл настроек загружен не полностью.");
    }
    if (!outcome.bad.empty()) {
        lines << QStringLiteral(
            "Не загружены параметры, значения которых не являются целыми числами в "
            "единицах регистра (остались прежние значения):");
        for (const BadValue& bad : outcome.bad) {
            lines << BadValueText(set, bad);
        }
    }
    if (!outcome.actions.empty()) {
        lines << QStringLiteral("Не загружены действия (их задает только изменение параметра вручную):");
        for (const int32_t reg : outcome.actions) {
            lines << QStringLiteral("%1 = 1 (%2)").arg(set.DisplayName(reg), ActionText(reg));
        }
    }
    if (outcome.fileFirmware) {
        lines << FirmwareDiffersText(*outcome.fileFirmware, set.Catalogue().Firmware());
    }
    return lines.join(QStringLiteral("\r\n"));
}

QString CloseQuestion(const ParameterSet& set) {
    // An unsaved row gets the stronger question even when changed rows also exist. An empty string
    // means there is nothing to ask.
    if (set.AnyUnsaved()) {
        return QStringLiteral(
            "Не все изменения сохранены: есть параметры, не записанные в устройство и не "
            "сохраненные в файл. Действительно выйти?");
    }
    if (set.AnyChanged()) {
        return QStringLiteral(
            "Не все изменения записаны в устройство (выделены красным). Действительно "
            "выйти?");
    }
    return {};
}

}  // namespace qav::params
