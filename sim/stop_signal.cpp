/*
 * Implements the stop request with an eventfd and an atomic flag. Raise sets the flag and makes
 * the descriptor readable. Nothing ever reads the descriptor, so every poll on it stays woken, and
 * the pauses wait on it until a deadline passes or the stop arrives.
 */
#include "stop_signal.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace qav::sim {

StopSignal::StopSignal() : fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (fd_ < 0) {
        throw std::system_error(errno, std::generic_category(), "cannot create an event descriptor");
    }
}

StopSignal::~StopSignal() {
    close(fd_);
}

void StopSignal::Raise() {
    raised_ = true;
    // The counter stays non-zero, so every poller sees it readable.
    const uint64_t one = 1;
    // A failed write does no harm: the flag is already set, and a pause rechecks it at the latest
    // when its timeout ends.
    [[maybe_unused]] const ssize_t n = write(fd_, &one, sizeof one);
}

bool StopSignal::Pause(std::chrono::nanoseconds duration) const {
    return PauseUntil(std::chrono::steady_clock::now() + duration);
}

bool StopSignal::PauseUntil(std::chrono::steady_clock::time_point deadline) const {
    // The loop recomputes what is left after each wake, so an early return from ppoll, such as on
    // a signal, only shortens one round.
    while (!Raised()) {
        const auto left = deadline - std::chrono::steady_clock::now();
        if (left <= std::chrono::nanoseconds{0}) {
            return true;
        }
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
        // Example: 1.5e9 ns left splits into 1 s and 500000000 ns.
        const timespec timeout{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
        pollfd p{fd_, POLLIN, 0};
        ppoll(&p, 1, &timeout, nullptr);
    }
    return false;
}

}  // namespace qav::sim
