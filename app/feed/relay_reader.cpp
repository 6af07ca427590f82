/*
 * Reads one relay over Modbus in one pass and turns its registers into a RelayRecord plus alarm
 * events. ReadPass identifies the relay once, keeping firmware_ across passes, then reads the
 * blocks of kBlocks in order. Each decode stores raw integers by measurement row in the Pass, and
 * ReadPass finally scales them by each row's divisor. Members kept across passes let later blocks
 * and later passes depend on earlier reads: the current multiplier, the sensor type, the
 * rated-current flag, the active alarm set and the alarm values. Alarm events come from comparing
 * each pass's alarm set with the previous one.
 */
#include "relay_reader.h"

#include "QAV508DLL.h"
#include "alarm_rules.h"
#include "link_texts.h"
#include "register_codec.h"
#include "relay_link.h"

namespace qav::feed {

using monitor::U16;
using monitor::U32;

// Holds one pass's references and its raw values, indexed by measurement row; a row stays empty
// unless a block that answered stored it.
struct RelayReader::Pass {
    RelayRecord& record;
    std::vector<AlarmEvent>& events;
    int32_t retries;
    bool answered = false;  // some read of this pass succeeded
    std::array<std::optional<int32_t>, monitor::kMeasureCount> stored{};

    void Store(int row, int32_t value) { stored[static_cast<std::size_t>(row)] = value; }
    std::optional<int32_t> Stored(int row) const { return stored[static_cast<std::size_t>(row)]; }
};

// The settings first, so that this pass's currents and alarms already use them.
const RelayReader::Block RelayReader::kBlocks[12] = {
    {150, 3, &RelayReader::DecodeRatedCurrent}, {200, 2, &RelayReader::DecodeSensorType},
    {30, 6, &RelayReader::DecodeCurrents},      {45, 9, &RelayReader::DecodeVoltages},
    {60, 9, &RelayReader::DecodePowers},        {90, 6, &RelayReader::DecodeEnergies},
    {96, 2, &RelayReader::DecodeBalance},       {36, 9, &RelayReader::DecodeAverages},
    {54, 6, &RelayReader::DecodeTimes},         {69, 4, &RelayReader::DecodeSensors},
    {73, 2, &RelayReader::DecodeHeating},       {900, 3, &RelayReader::DecodeStatus},
};

RelayRecord RelayReader::ReadPass(const QString& link, int32_t retries, std::vector<AlarmEvent>& events) {
    RelayRecord record;
    record.link = link;
    record.address = address_;
    Pass pass{record, events, retries};
    const std::size_t eventsBefore = events.size();
    bool online = Identify(pass);
    for (const Block& block : kBlocks) {
        if (!online) {
            break;
        }
        // After a failed block the pass stays online only if an earlier read of this pass
        // answered. Say the currents block answered and the voltages block failed: the pass
        // continues, and the voltage rows stay empty.
        if (Read(block.first, block.count, pass)) {
            (this->*block.decode)(buffer_, pass);
        } else {
            online = pass.answered;
        }
    }
    record.time = QDateTime::currentDateTime();
    record.online = online;
    if (!online) {
        // Clearing firmware_ makes the next pass identify the relay again; the offline record
        // carries the last error that Read set.
        firmware_.reset();
        return OfflineRecord(record.time, link, address_, record.error);
    }
    record.firmware = firmware_;
    for (int row = 0; row < monitor::kMeasureCount; ++row) {
        if (const std::optional<int32_t> value = pass.Stored(row)) {
            record.values[static_cast<std::size_t>(row)] =
                static_cast<double>(*value) / dll_nMeasureInfo[row].nDivisor;
        }
    }
    // HandleAlarms leaves the event times empty, so they get the record's time once the pass ends.
    for (std::size_t i = eventsBefore; i < events.size(); ++i) {
        events[i].time = record.time;
    }
    return record;
}

bool RelayReader::Identify(Pass& pass) {
    if (firmware_) {
        return true;
    }
    if (!Read(0, 2, pass)) {
        return false;
    }
    // The relay is rejected if its ID differs or its version falls outside dll_nVerMinor to
    // dll_nVerMajor.
    if (U16(buffer_, 0) != dll_nID || U16(buffer_, 1) < dll_nVerMinor || U16(buffer_, 1) > dll_nVerMajor) {
        pass.record.error = monitor::IdentifyFailureText(monitor::kUnsupportedDevice);
        return false;
    }
    firmware_ = U16(buffer_, 1);
    return true;
}

bool RelayReader::Read(int first, int count, Pass& pass) {
    const int32_t result = source_.Read(address_, first, count, buffer_, sizeof buffer_, pass.retries);
    // linkClosed_ reflects only the latest read.
    linkClosed_ = result == MB_ERR_NOT_OPEN;
    // Success needs two bytes per register; for example a 9-register block needs at least 18
    // bytes.
    if (result >= 2 * count) {
        pass.answered = true;
        return true;
    }
    // Results at or below MB_ERR_IO get the library's error text; a reply too short gets the
    // no-usable-reply text.
    pass.record.error = result <= MB_ERR_IO ? monitor::ResultText(result, MODBUS_GetDeviceError())
                                            : monitor::IdentifyFailureText(monitor::kNoUsableReply);
    return false;
}

void RelayReader::DecodeRatedCurrent(const uint8_t* bytes, Pass&) {
    // The relay counts tenths of an ampere up to a 100 A transformer and whole amperes above.
    multiplier_ = U16(bytes, 0) > 100 ? 10 : 1;
    ratedCurrentMissing_ = U16(bytes, 1) == 0;
}

void RelayReader::DecodeSensorType(const uint8_t* bytes, Pass&) {
    sensor1Type_ = U16(bytes, 1);
}

void RelayReader::DecodeCurrents(const uint8_t* bytes, Pass& pass) {
    for (int i = 0; i < 6; ++i) {
        // The currents go to rows 0–5, scaled by the multiplier set earlier in kBlocks order.
        pass.Store(i, U16(bytes, i) * multiplier_);
    }
}

void RelayReader::DecodeVoltages(const uint8_t* bytes, Pass& pass) {
    for (int i = 0; i < 9; ++i) {
        pass.Store(15 + i, U16(bytes, i));
    }
}

void RelayReader::DecodePowers(const uint8_t* bytes, Pass& pass) {
    for (int i = 0; i < 3; ++i) {
        // Rows 30–32 come from the 32-bit register pairs 0–5, and rows 33–35 from registers 6–8.
        pass.Store(30 + i, static_cast<int32_t>(U32(bytes, 2 * i)));
        pass.Store(33 + i, U16(bytes, 6 + i));
    }
    // The per-phase powers need this pass's currents and voltages too.
    for (int k = 1; k <= 3; ++k) {
        // Phase k combines voltage row 14+k, current row k-1 and row 32+k, stored just above; for
        // k = 1 that is rows 15, 0 and 33. The results go to rows 41, 44 and 47. A phase whose
        // voltage or current block failed gets no computed rows.
        const std::optional<int32_t> volts = pass.Stored(14 + k);
        const std::optional<int32_t> amps = pass.Stored(k - 1);
        if (volts && amps) {
            const monitor::PhasePower p = monitor::ComputePhasePower(*volts, *amps, *pass.Stored(32 + k));
            pass.Store(40 + k, p.apparent);
            pass.Store(43 + k, p.active);
            pass.Store(46 + k, p.reactive);
        }
    }
}

void RelayReader::DecodeEnergies(const uint8_t* bytes, Pass& pass) {
    for (int i = 0; i < 3; ++i) {
        pass.Store(50 + i, static_cast<int32_t>(U32(bytes, 2 * i)));
    }
}

void RelayReader::DecodeBalance(const uint8_t* bytes, Pass& pass) {
    pass.Store(53, U16(bytes, 0));
    pass.Store(54, U16(bytes, 1));
}

void RelayReader::DecodeAverages(const uint8_t* bytes, Pass& pass) {
    // Rows 6–13 are scaled like the currents; row 14 is stored as read.
    for (int i = 0; i < 8; ++i) {
        pass.Store(6 + i, U16(bytes, i) * multiplier_);
    }
    pass.Store(14, U16(bytes, 8));
}

void RelayReader::DecodeTimes(const uint8_t* bytes, Pass& pass) {
    for (int i = 0; i < 6; ++i) {
        pass.Store(24 + i, U16(bytes, i));
    }
}

void RelayReader::DecodeSensors(const uint8_t* bytes, Pass& pass) {
    pass.Store(36, monitor::StoredSensorValue(U16(bytes, 0), 1));
    pass.Store(37, monitor::StoredSensorValue(U16(bytes, 1), 2));
    pass.Store(38, U16(bytes, 2));
    pass.Store(39, U16(bytes, 3));
}

void RelayReader::DecodeHeating(const uint8_t* bytes, Pass& pass) {
    pass.Store(40, monitor::HeatingPercent(U32(bytes, 0)));
}

void RelayReader::DecodeStatus(const uint8_t* bytes, Pass& pass) {
    const uint16_t status = U16(bytes, 0);
    // Register 2 forms the high half of the alarm bits and register 1 the low half.
    const uint32_t alarmBits = static_cast<uint32_t>(U16(bytes, 2)) << 16 | U16(bytes, 1);
    pass.record.status = status;
    HandleAlarms(status, alarmBits, pass);
    pass.record.alarms = active_;
}

void RelayReader::HandleAlarms(uint16_t status, uint32_t alarmBits, Pass& pass) {
    // When AlarmPresent is false the new set is empty, so every active alarm clears in this pass.
    const monitor::AlarmSet now = monitor::AlarmPresent(status, ratedCurrentMissing_)
                                      ? monitor::DeriveAlarmSet(alarmBits, sensor1Type_, ratedCurrentMissing_)
                                      : monitor::AlarmSet();
    for (int k = 0; k < monitor::kAlarmCount; ++k) {
        const auto bit = static_cast<std::size_t>(k);
        // Only alarms whose state changed produce an event.
        if (now.test(bit) == active_.test(bit)) {
            continue;
        }
        if (now.test(bit)) {
            std::optional<uint16_t> raw;
            // A register number of 0 means the alarm has no value register. If the one-register
            // read fails, raw stays empty.
            if (const uint32_t reg = dll_nErrInfo[k].nRegister; reg != 0) {
                uint8_t value[50] = {};
                if (source_.Read(address_, static_cast<int32_t>(reg), 1, value, sizeof value, pass.retries) >=
                    2) {
                    raw = U16(value, 0);
                }
            }
            // The value is kept from the raise and repeated in the later clear event.
            alarmValues_[bit] = monitor::AlarmValue(k, raw, multiplier_);
        }
        pass.events.push_back({{},
                               address_,
                               now.test(bit) ? AlarmEvent::Kind::kRaised : AlarmEvent::Kind::kCleared,
                               k,
                               alarmValues_[bit]});
    }
    // The new set becomes the base for the next pass's comparison.
    active_ = now;
}

}  // namespace qav::feed
