// Setting the relay's clock to the computer's local time and verifying it by reading it back, and the
// restart command. The clock is six BCD registers from 80: second, minute, hour, day, month, year − 2000.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>

#include "relay_parameters.h"

namespace qav::params {

struct CivilTime {
    int year = 2000;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// Waits until the local clock starts a new second and gives that local time.
using SecondBoundary = std::function<CivilTime()>;
// Sleeps to the next second boundary of the computer's clock (no polling) and gives the local time then.
CivilTime NextLocalSecond();

uint16_t ToBcd(uint16_t n);
int FromBcd(uint16_t r);

enum class ClockFailure {
    None,
    WriteSeconds,
    WriteMinutes,
    WriteHours,
    WriteDay,
    WriteMonth,
    WriteYear,
    Year,
    Month,
    Day,
    Hour,
    Minute,
    Second,
    Read,
};

// One attempt: the six writes at a second boundary, then the read-back at the next one, compared field by
// field (the seconds within ±1).
ClockFailure SyncAttempt(const RelayTarget& target, const SecondBoundary& boundary);
// The relay's clock read back (year in full) against the local time R of the read: year, month, day, hour and
// minute exactly, in this order, then the seconds within ±1.
ClockFailure CompareClock(const CivilTime& relay, const CivilTime& r);
// Up to four attempts; the failure of the last one, or None.
ClockFailure SyncRelayClock(const RelayTarget& target, const SecondBoundary& boundary = NextLocalSecond);
// "Ошибка синхронизации времени.\r\n..." of a failure.
QString ClockFailureText(ClockFailure failure);

inline constexpr int32_t kCommandRegister = 903;
inline constexpr int32_t kRestartCommand = 88;
// The restart command; the relay's answer is not examined (it may restart before it answers).
void RestartRelay(const RelayTarget& target);

}  // namespace qav::params
