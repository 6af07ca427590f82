#include "watch_loop.h"

#include <memory>

#include "link_recovery.h"
#include "register_source.h"
#include "relay_reader.h"

namespace qav::feed {
namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::seconds kSilentLink{5};

// The link as a watch keeps it: opened at the first pass and again, with growing pauses as the panel's
// recovery makes them, after it was lost.
class WatchedLink {
public:
    explicit WatchedLink(const monitor::ConnectionSettings& settings) : settings_(settings) {}
    ~WatchedLink() { Close(); }

    // A relay answered: the link works.
    void Answered() { lastAnswer_ = Clock::now(); }
    // Nothing on an open link has answered for as long as the panel's watchdog waits: the link is opened
    // anew, as the panel's recovery does (a gateway gone silent, a serial adapter unplugged and back).
    void CheckSilence() {
        if (open_ && Clock::now() - lastAnswer_ >= kSilentLink) {
            Lost();
        }
    }
    // True when the link is open, after an attempt to open it if one is due.
    bool Ready() {
        if (open_ || Clock::now() < nextAttempt_) {
            return open_;
        }
        failure_ = monitor::OpenRelayLink(settings_);
        open_ = failure_.isEmpty();
        if (open_) {
            failures_ = 0;
            lastAnswer_ = Clock::now();
        } else {
            monitor::CloseRelayLink(settings_);
            nextAttempt_ = Clock::now() + std::chrono::seconds(monitor::BackOffSeconds(++failures_));
        }
        return open_;
    }
    void Lost() {
        Close();
        nextAttempt_ = Clock::now();
    }
    const QString& Failure() const { return failure_; }

private:
    void Close() {
        if (open_) {
            monitor::CloseRelayLink(settings_);
            open_ = false;
        }
    }

    monitor::ConnectionSettings settings_;
    bool open_ = false;
    int failures_ = 0;
    Clock::time_point nextAttempt_ = Clock::now();
    Clock::time_point lastAnswer_ = Clock::now();
    QString failure_;
};

}  // namespace

std::chrono::milliseconds PauseAfterPass(Clock::time_point start, Clock::time_point now,
                                         std::chrono::milliseconds interval) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(start + interval - now);
    return left.count() > 0 ? left : std::chrono::milliseconds(0);
}

QString LinkName(const monitor::ConnectionSettings& connection) {
    if (connection.IsTcp()) {
        return monitor::DottedAddress(connection.ipAddress) + QLatin1Char(':') +
               QString::number(connection.tcpPort);
    }
    return connection.port;
}

void RunWatch(const WatchOptions& options, const std::vector<RecordSink*>& sinks, const StopRequest& stop) {
    const QString link = LinkName(options.connection);
    monitor::LinkRegisterSource source;
    std::vector<std::unique_ptr<RelayReader>> readers;
    for (const int address : options.addresses) {
        readers.push_back(std::make_unique<RelayReader>(source, address));
    }
    WatchedLink watched(options.connection);
    for (long pass = 0; !options.count || pass < *options.count; ++pass) {
        const Clock::time_point start = Clock::now();
        std::vector<RelayRecord> records;
        for (const std::unique_ptr<RelayReader>& reader : readers) {
            if (stop.Requested()) {
                return;
            }
            std::vector<AlarmEvent> events;
            RelayRecord record;
            if (watched.Ready()) {
                record = reader->ReadPass(link, options.connection.retries, events);
                if (record.online) {
                    watched.Answered();
                }
                if (reader->LinkClosed()) {
                    watched.Lost();
                }
            } else {
                reader->Forget();
                record =
                    OfflineRecord(QDateTime::currentDateTime(), link, reader->Address(), watched.Failure());
            }
            for (RecordSink* sink : sinks) {
                sink->Record(record, events);
            }
            records.push_back(std::move(record));
        }
        for (RecordSink* sink : sinks) {
            sink->PassEnd(records);
        }
        watched.CheckSilence();
        if (options.count && pass + 1 == *options.count) {
            return;
        }
        if (stop.WaitFor(PauseAfterPass(start, Clock::now(), options.interval))) {
            return;
        }
    }
}

}  // namespace qav::feed
