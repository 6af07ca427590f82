// One relay's pass: values in their units, empty rows of failed blocks, alarms and their events.
#include <gtest/gtest.h>

#include "fake_relay.h"
#include "relay_reader.h"

namespace qav::feed {
namespace {

using monitor::test::TableSource;

// Registers read through TableSource by a RelayReader for address 4; events collects what each
// pass reports.
struct ReaderRig {
    ReaderRig() {
        // Register 0 holds the device type the reader accepts (27 is refused below) and 1 the
        // firmware; 150 sets the current's resolution, 30 holds the raw current of row 0 and 45 to
        // 47 the voltages.
        source.registers = {{0, 26},    {1, 12},    {150, 50}, {151, 40}, {30, 523}, {31, 520},
                            {45, 230},  {46, 231},  {47, 229}, {66, 800}, {67, 800}, {68, 800},
                            {69, 2000}, {70, 2000}, {56, 501}, {96, 3},   {97, 7}};
        // Set32 spreads one 32-bit value over two registers; 1234567 comes out as 12345.67 in row
        // 30.
        source.Set32(60, 1234567);
        source.Set32(73, 550000);
    }
    RelayRecord Pass() {
        // Cleared first, so each test sees only the events of the pass just made.
        events.clear();
        return reader.ReadPass(QStringLiteral("/dev/ttyUSB0"), 2, events);
    }
    TableSource source;
    // 4 is the relay address, echoed in record.address and in every event.
    RelayReader reader{source, 4};
    std::vector<AlarmEvent> events;
};

TEST(RelayReader, ValuesInTheirUnitsWithTheRelaysCurrentResolution) {
    ReaderRig rig;
    RelayRecord record = rig.Pass();
    ASSERT_TRUE(record.online);
    EXPECT_EQ(record.address, 4);
    EXPECT_EQ(record.link, QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(record.firmware, 12u);
    EXPECT_EQ(record.values[0], 52.3) << "a 50 A transformer: tenths of an ampere, read before the currents";
    EXPECT_EQ(record.values[15], 230.0);
    EXPECT_EQ(record.values[26], 50.1);
    EXPECT_EQ(record.values[30], 12345.67);
    EXPECT_EQ(record.values[33], 0.8);
    EXPECT_EQ(record.values[36], 200.0) << "sensor 1 broken";
    EXPECT_EQ(record.values[37], 300.0) << "sensor 2 broken";
    EXPECT_EQ(record.values[40], 50.0);
    EXPECT_EQ(record.values[44], 9.62) << "230 V x 52.3 A x 0.8 = 9623 W: 962 tens of watts, 9.62 kW";
    EXPECT_EQ(record.values[53], 3.0);
    EXPECT_EQ(record.status, 0);
    ASSERT_TRUE(record.alarms.has_value());
    EXPECT_TRUE(record.alarms->none());
    // Raising register 150 to 200 switches row 0 to whole amperes on the next pass, so the
    // resolution is read again each pass.
    rig.source.registers[150] = 200;
    record = rig.Pass();
    EXPECT_EQ(record.values[0], 523.0) << "whole amperes above 100 A";
    // The identity read of registers 0 and 1 happened on the first pass only; the second pass
    // skipped it.
    EXPECT_EQ(rig.source.reads.front(), (std::pair<int, int>{0, 2})) << "identity once, at the start";
    EXPECT_EQ(std::count(rig.source.reads.begin(), rig.source.reads.end(), std::pair<int, int>{0, 2}), 1);
}

TEST(RelayReader, AFailedBlockLeavesItsRowsEmptyAndAFirstFailureTheRelayOffline) {
    ReaderRig rig;
    // A failing register 45 loses the voltage block: rows 15 and 23 and the powers derived from
    // voltages go empty, while rows read from other blocks keep their values and the relay stays
    // online.
    rig.source.failing = {45};
    RelayRecord record = rig.Pass();
    ASSERT_TRUE(record.online);
    EXPECT_FALSE(record.values[15].has_value());
    EXPECT_FALSE(record.values[23].has_value());
    EXPECT_FALSE(record.values[41].has_value()) << "the phase powers need the voltages";
    EXPECT_TRUE(record.values[30].has_value());
    EXPECT_TRUE(record.values[0].has_value());

    // A failing status register leaves status and alarms unknown, not empty, yet the relay stays
    // online.
    rig.source.failing = {900};
    record = rig.Pass();
    EXPECT_TRUE(record.online);
    EXPECT_FALSE(record.status.has_value());
    EXPECT_FALSE(record.alarms.has_value());

    // Once identified, a pass starts with register 150, so its failure is the pass's first read:
    // the relay is offline and no further register is read.
    rig.source.failing = {150};
    rig.source.reads.clear();
    record = rig.Pass();
    EXPECT_FALSE(record.online);
    EXPECT_EQ(record.error, QStringLiteral("Ошибка таймаута. Нет ответа от устройства."));
    EXPECT_EQ(rig.source.reads.size(), 1u) << "a silent relay costs one read a pass";
    EXPECT_FALSE(record.firmware.has_value());

    // When the relay answers again it is identified anew, so the identity read comes first again.
    rig.source.failing.clear();
    rig.source.reads.clear();
    record = rig.Pass();
    EXPECT_TRUE(record.online);
    EXPECT_EQ(rig.source.reads.front(), (std::pair<int, int>{0, 2})) << "identified again";
}

TEST(RelayReader, AnotherDeviceIsOffline) {
    ReaderRig rig;
    // Any other device type in register 0 makes the relay offline with an identification error.
    rig.source.registers[0] = 27;
    const RelayRecord record = rig.Pass();
    EXPECT_FALSE(record.online);
    EXPECT_EQ(
        record.error,
        QStringLiteral("Ошибка идентификации устройства. \r\nПодключено не поддерживаемое устройство."));
}

TEST(RelayReader, AlarmsAsThePanelDerivesThemRaisedAndClearedWithTheirValues) {
    ReaderRig rig;
    // Register 900 is the status and 901 holds alarm bits 0 and 12; registers 312 and 300 hold the
    // values those alarms carry in their events.
    rig.source.registers[900] = 1;
    rig.source.registers[901] = 1u << 12 | 1u << 0;
    rig.source.registers[312] = 342;  // Umin at the trip, volts
    rig.source.registers[300] = 61;   // Imax, tenths of an ampere before the multiplier
    RelayRecord record = rig.Pass();
    ASSERT_TRUE(record.alarms.has_value());
    EXPECT_EQ(record.alarms->to_ulong(), 1u << 12 | 1u << 0);
    ASSERT_EQ(rig.events.size(), 2u) << "alarms active at the first pass are raised then";
    EXPECT_EQ(rig.events[0].kind, AlarmEvent::Kind::kRaised);
    EXPECT_EQ(rig.events[0].alarm, 0);
    EXPECT_EQ(rig.events[0].value, 6.1);
    EXPECT_EQ(rig.events[1].alarm, 12);
    EXPECT_EQ(rig.events[1].value, 342.0);
    EXPECT_EQ(rig.events[1].address, 4);
    EXPECT_EQ(rig.events[1].time, record.time);

    // The same registers again: the alarms are unchanged, so no event is reported.
    rig.Pass();
    EXPECT_TRUE(rig.events.empty()) << "a standing alarm is raised once";

    // Bit 12 goes and register 151 drops to zero, which raises alarm 39 with no status bit behind
    // it; the cleared event is listed before the raised one.
    rig.source.registers[901] = 1u << 0;
    rig.source.registers[312] = 0;
    rig.source.registers[151] = 0;  // rated current missing: alarm 39 without status bit 0
    rig.source.registers[900] = 0;
    rig.source.registers[902] = 0;
    record = rig.Pass();
    EXPECT_EQ(record.alarms->to_ullong(), 1ull << 0 | 1ull << 39);
    ASSERT_EQ(rig.events.size(), 2u);
    EXPECT_EQ(rig.events[0].kind, AlarmEvent::Kind::kCleared);
    EXPECT_EQ(rig.events[0].alarm, 12);
    EXPECT_EQ(rig.events[0].value, 342.0) << "a cleared alarm carries its last value";
    EXPECT_EQ(rig.events[1].kind, AlarmEvent::Kind::kRaised);
    EXPECT_EQ(rig.events[1].alarm, 39);
    EXPECT_FALSE(rig.events[1].value.has_value()) << "its row names no register";

    // An offline relay keeps its previous alarms and reports no change.
    rig.source.failing = {150};
    rig.Pass();
    EXPECT_TRUE(rig.events.empty()) << "a relay that is offline clears nothing";
}

TEST(RelayReader, ManometerShortIsTheEcmTrip) {
    ReaderRig rig;
    // Register 902 holds status bits 16 and up, so bit 5 there is bit 21; with register 201 at 3
    // this yields alarm 37 and no other.
    rig.source.registers[201] = 3;
    rig.source.registers[900] = 1;
    rig.source.registers[902] = 1u << (21 - 16);
    const RelayRecord record = rig.Pass();
    EXPECT_EQ(record.alarms->to_ullong(), 1ull << 37);
}

}  // namespace
}  // namespace qav::feed
