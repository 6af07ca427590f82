// Which requests the relay answers, and how the faults change its answers.
#include <gtest/gtest.h>

#include <vector>

#include "slave.h"

namespace qav::sim {
namespace slave_test {

using namespace std::chrono_literals;

const std::vector<uint8_t> kReadIdentity = {0x03, 0x00, 0x00, 0x00, 0x02};
const std::vector<uint8_t> kWriteRated = {0x06, 0x00, 0x97, 0x00, 0x32};  // 151 = 50

// Members are built in declaration order, and the Slave is given the relay and the injector, so
// those two must stay declared above it.
struct Rig {
    explicit Rig(FaultSettings faults = {}, RelaySettings relaySettings = {})
        : relay(relaySettings), injector(faults, 1), slave(relay, injector, false) {}

    Answer Send(Transport transport, uint8_t unit, const std::vector<uint8_t>& request) {
        Answer answer;
        // Handle writes its outcome into the Answer passed in rather than returning one.
        slave.Handle(transport, unit, request, answer);
        return answer;
    }
    uint16_t Value(uint16_t reg) {
        // SharedRelay::With hands the lambda the Relay and returns what the lambda returns, here
        // the register's value.
        return relay.With([reg](Relay& r) { return r.Value(reg); });
    }

    SharedRelay relay;
    FaultInjector injector;
    Slave slave;
};

TEST(Slave, AnswersItsAddressOnTheLineAndAlsoUnit255OverTcp) {
    struct Case {
        Transport transport;
        uint8_t unit;
        bool answered;
    };
    // On the line only the relay's own address is answered; unit 255 is answered over TCP alone,
    // and unit 0 never gets a reply to a read.
    const Case cases[] = {
        {Transport::kSerial, 1, true},  {Transport::kSerial, 2, false}, {Transport::kSerial, 255, false},
        {Transport::kSerial, 0, false}, {Transport::kTcp, 1, true},     {Transport::kTcp, 255, true},
        {Transport::kTcp, 2, false},    {Transport::kTcp, 0, false},
    };
    for (const Case& c : cases) {
        Rig rig;
        const Answer answer = rig.Send(c.transport, c.unit, kReadIdentity);
        EXPECT_EQ(answer.kind == Answer::Kind::kReply, c.answered) << int(c.unit);
        // No fault is configured, so no answer may be marked corrupt.
        EXPECT_FALSE(answer.corrupt);
    }
}

TEST(Slave, BroadcastWritesAreCarriedOutWithoutAReply) {
    Rig rig;
    // Unit 0 on the line is a broadcast: nothing is sent back, yet register 151 is written.
    EXPECT_EQ(rig.Send(Transport::kSerial, 0, kWriteRated).kind, Answer::Kind::kNone);
    EXPECT_EQ(rig.Value(151), 50);
    Rig tcp;
    tcp.Send(Transport::kTcp, 0, kWriteRated);
    EXPECT_EQ(tcp.Value(151), 0) << "unit 0 is no broadcast over TCP";
}

// Three relays on one line, at addresses 2, 5 and 9, each its own model.
struct BusRig {
    // The three relays are declared first, so they exist before the Slave receives pointers to
    // them.
    BusRig() : injector({}, 1), slave({&relays[0], &relays[1], &relays[2]}, injector, false) {}
    // Each relay's address is parameter 222, the register that the tests read back.
    static RelaySettings At(int16_t address) {
        RelaySettings settings;
        settings.parameters = {{222, address}};
        return settings;
    }
    Answer Send(Transport transport, uint8_t unit, const std::vector<uint8_t>& request) {
        Answer answer;
        slave.Handle(transport, unit, request, answer);
        return answer;
    }
    uint16_t Value(std::size_t relay, uint16_t reg) {
        return relays[relay].With([reg](Relay& r) { return r.Value(reg); });
    }

    SharedRelay relays[3] = {SharedRelay(At(2)), SharedRelay(At(5)), SharedRelay(At(9))};
    FaultInjector injector;
    Slave slave;
};

TEST(Slave, EachRelayOfALineAnswersItsOwnAddressAndNoneAnOther) {
    for (const Transport transport : {Transport::kSerial, Transport::kTcp}) {
        BusRig rig;
        const std::vector<uint8_t> readAddress = {0x03, 0x00, 0xDE, 0x00, 0x01};  // register 222
        for (const int unit : {2, 5, 9}) {
            const Answer answer = rig.Send(transport, static_cast<uint8_t>(unit), readAddress);
            ASSERT_EQ(answer.kind, Answer::Kind::kReply) << int(unit);
            // The reply PDU is function, byte count, high byte, low byte, so bytes[3] is the low
            // byte of register 222, which is the address of the relay that answered.
            EXPECT_EQ(answer.pdu.bytes[3], unit) << "the relay at that address answered";
        }
        // No relay sits at 1, 3 or 247, so none of them may get an answer.
        for (const int unit : {1, 3, 247}) {
            EXPECT_EQ(rig.Send(transport, static_cast<uint8_t>(unit), readAddress).kind, Answer::Kind::kNone)
                << int(unit);
        }
        EXPECT_EQ(rig.Send(transport, 5, kWriteRated).kind, Answer::Kind::kReply);
        EXPECT_EQ(rig.Value(1, 151), 50);
        EXPECT_EQ(rig.Value(0, 151), 0) << "the others keep their own registers";
        EXPECT_EQ(rig.Value(2, 151), 0);
    }
    BusRig tcp;
    const Answer any = tcp.Send(Transport::kTcp, Slave::kAnyUnit, {0x03, 0x00, 0xDE, 0x00, 0x01});
    ASSERT_EQ(any.kind, Answer::Kind::kReply);
    EXPECT_EQ(any.pdu.bytes[3], 2) << "unit 255 is the first relay";
    BusRig serial;
    // On the line kAnyUnit is not special and matches no relay, so nothing answers.
    EXPECT_EQ(serial.Send(Transport::kSerial, Slave::kAnyUnit, kReadIdentity).kind, Answer::Kind::kNone);
}

TEST(Slave, BroadcastReachesEveryRelayOfTheLine) {
    BusRig rig;
    // A broadcast on the line writes register 151 in every relay and returns no reply.
    EXPECT_EQ(rig.Send(Transport::kSerial, 0, kWriteRated).kind, Answer::Kind::kNone);
    for (std::size_t relay = 0; relay < 3; ++relay) {
        EXPECT_EQ(rig.Value(relay, 151), 50) << relay;
    }
}

TEST(Slave, SilentWhileTheRelayRestarts) {
    Rig rig;
    // A restarted relay is silent; advancing its clock by two seconds brings it back to answering.
    rig.relay.With([](Relay& r) { r.Restart(); });
    EXPECT_EQ(rig.Send(Transport::kTcp, 1, kReadIdentity).kind, Answer::Kind::kNone);
    rig.relay.With([](Relay& r) { r.Advance(2s); });
    EXPECT_EQ(rig.Send(Transport::kTcp, 1, kReadIdentity).kind, Answer::Kind::kReply);
}

TEST(Slave, FaultsWithShareOne) {
    struct Case {
        const char* what;
        FaultSettings faults;
        Transport transport;
        Answer::Kind kind;
        bool corrupt;
        bool executed;
    };
    // Each share is 1, so its fault applies to every request.
    FaultSettings drop;
    drop.dropShare = 1;
    FaultSettings exception;
    exception.exceptionShare = 1;
    exception.exceptionCode = 6;
    FaultSettings close;
    close.closeShare = 1;
    FaultSettings corrupt;
    corrupt.corruptShare = 1;
    // Expected outcomes: drop means no reply and no write; exception means the exception reply and
    // no write. Close only closes a TCP connection, and on a line the write is done and answered.
    // Corruption only marks serial replies, and over TCP the reply goes out intact.
    const Case cases[] = {
        {"drop", drop, Transport::kTcp, Answer::Kind::kNone, false, false},
        {"drop", drop, Transport::kSerial, Answer::Kind::kNone, false, false},
        {"exception", exception, Transport::kSerial, Answer::Kind::kReply, false, false},
        {"close", close, Transport::kTcp, Answer::Kind::kClose, false, false},
        {"close on a line", close, Transport::kSerial, Answer::Kind::kReply, false, true},
        {"corrupt", corrupt, Transport::kSerial, Answer::Kind::kReply, true, true},
        {"corrupt over TCP", corrupt, Transport::kTcp, Answer::Kind::kReply, false, true},
    };
    for (const Case& c : cases) {
        Rig rig(c.faults);
        const Answer answer = rig.Send(c.transport, 1, kWriteRated);
        EXPECT_EQ(answer.kind, c.kind) << c.what;
        EXPECT_EQ(answer.corrupt, c.corrupt) << c.what;
        EXPECT_EQ(rig.Value(151) == 50, c.executed) << c.what;
        // An exception reply is function 0x06 with its high bit set (0x86), followed by the
        // configured code 6.
        if (c.kind == Answer::Kind::kReply && !c.executed) {
            EXPECT_EQ(answer.pdu.size, 2u);
            EXPECT_EQ(answer.pdu.bytes[0], 0x86);
            EXPECT_EQ(answer.pdu.bytes[1], 6);
        }
    }
}

TEST(Slave, SharesAreDrawnPerRequest) {
    FaultSettings faults;
    // With a drop share of 0.3, about 1400 of the 2000 requests should be answered. The bounds are
    // ±150, roughly seven standard deviations of sqrt(2000·0.3·0.7) ≈ 20.5.
    faults.dropShare = 0.3;
    Rig rig(faults);
    int answered = 0;
    for (int k = 0; k < 2000; ++k) {
        answered += rig.Send(Transport::kTcp, 1, kReadIdentity).kind == Answer::Kind::kReply ? 1 : 0;
    }
    EXPECT_GT(answered, 1250);
    EXPECT_LT(answered, 1550);
}

TEST(Slave, SilenceWindow) {
    Rig rig;
    const auto now = FaultInjector::Clock::now();
    // A window starting an hour from now does not silence yet; one spanning now does; one already
    // over does not. The last call must replace the second window, or that window would still
    // silence the final request.
    rig.injector.Silence(now + 1h, 1s);
    EXPECT_EQ(rig.Send(Transport::kTcp, 1, kReadIdentity).kind, Answer::Kind::kReply) << "not yet";
    rig.injector.Silence(now - 1s, 1h);
    EXPECT_EQ(rig.Send(Transport::kTcp, 1, kReadIdentity).kind, Answer::Kind::kNone);
    rig.injector.Silence(now - 2h, 1h);
    EXPECT_EQ(rig.Send(Transport::kTcp, 1, kReadIdentity).kind, Answer::Kind::kReply) << "over";
}

}  // namespace slave_test
}  // namespace qav::sim
