#include "regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace qav::platform {

int OpenRegularFile(const std::filesystem::path& file, std::size_t limit) {
    // Without O_NONBLOCK the open of a FIFO waits for a writer; the type is checked before any read, and the
    // descriptor of a regular file blocks again as usual.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return -1;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || static_cast<std::size_t>(info.st_size) > limit ||
        ::fcntl(fd, F_SETFL, 0) != 0) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

FileText ReadWholeFile(const std::filesystem::path& file, std::size_t limit) {
    const int fd = OpenRegularFile(file, limit);
    if (fd < 0) {
        return {errno == ENOENT ? ReadStatus::Missing : ReadStatus::Failed, {}};
    }
    FileText result{ReadStatus::Ok, {}};
    char chunk[16384];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got == 0) {
            break;
        }
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // A file that grows while it is read is held to the same bound.
        if (got < 0 || result.content.size() + static_cast<std::size_t>(got) > limit) {
            result = {ReadStatus::Failed, {}};
            break;
        }
        result.content.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return result;
}

}  // namespace qav::platform
