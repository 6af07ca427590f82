/*
 * Turns one set of measured values into the relay's register image. Currents are scaled by the
 * current transformer's rating, and power and energy are split over two registers with the high
 * word first. Temperatures become readings or sensor codes, and the timer registers read 999 when
 * no countdown is shown. The small helpers round to the nearest unit and clamp into the register's
 * unsigned range, so out-of-range values saturate rather than wrap. EncodeMeasurements takes the
 * CT rating, sensor types, sensor corrections and pump settings from the parameter store, and the
 * sensor faults and overload wait from the context.
 */
#include "measurement_registers.h"

#include <algorithm>
#include <cmath>

namespace qav::sim {
namespace {

// Values the panel reads as "none" in the timer registers 57-59.
constexpr uint16_t kNoTimer = 999;
// Only a countdown from 0 to 600 s is shown; a negative or longer time to trip reads as no timer.
constexpr double kMaxOverloadCountdown = 600;
// Unlike the overload countdown, a longer cooling wait is capped at this value rather than hidden.
constexpr double kMaxCoolingWait = 900;

// Rounds half away from zero, then clamps: 12.5 gives 13, -3.2 gives 0 and 70000 gives 65535.
uint16_t U16(double value) {
    return static_cast<uint16_t>(std::clamp(std::lround(value), 0l, 0xFFFFl));
}

// The high word goes to `first` and the low word to `first + 1`: 70000 is 0x00011170, so `first`
// gets 1 and `first + 1` gets 0x1170 (4464).
void PutU32(MeasurementImage& image, uint16_t first, double value) {
    const auto v = static_cast<uint32_t>(std::clamp(std::llround(value), 0ll, 0xFFFFFFFFll));
    image[first] = static_cast<uint16_t>(v >> 16);
    image[first + 1] = static_cast<uint16_t>(v);
}

// A sensor type of 0 wins over any fault, and a short wins over a break. Otherwise the reading is
// rounded before the correction is added, and it is sent as two's complement: 24.6 °C with
// correction -2 gives 23, and -5 °C gives 65531.
uint16_t TemperatureCode(double celsius, int16_t sensorType, SensorFault fault, int16_t correction) {
    if (sensorType == 0) {
        return temperature::kOff;
    }
    if (fault == SensorFault::kShort) {
        return temperature::kShort;
    }
    if (fault == SensorFault::kBreak) {
        return temperature::kBreak;
    }
    return static_cast<uint16_t>(static_cast<int16_t>(std::lround(celsius) + correction));
}

}  // namespace

// At a 50 A CT, 12.34 A is 123.4 tenths and gives 123; at a 200 A CT it counts whole amperes and
// gives 12.
uint16_t AmpsToRegister(double amps, int ctRating) {
    return U16(amps * CurrentUnitsPerAmpere(ctRating));
}

// Inverse of AmpsToRegister, without the resolution lost there: 123 at a 50 A CT gives 12.3 A.
double RegisterToAmps(uint16_t raw, int ctRating) {
    return raw / CurrentUnitsPerAmpere(ctRating);
}

void EncodeMeasurements(const Measurements& v, const EncodingContext& context, MeasurementImage& image) {
    const ParameterStore& params = context.params;
    const int ct = params.Get(param::kCtRating);
    const auto amps = [ct](double a) { return AmpsToRegister(a, ct); };

    // The order of this array fixes registers 30 to 43, so reordering it moves values to other
    // registers.
    const double currents[] = {
        v.phaseAmps[0],       v.phaseAmps[1],       v.phaseAmps[2],   v.positiveAmps,   v.zeroAmps,
        v.negativeAmps,       v.averageAmps[0],     v.averageAmps[1], v.averageAmps[2], v.peakAverageAmps[0],
        v.peakAverageAmps[1], v.peakAverageAmps[2], v.startAmps,      v.overloadAmps};
    for (std::size_t k = 0; k < std::size(currents); ++k) {
        image[30 + k] = amps(currents[k]);
    }
    image[44] = U16(v.startSeconds);
    // Registers 45 to 53, in whole volts.
    const double volts[] = {v.phaseVolts[0], v.phaseVolts[1], v.phaseVolts[2], v.lineVolts[0], v.lineVolts[1],
                            v.lineVolts[2],  v.positiveVolts, v.negativeVolts, v.zeroVolts};
    for (std::size_t k = 0; k < std::size(volts); ++k) {
        image[45 + k] = U16(volts[k]);
    }
    // Truncated rather than rounded, and capped at the register's top value.
    image[54] = static_cast<uint16_t>(std::min(v.motorHours, 65535.0));
    image[55] = U16(v.insulationMegaohm * 10);
    image[56] = U16(v.frequencyHz * 10);
    image[57] = kNoTimer;  // the relay puts its auto-reclose countdown here while one runs
    image[58] = v.secondsToOverloadTrip >= 0 && v.secondsToOverloadTrip <= kMaxOverloadCountdown
                    ? U16(v.secondsToOverloadTrip)
                    : kNoTimer;
    image[59] = context.waitingAfterOverload ? U16(std::min(v.secondsToCool, kMaxCoolingWait)) : kNoTimer;
    // Power registers hold hundredths, so 1.234 kW is 123 in registers 62 and 63.
    PutU32(image, 60, v.apparentKva * 100);
    PutU32(image, 62, v.activeKw * 100);
    PutU32(image, 64, v.reactiveKvar * 100);
    for (std::size_t k = 0; k < 3; ++k) {
        image[66 + k] = U16(v.cosPhi[k] * 1000);
    }
    image[69] = TemperatureCode(v.motorCelsius, params.Get(param::kSensor1Type), context.sensorFaults[0],
                                params.Get(param::kSensor1Correction));
    image[70] = TemperatureCode(v.motorCelsius, params.Get(param::kSensor2Type), context.sensorFaults[1],
                                params.Get(param::kSensor2Correction));
    image[71] = U16(v.inputMilliamps * 10);
    image[72] = U16(v.inputVolts * 10);
    // Heat is stored unscaled in registers 73 and 74.
    PutU32(image, reg::kHeatHigh, v.heat);
    // Energy registers hold tenths, so 12.34 kWh is 123.
    PutU32(image, 90, v.apparentKvah * 10);
    PutU32(image, 92, v.activeKwh * 10);
    PutU32(image, 94, v.reactiveKvarh * 10);
    image[96] = U16(v.unbalancePercent);
    // The pump cycle count is shown only while pump protection is on and the motor has been on;
    // otherwise the register reads 0.
    const bool pumping = params.Get(param::kPumpProtection) != 0 && v.secondsOn > 0;
    image[97] = pumping ? static_cast<uint16_t>(params.Get(param::kPumpCycles)) : 0;
}

}  // namespace qav::sim
