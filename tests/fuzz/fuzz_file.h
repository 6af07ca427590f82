// A file of this process that holds each fuzz input, for parsers that read files rather than bytes.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace qav::fuzz {

// A folder of this process, memory-backed when possible (every write is flushed to the disk), removed at
// the end.
struct Folder {
    Folder() {
        const std::filesystem::path base =
            std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
        path = base / ("qav-fuzz-" + std::to_string(getpid()));
        std::filesystem::create_directories(path);
    }
    ~Folder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::filesystem::path path;
};

// `name` in the process's folder, holding exactly `data`.
inline const std::filesystem::path& InputFile(const char* name, const uint8_t* data, std::size_t size) {
    static const Folder folder;
    static const std::filesystem::path file = folder.path / name;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return file;
}

}  // namespace qav::fuzz
