// One relay of a watch: its identity once it answers, then every pass every block of the record (settings,
// values, status), decoded and with its alarms derived as the panel does it, and the alarms raised and
// cleared since the previous pass.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "register_source.h"
#include "relay_record.h"

namespace qav::feed {

class RelayReader {
public:
    RelayReader(monitor::RegisterSource& source, int address) : source_(source), address_(address) {}

    // Reads one pass. A relay whose first read fails is offline for the pass and costs no further reads;
    // a block that fails later leaves its rows empty. Identity is read again after the relay was offline.
    RelayRecord ReadPass(const QString& link, int32_t retries, std::vector<AlarmEvent>& events);

    // The link was lost: the relay is identified again once it answers.
    void Forget() { firmware_.reset(); }
    // The latest read found the link closed: nothing answers until it is opened again.
    bool LinkClosed() const { return linkClosed_; }
    int Address() const { return address_; }

private:
    struct Pass;
    struct Block {
        int first;
        int count;
        void (RelayReader::*decode)(const uint8_t* bytes, Pass& pass);
    };

    bool Identify(Pass& pass);
    bool Read(int first, int count, Pass& pass);
    void HandleAlarms(uint16_t status, uint32_t alarmBits, Pass& pass);

    void DecodeRatedCurrent(const uint8_t* bytes, Pass& pass);
    void DecodeSensorType(const uint8_t* bytes, Pass& pass);
    void DecodeCurrents(const uint8_t* bytes, Pass& pass);
    void DecodeVoltages(const uint8_t* bytes, Pass& pass);
    void DecodePowers(const uint8_t* bytes, Pass& pass);
    void DecodeEnergies(const uint8_t* bytes, Pass& pass);
    void DecodeBalance(const uint8_t* bytes, Pass& pass);
    void DecodeAverages(const uint8_t* bytes, Pass& pass);
    void DecodeTimes(const uint8_t* bytes, Pass& pass);
    void DecodeSensors(const uint8_t* bytes, Pass& pass);
    void DecodeHeating(const uint8_t* bytes, Pass& pass);
    void DecodeStatus(const uint8_t* bytes, Pass& pass);

    static const Block kBlocks[12];

    monitor::RegisterSource& source_;
    int address_;
    uint8_t buffer_[50] = {};
    std::optional<uint32_t> firmware_;
    bool linkClosed_ = false;
    // The relay's settings as last read; the panel's starting values until then.
    int multiplier_ = 10;
    bool ratedCurrentMissing_ = false;
    int sensor1Type_ = 0;
    monitor::AlarmSet active_;  // as of the last status read
    std::array<std::optional<double>, monitor::kAlarmCount> alarmValues_{};
};

}  // namespace qav::feed
