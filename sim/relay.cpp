/*
 * Models the relay behind a register map, so that reads, writes and commands from a master act on
 * one state. That state is made of parameters, clock, journal, motor model, protections and alarm
 * word. Advance moves time forward in steps; in each step it runs the restart countdown, the
 * clock, the motor and the protections, and then the auto-reclose countdown. Encode rebuilds the
 * measurement image after every step or parameter change. Value serves each register from
 * whichever of these owns it, but a value pinned through Set takes precedence.
 */
#include "relay.h"

#include <algorithm>

#include "register_map.h"

namespace qav::sim {
namespace {

// The register that keeps the value of each alarm bit's last trip; 0 where the relay keeps none.
constexpr std::array<uint16_t, 32> kTripRegister = {
    300, 301, 304, 303, 304, 305, 306, 307, 0, 0, 0, 311, 312, 313, 314, 315,
    316, 317, 0,   0,   0,   0,   0,   0,   0, 0, 0, 327, 328, 0,   330, 331,
};

// Hour counters saturate at the largest value their parameters hold.
int16_t Hours(double seconds) {
    // Seconds become whole hours by truncation, so 7199 s reads as 1 hour.
    return static_cast<int16_t>(std::min(seconds / 3600, 23976.0));
}

RelayClock::Field ClockField(uint16_t reg) {
    // The clock registers follow kClockSeconds in the same order as RelayClock::Field, so the
    // offset is the field.
    return static_cast<RelayClock::Field>(reg - reg::kClockSeconds);
}

}  // namespace

Relay::Relay(const RelaySettings& settings)
    : identity_(settings.identity),
      params_(settings.firmware),
      clock_(settings.clock),
      motor_(settings.seed) {
    // Power-up parameters are forced, not written, so they skip a master's checks and must be in
    // place before the address is read below.
    for (const auto& [reg, value] : settings.parameters) {
        params_.Force(reg, value);
    }
    address_ = static_cast<uint8_t>(params_.Get(param::kAddress));
    // A zero-length step fills the motor model's values, and Encode turns them into the
    // measurement image, so the first read already sees measurements.
    motor_.Advance(0, plant_, Settings());
    Encode();
}

ExceptionCode Relay::Read(uint16_t first, uint16_t count, uint16_t* out) const {
    // The sum is computed in int, so a span running past register 0xFFFF is refused instead of
    // wrapping round.
    if (first + count > 0x10000) {
        return ExceptionCode::kIllegalAddress;
    }
    // Every register is checked before any is copied, so on an exception `out` is left untouched.
    for (uint32_t r = first; r < uint32_t{first} + count; ++r) {
        if (AreaOf(static_cast<uint16_t>(r)) == Area::kNone) {
            return ExceptionCode::kIllegalAddress;
        }
    }
    for (uint16_t i = 0; i < count; ++i) {
        out[i] = Value(static_cast<uint16_t>(first + i));
    }
    return ExceptionCode::kNone;
}

ExceptionCode Relay::Write(uint16_t reg, uint16_t value) {
    switch (AreaOf(reg)) {
        case Area::kClock:
            return clock_.WriteBcd(ClockField(reg), value);
        case Area::kParameter: {
            // A stuck cell acknowledges the write but keeps its old value, and the change hook
            // does not run.
            if (stuck_.count(reg) != 0) {
                return ExceptionCode::kNone;
            }
            const ExceptionCode result = params_.Write(reg, value);
            if (result == ExceptionCode::kNone) {
                AfterParameterChange(reg);
            }
            return result;
        }
        case Area::kCommand:
            return Command(value);
        default:
            return ExceptionCode::kIllegalAddress;
    }
}

ExceptionCode Relay::Command(uint16_t value) {
    switch (value) {
        case command::kStop:
            // The results of Start and Stop are ignored: a remote command refused for lack of
            // parameter 200 is still acknowledged, and it is recorded as the last command.
            Stop(CommandSource::kRemote);
            break;
        case command::kStart:
            Start(CommandSource::kRemote);
            break;
        case command::kResetAlarms:
            ResetAlarms();
            break;
        case command::kRestart:
            Restart();
            break;
        default:
            // An unknown value leaves lastCommand_ unchanged.
            return ExceptionCode::kIllegalValue;
    }
    lastCommand_ = value;
    return ExceptionCode::kNone;
}

bool Relay::Start(CommandSource source) {
    if (source == CommandSource::kRemote && params_.Get(param::kRemoteControl) == 0) {
        return false;
    }
    return StartMotor();
}

bool Relay::Stop(CommandSource source) {
    if (source == CommandSource::kRemote && params_.Get(param::kRemoteControl) == 0) {
        return false;
    }
    const bool running = motor_.State() != MotorState::kStopped;
    motor_.Stop();
    // Clearing the countdown here also cancels a reclose that a trip had already started.
    recloseLeft_ = std::chrono::milliseconds{0};  // a motor stopped on purpose is not started again
    return running;
}

// Without a rated current, with an alarm standing, or while restarting, the relay keeps the load relay open.
bool Relay::StartMotor() {
    // `!Answering()` stops a start while the relay restarts, and the state check makes a second
    // start on a running motor return false.
    if (params_.Get(param::kRatedCurrent) <= 0 || alarms_ != 0 || !Answering() ||
        motor_.State() != MotorState::kStopped) {
        return false;
    }
    motor_.Start();
    return true;
}

void Relay::ResetAlarms() {
    alarms_ = 0;
    protections_.Reset();
    // Resetting alarms by hand also drops a pending reclose, so the motor stays stopped until it
    // is started again.
    recloseLeft_ = std::chrono::milliseconds{0};
}

void Relay::Restart() {
    motor_.Stop();
    recloseLeft_ = std::chrono::milliseconds{0};
    // Answering() is false until Advance has counted this time down; only then does FinishRestart
    // run.
    restartLeft_ = kRestartTime;
}

void Relay::FinishRestart() {
    restartLeft_ = std::chrono::milliseconds{0};
    if (params_.Get(param::kFactoryReset) == 1) {
        // The factory restore comes before the address is read, so a restored address takes effect
        // at this restart.
        params_.RestoreFactory();
    }
    address_ = static_cast<uint8_t>(params_.Get(param::kAddress));
    alarms_ = 0;
    protections_.Reset();
    motor_.ResetVolatile();
    lastCommand_ = 0;
}

void Relay::RaiseAlarm(uint8_t bit, uint16_t value, bool stopMotor) {
    alarms_ |= 1u << bit;
    if (kTripRegister[bit] != 0) {
        // Trip registers start at kTripValues, so each bit's value goes into its own slot of
        // tripValues_.
        tripValues_[kTripRegister[bit] - reg::kTripValues] = value;
    }
    journal_.Append(bit, value, clock_.Now());
    const bool ownRules =
        bit == alarm::kUmin || bit == alarm::kUmax || bit == alarm::kUimbalance || bit == alarm::kThermal;
    // The running check must come before motor_.Stop() below, since a trip on a motor that is
    // already stopped starts no reclose.
    if (stopMotor && motor_.State() != MotorState::kStopped && !ownRules &&
        params_.Get(param::kRecloseAllowed) == 1) {
        const int16_t delay =
            bit == alarm::kMinimumCurrent
                ? std::max(params_.Get(param::kRecloseAfterMinCurrent), params_.Get(param::kRecloseTime))
                : params_.Get(param::kRecloseTime);
        // Example: after a minimum-current trip with parameter 195 at 30 and 196 at 5, the delay
        // is 30 s, or 30000 ms. The max keeps a longer countdown that is already running.
        recloseLeft_ = std::max(recloseLeft_, std::chrono::milliseconds{std::chrono::seconds{delay}});
    }
    if (stopMotor) {
        motor_.Stop();
    }
}

void Relay::ClearAlarm(uint8_t bit) {
    // Only the alarm bit is cleared; the journal entry and the trip value stay.
    alarms_ &= ~(1u << bit);
}

ExceptionCode Relay::Set(uint16_t reg, uint16_t value) {
    const Area area = AreaOf(reg);
    if (area == Area::kNone) {
        return ExceptionCode::kIllegalAddress;
    }
    if (area == Area::kParameter) {
        // A forced parameter takes any value, bypassing the write checks and any stuck cell.
        params_.Force(reg, static_cast<int16_t>(value));
        AfterParameterChange(reg);
        return ExceptionCode::kNone;
    }
    if (IsWritable(area)) {
        return Write(reg, value);
    }
    // A pinned register keeps this value in Value until Release or ReleaseAll.
    pins_[reg] = value;
    return ExceptionCode::kNone;
}

void Relay::AfterParameterChange(uint16_t reg) {
    if (reg == param::kEnergyReset && params_.Get(reg) == 1) {
        motor_.ResetEnergy();
    }
    Encode();
}

void Relay::Advance(std::chrono::milliseconds step) {
    if (step <= std::chrono::milliseconds{0}) {
        return;
    }
    if (!Answering()) {
        // The countdown goes negative when the step overshoots; Answering() is true as soon as it
        // reaches zero, and FinishRestart runs once, on the step that crosses zero.
        restartLeft_ -= step;
        if (Answering()) {
            FinishRestart();
        }
    }
    clock_.Advance(step);
    if (params_.Get(param::kRatedCurrent) <= 0) {
        motor_.Stop();
    }
    const double seconds = static_cast<double>(step.count()) / 1000;
    motor_.Advance(seconds, plant_, Settings());
    deviceSeconds_ += seconds;
    params_.Force(param::kDeviceHours, Hours(deviceSeconds_));
    // motorHours is already in hours; it is turned into seconds here so that Hours can apply the
    // same truncation and cap.
    params_.Force(param::kMotorHours, Hours(motor_.Values().motorHours * 3600));
    Encode();

    // The pending state is taken before the protections run, so a reclose started by a trip in
    // this step is not shortened by the same step.
    const bool reclosing = ReclosePending();
    const Protections::Trips trips = protections_.Advance(seconds, {*this, params_, motor_.State(), alarms_});
    for (std::size_t k = 0; k < trips.size; ++k) {
        RaiseAlarm(trips.items[k].alarm, trips.items[k].value, trips.items[k].stopsMotor);
    }
    if (reclosing) {
        // The clamp keeps the countdown at zero when the step is longer than what is left.
        recloseLeft_ = std::max(std::chrono::milliseconds{0}, recloseLeft_ - step);
        if (!ReclosePending()) {
            alarms_ = 0;
            protections_.Reset();
            // When the countdown ends, the alarms are cleared first, because StartMotor refuses to
            // start while any alarm stands.
            StartMotor();
        }
    }
}

void Relay::Encode() {
    // The thermal bit tells the measurement encoding that the relay is waiting for the motor to
    // cool.
    const bool waiting = (alarms_ >> alarm::kThermal & 1u) != 0;
    EncodeMeasurements(motor_.Values(), {params_, sensorFaults_, waiting}, measured_);
}

MotorSettings Relay::Settings() const {
    return MotorSettings{static_cast<double>(params_.Get(param::kRatedCurrent)),
                         static_cast<double>(params_.Get(param::kAveragingTime)),
                         static_cast<double>(params_.Get(param::kThermalTime)),
                         params_.Get(param::kThermalStopFactor) / 10.0};
}

uint16_t Relay::StatusWord() const {
    const bool motorOn = motor_.State() != MotorState::kStopped;
    const int16_t mode = params_.Get(param::kFunctionalMode);
    const double onFor = motor_.Values().secondsOn;
    const double timer = params_.Get(param::kFunctionalTime);
    bool functional = false;
    switch (mode) {
        case 0:  // signals alarms
            functional = alarms_ != 0;
            break;
        case 1:  // closes a set time after the load relay
            functional = motorOn && onFor >= timer;
            break;
        default:  // star-delta: the delta contactor after the timer and the change-over pause
            // Example: with a timer of 5 s and a change-over pause of 15 tenths, the relay closes
            // once the motor has been on for 6.5 s.
            functional = motorOn && onFor >= timer + params_.Get(param::kStarDeltaDelay) / 10.0;
            break;
    }
    // Only the low two bits of the mode go into the mode field of the word.
    unsigned word = static_cast<unsigned>(mode & 3) << status::kFunctionalModeShift;
    word |= alarms_ != 0 ? status::kAlarm : 0u;
    word |= motorOn ? status::kMotorRelay : 0u;
    word |= functional ? status::kFunctionalRelay : 0u;
    word |= params_.Get(param::kMinimalSet) != 0 ? status::kMinimalSet : 0u;
    word |= ReclosePending() ? status::kAutoReclose : 0u;
    word |= externalInput_ ? status::kExternalInput : 0u;
    return static_cast<uint16_t>(word);
}

uint16_t Relay::Value(uint16_t reg) const {
    // The map lookup is skipped whenever nothing is pinned.
    if (!pins_.empty()) {
        const auto pin = pins_.find(reg);
        if (pin != pins_.end()) {
            return pin->second;
        }
    }
    switch (AreaOf(reg)) {
        case Area::kIdentity:
            return reg == reg::kIdentity ? identity_ : params_.Firmware();
        case Area::kMeasurement:
            if (reg == reg::kUntilReclose && ReclosePending()) {
                // The seconds left are rounded up, so 1500 ms reads as 2 and the register shows 0
                // only once no reclose is pending.
                return static_cast<uint16_t>((recloseLeft_.count() + 999) / 1000);
            }
            return measured_[reg];
        case Area::kJournalIndex:
            return journal_.NewestIndex();
        case Area::kClock:
            return clock_.ReadBcd(ClockField(reg));
        case Area::kParameter:
            return static_cast<uint16_t>(params_.Get(reg));
        case Area::kTripValue:
            return tripValues_[reg - reg::kTripValues];
        case Area::kStatus:
            // The 32-bit alarm word is served as two registers, the low 16 bits and then the high
            // 16 bits.
            return reg == reg::kStatus      ? StatusWord()
                   : reg == reg::kAlarmsLow ? static_cast<uint16_t>(alarms_)
                                            : static_cast<uint16_t>(alarms_ >> 16);
        case Area::kCommand:
            return lastCommand_;
        case Area::kJournal:
            return journal_.Register(reg - reg::kJournal);
        case Area::kNone:
            break;
    }
    return 0;
}

}  // namespace qav::sim
