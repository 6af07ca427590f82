/*
 * Sets the relay's clock with Modbus single-register writes, checks it with a block read, and
 * sends the restart command. SyncRelayClock repeats SyncAttempt. Each attempt waits for a second
 * boundary through the SecondBoundary passed in (NextLocalSecond by default), writes the six BCD
 * fields, and waits for the next boundary. It then reads the fields back and gives them to
 * CompareClock together with that second's local time.
 */
#include "relay_clock.h"

#include <array>
#include <chrono>
#include <ctime>
#include <thread>

#include "QAV508DLL.h"

namespace qav::params {

namespace {

constexpr int32_t kClockRegister = 80;

CivilTime LocalTime(std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

}  // namespace

CivilTime NextLocalSecond() {
    using namespace std::chrono;
    // The target is the start of the next whole second, and the local time returned is that
    // second's own time, not the moment the thread actually woke.
    const auto next = floor<seconds>(system_clock::now()) + seconds(1);
    // sleep_until may wake a little early on some clocks: go on until the second has really begun.
    while (system_clock::now() < next) {
        std::this_thread::sleep_until(next);
    }
    return LocalTime(system_clock::to_time_t(next));
}

uint16_t ToBcd(uint16_t n) {
    // Each decimal digit goes into its own nibble: 59 becomes 9 + 5 × 16 = 0x59 and 24 becomes
    // 0x24. Only the four lowest decimal digits are kept.
    return static_cast<uint16_t>(n % 10 + (n / 10 % 10) * 16 + (n / 100 % 10) * 256 + (n / 1000 % 10) * 4096);
}

int FromBcd(uint16_t r) {
    // The inverse of ToBcd, nibble by nibble: 0x59 gives 5 × 10 + 9 = 59.
    return (r / 4096) * 1000 + (r / 256 % 16) * 100 + (r / 16 % 16) * 10 + r % 16;
}

ClockFailure SyncAttempt(const RelayTarget& target, const SecondBoundary& boundary) {
    const CivilTime t = boundary();
    // The fields are in register order from 80, seconds first; a year before 2000 is written as 0.
    const int fields[6] = {t.second, t.minute, t.hour, t.day, t.month, t.year >= 2000 ? t.year - 2000 : 0};
    constexpr ClockFailure writeFailures[6] = {ClockFailure::WriteSeconds, ClockFailure::WriteMinutes,
                                               ClockFailure::WriteHours,   ClockFailure::WriteDay,
                                               ClockFailure::WriteMonth,   ClockFailure::WriteYear};
    for (int k = 0; k < 6; ++k) {
        const int32_t value = ToBcd(static_cast<uint16_t>(fields[k]));
        // The first write starts right after the boundary, so the time written is close to the
        // second it names. The first refused write ends the attempt with that field's failure.
        if (MODBUS_Write06(target.address, kClockRegister + k, &value, target.retries) != 1) {
            return writeFailures[k];
        }
    }
    // The read-back waits for the following boundary, so r is the local time at the moment of the
    // read.
    const CivilTime r = boundary();
    uint8_t buffer[20] = {};
    // A result below 10 counts as a failed read. Each register arrives as its high byte followed
    // by its low byte.
    if (MODBUS_Read03(target.address, kClockRegister, 6, buffer, sizeof buffer, target.retries) < 10) {
        return ClockFailure::Read;
    }
    const auto field = [&](int k) {
        return FromBcd(static_cast<uint16_t>(buffer[2 * k] << 8 | buffer[2 * k + 1]));
    };
    // The buffer holds seconds first and year last; here the fields are put into CivilTime's
    // year-first order, and 2000 is added back to the year.
    return CompareClock({field(5) + 2000, field(4), field(3), field(2), field(1), field(0)}, r);
}

ClockFailure CompareClock(const CivilTime& relay, const CivilTime& r) {
    const std::array<std::pair<bool, ClockFailure>, 5> exact = {{
        {relay.year == r.year, ClockFailure::Year},
        {relay.month == r.month, ClockFailure::Month},
        {relay.day == r.day, ClockFailure::Day},
        {relay.hour == r.hour, ClockFailure::Hour},
        {relay.minute == r.minute, ClockFailure::Minute},
    }};
    for (const auto& [same, failure] : exact) {
        if (!same) {
            return failure;
        }
    }
    // Only the seconds get slack: with r.second at 30, relay seconds from 29 to 31 pass, and 28
    // gives Second.
    if (relay.second < r.second - 1 || relay.second > r.second + 1) {
        return ClockFailure::Second;
    }
    return ClockFailure::None;
}

ClockFailure SyncRelayClock(const RelayTarget& target, const SecondBoundary& boundary) {
    ClockFailure failure = ClockFailure::None;
    // Each attempt waits for two second boundaries, and the loop stops at the first None;
    // otherwise the fourth attempt's failure is returned.
    for (int attempt = 0; attempt < 4; ++attempt) {
        failure = SyncAttempt(target, boundary);
        if (failure == ClockFailure::None) {
            break;
        }
    }
    return failure;
}

QString ClockFailureText(ClockFailure failure) {
    const auto text = [](const char* what) {
        return QStringLiteral("Ошибка синхронизации времени.\r\n") + QString::fromUtf8(what);
    };
    switch (failure) {
        case ClockFailure::None:
            return {};
        case ClockFailure::WriteSeconds:
            return text("Невозможно записать секунды в устройство.");
        case ClockFailure::WriteMinutes:
            return text("Невозможно записать минуты в устройство.");
        case ClockFailure::WriteHours:
            return text("Невозможно записать часы в устройство.");
        case ClockFailure::WriteDay:
            return text("Невозможно записать число в устройство.");
        case ClockFailure::WriteMonth:
            return text("Невозможно записать месяц в устройство.");
        case ClockFailure::WriteYear:
            return text("Невозможно записать год в устройство.");
        case ClockFailure::Year:
            return text("Несовпадение года.");
        case ClockFailure::Month:
            return text("Несовпадение месяца.");
        case ClockFailure::Day:
            return text("Несовпадение числа.");
        case ClockFailure::Hour:
            return text("Несовпадение часов.");
        case ClockFailure::Minute:
            return text("Несовпадение минут.");
        case ClockFailure::Second:
            return text("Несовпадение секунд.");
        case ClockFailure::Read:
            return text("Невозможно прочитать время из устройства.");
    }
    // Reached only for a value outside the enumeration.
    return {};
}

void RestartRelay(const RelayTarget& target) {
    const int32_t command = kRestartCommand;
    MODBUS_Write06(target.address, kCommandRegister, &command, target.retries);
}

}  // namespace qav::params
