/*
 * Polls one relay through three static block tables. RunPass decides which groups a pass reads,
 * ReadGroup walks a table, and ReadBlock reads one block into buffer_ and calls its decoder. Each
 * decoder writes rows of the shared measurement array and calls the display. Group C's decoders
 * set fields (current multiplier, rated-current flag, reclose delays, sensor 1 type) that later
 * decoders and HandleAlarms use. DecodeStatus feeds HandleAlarms through status_, alarmBits_ and
 * statusReads_, while blocksRead_ and the rate counters feed LinkStatus.
 */
#include "poll_cycle.h"

#include "QAV508DLL.h"
#include "alarm_rules.h"

namespace qav::monitor {

// Each entry holds the first register, the register count and the decoder. Order matters: currents
// and voltages come before powers, whose per-phase values are computed from rows those two blocks
// just stored.
const PollCycle::Block PollCycle::kGroupA[6] = {
    {30, 6, &PollCycle::DecodeCurrents}, {45, 9, &PollCycle::DecodeVoltages},
    {60, 9, &PollCycle::DecodePowers},   {90, 6, &PollCycle::DecodeEnergies},
    {96, 2, &PollCycle::DecodeBalance},  {80, 6, &PollCycle::DecodeClock},
};
const PollCycle::Block PollCycle::kGroupB[5] = {
    {36, 9, &PollCycle::DecodeAverages}, {54, 6, &PollCycle::DecodeTimes},
    {69, 4, &PollCycle::DecodeSensors},  {73, 2, &PollCycle::DecodeHeating},
    {900, 3, &PollCycle::DecodeStatus},
};
const PollCycle::Block PollCycle::kGroupC[4] = {
    {150, 3, &PollCycle::DecodeRatedCurrent},
    {177, 4, &PollCycle::DecodeVoltageLimits},
    {195, 2, &PollCycle::DecodeRecloseDelays},
    {200, 2, &PollCycle::DecodeRemoteControl},
};

namespace {

// Fifteen blocks, so the complete blocksRead_ mask is (1 << 15) - 1 = 0x7FFF.
constexpr std::size_t kBlockCount = 6 + 5 + 4;

}  // namespace

PollCycle::PollCycle(const PollerDeps& deps, uint8_t address, const std::atomic<bool>& running,
                     Clock::time_point start)
    : deps_(deps), address_(address), running_(running), rateStamp_(start) {
    // A new cycle starts with no blocks read, so its snapshot counts as unmeasured until every
    // block has come in again.
    deps_.status.firstPassDone.store(false);
}

void PollCycle::UpdateRate(Clock::time_point now) {
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - rateStamp_).count();
    // Spans of a second or less leave the counters accumulating.
    if (elapsed <= 1000) {
        return;
    }
    // Gives registers per second: 300 registers over 1500 ms give 1000 / (1500 / 300) = 200. No
    // reads give 0.
    const float rate = registersRead_ == 0
                           ? 0.0f
                           : 1000.0f / (static_cast<float>(elapsed) / static_cast<float>(registersRead_));
    deps_.status.rate.store(rate);
    rateStamp_ = now;
    registersRead_ = 0;
}

bool PollCycle::ReadSettingsFirst() {
    blockFailed_ = false;
    // Group C's blocks take bits 11 to 14, after the six of group A and the five of group B.
    if (!ReadGroup(kGroupC, std::size(kGroupC), std::size(kGroupA) + std::size(kGroupB))) {
        return false;
    }
    // Any failed block leaves settingsRead_ false, so the next pass reads all of group C again and
    // nothing else.
    settingsRead_ = !blockFailed_;
    // The pass that reads the settings first also reads group B, so this countdown puts the next
    // group C read twelve passes later.
    groupCCountdown_ = 3;
    return true;
}

bool PollCycle::RunPass() {
    const bool settingsFirst = !settingsRead_;
    // Until the settings are complete the pass ends here. While still running it returns true, so
    // the thread tries again on the next pass.
    if (settingsFirst && (!ReadSettingsFirst() || !settingsRead_)) {
        return running_.load();
    }
    if (!ReadGroup(kGroupA, std::size(kGroupA), 0)) {
        return false;
    }
    // Group B is read when the countdown is zero, and the countdown is then reset to 2: passes 1,
    // 4, 7 and on.
    if (groupBCountdown_ > 0) {
        --groupBCountdown_;
        return true;
    }
    groupBCountdown_ = 2;
    const int statusReadsBefore = statusReads_;
    if (!ReadGroup(kGroupB, std::size(kGroupB), std::size(kGroupA))) {
        return false;
    }
    // Alarms are handled only when the status block was decoded this pass. After a failed status
    // read, status_ and alarmBits_ still hold older values.
    if (statusReads_ != statusReadsBefore && !HandleAlarms()) {
        return false;
    }
    if (settingsFirst) {
        return true;  // group C began this pass
    }
    // This is reached only on group B passes. With a reset value of 3, group C comes every fourth
    // B pass: passes 1, 13, 25 and on.
    if (groupCCountdown_ > 0) {
        --groupCCountdown_;
        return true;
    }
    groupCCountdown_ = 3;
    return ReadGroup(kGroupC, std::size(kGroupC), std::size(kGroupA) + std::size(kGroupB));
}

bool PollCycle::ReadGroup(const Block* blocks, std::size_t size, std::size_t firstIndex) {
    for (std::size_t i = 0; i < size; ++i) {
        // A failed read does not end the group; ReadBlock returns false only once the running flag
        // is cleared.
        if (!ReadBlock(blocks[i], firstIndex + i)) {
            return false;
        }
    }
    return true;
}

bool PollCycle::ReadBlock(const Block& block, std::size_t index) {
    // The result is treated as a byte count, two bytes per register, so a 9-register block passes
    // with 18 or more.
    const int32_t result =
        deps_.source.Read(address_, block.first, block.count, buffer_, sizeof buffer_, deps_.retries());
    // A reply shorter than the block would leave stale bytes of an earlier block in the buffer.
    if (result >= 2 * block.count) {
        registersRead_ += block.count;
        deps_.status.linkActivity.store(1);
        (this->*block.decode)(buffer_);
        // The bit is set only on a good read, so firstPassDone waits for every block to succeed at
        // least once, not merely to be attempted.
        blocksRead_ |= 1u << index;
        if (blocksRead_ == (1u << kBlockCount) - 1) {
            deps_.status.firstPassDone.store(true);
        }
    } else {
        blockFailed_ = true;
        deps_.status.linkActivity.store(0);
    }
    // This is written after every read, so one successful read clears a closed flag left by an
    // earlier one.
    deps_.status.closed.store(result == MB_ERR_NOT_OPEN);
    // Returning the flag lets a stop requested during the read end the group after this block.
    return running_.load();
}

void PollCycle::StoreCurrents(const uint8_t* bytes, int firstRow, int count) {
    for (int i = 0; i < count; ++i) {
        // Raw counts are scaled by multiplier_: a raw 125 stores 1250 with multiplier 10, and 125
        // with multiplier 1.
        deps_.measures.SetMeasure(firstRow + i, U16(bytes, i) * multiplier_);
    }
}

void PollCycle::DecodeCurrents(const uint8_t* bytes) {
    StoreCurrents(bytes, 0, 6);
    const MeasureArray& m = deps_.measures;
    deps_.display.ShowCurrents({{m.GetMeasure(0), m.GetMeasure(1), m.GetMeasure(2)},
                                m.GetMeasure(3),
                                m.GetMeasure(4),
                                m.GetMeasure(5)});
}

void PollCycle::DecodeVoltages(const uint8_t* bytes) {
    VoltageValues v;
    for (int i = 0; i < 9; ++i) {
        // Voltages go to rows 15 to 23 unscaled.
        deps_.measures.SetMeasure(15 + i, U16(bytes, i));
    }
    for (std::size_t i = 0; i < 3; ++i) {
        v.phase[i] = U16(bytes, static_cast<int>(i));
        v.line[i] = U16(bytes, 3 + static_cast<int>(i));
    }
    v.positive = U16(bytes, 6);
    v.negative = U16(bytes, 7);
    v.zero = U16(bytes, 8);
    deps_.display.ShowVoltages(v);
}

void PollCycle::DecodePowers(const uint8_t* bytes) {
    MeasureArray& m = deps_.measures;
    PowerValues v;
    // Each total takes two registers, at offsets 0, 2 and 4, decoded by U32.
    v.apparent = static_cast<int32_t>(U32(bytes, 0));
    v.active = static_cast<int32_t>(U32(bytes, 2));
    v.reactive = static_cast<int32_t>(U32(bytes, 4));
    m.SetMeasure(30, v.apparent);
    m.SetMeasure(31, v.active);
    m.SetMeasure(32, v.reactive);
    for (int k = 0; k < 3; ++k) {
        const auto i = static_cast<std::size_t>(k);
        v.cosPhi[i] = U16(bytes, 6 + k);
        m.SetMeasure(33 + k, v.cosPhi[i]);
    }
    for (int k = 1; k <= 3; ++k) {
        const auto i = static_cast<std::size_t>(k - 1);
        // For phase k, voltage row 14+k, current row k-1 and cos phi row 32+k feed
        // ComputePhasePower; for phase 1 these are rows 15, 0 and 33. The results go to rows
        // 41-43, 44-46 and 47-49.
        const PhasePower p =
            ComputePhasePower(m.GetMeasure(14 + k), m.GetMeasure(k - 1), m.GetMeasure(32 + k));
        m.SetMeasure(40 + k, p.apparent);
        m.SetMeasure(43 + k, p.active);
        m.SetMeasure(46 + k, p.reactive);
        v.phaseApparent[i] = p.apparent;
        v.phaseActive[i] = p.active;
        v.phaseReactive[i] = p.reactive;
    }
    deps_.display.ShowPowers(v);
}

void PollCycle::DecodeEnergies(const uint8_t* bytes) {
    const EnergyValues v{static_cast<int32_t>(U32(bytes, 0)), static_cast<int32_t>(U32(bytes, 2)),
                         static_cast<int32_t>(U32(bytes, 4))};
    deps_.measures.SetMeasure(50, v.apparent);
    deps_.measures.SetMeasure(51, v.active);
    deps_.measures.SetMeasure(52, v.reactive);
    deps_.display.ShowEnergies(v);
}

void PollCycle::DecodeBalance(const uint8_t* bytes) {
    deps_.measures.SetMeasure(53, U16(bytes, 0));
    deps_.measures.SetMeasure(54, U16(bytes, 1));
    deps_.display.ShowBalance(U16(bytes, 0), U16(bytes, 1));
}

void PollCycle::DecodeClock(const uint8_t* bytes) {
    deps_.display.ShowRelayClock(DecodeRelayClock(bytes));
}

void PollCycle::DecodeAverages(const uint8_t* bytes) {
    // The first eight registers are currents and get the multiplier; the ninth, the start time,
    // goes to row 14 unscaled.
    StoreCurrents(bytes, 6, 8);
    deps_.measures.SetMeasure(14, U16(bytes, 8));
    const MeasureArray& m = deps_.measures;
    AverageValues v;
    for (int k = 0; k < 3; ++k) {
        v.average[static_cast<std::size_t>(k)] = m.GetMeasure(6 + k);
        v.peak[static_cast<std::size_t>(k)] = m.GetMeasure(9 + k);
    }
    v.startingCurrent = m.GetMeasure(12);
    v.overloadCurrent = m.GetMeasure(13);
    v.startTime = m.GetMeasure(14);
    deps_.display.ShowAverages(v);
}

void PollCycle::DecodeTimes(const uint8_t* bytes) {
    for (int i = 0; i < 6; ++i) {
        deps_.measures.SetMeasure(24 + i, U16(bytes, i));
    }
    deps_.display.ShowTimes(
        {U16(bytes, 0), U16(bytes, 1), U16(bytes, 2), U16(bytes, 3), U16(bytes, 4), U16(bytes, 5)});
}

void PollCycle::DecodeSensors(const uint8_t* bytes) {
    const SensorValues v{U16(bytes, 0), U16(bytes, 1), U16(bytes, 2), U16(bytes, 3)};
    // Only the two temperature rows pass through StoredSensorValue; the display gets the raw
    // codes.
    deps_.measures.SetMeasure(36, StoredSensorValue(v.raw1, 1));
    deps_.measures.SetMeasure(37, StoredSensorValue(v.raw2, 2));
    deps_.measures.SetMeasure(38, v.currentInput);
    deps_.measures.SetMeasure(39, v.voltageInput);
    deps_.display.ShowSensors(v);
}

void PollCycle::DecodeHeating(const uint8_t* bytes) {
    const uint32_t accumulator = U32(bytes, 0);
    const int32_t percent = HeatingPercent(accumulator);
    deps_.measures.SetMeasure(40, percent);
    deps_.display.ShowHeating(accumulator, percent);
}

void PollCycle::DecodeStatus(const uint8_t* bytes) {
    status_ = U16(bytes, 0);
    // Register 902 forms the high half and 901 the low half, so 0x0001 and 0x0004 give 0x00010004.
    alarmBits_ = static_cast<uint32_t>(U16(bytes, 2)) << 16 | U16(bytes, 1);
    // RunPass compares this counter before and after group B to tell that a fresh status arrived.
    ++statusReads_;
    deps_.display.ShowStatus(status_);
}

// Group C is read before any current block, so the multiplier set here already applies to the
// first currents stored.
void PollCycle::DecodeRatedCurrent(const uint8_t* bytes) {
    // The relay counts tenths of an ampere up to a 100 A transformer and whole amperes above.
    multiplier_ = U16(bytes, 0) > 100 ? 10 : 1;
    const int32_t rated = U16(bytes, 1);
    // A zero rated current is carried into HandleAlarms' decisions on alarm presence, the alarm
    // set and the banner.
    ratedCurrentMissing_ = rated == 0;
    deps_.display.ShowRatedCurrent(rated);
}

void PollCycle::DecodeVoltageLimits(const uint8_t* bytes) {
    // Takes offsets 0 and 3 of the four-register block, which are registers 177 and 180.
    deps_.display.ShowVoltageLimits(U16(bytes, 0), U16(bytes, 3));
}

void PollCycle::DecodeRecloseDelays(const uint8_t* bytes) {
    minCurrentDelay_ = U16(bytes, 0);
    // These are not shown directly; HandleAlarms passes both to RecloseBarRange.
    recloseDelay_ = U16(bytes, 1);
}

void PollCycle::DecodeRemoteControl(const uint8_t* bytes) {
    // Register 201 is used by DeriveAlarmSet. A nonzero register 200 means remote control is
    // allowed.
    sensor1Type_ = U16(bytes, 1);
    deps_.display.ShowRemoteControl(U16(bytes, 0) != 0);
}

bool PollCycle::HandleAlarms() {
    MonitorDisplay& display = deps_.display;
    AlarmMarks& marks = deps_.marks;
    const bool present = AlarmPresent(status_, ratedCurrentMissing_);
    if (present) {
        const AlarmSet active = DeriveAlarmSet(alarmBits_, sensor1Type_, ratedCurrentMissing_);
        // Only changes are acted on. A newly active alarm without a mark is listed, and a marked
        // alarm that went inactive loses its mark and rows. One still active and marked is left
        // alone, so each appearance yields a single row.
        for (int k = 0; k < kAlarmCount; ++k) {
            const bool on = active.test(static_cast<std::size_t>(k));
            if (on && !marks.IsMarked(k)) {
                if (!ListAlarm(k)) {
                    // A stop during the value read returns before the banner, reset button and
                    // reclose range are updated.
                    return false;
                }
            } else if (!on && marks.IsMarked(k)) {
                marks.ClearMark(k);
                display.RemoveAlarmRows(k);
            }
        }
    } else if (marks.HasMarks()) {
        // With no alarm present, all rows and marks are removed at once, and only when some mark
        // exists.
        display.RemoveAllAlarmRows();
        marks.ClearMarks();
    }
    display.ShowAlarmBanner(AlarmBannerState(status_, present, ratedCurrentMissing_));
    // The reset button is visible exactly while some alarm is marked.
    display.ShowAlarmReset(marks.HasMarks());
    display.SetRecloseRange(RecloseBarRange(present, alarmBits_, minCurrentDelay_, recloseDelay_));
    return true;
}

bool PollCycle::ListAlarm(int alarm) {
    std::optional<uint16_t> raw;
    // A register number of zero means the alarm has no value register. Nothing is read then, and
    // raw stays empty, as it also does after a failed read.
    const uint32_t reg = dll_nErrInfo[alarm].nRegister;
    if (reg != 0) {
        uint8_t value[50] = {};
        if (deps_.source.Read(address_, static_cast<int32_t>(reg), 1, value, sizeof value, deps_.retries()) >=
            2) {
            // The extra register counts toward the rate statistic.
            ++registersRead_;
            raw = U16(value, 0);
        }
    }
    deps_.display.InsertAlarmRow(
        {alarm, AlarmValueText(alarm, raw, multiplier_), QDateTime::currentDateTime()});
    // Marking after the row is inserted keeps the next status pass from listing the same alarm
    // again.
    deps_.marks.SetMark(alarm);
    return running_.load();
}

}  // namespace qav::monitor
