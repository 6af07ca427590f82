/*
 * Finds the record in force at a time of day by binary search and converts its stored value with
 * the same divisor and charting rule the chart uses.
 */
#include "day_reading.h"

#include <algorithm>

#include "history_rules.h"

namespace qav::database {

std::optional<double> RecordedValueAt(std::span<const _tagSTRUCT_DATA> records, int row, double seconds) {
    // A time past the last record gives nothing, so the cursor shows no value to the right of the
    // recording.
    if (row < 0 || row >= kValueCount || records.empty() || seconds > SecondsOfDay(records.back())) {
        return std::nullopt;
    }
    // upper_bound finds the first record later than seconds; the one before it is the last at or
    // before that time.
    const auto after =
        std::upper_bound(records.begin(), records.end(), seconds,
                         [](double t, const _tagSTRUCT_DATA& r) { return t < SecondsOfDay(r); });
    if (after == records.begin()) {
        return std::nullopt;
    }
    const _tagSTRUCT_DATA& record = *std::prev(after);
    if (record.nLink == 0) {
        return std::nullopt;
    }
    ChannelRows rows;
    rows.fill(-1);
    // Only slot 0 is set, so ChannelDivisors yields just this row's divisor; a zero divisor is
    // taken as 1.
    rows[0] = row;
    const int32_t divisor = ChannelDivisors(rows)[0];
    return static_cast<double>(ChartedValue(row, record.nValue[row])) / (divisor == 0 ? 1 : divisor);
}

}  // namespace qav::database
