// qav510 watch without its command line: the passes over the relays of one link at their interval, the link
// opened again by itself when it is lost, every record handed to the outputs.
#pragma once

#include <chrono>
#include <optional>
#include <vector>

#include "relay_link.h"
#include "relay_record.h"
#include "stop_request.h"

namespace qav::feed {

// Where the records go: standard output, a Prometheus file, a broker.
class RecordSink {
public:
    virtual ~RecordSink() = default;
    // One relay's record of this pass and the alarms it raised and cleared, as soon as it is read.
    virtual void Record(const RelayRecord& record, const std::vector<AlarmEvent>& events) = 0;
    // Every relay's record, after a pass that ran to its end.
    virtual void PassEnd(const std::vector<RelayRecord>& records) = 0;
};

struct WatchOptions {
    monitor::ConnectionSettings connection;
    std::vector<int> addresses;
    std::chrono::milliseconds interval{1000};  // from one pass's start to the next
    std::optional<long> count;                 // passes; none: until stopped
};

// The time to wait after a pass that started at `start` and ended at `now`: none when it took longer.
std::chrono::milliseconds PauseAfterPass(std::chrono::steady_clock::time_point start,
                                         std::chrono::steady_clock::time_point now,
                                         std::chrono::milliseconds interval);

// "127.0.0.1:5020" for TCP, the port's name or path for a serial line.
QString LinkName(const monitor::ConnectionSettings& connection);

// Runs the passes until the count is reached or the stop is requested; the link is closed at the end.
void RunWatch(const WatchOptions& options, const std::vector<RecordSink*>& sinks, const StopRequest& stop);

}  // namespace qav::feed
