// Reading files whose content comes from outside: only regular files, and only up to a bound, so that a
// FIFO never blocks the reader and a link to a device never reads without end.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace qav::platform {

enum class ReadStatus { Ok, Missing, Failed };

struct FileText {
    ReadStatus status = ReadStatus::Failed;
    std::string content;  // the file's bytes when status is Ok, otherwise empty
};

// Larger than any file the program writes itself.
inline constexpr std::size_t kDefaultReadLimit = std::size_t{64} << 20;

// A descriptor of the file open for reading, following symbolic links; -1 with errno ENOENT when it (or a
// folder on its path) does not exist, EINVAL when it is not a regular file or holds more than `limit` bytes,
// or the error of the open. Opening never waits on a FIFO; the caller closes the descriptor.
int OpenRegularFile(const std::filesystem::path& file, std::size_t limit);

// Reads the whole file, following symbolic links. Missing when the file (or a folder on its path) does not
// exist; Failed for anything else: no permission, a folder, a FIFO, a device or socket, or more than `limit`
// bytes.
FileText ReadWholeFile(const std::filesystem::path& file, std::size_t limit = kDefaultReadLimit);

}  // namespace qav::platform
