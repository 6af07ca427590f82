/*
 * Renames a damaged file beside itself to a name stamped with the local time. RENAME_NOREPLACE
 * makes the rename fail with EEXIST rather than replace an existing aside, and the loop then
 * retries with a numbered suffix.
 */
#include "set_aside.h"

#include <fcntl.h>
#include <stdio.h>
#include <cerrno>
#include <ctime>

namespace qav::platform {

std::string AsideName(const std::filesystem::path& file, std::chrono::system_clock::time_point now) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    char stamp[32];
    // The stamp is 15 characters, well within the 32-byte buffer.
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    return file.filename().string() + ".damaged-" + stamp;
}

std::optional<std::filesystem::path> MoveAside(const std::filesystem::path& file,
                                               std::chrono::system_clock::time_point now) {
    const std::string base = AsideName(file, now);
    std::filesystem::path aside = file.parent_path() / base;
    // Tries the bare name, then "-2" up to "-998": 998 renames in all before giving up. Any error
    // other than EEXIST ends the search at once.
    for (int n = 2; n < 1000; ++n) {
        if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) {
            return aside;
        }
        if (errno != EEXIST) {
            return std::nullopt;
        }
        aside = file.parent_path() / (base + "-" + std::to_string(n));
    }
    return std::nullopt;
}

}  // namespace qav::platform
