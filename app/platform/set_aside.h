// Damaged files kept aside under a dated name beside them, never over a name that exists.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace qav::platform {

// "NAME.damaged-YYYYMMDD-HHMMSS" of the file, in local time.
std::string AsideName(const std::filesystem::path& file, std::chrono::system_clock::time_point now);

// Renames the file to its aside name (with "-2", "-3", … when that is taken, never replacing a file set aside
// before). Returns the new path, or nothing when the file could not be renamed.
std::optional<std::filesystem::path> MoveAside(const std::filesystem::path& file,
                                               std::chrono::system_clock::time_point now);

}  // namespace qav::platform
