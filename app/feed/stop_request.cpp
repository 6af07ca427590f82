/*
 * Carries the stop through an eventfd: Request adds to its counter, Requested and WaitFor only
 * poll it for readability and never read it, so once asked for the stop stays asked for.
 * CatchTerminationSignals publishes this object in an atomic pointer that the signal handler
 * reads, and the destructor clears that pointer before closing the descriptor.
 */
#include "stop_request.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

namespace qav::feed {
namespace {

std::atomic<StopRequest*> signalled{nullptr};

void OnSignal(int) {
    if (StopRequest* stop = signalled.load()) {
        stop->Request();
    }
}

}  // namespace

StopRequest::StopRequest() : fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

StopRequest::~StopRequest() {
    StopRequest* self = this;
    // Clears the pointer only when it still names this object, so a different object that
    // registered later keeps its signals.
    signalled.compare_exchange_strong(self, nullptr);
    if (fd_ >= 0) {
        close(fd_);
    }
}

void StopRequest::Request() {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(fd_, &one, sizeof one);
}

bool StopRequest::Requested() const {
    return WaitFor(std::chrono::milliseconds(0));
}

bool StopRequest::WaitFor(std::chrono::milliseconds duration) const {
    pollfd fd{fd_, POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + duration;
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        const int ready = poll(&fd, 1, static_cast<int>(std::max<int64_t>(0, left.count())));
        if (ready > 0) {
            return true;
        }
        // A poll cut short by a signal returns -1, and with time left the loop polls again for
        // what remains: interrupted 300 ms into a 1000 ms wait, it waits about 700 ms more.
        if (ready == 0 || left.count() <= 0) {
            return false;
        }
    }
}

void StopRequest::CatchTerminationSignals() {
    signalled.store(this);
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

}  // namespace qav::feed
