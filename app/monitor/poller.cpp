/*
 * Owns the polling thread. Start stops and joins any previous thread, then gives the new one its
 * own shared running flag, which Run and its PollCycle watch. Because Run holds its own flag, a
 * later Start that replaces running_ does not change the flag an older thread watches.
 */
#include "poller.h"

#include <system_error>

namespace qav::monitor {

Poller::~Poller() {
    // Stops and joins so that the thread does not outlive this object's deps_.
    RequestStop();
    Join();
}

bool Poller::Start(uint8_t address) {
    RequestStop();
    Join();
    auto running = std::make_shared<std::atomic<bool>>(true);
    {
        std::lock_guard lock(mutex_);
        running_ = running;
    }
    try {
        thread_ = std::thread(&Poller::Run, this, running, address);
    } catch (const std::system_error&) {
        // Clears the flag so IsRunning reports false when no thread started.
        running->store(false);
        return false;
    }
    return true;
}

void Poller::RequestStop() {
    std::lock_guard lock(mutex_);
    running_->store(false);
}

void Poller::Join() {
    // Skipped on the poller's own thread, since a thread cannot join itself.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) {
        thread_.join();
    }
}

bool Poller::IsRunning() const {
    std::lock_guard lock(mutex_);
    return running_->load();
}

void Poller::Run(std::shared_ptr<std::atomic<bool>> running, uint8_t address) {
    PollCycle cycle(deps_, address, *running, PollCycle::Clock::now());
    while (running->load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        cycle.UpdateRate(PollCycle::Clock::now());
        if (!cycle.RunPass()) {
            break;
        }
    }
    running->store(false);
}

}  // namespace qav::monitor
