// Events that name an alarm of the relay: its row of the alarm table gives the description and the unit.
#pragma once

#include <cstdint>
#include <optional>

#include "event_record.h"

namespace qav::archive {

inline constexpr int kAlarmRows = 40;

// A raw alarm value in the row's unit: divided by the row's divisor when that is greater than 1.
double AlarmValue(int alarm, uint16_t raw);
// "Замыкание на землю"; empty for a row outside the table.
QString AlarmDescription(int alarm);
// "5.7 А", "7" (a row without a unit), "—" when not known.
QString AlarmValueText(int alarm, std::optional<double> value);

// An entry of the relay's journal: its row, raw value, the relay's stamp ("2026-12-13T15:04:05") and its
// place (0-49) in the relay's ring.
EventRecord JournalEvent(const RelayTag& relay, int alarm, uint16_t rawValue, const QString& relayTime,
                         int position);
// An alarm raised or cleared as the panel saw it.
EventRecord AlarmEvent(const RelayTag& relay, bool raised, int alarm, std::optional<double> value);

}  // namespace qav::archive
