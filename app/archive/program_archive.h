// The program's archive and the relay as events name it: shared by the panel and qav510.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "event_archive.h"
#include "journal_collector.h"
#include "relay_clock.h"
#include "relay_link.h"

namespace qav::archive {

// "127.0.0.1:5020" for Modbus TCP, the serial port's name or path otherwise.
QString LinkText(const monitor::ConnectionSettings& settings);
RelayTag RelayTagOf(const monitor::ConnectionSettings& settings, std::optional<int> firmware);

// The archive of the program root (ArchivePath of platform::ProgramRoot()).
std::unique_ptr<EventArchive> OpenProgramArchive(EventSource source,
                                                 std::function<void(const QString&)> notice);

// MODBUS_Read03 of the relay at `address` with `retries`.
RegisterRead LinkRegisterRead(int32_t address, int32_t retries);

// The relay's clock (six BCD registers from 80: second, minute, hour, day, month, year − 2000) as
// "2026-12-13T15:04:05"; empty when it cannot be read.
QString ReadRelayClock(const RegisterRead& read);

// The clock set as the editor sets it (SyncRelayClock), with the relay's clock read before and after for the
// archive's clock_sync event.
struct AuditedClockSync {
    params::ClockFailure failure = params::ClockFailure::None;
    EventRecord event;
};
AuditedClockSync SyncRelayClockAudited(const params::RelayTarget& target, const RelayTag& relay);

// A collector for the relay, anchored at the archive's newest entry of it; nothing when the archive cannot
// be read (the file is damaged or not there yet: then the first read archives the whole ring).
JournalCollector CollectorFor(const RelayTag& relay, const std::filesystem::path& archiveFile);

}  // namespace qav::archive
