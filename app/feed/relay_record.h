// What one pass learnt of one relay, and the alarm changes it found: the feed's record, before any format.
#pragma once

#include <QDateTime>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "alarm_marks.h"
#include "measure_array.h"

namespace qav::feed {

struct RelayRecord {
    QDateTime time;  // the computer's local time at the end of the relay's reads
    QString link;    // "127.0.0.1:5020", or the serial port
    int address = 0;
    bool online = false;
    QString error;  // offline: the link library's text of the failure
    std::optional<uint32_t> firmware;
    // Each measurement row in its unit; empty for a row whose block failed in this pass.
    std::array<std::optional<double>, monitor::kMeasureCount> values{};
    std::optional<uint16_t> status;           // register 900; empty when its block failed
    std::optional<monitor::AlarmSet> alarms;  // the active rows, derived as the panel derives them
};

// The record of a relay that did not answer in this pass.
inline RelayRecord OfflineRecord(const QDateTime& time, const QString& link, int address,
                                 const QString& error) {
    RelayRecord record;
    record.time = time;
    record.link = link;
    record.address = address;
    record.error = error;
    return record;
}

struct AlarmEvent {
    enum class Kind { kRaised, kCleared };
    QDateTime time;
    int address = 0;
    Kind kind = Kind::kRaised;
    int alarm = 0;                // row of the alarm table
    std::optional<double> value;  // at the trip, in the row's unit; a cleared alarm carries its last value
};

// Local time "2026-12-13T15:04:05.123+03:00": milliseconds, and a numeric offset even in UTC.
QString IsoLocalTime(const QDateTime& time);

}  // namespace qav::feed
