/*
 * Turns the relay's status word and 32 alarm bits into what the panel shows: whether an alarm is
 * present, which alarm rows are active, how the banner blinks, the reclose bar's range, and an
 * alarm row's value. AlarmValue and AlarmValueText take the register, divisor and unit from the
 * dll_nErrInfo row indexed by the alarm, and the text is built on the value.
 */
#include "alarm_rules.h"

#include <algorithm>

#include "QAV508DLL.h"

namespace qav::monitor {

bool AlarmPresent(uint16_t status, bool ratedCurrentMissing) {
    return (status & 1u) != 0 || ratedCurrentMissing;
}

AlarmSet DeriveAlarmSet(uint32_t alarmBits, int sensor1Type, bool ratedCurrentMissing) {
    AlarmSet set(alarmBits);
    // With sensor type 3 and bit 21 set, row 21 is cleared and row 37 set instead; types 0 to 2
    // keep row 21.
    if (sensor1Type > kLastThermalSensorType && set.test(kAlarmShortSensor1)) {
        set.reset(kAlarmShortSensor1);
        set.set(kAlarmManometer);
    }
    if (ratedCurrentMissing) {
        set.set(kAlarmRatedCurrentMissing);
    }
    return set;
}

int AlarmBannerState(uint16_t status, bool alarmPresent, bool ratedCurrentMissing) {
    if (!alarmPresent) {
        return 0;
    }
    if (ratedCurrentMissing) {
        return 1;
    }
    // Mode is bits 4 and 5: status 0x25 gives mode 2 with only the functional relay bit set, so
    // the banner flashes (2).
    const int mode = status >> 4 & 3;
    const bool motorRelay = (status & 0x02) != 0;
    const bool functionalRelay = (status & 0x04) != 0;
    // In star-delta mode either relay may be the one carrying the motor.
    if (mode == 2) {
        return motorRelay || functionalRelay ? 2 : 1;
    }
    return motorRelay ? 2 : 1;
}

int32_t RecloseBarRange(bool alarmPresent, uint32_t alarmBits, int32_t minCurrentDelay,
                        int32_t recloseDelay) {
    constexpr int kMinimumCurrentAlarm = 5;
    // Bit 5 of the alarm bits: with delays 30 and 10 while it is active, the bar spans 30.
    if (alarmPresent && (alarmBits >> kMinimumCurrentAlarm & 1u) != 0) {
        return std::max(minCurrentDelay, recloseDelay);
    }
    return recloseDelay;
}

std::optional<double> AlarmValue(int alarm, std::optional<uint16_t> raw, int currentMultiplier) {
    // The alarm must be a row index of dll_nErrInfo; it is not checked.
    const _tagSTRUCT_ERR_INFO& row = dll_nErrInfo[alarm];
    if (row.nRegister == 0 || !raw) {
        return std::nullopt;
    }
    int32_t value = *raw;
    constexpr int kCurrentAlarms[] = {0, 2, 4, 5, 6, 7, 11};
    // Current rows are scaled by the multiplier before the divisor: raw 25, multiplier 10, divisor
    // 10 gives 25.0.
    if (currentMultiplier > 1 &&
        std::find(std::begin(kCurrentAlarms), std::end(kCurrentAlarms), alarm) != std::end(kCurrentAlarms)) {
        value *= currentMultiplier;
    }
    return row.nDivisor > 0 ? static_cast<double>(value) / row.nDivisor : static_cast<double>(value);
}

QString AlarmValueText(int alarm, std::optional<uint16_t> raw, int currentMultiplier) {
    const _tagSTRUCT_ERR_INFO& row = dll_nErrInfo[alarm];
    if (row.nRegister == 0) {
        return QStringLiteral("Нет");
    }
    const std::optional<double> value = AlarmValue(alarm, raw, currentMultiplier);
    if (!value) {
        return QStringLiteral("err");
    }
    const QString unit = QString::fromUtf16(row.szUnit);
    if (row.nDivisor > 0) {
        // Rows with a divisor show one decimal place; the others show the value as a whole number.
        return QString::asprintf("%.1f ", *value) + unit;
    }
    return QString::number(static_cast<int32_t>(*value)) + QLatin1Char(' ') + unit;
}

}  // namespace qav::monitor
