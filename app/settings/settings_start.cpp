/*
 * Loads the settings at start-up and, when the stored record is damaged, keeps a copy of the
 * profile and warns the operator. LoadSettingsAtStart falls back to the built-in record whenever
 * no record was found, but only a damaged record leads to KeepDamagedProfile and the prompt.
 */
#include "settings_start.h"

#include <ctime>
#include <string>

#include "atomic_file.h"
#include "set_aside.h"

namespace qav::settings {

namespace fs = std::filesystem;

namespace {

QString Shown(const fs::path& path) {
    return QString::fromStdString(path.string());
}

}  // namespace

std::optional<fs::path> KeepDamagedProfile(const fs::path& profile,
                                           std::chrono::system_clock::time_point now) {
    const platform::FileText text = platform::ReadWholeFile(profile);
    if (text.status != platform::ReadStatus::Ok) {
        return std::nullopt;
    }
    const std::string base = platform::AsideName(profile, now);
    fs::path copy = profile.parent_path() / base;
    std::error_code error;
    // Tries "-2", "-3" and so on until a name is free; symlink_status also counts a dangling link
    // as taken, so nothing is written through it.
    for (int n = 2; fs::exists(fs::symlink_status(copy, error)); ++n) {
        copy = profile.parent_path() / (base + "-" + std::to_string(n));
    }
    // A failed write returns nothing, which selects the second message.
    if (!platform::WriteFileAtomically(copy, text.content)) {
        return std::nullopt;
    }
    return copy;
}

void LoadSettingsAtStart(SharedSettings& settings, platform::Prompt& prompt,
                         std::chrono::system_clock::time_point now) {
    const StoredRecord stored = settings.Load();
    if (stored == StoredRecord::kFound) {
        return;
    }
    // The defaults are set before the prompt, so the program runs on them whatever the operator
    // answers.
    settings.ResetToDefaults();
    if (stored != StoredRecord::kDamaged) {
        return;
    }
    const std::optional<fs::path> copy = KeepDamagedProfile(settings.Profile(), now);
    const QString text =
        copy ? QStringLiteral(
                   "Настройки в файле %1 повреждены и не прочитаны: действуют настройки по умолчанию.\n"
                   "Копия повреждённого файла сохранена как %2.")
                   .arg(Shown(settings.Profile()), Shown(*copy))
             : QStringLiteral(
                   "Файл настроек %1 не читается: действуют настройки по умолчанию, и изменения "
                   "настроек в этот файл не записываются.")
                   .arg(Shown(settings.Profile()));
    prompt.Ask({text, QStringLiteral("CPL_QAV510"), platform::PromptIcon::Warning});
}

}  // namespace qav::settings
