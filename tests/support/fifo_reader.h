// Reading a FIFO in a test without hanging: a writer that never comes (because the FIFO was replaced, say)
// ends the read at a deadline instead of blocking the test for ever.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace qav::test {

// Everything written to `fifo` until its writer closes it, or what came until `within` passed.
inline std::string ReadFifoFor(const std::filesystem::path& fifo, std::chrono::milliseconds within) {
    const int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    std::string bytes;
    if (fd < 0) {
        return bytes;
    }
    const auto deadline = std::chrono::steady_clock::now() + within;
    bool writerSeen = false;
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd wait{fd, POLLIN, 0};
        ::poll(&wait, 1, 50);
        char chunk[4096];
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got > 0) {
            bytes.append(chunk, static_cast<std::size_t>(got));
            writerSeen = true;
        } else if (got == 0 && writerSeen) {
            break;  // the writer closed it
        } else if (got == 0) {
            ::usleep(20'000);  // no writer yet: an empty FIFO reads as its end until one opens it
        }
    }
    ::close(fd);
    return bytes;
}

}  // namespace qav::test
