// Writes that replace a file in one step so that a failure never loses it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "regular_file.h"

namespace qav::platform {

// Replaces the file's content in one step as an OutputFile does: on any failure the old file is left as it
// was and nothing else stays behind. An existing file keeps its permission bits; a symbolic link stays and
// its target is replaced; a device or FIFO is written through. True on success.
bool WriteFileAtomically(const std::filesystem::path& file, std::string_view content);

}  // namespace qav::platform
