// The private-profile reader and writer on any file content: reads never fail oddly, and a value written is
// the value read back.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "private_profile.h"

namespace {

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

const std::filesystem::path& File() {
    static const Folder folder;
    static const std::filesystem::path file = folder.path / "fuzz.INI";
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    {
        std::ofstream out(File(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    for (const char* section : {"settings", "Window", ""}) {
        qav::platform::ReadProfileString(File(), section, "system");
    }
    if (!qav::platform::WriteProfileString(File(), "settings", "system", "ABCD")) {
        std::abort();
    }
    if (qav::platform::ReadProfileString(File(), "settings", "system") != "ABCD") {
        std::abort();
    }
    return 0;
}
