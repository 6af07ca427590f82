/*
 * Runs one recovery at a time on its own thread. Start launches Run unless a recovery is already
 * running. Run waits out a growing pause, calls Reopen, and on success calls Resume. Stop wakes
 * the pause, optionally interrupts a blocked attempt, and joins the thread. The running,
 * attempting and next-attempt fields of the shared status are written here for the panel to read.
 */
#include "link_recovery.h"

#include <algorithm>
#include <chrono>

namespace qav::monitor {

namespace {
constexpr int kLongestPauseSeconds = 30;
}

// Doubles from one second: failures 0, 1, 2, 3 and 4 give 1, 2, 4, 8 and 16, and five or more give
// 30. A negative count is treated as zero. The early return keeps the shift from growing with
// large failure counts.
int BackOffSeconds(int failures) {
    if (failures >= 5) {
        return kLongestPauseSeconds;
    }
    return std::min(kLongestPauseSeconds, 1 << std::max(failures, 0));
}

int64_t SteadyNowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void LinkRecovery::Start(Reopen reopen, Resume resume) {
    std::lock_guard lock(mutex_);
    if (status_.running.load()) {
        return;
    }
    // A thread that ended by itself is still joinable, and it must be joined before thread_ is
    // given a new one.
    if (thread_.joinable()) {
        thread_.join();  // a finished recovery
    }
    cancelled_ = false;
    status_.running.store(true);
    thread_ =
        std::thread([this, reopen = std::move(reopen), resume = std::move(resume)] { Run(reopen, resume); });
}

void LinkRecovery::Stop(const std::function<void()>& interrupt) {
    {
        std::lock_guard lock(mutex_);
        cancelled_ = true;
    }
    wake_.notify_all();
    if (interrupt && status_.running.load()) {
        interrupt();
    }
    if (thread_.joinable()) {
        thread_.join();
    }
    status_.running.store(false);
    status_.attempting.store(false);
}

void LinkRecovery::Run(const Reopen& reopen, const Resume& resume) {
    for (int failures = 0;; ++failures) {
        const int pause = BackOffSeconds(failures);
        status_.nextAttemptMs.store(SteadyNowMs() + pause * 1000);
        {
            std::unique_lock lock(mutex_);
            // The predicate returns true only when cancelled_ was set, so a wait that simply times
            // out goes on to the attempt.
            if (wake_.wait_for(lock, std::chrono::seconds(pause), [this] { return cancelled_.load(); })) {
                break;
            }
        }
        status_.attempting.store(true);
        const bool reopened = reopen();
        status_.attempting.store(false);
        // The lock is held through the check and resume. Stop sets cancelled_ under the same
        // mutex, so it cannot fall between them, and it then waits for resume to return.
        std::lock_guard lock(mutex_);
        if (cancelled_) {
            break;
        }
        if (reopened) {
            resume();
            break;
        }
    }
    status_.running.store(false);
}

}  // namespace qav::monitor
