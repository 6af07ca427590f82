// Re-establishing a lost link in the background: attempts with growing pauses (1, 2, 4 ... at most 30 s)
// until one succeeds or the operator disconnects.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace qav::monitor {

// The pause in seconds before the attempt that follows `failures` failed ones.
int BackOffSeconds(int failures);

// What the panel shows of a recovery in progress.
struct RecoveryStatus {
    std::atomic<bool> running{false};
    std::atomic<bool> attempting{false};
    std::atomic<int64_t> nextAttemptMs{0};  // steady clock, milliseconds since its epoch
};

int64_t SteadyNowMs();

class LinkRecovery {
public:
    // Reopens the link and checks the device; true when it answers. Runs in the recovery's thread.
    using Reopen = std::function<bool()>;
    // Takes up the work on the reopened link (starts polling); called only while the recovery is wanted.
    using Resume = std::function<void()>;

    explicit LinkRecovery(RecoveryStatus& status) : status_(status) {}
    ~LinkRecovery() { Stop({}); }
    LinkRecovery(const LinkRecovery&) = delete;
    LinkRecovery& operator=(const LinkRecovery&) = delete;

    // Starts attempting after the first pause; nothing when a recovery already runs.
    void Start(Reopen reopen, Resume resume);
    // Ends the recovery and waits for its thread. `interrupt` runs once the end is asked for, to cut short an
    // attempt blocked on the link (by closing it). Never called from the recovery's own thread.
    void Stop(const std::function<void()>& interrupt);
    // True once Stop was asked for: an attempt checks it after each step that the interrupt could have come
    // before, such as opening the link again after the interrupt closed it.
    bool Cancelled() const { return cancelled_.load(); }

private:
    void Run(const Reopen& reopen, const Resume& resume);

    RecoveryStatus& status_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::atomic<bool> cancelled_{false};  // set under mutex_, so that the pause's wait cannot miss it
    std::thread thread_;
};

}  // namespace qav::monitor
