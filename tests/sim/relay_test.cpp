// The relay's register map, parameters, commands, restart and journal, on the model itself.
#include <gtest/gtest.h>

#include "relay.h"
#include "relay_helpers.h"

namespace qav::sim {
namespace {

using namespace std::chrono_literals;
using test::MotorSettings50;
using test::StartAndRun;
using test::Step;

// A read succeeds only if all count registers lie inside one span: 0–1, 30–75, 80–85, 90–97,
// 150–246, 300–331, 900–903 or 1000–1249. A span's last register plus one more fails, and 65535 +
// 2 fails rather than wrapping to 0.
TEST(RegisterMap, ReadsExistingSpansAndRefusesAnyOtherRegister) {
    struct Case {
        uint16_t first;
        uint16_t count;
        ExceptionCode expected;
    };
    const Case cases[] = {
        {0, 2, ExceptionCode::kNone},
        {1, 2, ExceptionCode::kIllegalAddress},
        {29, 1, ExceptionCode::kIllegalAddress},
        {30, 46, ExceptionCode::kNone},  // 30-75
        {30, 47, ExceptionCode::kIllegalAddress},
        {76, 1, ExceptionCode::kIllegalAddress},
        {79, 2, ExceptionCode::kIllegalAddress},
        {80, 6, ExceptionCode::kNone},
        {80, 7, ExceptionCode::kIllegalAddress},
        {89, 1, ExceptionCode::kIllegalAddress},
        {90, 8, ExceptionCode::kNone},
        {97, 2, ExceptionCode::kIllegalAddress},
        {149, 1, ExceptionCode::kIllegalAddress},
        {150, 97, ExceptionCode::kNone},
        {246, 2, ExceptionCode::kIllegalAddress},
        {299, 1, ExceptionCode::kIllegalAddress},
        {300, 32, ExceptionCode::kNone},
        {300, 33, ExceptionCode::kIllegalAddress},
        {899, 1, ExceptionCode::kIllegalAddress},
        {900, 4, ExceptionCode::kNone},
        {903, 2, ExceptionCode::kIllegalAddress},
        {999, 1, ExceptionCode::kIllegalAddress},
        {1000, 125, ExceptionCode::kNone},
        {1125, 125, ExceptionCode::kNone},
        {1249, 1, ExceptionCode::kNone},
        {1249, 2, ExceptionCode::kIllegalAddress},
        {65535, 1, ExceptionCode::kIllegalAddress},
        {65535, 2, ExceptionCode::kIllegalAddress},
    };
    const Relay relay{RelaySettings{}};
    for (const Case& c : cases) {
        // 125 words covers the largest count among the cases.
        uint16_t words[125];
        EXPECT_EQ(relay.Read(c.first, c.count, words), c.expected) << c.first << "+" << c.count;
    }
}

TEST(RegisterMap, OnlyClockParametersAndCommandAreWritable) {
    Relay relay{MotorSettings50()};
    // Gaps between spans (2, 86, 904, 1250) are refused as illegal addresses, the same as
    // read-only registers.
    const uint16_t readOnly[] = {0,   1,   30,  44,   73,   75, 90, 97,  300, 331,
                                 900, 901, 902, 1000, 1249, 2,  86, 904, 1250};
    for (const uint16_t reg : readOnly) {
        EXPECT_EQ(relay.Write(reg, 0), ExceptionCode::kIllegalAddress) << reg;
    }
    // Writes are accepted only in the clock (85 here), the parameter block (151) and the command
    // register (903).
    EXPECT_EQ(relay.Write(85, 0x24), ExceptionCode::kNone);
    EXPECT_EQ(relay.Write(151, 40), ExceptionCode::kNone);
    EXPECT_EQ(relay.Write(903, 55), ExceptionCode::kNone);
}

// identity is read back at register 0; firmware is read back at register 1 and also as parameter
// 230.
TEST(Identity, RegistersZeroAndOneAndParameter230) {
    RelaySettings settings;
    settings.identity = 26;
    settings.firmware = 9;
    const Relay relay(settings);
    EXPECT_EQ(relay.Value(0), 26);
    EXPECT_EQ(relay.Value(1), 9);
    EXPECT_EQ(relay.Value(230), 9);
}

// Factory defaults and limits as the relay's catalogue gives them, in register units (tenths for T rows).
TEST(Parameters, FactoryDefaultsAndLimits) {
    struct Case {
        uint16_t reg;
        int16_t factory;
        int16_t min;
        int16_t max;
    };
    // Each row gives the register, its factory value, its minimum and its maximum, all as signed
    // register values.
    const Case cases[] = {
        {150, 100, 20, 800},  {151, 0, 0, 630},     {152, 5, 1, 5},       {155, 40, 8, 90},
        {156, 100, 3, 6000},  {157, 2, 0, 2},       {177, 320, 270, 415}, {180, 415, 330, 475},
        {189, 497, 350, 600}, {192, 510, 500, 650}, {200, 0, 0, 2},       {203, 0, -9, 9},
        {216, 4, 1, 20},      {222, 1, 1, 247},     {232, 0, -100, 100},  {246, 15, 5, 20},
    };
    // Each row gets a fresh relay. min and then max are written, so max stands when the
    // out-of-range writes are refused. For 151: 0 and 630 are accepted, -1 and 631 are refused,
    // and the register stays at 630.
    for (const Case& c : cases) {
        Relay relay{RelaySettings{}};
        // The int16_t cast reads two's complement, so 203's minimum comes back as -9.
        EXPECT_EQ(static_cast<int16_t>(relay.Value(c.reg)), c.factory) << c.reg;
        for (const int16_t good : {c.min, c.max}) {
            EXPECT_EQ(relay.Write(c.reg, static_cast<uint16_t>(good)), ExceptionCode::kNone)
                << c.reg << "=" << good;
            EXPECT_EQ(static_cast<int16_t>(relay.Value(c.reg)), good);
        }
        for (const int bad : {c.min - 1, c.max + 1}) {
            EXPECT_EQ(relay.Write(c.reg, static_cast<uint16_t>(bad)), ExceptionCode::kIllegalValue)
                << c.reg << "=" << bad;
            EXPECT_EQ(static_cast<int16_t>(relay.Value(c.reg)), c.max) << "a refused write changes nothing";
        }
    }
}

TEST(Parameters, EveryRowAcceptsItsLimitsAndRefusesBeyond) {
    // Every register from 150 to 246 has a row carrying its own register number; rows marked not
    // writable are skipped.
    for (uint16_t reg = 150; reg <= 246; ++reg) {
        const ParameterDef* def = FindParameter(reg);
        ASSERT_NE(def, nullptr);
        ASSERT_EQ(def->reg, reg);
        if (!def->writable) {
            continue;
        }
        Relay relay{RelaySettings{}};
        EXPECT_EQ(relay.Write(reg, static_cast<uint16_t>(def->min)), ExceptionCode::kNone) << reg;
        EXPECT_EQ(relay.Write(reg, static_cast<uint16_t>(def->max)), ExceptionCode::kNone) << reg;
        // min - 1 is computed in int, then wrapped to 16 bits: a minimum of 0 sends 0xFFFF, which
        // the relay reads as -1.
        EXPECT_EQ(relay.Write(reg, static_cast<uint16_t>(def->min - 1)), ExceptionCode::kIllegalValue) << reg;
        EXPECT_EQ(relay.Write(reg, static_cast<uint16_t>(def->max + 1)), ExceptionCode::kIllegalValue) << reg;
        // The register still holds max, the last accepted write, after both refusals.
        EXPECT_EQ(relay.Value(reg), static_cast<uint16_t>(def->max));
    }
    EXPECT_EQ(FindParameter(149), nullptr);
    EXPECT_EQ(FindParameter(247), nullptr);
}

TEST(Parameters, TheRelaysOwnParametersAreNeverWritable) {
    RelaySettings settings;
    settings.firmware = 12;
    // Registers 217–220 and 230 are refused with an illegal value, even when the write repeats
    // what they already hold.
    const uint16_t own[] = {217, 218, 219, 220, 230};
    for (const uint16_t reg : own) {
        Relay relay(settings);
        const uint16_t before = relay.Value(reg);
        EXPECT_EQ(relay.Write(reg, before), ExceptionCode::kIllegalValue) << reg;
        EXPECT_EQ(relay.Write(reg, 1), ExceptionCode::kIllegalValue) << reg;
        EXPECT_EQ(relay.Value(reg), before);
    }
}

TEST(Parameters, NegativeValuesTravelAsTwosComplement) {
    Relay relay{RelaySettings{}};
    // 0xFFF7 is -9, the minimum of 203. 0xFF9C is -100 register units, which is -10.0 in tenths
    // for 232.
    EXPECT_EQ(relay.Write(203, 0xFFF7), ExceptionCode::kNone);  // -9
    EXPECT_EQ(relay.Value(203), 0xFFF7);
    EXPECT_EQ(relay.Write(232, 0xFF9C), ExceptionCode::kNone);  // -10.0
    EXPECT_EQ(relay.Value(232), 0xFF9C);
    EXPECT_EQ(relay.Write(203, 0xFFF6), ExceptionCode::kIllegalValue);  // -10
    // 0xFFFF in 150 is refused whether read as 65535 (above 800) or as -1 (below 20).
    EXPECT_EQ(relay.Write(150, 0xFFFF), ExceptionCode::kIllegalValue);  // not 65535, and not -1 either
}

TEST(Parameters, HourCountersFollowTheDeviceAndTheMotor) {
    Relay relay{MotorSettings50()};
    StartAndRun(relay);
    // After 2 h of running, registers 217, 218 and 54 each read 2. After a further hour with the
    // motor stopped, 217 reads 3 and 218 stays at 2.
    Step(relay, 2h, 1s);
    EXPECT_EQ(relay.Value(217), 2);
    EXPECT_EQ(relay.Value(218), 2);
    EXPECT_EQ(relay.Value(54), 2);
    relay.Stop(CommandSource::kLocal);
    Step(relay, 1h, 1s);
    EXPECT_EQ(relay.Value(217), 3);
    EXPECT_EQ(relay.Value(218), 2);
}

TEST(Commands, RemoteStartAndStopNeedPermissionAndARatedCurrent) {
    struct Case {
        int16_t remote;
        int16_t rated;
        bool starts;
    };
    // A remote start (903 = 2) works only when 200 is 1 or 2 and rated current 151 is nonzero.
    const Case cases[] = {{0, 50, false}, {1, 0, false}, {1, 50, true}, {2, 50, true}};
    for (const Case& c : cases) {
        RelaySettings settings;
        settings.parameters = {{200, c.remote}, {151, c.rated}};
        Relay relay(settings);
        EXPECT_EQ(relay.Write(903, 2), ExceptionCode::kNone) << "a refused command is still acknowledged";
        Step(relay, 200ms);
        EXPECT_EQ(relay.Motor() != MotorState::kStopped, c.starts) << c.remote << " " << c.rated;
        // Bit 1 of register 900 is set exactly when the motor is not stopped.
        EXPECT_EQ((relay.Value(900) & 2) != 0, c.starts);
    }
}

TEST(Commands, RemoteStopIsIgnoredWithoutPermission) {
    Relay relay{MotorSettings50({{200, 0}})};
    StartAndRun(relay);
    ASSERT_EQ(relay.Motor(), MotorState::kRunning);
    // A remote stop (903 = 0) is acknowledged but ignored while 200 = 0, and carried out once 200
    // = 1.
    EXPECT_EQ(relay.Write(903, 0), ExceptionCode::kNone);
    EXPECT_EQ(relay.Motor(), MotorState::kRunning);
    ASSERT_EQ(relay.Write(200, 1), ExceptionCode::kNone);
    EXPECT_EQ(relay.Write(903, 0), ExceptionCode::kNone);
    EXPECT_EQ(relay.Motor(), MotorState::kStopped);
    EXPECT_EQ(relay.Value(903), 0);
}

TEST(Commands, UnknownValuesAreRefused) {
    Relay relay{MotorSettings50()};
    ASSERT_EQ(relay.Write(903, 55), ExceptionCode::kNone);
    // Each refused value sits next to an accepted command (0, 2, 55, 88), or is 0xFFFF.
    const uint16_t unknown[] = {1, 3, 54, 56, 87, 89, 0xFFFF};
    for (const uint16_t value : unknown) {
        EXPECT_EQ(relay.Write(903, value), ExceptionCode::kIllegalValue) << value;
    }
    EXPECT_EQ(relay.Value(903), 55) << "the register keeps the last command carried out";
}

TEST(Commands, ResetClearsAlarmsAndKeepsJournalAndTripValues) {
    Relay relay{MotorSettings50()};
    // Alarm 13 shows in 901 bit 13 and alarm 20 in 902 bit 4. A reset clears both and bit 0 of
    // 900, but keeps the trip value 452 in 313 and both journal entries.
    relay.RaiseAlarm(13, 452, true);
    relay.RaiseAlarm(20, 0, false);
    EXPECT_EQ(relay.Value(900) & 1, 1);
    EXPECT_EQ(relay.Value(901), 1u << 13);
    EXPECT_EQ(relay.Value(902), 1u << 4);
    EXPECT_FALSE(relay.Start(CommandSource::kLocal)) << "no start while an alarm stands";
    ASSERT_EQ(relay.Write(903, 55), ExceptionCode::kNone);
    EXPECT_EQ(relay.Value(900) & 1, 0);
    EXPECT_EQ(relay.Value(901), 0);
    EXPECT_EQ(relay.Value(902), 0);
    EXPECT_EQ(relay.Value(313), 452);
    EXPECT_EQ(relay.AlarmJournal().Count(), 2u);
    EXPECT_TRUE(relay.Start(CommandSource::kLocal));
}

TEST(Commands, RestartSilencesTheRelayStopsTheMotorAndStartsValuesAfresh) {
    Relay relay{MotorSettings50()};
    StartAndRun(relay);
    Step(relay, 60s);
    relay.RaiseAlarm(5, 10, false);
    ASSERT_GT(relay.Value(39), 0) << "a peak average current to forget";
    // The new address 7 is written now, but the relay keeps answering at 1 until the restart.
    ASSERT_EQ(relay.Write(222, 7), ExceptionCode::kNone);
    EXPECT_EQ(relay.Address(), 1) << "the address changes at the restart";
    // test::U32 reads the register pair from 92 as one 32-bit counter.
    const uint32_t energy = test::U32(relay, 92);

    // Command 88 stops the motor and the answering at once. Answering resumes between 1.9 s and
    // 2.1 s later at the new address, with alarms and the values in 39 and 42 cleared; energy and
    // the journal are kept.
    ASSERT_EQ(relay.Write(903, 88), ExceptionCode::kNone);
    EXPECT_FALSE(relay.Answering());
    EXPECT_EQ(relay.Motor(), MotorState::kStopped);
    Step(relay, 1900ms);
    EXPECT_FALSE(relay.Answering());
    Step(relay, 200ms);
    EXPECT_TRUE(relay.Answering());
    EXPECT_EQ(relay.Address(), 7);
    EXPECT_EQ(relay.Alarms(), 0u);
    EXPECT_EQ(relay.Value(39), 0);
    EXPECT_EQ(relay.Value(42), 0) << "no start since the restart";
    EXPECT_EQ(test::U32(relay, 92), energy) << "energy counters survive a restart";
    EXPECT_EQ(relay.AlarmJournal().Count(), 1u);
}

TEST(Commands, FactoryResetTakesEffectAtTheRestart) {
    Relay relay{MotorSettings50()};
    // With 221 = 1 at the restart, every parameter returns to its factory value: 151 to 0, 177 to
    // 320, and 221 itself to 0.
    ASSERT_EQ(relay.Write(221, 1), ExceptionCode::kNone);
    ASSERT_EQ(relay.Write(177, 300), ExceptionCode::kNone);
    ASSERT_EQ(relay.Write(903, 88), ExceptionCode::kNone);
    Step(relay, 2100ms);
    EXPECT_EQ(relay.Value(151), 0);
    EXPECT_EQ(relay.Value(177), 320);
    EXPECT_EQ(relay.Value(221), 0);
}

TEST(Commands, EnergyResetClearsTheCounters) {
    Relay relay{MotorSettings50()};
    StartAndRun(relay);
    Step(relay, 60s);
    ASSERT_GT(test::U32(relay, 92), 0u);
    // Writing 1 to 242 zeroes all three 32-bit counter pairs at 90, 92 and 94.
    ASSERT_EQ(relay.Write(242, 1), ExceptionCode::kNone);
    const uint16_t counters[] = {90, 92, 94};
    for (const uint16_t reg : counters) {
        EXPECT_EQ(test::U32(relay, reg), 0u) << reg;
    }
}

TEST(Journal, StartsEmpty) {
    const Relay relay{RelaySettings{}};
    // Before any alarm, index 75 reads 0 and all 250 journal words read 0xFFFF.
    EXPECT_EQ(relay.Value(75), 0);
    for (uint16_t reg = 1000; reg < 1250; ++reg) {
        ASSERT_EQ(relay.Value(reg), 0xFFFF) << reg;
    }
}

TEST(Journal, EntryHoldsCodeValueAndBcdTimeStamp) {
    RelaySettings settings;
    // This clock stamps as 0x2315 (minutes, seconds), 0x1406 (day, hours) and 0x1912 (year - 2000,
    // month), each field in BCD.
    settings.clock = {2019, 12, 14, 6, 23, 15};
    Relay relay(settings);
    relay.RaiseAlarm(0, 57, true);
    EXPECT_EQ(relay.Value(75), 0);
    uint16_t entry[5];
    ASSERT_EQ(relay.Read(1000, 5, entry), ExceptionCode::kNone);
    EXPECT_EQ(entry[0], 0);
    EXPECT_EQ(entry[1], 57);
    EXPECT_EQ(entry[2], 0x2315);  // minutes, seconds
    EXPECT_EQ(entry[3], 0x1406);  // day, hours
    EXPECT_EQ(entry[4], 0x1912);  // year - 2000, month
    // The next entry, from 1005, stays empty.
    EXPECT_EQ(relay.Value(1005), 0xFFFF);
}

TEST(Journal, RingWrapsAfterFiftyEntries) {
    Relay relay{RelaySettings{}};
    // Entry k goes to slot k % 50. Entries 50–52 overwrite slots 0–2, so slot 2 holds k = 52 and
    // slot 3 still holds k = 3. The code k % 32 keeps each code within alarm bits 0–31.
    for (uint16_t k = 0; k < 53; ++k) {
        relay.RaiseAlarm(static_cast<uint8_t>(k % 32), k, false);
    }
    EXPECT_EQ(relay.Value(75), 2);
    EXPECT_EQ(relay.Value(1000 + 5 * 2 + 1), 52) << "newest value";
    EXPECT_EQ(relay.Value(1000 + 5 * 3 + 1), 3) << "oldest kept value";
    // The code in slot 2 is 52 % 32 = 20.
    EXPECT_EQ(relay.Value(1000 + 5 * 2), 52 % 32);
}

TEST(Forcing, ReadOnlyRegistersHoldAForcedValueUntilReleased) {
    Relay relay{MotorSettings50()};
    // Set forces even a read-only register, and the value survives model steps until Release gives
    // it back to the model; here register 30 then reads 0.
    ASSERT_EQ(relay.Set(30, 1234), ExceptionCode::kNone);
    Step(relay, 1s);
    EXPECT_EQ(relay.Value(30), 1234);
    relay.Release(30);
    EXPECT_EQ(relay.Value(30), 0);
    EXPECT_EQ(relay.Set(2, 1), ExceptionCode::kIllegalAddress);
    // Set refuses a nonexistent register (2), accepts a parameter beyond its limit (700 > 630),
    // but refuses 0x61 for clock register 80.
    EXPECT_EQ(relay.Set(151, 700), ExceptionCode::kNone) << "parameters are forced beyond their limits";
    EXPECT_EQ(relay.Value(151), 700);
    EXPECT_EQ(relay.Set(80, 0x61), ExceptionCode::kIllegalValue) << "the clock stays a clock";
}

// Auto-reclose after a trip of a running motor, as the parameters of group 12 configure it.
TEST(AutoReclose, CountsDownInRegister57ThenResetsAndStartsAgain) {
    struct Case {
        const char* name;
        uint8_t alarm;
        std::vector<std::pair<uint16_t, int16_t>> parameters;
        int delay;  // 0: no auto-reclose
    };
    // Register 57 reads 999 while idle, and bit 3 of 900 is set while a reclose is pending. 196 =
    // 4 gives overcurrent a 4 s wait; with 195 = 7 as well, alarm 5 waits 7 s, the larger of the
    // two. 197 = 0 and a voltage alarm both leave the motor stopped.
    const Case cases[] = {
        {"overcurrent", 0, {{196, 4}}, 4},
        {"minimum current: the larger delay", 5, {{195, 7}, {196, 4}}, 7},
        {"forbidden by 197", 0, {{196, 4}, {197, 0}}, 0},
        {"voltage alarm", 12, {{196, 4}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Relay relay(MotorSettings50(c.parameters));
        StartAndRun(relay);
        EXPECT_EQ(relay.Value(57), 999);
        relay.RaiseAlarm(c.alarm, 100, true);
        EXPECT_EQ(relay.Motor(), MotorState::kStopped);
        if (c.delay == 0) {
            EXPECT_EQ(relay.Value(900) & 0x08, 0);
            Step(relay, 10s);
            EXPECT_EQ(relay.Motor(), MotorState::kStopped);
            continue;
        }
        EXPECT_EQ(relay.Value(900) & 0x08, 0x08);
        EXPECT_EQ(relay.Value(57), c.delay);
        Step(relay, 2s);
        EXPECT_EQ(relay.Value(57), c.delay - 2);
        // After the remaining wait plus 100 ms, the relay has reset its alarms, cleared bit 3,
        // returned 57 to 999 and started the motor.
        Step(relay, std::chrono::seconds(c.delay - 2) + 100ms);
        EXPECT_EQ(relay.Value(900) & 0x08, 0);
        EXPECT_EQ(relay.Value(57), 999);
        EXPECT_EQ(relay.Alarms(), 0u);
        EXPECT_NE(relay.Motor(), MotorState::kStopped);
    }
}

TEST(AutoReclose, StopOrResetCancelsIt) {
    for (const bool reset : {false, true}) {
        Relay relay(MotorSettings50());
        StartAndRun(relay);
        relay.RaiseAlarm(0, 100, true);
        ASSERT_TRUE(relay.ReclosePending());
        // Both branches are void, so the conditional compiles and Stop's result is discarded.
        reset ? relay.ResetAlarms() : static_cast<void>(relay.Stop(CommandSource::kLocal));
        EXPECT_FALSE(relay.ReclosePending());
        EXPECT_EQ(relay.Value(900) & 0x08, 0);
        Step(relay, 6s);
        EXPECT_EQ(relay.Motor(), MotorState::kStopped);
    }
}

TEST(ExternalInput, LightsStatusBit8) {
    Relay relay(MotorSettings50());
    EXPECT_EQ(relay.Value(900) & 0x100, 0);
    // The external input is mirrored in bit 8 (0x100) of register 900, both set and cleared.
    relay.SetExternalInput(true);
    EXPECT_EQ(relay.Value(900) & 0x100, 0x100);
    relay.SetExternalInput(false);
    EXPECT_EQ(relay.Value(900) & 0x100, 0);
}

}  // namespace
}  // namespace qav::sim
