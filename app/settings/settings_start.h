// The settings as the program starts: the stored record when there is one, else the built-in settings; a
// damaged record is reported and kept in a copy before any save can write over it.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>

#include "prompt.h"
#include "shared_settings.h"

namespace qav::settings {

// Copies the profile beside itself as "<name>.damaged-YYYYMMDD-HHMMSS" (local time of `now`), never over an
// existing file. The copy's path; nothing when the profile cannot be read or the copy not written.
std::optional<std::filesystem::path> KeepDamagedProfile(const std::filesystem::path& profile,
                                                        std::chrono::system_clock::time_point now);

// Loads `settings` from its profile, tells the operator through `prompt` when the record is damaged.
void LoadSettingsAtStart(SharedSettings& settings, platform::Prompt& prompt,
                         std::chrono::system_clock::time_point now);

}  // namespace qav::settings
