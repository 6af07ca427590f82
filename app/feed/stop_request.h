// The end of a watch asked for by SIGINT or SIGTERM: a flag the loop reads between reads, and a wait between
// passes that the signal cuts short.
#pragma once

#include <chrono>

namespace qav::feed {

class StopRequest {
public:
    StopRequest();
    ~StopRequest();
    StopRequest(const StopRequest&) = delete;
    StopRequest& operator=(const StopRequest&) = delete;

    // Async-signal-safe.
    void Request();
    bool Requested() const;
    // Waits up to `duration`; true when the stop was asked for.
    bool WaitFor(std::chrono::milliseconds duration) const;

    // SIGINT and SIGTERM request this stop from now on.
    void CatchTerminationSignals();

private:
    int fd_ = -1;  // an eventfd: readable once requested
};

}  // namespace qav::feed
