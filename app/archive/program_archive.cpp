/*
 * Connects the connection settings, the Modbus link and the event archive. LinkText and RelayTagOf
 * name a relay the way events record it. OpenProgramArchive opens the archive under the program
 * root. LinkRegisterRead wraps MODBUS_Read03 as a RegisterRead, so ReadRelayClock works through
 * whatever reader it is handed. SyncRelayClockAudited brackets the clock set with two clock reads,
 * and CollectorFor anchors a journal collector at the archive's newest entry for the relay.
 */
#include "program_archive.h"

#include "QAV508DLL.h"
#include "event_store.h"
#include "program_root.h"

namespace qav::archive {

namespace {

constexpr int32_t kClockRegister = 80;
constexpr int32_t kClockRegisters = 6;

// Two packed decimal digits, high nibble first: 0x59 gives 5 * 10 + 9 = 59.
int FromBcd(uint8_t byte) {
    return (byte >> 4) * 10 + (byte & 0x0F);
}

}  // namespace

QString LinkText(const monitor::ConnectionSettings& settings) {
    if (!settings.IsTcp()) {
        return settings.port;
    }
    // The address is kept highest byte first, so 0x7F000001 prints as 127.0.0.1.
    const uint32_t ip = settings.ipAddress;
    return QStringLiteral("%1.%2.%3.%4:%5")
        .arg(ip >> 24)
        .arg(ip >> 16 & 0xFF)
        .arg(ip >> 8 & 0xFF)
        .arg(ip & 0xFF)
        .arg(settings.tcpPort);
}

RelayTag RelayTagOf(const monitor::ConnectionSettings& settings, std::optional<int> firmware) {
    return {LinkText(settings), settings.deviceAddress, firmware};
}

std::unique_ptr<EventArchive> OpenProgramArchive(EventSource source,
                                                 std::function<void(const QString&)> notice) {
    EventArchive::Options options;
    options.file = ArchivePath(platform::ProgramRoot());
    options.source = source;
    options.notice = std::move(notice);
    return std::make_unique<EventArchive>(std::move(options));
}

RegisterRead LinkRegisterRead(int32_t address, int32_t retries) {
    // The lambda captures address and retries by value, so it can outlive this call. It returns
    // MODBUS_Read03's result unchanged.
    return [address, retries](int32_t first, int32_t count, uint8_t* buffer, int32_t size) {
        return MODBUS_Read03(address, first, count, buffer, size, retries);
    };
}

QString ReadRelayClock(const RegisterRead& read) {
    uint8_t bytes[2 * kClockRegisters] = {};
    // Any result other than exactly 12 bytes, whether a short read or an error, gives the empty
    // string.
    if (read(kClockRegister, kClockRegisters, bytes, sizeof bytes) != sizeof bytes) {
        return {};
    }
    // Each field's BCD value is in the low byte of its register.
    const auto field = [&bytes](int k) { return FromBcd(bytes[2 * k + 1]); };
    // The fields are printed from register 85 (year) down to register 80 (second). For example, a
    // minute byte of 0x04 prints as "04".
    return QStringLiteral("%1-%2-%3T%4:%5:%6")
        .arg(2000 + field(5))
        .arg(field(4), 2, 10, QLatin1Char('0'))
        .arg(field(3), 2, 10, QLatin1Char('0'))
        .arg(field(2), 2, 10, QLatin1Char('0'))
        .arg(field(1), 2, 10, QLatin1Char('0'))
        .arg(field(0), 2, 10, QLatin1Char('0'));
}

AuditedClockSync SyncRelayClockAudited(const params::RelayTarget& target, const RelayTag& relay) {
    const RegisterRead read = LinkRegisterRead(target.address, target.retries);
    // A failed first read only leaves `before` empty; the clock is still set.
    const QString before = ReadRelayClock(read);
    AuditedClockSync sync;
    sync.failure = params::SyncRelayClock(target);
    // The event is built whether or not the set succeeded, with the success flag taken from the
    // failure code.
    sync.event =
        ClockSyncEvent(relay, before, ReadRelayClock(read), sync.failure == params::ClockFailure::None);
    return sync;
}

JournalCollector CollectorFor(const RelayTag& relay, const std::filesystem::path& archiveFile) {
    JournalCollector collector(relay);
    EventStore store;
    // Without a device address there is nothing to look up. If the store does not open, the
    // collector stays unanchored.
    if (relay.address && store.Open(archiveFile, false) == StoreStatus::Ok) {
        collector.SetAnchor(store.LastJournalEntry(relay.link, *relay.address));
    }
    return collector;
}

}  // namespace qav::archive
