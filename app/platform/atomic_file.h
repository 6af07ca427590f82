// Writes that replace a file in one step so that a failure never loses it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "regular_file.h"

namespace qav::platform {

// Replaces the file's content: writes a temporary file in the same folder, flushes it to the disk and renames
// it over the file. On any failure the temporary file is removed and the old file is left as it was. An
// existing file keeps its permission bits; a symbolic link is written through, not replaced. True on success.
bool WriteFileAtomically(const std::filesystem::path& file, std::string_view content);

}  // namespace qav::platform
