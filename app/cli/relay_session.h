// The relay of the connection options: the link opened and the relay identified as the panel's Connect button
// does, without message boxes; the link is closed when the session ends. Commands that talk to the relay
// start with one; the others never open a link.
#pragma once

#include <cstdint>

#include "connection_options.h"
#include "event_record.h"

namespace qav::cli {

class RelaySession {
public:
    // Throws Failure with the panel's text when the link cannot be opened or the relay is not identified.
    explicit RelaySession(const ConnectionOptions& options);
    ~RelaySession();
    RelaySession(const RelaySession&) = delete;
    RelaySession& operator=(const RelaySession&) = delete;

    const monitor::ConnectionSettings& Settings() const { return settings_; }
    int32_t Address() const { return settings_.deviceAddress; }
    int32_t Retries() const { return settings_.retries; }
    const monitor::RelayIdentity& Identity() const { return identity_; }

private:
    monitor::ConnectionSettings settings_;
    monitor::RelayIdentity identity_;
};

// The relay as the archive's events name it.
archive::RelayTag RelayTagOf(const RelaySession& relay);

}  // namespace qav::cli
