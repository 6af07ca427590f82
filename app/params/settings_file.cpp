#include "settings_file.h"

#include "c_number.h"
#include "private_profile.h"

namespace qav::params {

QString ProposedFileName(const QDate& date) {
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
        while (true) {
            if (platform::WriteProfileString(file, kSettingsFileSection, key,
                                             std::to_string(set.RegisterValue(def.reg)))) {
                set.SetChanged(def.reg, false);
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
    for (const ParameterDef& def : set.Catalogue().Rows()) {
        entries.emplace_back(std::to_string(def.reg), std::to_string(set.RegisterValue(def.reg)));
    }
    return platform::WithProfileStrings(existing, kSettingsFileSection, entries);
}

void LoadSettingsFile(ParameterSet& set, const std::filesystem::path& file) {
    // Read once: a file of any size costs one pass, not one a row.
    const platform::ProfileSection section = platform::ReadProfileSection(file, kSettingsFileSection);
    for (const ParameterDef& def : set.Catalogue().Rows()) {
        const int32_t current = set.RegisterValue(def.reg);
        const auto text = section.Find(std::to_string(def.reg));
        const int32_t loaded = text && !text->empty() ? LeadingInteger(*text) : current;
        set.SetRegisterValue(def.reg, loaded, loaded != current);
    }
}

}  // namespace qav::params
