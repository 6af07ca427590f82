/*
 * Ties a relay link to a session object's lifetime. The constructor resolves the settings, opens
 * the link and identifies the relay; the destructor closes the link.
 */
#include "relay_session.h"

#include "program_archive.h"

#include "cli_errors.h"

namespace qav::cli {

RelaySession::RelaySession(const ConnectionOptions& options) : settings_(ResolveConnection(options)) {
    const QString failure = monitor::OpenRelayLink(settings_);
    if (!failure.isEmpty()) {
        // A throwing constructor gets no destructor call, so the link is closed here before each
        // throw.
        monitor::CloseRelayLink(settings_);
        throw Failure{failure};
    }
    identity_ = monitor::IdentifyRelay(settings_);
    if (identity_.result != monitor::kIdentifiedRelay) {
        const QString text = monitor::IdentifyFailureText(identity_.result);
        monitor::CloseRelayLink(settings_);
        throw Failure{text};
    }
}

RelaySession::~RelaySession() {
    monitor::CloseRelayLink(settings_);
}

archive::RelayTag RelayTagOf(const RelaySession& relay) {
    return archive::RelayTagOf(relay.Settings(), static_cast<int>(relay.Identity().firmware));
}

}  // namespace qav::cli
