// The control channel's commands on a relay without transports.
#include <gtest/gtest.h>

#include <string>

#include "controller.h"

namespace qav::sim {
namespace controller_test {

using namespace std::chrono_literals;

struct Rig {
    // One relay with default settings and a fault injector built from an empty list; the
    // controller has no TCP server, passed as nullptr.
    Rig() : relay(RelaySettings{}), faults({}, 1), controller(relay, faults, nullptr) {}

    // Calling the rig runs one command line and returns its reply text.
    std::string operator()(const std::string& line) { return controller.Execute(line); }
    uint16_t Value(uint16_t reg) {
        // Reads and time steps go through SharedRelay::With, which runs the lambda on the relay
        // and returns its result.
        return relay.With([reg](Relay& r) { return r.Value(reg); });
    }
    void Advance(std::chrono::milliseconds step) {
        relay.With([step](Relay& r) { r.Advance(step); });
    }

    SharedRelay relay;
    FaultInjector faults;
    Controller controller;
};

// Two relays told apart by parameter 222, set to 4 and 7; a leading @N picks the relay whose
// address is N, and a line without one goes to the first relay in the list.
TEST(Controller, ACommandNamesTheRelayItIsFor) {
    RelaySettings at4;
    at4.parameters = {{222, 4}};
    RelaySettings at7;
    at7.parameters = {{222, 7}};
    SharedRelay first(at4);
    SharedRelay second(at7);
    FaultInjector faults({}, 1);
    Controller run({&first, &second}, faults, nullptr);
    EXPECT_EQ(run.Execute("@7 trip 12 230"), "ok");
    // trip 12 sets alarm bit 12, 1u << 12 = 4096, on the second relay alone.
    EXPECT_EQ(second.With([](Relay& r) { return r.Alarms(); }), 1u << 12);
    EXPECT_EQ(first.With([](Relay& r) { return r.Alarms(); }), 0u);
    EXPECT_EQ(run.Execute("alarm 3"), "ok") << "without an address: the first relay";
    EXPECT_EQ(first.With([](Relay& r) { return r.Alarms(); }), 1u << 3);
    EXPECT_EQ(run.Execute("@4 get 222"), "ok 4");
    EXPECT_EQ(run.Execute("@7 get 222"), "ok 7");
    EXPECT_EQ(run.Execute("get 222"), "ok 4") << "an address applies to its own line only";
    EXPECT_EQ(run.Execute("@5 get 222"), "error: no relay at address 5");
    EXPECT_EQ(run.Execute("@x get 222"), "error: bad address 'x'");
    // An address with no command after it is refused.
    EXPECT_EQ(run.Execute("@7"), "error: missing command");
}

TEST(Controller, ReadsAndForcesRegisters) {
    Rig run;
    // get with a count reads consecutive registers, here 0 and 1.
    EXPECT_EQ(run("get 0 2"), "ok 26 15");
    EXPECT_EQ(run("get 0x3"), "error: no such register");
    EXPECT_EQ(run("set 30 1234"), "ok");
    // A forced value holds while time advances; release all lifts it, and register 30 falls back
    // to 0.
    run.Advance(1s);
    EXPECT_EQ(run("get 30"), "ok 1234");
    EXPECT_EQ(run("release all"), "ok");
    EXPECT_EQ(run("get 30"), "ok 0");
    EXPECT_EQ(run("set 151 700"), "ok") << "beyond the limit a master has";
    EXPECT_EQ(run.Value(151), 700);
    // A negative value is stored as a 16-bit two's complement: -9 becomes 0xFFF7.
    EXPECT_EQ(run("set 203 -9"), "ok");
    EXPECT_EQ(run.Value(203), 0xFFF7);
    EXPECT_EQ(run("set 80 0x61"), "error: value refused");
}

TEST(Controller, StartsAndStopsFromTheFrontPanel) {
    Rig run;
    // start is refused until register 151 holds a value; once it is 50, start succeeds.
    EXPECT_EQ(run("start").rfind("error:", 0), 0u) << "no rated current yet";
    EXPECT_EQ(run("set 151 50"), "ok");
    EXPECT_EQ(run("start"), "ok") << "parameter 200 does not bind the front panel";
    run.Advance(100ms);
    EXPECT_NE(run("state").find("motor=starting"), std::string::npos);
    EXPECT_EQ(run("stop"), "ok");
    // A second stop in a row is refused.
    EXPECT_EQ(run("stop").rfind("error:", 0), 0u);
}

TEST(Controller, RaisesTripsAndClearsAlarms) {
    Rig run;
    // Alarm bit 30 shows as bit 14 of register 902 (30 − 16) with its value in register 330 (300 +
    // 30); trip bit 0 shows as bit 0 of register 901 with its value in register 300.
    EXPECT_EQ(run("alarm 30 7"), "ok");
    EXPECT_EQ(run.Value(902), 1u << 14);
    EXPECT_EQ(run.Value(330), 7);
    EXPECT_EQ(run("trip 0 520"), "ok");
    EXPECT_EQ(run.Value(901), 1);
    EXPECT_EQ(run.Value(300), 520);
    EXPECT_EQ(run.Value(75), 1);
    // clear 0 resets register 901 but leaves bit 0 of register 900 set; only clear all resets that
    // bit.
    EXPECT_EQ(run("clear 0"), "ok");
    EXPECT_EQ(run.Value(901), 0);
    EXPECT_EQ(run.Value(900) & 1, 1);
    EXPECT_EQ(run("clear all"), "ok");
    EXPECT_EQ(run.Value(900) & 1, 0);
    EXPECT_EQ(run("alarm 32"), "error: bad alarm bit '32'");
}

TEST(Controller, SwitchesTheExternalInput) {
    Rig run;
    // input on and off set and reset bit 8 (0x100) of register 900; any other word is refused.
    EXPECT_EQ(run("input on"), "ok");
    EXPECT_EQ(run.Value(900) & 0x100, 0x100);
    EXPECT_EQ(run("input off"), "ok");
    EXPECT_EQ(run.Value(900) & 0x100, 0);
    EXPECT_EQ(run("input maybe"), "error: input state must be on or off");
}

TEST(Controller, ChangesThePlantAndTheFaults) {
    Rig run;
    EXPECT_EQ(run("supply 300"), "ok");
    EXPECT_EQ(run("sensor 2 break"), "ok");
    EXPECT_EQ(run("set 204 1"), "ok");
    // The supply, sensor and register 204 changes show in registers 48 and 70 only after time
    // advances.
    run.Advance(100ms);
    EXPECT_LT(run.Value(48), 310);
    EXPECT_EQ(run.Value(70), 2000);
    EXPECT_EQ(run("drop 0.5"), "ok");
    EXPECT_EQ(run("exception 0.25 6"), "ok");
    EXPECT_EQ(run("delay 40"), "ok");
    EXPECT_EQ(run("close 1"), "ok");
    EXPECT_EQ(run("close"), "ok") << "without a TCP server there is nothing to close";
    EXPECT_EQ(run("silence 5"), "ok");
    // faults reports the whole fault state on one line, including corrupt=0, which was never set
    // here.
    EXPECT_EQ(run("faults"), "ok drop=0.5 corrupt=0 exception=0.25 code=6 close=1 delay_ms=40 silent=1");
}

TEST(Controller, RefusesMalformedCommands) {
    Rig run;
    // Every line must get a reply starting with "error:"; the list covers empty and blank lines,
    // an unknown word, missing or extra arguments, values out of range and numbers that do not
    // parse.
    for (const char* line :
         {"", "   ", "bogus", "get", "get x", "get 0 126", "set 30", "set 2 1", "set 30 70000", "load -1",
          "frequency abc", "sensor 3 ok", "sensor 1 hot", "drop 1.5", "release x", "state now", "delay -5"}) {
        EXPECT_EQ(run(line).rfind("error:", 0), 0u) << "'" << line << "'";
    }
    // None of the refused lines sets the quit flag; quit sets it and still replies ok.
    EXPECT_FALSE(run.controller.QuitRequested());
    EXPECT_EQ(run("quit"), "ok");
    EXPECT_TRUE(run.controller.QuitRequested());
}

}  // namespace controller_test
}  // namespace qav::sim
