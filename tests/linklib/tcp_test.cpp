// The Modbus TCP link through the exported interface, against a scripted loopback peer and against libmodbus.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "QAV508DLL.h"
#include "eventually.h"
#include "modbus_tcp_peer.h"
#include "scripted_tcp_server.h"

namespace tcp_test {

using namespace std::chrono_literals;
using qav::test::Answer;
using qav::test::Bytes;
using qav::test::ModbusTcpPeer;
using qav::test::RegisterValue;
using qav::test::Responder;
using qav::test::ScriptedTcpServer;
using Clock = std::chrono::steady_clock;

constexpr char16_t kLoopback[] = u"127.0.0.1";
// How long a test waits for something that should happen at once; generous for a loaded machine.
constexpr auto kPatience = 5s;
// Each open uses this I/O time-out. The peer-close test also treats it as the limit that no
// failing call may wait out.
constexpr uint32_t kTimeoutMs = 2000;
// This byte prefills the whole buffer of every Read, so any byte still equal to it counts as
// unwritten by the library.
constexpr uint8_t kCanary = 0xA5;
constexpr std::size_t kCanarySize = 16;

// Reads a register the way Modbus sends it, high byte first: the bytes {0x03, 0x87} give 0x0387,
// which is 903.
uint16_t Word(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

// A read into a caller's buffer of `size` bytes followed by canary bytes the library must never touch.
struct ReadOutcome {
    // This is what MODBUS_Read03 returned: a byte count on success, or a negative MB_ERR_ code.
    int32_t result;
    // It holds the caller's declared size plus kCanarySize bytes, all starting as kCanary.
    Bytes buffer;

    // True when no byte from `from` on (canary included) was written.
    bool UntouchedFrom(std::size_t from) const {
        // With `from` set to a successful result, this checks that nothing past the delivered data
        // was written. With 0, it checks that a failed call wrote nothing at all.
        for (std::size_t i = from; i < buffer.size(); ++i) {
            if (buffer[i] != kCanary) {
                return false;
            }
        }
        return true;
    }
};

// Only `size` is passed as the buffer length, but the buffer is kCanarySize bytes longer, so any
// write at or past `size` changes a canary byte. `retries` counts extra attempts: 2 gives three
// requests, as the silence test shows.
ReadOutcome Read(int32_t address, int32_t first, int32_t count, int32_t size, int32_t retries = 0) {
    // The byte count comes first, so `result` is a placeholder until the call below fills it in.
    ReadOutcome outcome{0, Bytes(static_cast<std::size_t>(size) + kCanarySize, kCanary)};
    outcome.result = MODBUS_Read03(address, first, count, outcome.buffer.data(), size, retries);
    return outcome;
}

// True when the data bytes are the fake device's registers from `first` on.
bool HoldsDeviceRegisters(const uint8_t* data, int32_t first, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        if (Word(data + 2 * i) != RegisterValue(static_cast<uint16_t>(first + i))) {
            return false;
        }
    }
    return true;
}

// An empty Answer sends nothing back, so every attempt against it can only end by timing out.
Answer Silence(const Bytes&) {
    return {};
}

// Opens the link to a scripted server before each test and closes it after.
class TcpLink : public testing::Test {
protected:
    // An ASSERT here stops the test before its body runs if the link cannot open. Each test starts
    // with the 2000 ms time-out, which individual tests may change.
    void SetUp() override {
        DLL_SetIOTimeout(kTimeoutMs);
        ASSERT_EQ(TCP_Open(kLoopback, server.Port()), 0);
        ASSERT_EQ(TCP_IsOpen(), 1);
    }
    // This runs even when the test body has already closed the link. Closing a closed link returns
    // 0, as the open tests check.
    void TearDown() override { TCP_Close(); }

    // The server is built before SetUp, so its port is known when the link opens. It is destroyed
    // only after TearDown has closed the link.
    ScriptedTcpServer server;
};

// The identifiers of the first three requests of this process, as text.
std::string FirstTransactionIds() {
    ScriptedTcpServer server;
    DLL_SetIOTimeout(kTimeoutMs);
    if (TCP_Open(kLoopback, server.Port()) != 0) {
        return "no connection";
    }
    uint8_t buffer[8];
    const int32_t value = 1;
    MODBUS_Read03(1, 0, 1, buffer, sizeof buffer, 0);
    MODBUS_Write06(1, 0, &value, 0);
    MODBUS_Read03(1, 0, 1, buffer, sizeof buffer, 0);
    TCP_Close();
    std::string ids = "ids";
    for (const Bytes& request : server.Requests()) {
        char id[8];
        // The buffer holds eight characters: a space, four hex digits and the terminating zero
        // need six of them.
        std::snprintf(id, sizeof id, " %04X", qav::test::TransactionId(request));
        ids += id;
    }
    return ids;
}

// A death test only to get a fresh process: the identifier is process-wide and never reset.
TEST(TcpLinkDeathTest, FirstRequestsOfTheProcessCarryOneTwoThree) {
    // The threadsafe style re-executes the test binary for the child and runs only this test, so
    // no earlier test has used the library's identifier.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // EXPECT_EXIT matches the child's stderr against the pattern and requires exit code 0.
    EXPECT_EXIT(
        {
            std::fprintf(stderr, "%s\n", FirstTransactionIds().c_str());
            std::exit(0);
        },
        testing::ExitedWithCode(0), "ids 0001 0002 0003\n");
}

// A program that exits with the link still open ends normally.
TEST(TcpLinkDeathTest, ExitWithTheLinkOpen) {
    // Again this gives a fresh child process, so the exit runs with nothing else of the test
    // program around it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ScriptedTcpServer server;
            if (TCP_Open(kLoopback, server.Port()) != 0) {
                // Exit code 2 means the open failed, 3 means the read went wrong, and 0 means both
                // worked. The empty pattern accepts any stderr, so only a clean exit with the link
                // still open decides the test.
                std::exit(2);
            }
            uint8_t buffer[8];
            std::exit(MODBUS_Read03(1, 0, 1, buffer, sizeof buffer, 0) == 2 ? 0 : 3);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(TcpLink, TransactionIdsIncreaseByOneAndWrapAfterFFFF) {
    // 65537 requests give 65536 increments, a full turn of the 16-bit identifier, so exactly one
    // step goes from 0xFFFF to 0x0000 whatever the start value.
    constexpr std::size_t kTransactions = 65537;  // passes 0xFFFF wherever the identifier starts
    std::size_t failures = 0;
    uint8_t buffer[8];
    const int32_t value = 7;
    for (std::size_t i = 0; i < kTransactions; ++i) {
        // Even calls read one register and expect 2 bytes; odd calls write one register and expect
        // 1.
        const int32_t expected = i % 2 == 0 ? 2 : 1;
        const int32_t result =
            i % 2 == 0 ? MODBUS_Read03(1, 5, 1, buffer, sizeof buffer, 0) : MODBUS_Write06(1, 5, &value, 0);
        // Failures are counted rather than checked call by call, so a broken link reports one
        // mismatch instead of thousands.
        failures += result == expected ? 0 : 1;
    }
    EXPECT_EQ(failures, 0u);
    const std::vector<Bytes> requests = server.Requests();
    ASSERT_EQ(requests.size(), kTransactions);
    std::size_t wraps = 0;
    for (std::size_t i = 1; i < requests.size(); ++i) {
        const uint16_t previous = qav::test::TransactionId(requests[i - 1]);
        const uint16_t id = qav::test::TransactionId(requests[i]);
        // The cast makes 0xFFFF + 1 compare equal to 0x0000, so the wrap counts as a step of one.
        ASSERT_EQ(id, static_cast<uint16_t>(previous + 1)) << "request " << i;
        wraps += previous == 0xFFFF && id == 0x0000 ? 1 : 0;
    }
    EXPECT_EQ(wraps, 1u);
}

// The ten bytes are the protocol, length, unit, function, register and value or count. For
// example, register 30 is sent as 0x00 0x1E and count 6 as 0x00 0x06. The length 6 covers the unit
// byte plus five PDU bytes.
TEST_F(TcpLink, RequestBytes) {
    struct Case {
        const char* name;
        bool write;
        int32_t address, reg, valueOrCount;
        Bytes afterId;  // the ten bytes after the transaction identifier
    };
    // In the third case only the low bytes are sent: address 0x1F7 goes out as 0xF7, and value -2
    // as 0xFFFE.
    const Case cases[] = {
        {"read 6 at 30", false, 1, 30, 6, {0x00, 0x00, 0x00, 0x06, 0x01, 0x03, 0x00, 0x1E, 0x00, 0x06}},
        {"write 55 to 903", true, 1, 903, 55, {0x00, 0x00, 0x00, 0x06, 0x01, 0x06, 0x03, 0x87, 0x00, 0x37}},
        {"low bits of address and value",
         true,
         0x1F7,
         0xFFFF,
         -2,
         {0x00, 0x00, 0x00, 0x06, 0xF7, 0x06, 0xFF, 0xFF, 0xFF, 0xFE}},
        {"read 125 at 0 from 247",
         false,
         247,
         0,
         125,
         {0x00, 0x00, 0x00, 0x06, 0xF7, 0x03, 0x00, 0x00, 0x00, 0x7D}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Counting requests before the call checks that each call sends exactly one request of 12
        // bytes.
        const std::size_t before = server.RequestCount();
        if (c.write) {
            EXPECT_EQ(MODBUS_Write06(c.address, c.reg, &c.valueOrCount, 0), 1);
        } else {
            // 256 bytes is room for the largest case, 125 registers, which is 250 bytes, so no
            // case fails on the buffer.
            EXPECT_EQ(Read(c.address, c.reg, c.valueOrCount, 256).result, 2 * c.valueOrCount);
        }
        const std::vector<Bytes> requests = server.Requests();
        ASSERT_EQ(requests.size(), before + 1);
        ASSERT_EQ(requests.back().size(), 12u);
        // The first two bytes are skipped because they are the transaction identifier, which
        // changes with every request.
        EXPECT_EQ(Bytes(requests.back().begin() + 2, requests.back().end()), c.afterId);
    }
}

// One scripted reply to a read of 2 registers at 10 from unit 1 into a 64-byte buffer.
struct ReplyCase {
    const char* name;
    // This builds the reply to the one request the case makes.
    Responder responder;
    // This is the expected return of the read: 4 bytes of data, or an MB_ERR_ code.
    int32_t result;
    // This is what MODBUS_GetDeviceError must report afterwards: the exception code, or 0.
    uint32_t deviceError;
};

// Splits the device's normal reply at the ascending byte offsets in `cuts`. For example, {3, 10}
// sends bytes 0–2 at once, bytes 3–9 after `gap`, and the rest after `gap` again, so the link must
// piece together a header and body that arrive in parts.
Responder Pieces(std::vector<std::size_t> cuts, std::chrono::milliseconds gap) {
    return [cuts, gap](const Bytes& request) {
        const Bytes reply = qav::test::DeviceAnswer(request).pieces.front().bytes;
        Answer answer;
        std::size_t from = 0;
        for (std::size_t cut : cuts) {
            answer.pieces.push_back(
                {Bytes(reply.begin() + from, reply.begin() + cut), from == 0 ? 0ms : gap});
            from = cut;
        }
        // The last piece runs from the final cut to the end of the reply, so no byte is lost.
        answer.pieces.push_back({Bytes(reply.begin() + from, reply.end()), gap});
        return answer;
    };
}

// A frame the attempt must skip (identifier `idOffset` behind, or another protocol), then the device's reply,
// in one chunk.
Responder FrameFirst(uint16_t idOffset, uint16_t protocol) {
    return [idOffset, protocol](const Bytes& request) {
        // The uint16_t cast makes the subtraction wrap: a request with identifier 0x0000 and
        // offset 1 gives a leading frame marked 0xFFFF.
        const auto id = static_cast<uint16_t>(qav::test::TransactionId(request) - idOffset);
        // The leading frame is shaped like a two-register read reply with its own four data bytes,
        // so accepting it would show up in the data check.
        Bytes bytes = qav::test::Frame(id, qav::test::Unit(request), {0x03, 0x04, 0xDE, 0xAD, 0xBE, 0xEF});
        // This overwrites the low byte of the protocol field, MBAP bytes 2–3, so a protocol of 1
        // marks the frame as not Modbus.
        bytes[3] = static_cast<uint8_t>(protocol);
        const Bytes reply = qav::test::DeviceAnswer(request).pieces.front().bytes;
        // Both frames go out in one send, so the link must step over the first frame by its length
        // before it reaches the second.
        bytes.insert(bytes.end(), reply.begin(), reply.end());
        return qav::test::Send(bytes);
    };
}

// A reply frame built from raw header fields and PDU bytes, followed by `tail` in the same chunk.
Responder Raw(uint16_t length, uint8_t unit, Bytes pdu, Bytes tail = {}) {
    // The header copies the request's identifier and uses protocol 0. `length` is written as
    // given, with no check against the PDU, so a header can claim more or fewer bytes than follow.
    // Raw(7, 1, {0x03, 0x04, 1, 2, 3, 4}) would be a consistent reply, since 7 is the unit byte
    // plus six PDU bytes.
    return [=](const Bytes& request) {
        Bytes bytes{
            request[0], request[1], 0, 0, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length),
            unit};
        bytes.insert(bytes.end(), pdu.begin(), pdu.end());
        bytes.insert(bytes.end(), tail.begin(), tail.end());
        return qav::test::Send(bytes);
    };
}

TEST_F(TcpLink, ReplyShapes) {
    // A 500 ms time-out shortens the cases that end only by waiting.
    DLL_SetIOTimeout(500);
    // The sixty trailing bytes supply the data that an oversized byte count or length claims, so
    // those cases see bytes beyond the frame, not silence.
    const Bytes sixtyBytes(60, 0xEE);
    const ReplyCase cases[] = {
        {"stale frame of the previous request first", FrameFirst(1, 0), 4, 0},
        {"frame of another protocol first", FrameFirst(0, 1), 4, 0},
        {"two pieces 50 ms apart", Pieces({9}, 50ms), 4, 0},
        {"header cut, then the rest in two pieces", Pieces({3, 10}, 50ms), 4, 0},
        {"another unit",
         [](const Bytes& r) {
             return qav::test::Send(
                 qav::test::Frame(qav::test::TransactionId(r), 2, {0x03, 0x04, 1, 2, 3, 4}));
         },
         MB_ERR_FRAME, 0},
        {"exception 2", [](const Bytes& r) { return qav::test::Send(qav::test::ExceptionReply(r, 2)); },
         MB_ERR_EXCEPTION, 2},
        {"gateway exception 11",
         [](const Bytes& r) { return qav::test::Send(qav::test::ExceptionReply(r, 11)); }, MB_ERR_EXCEPTION,
         11},
        {"exception without its code", Raw(2, 1, {0x83}), MB_ERR_FRAME, 0},
        {"unit only", Raw(1, 1, {}, {0x03, 0x04, 1, 2, 3, 4}), MB_ERR_FRAME, 0},
        {"byte count beyond the frame", Raw(7, 1, {0x03, 60, 1, 2, 3, 4}, sixtyBytes), MB_ERR_FRAME, 0},
        {"byte count one beyond the frame", Raw(7, 1, {0x03, 5, 1, 2, 3, 4}, sixtyBytes), MB_ERR_FRAME, 0},
        {"length that can never fit the receive buffer", Raw(1018, 1, {0x03, 4, 1, 2, 3, 4}, sixtyBytes),
         MB_ERR_FRAME, 0},
        {"largest length", Raw(0xFFFF, 1, {0x03, 4, 1, 2, 3, 4}, sixtyBytes), MB_ERR_FRAME, 0},
    };
    for (const ReplyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Then queues this responder for the next request only.
        server.Then(c.responder);
        const ReadOutcome outcome = Read(1, 10, 2, 64);
        EXPECT_EQ(outcome.result, c.result);
        // The expected device error is 0 for every case without an exception reply, so a code from
        // an earlier case must not linger.
        EXPECT_EQ(MODBUS_GetDeviceError(), c.deviceError);
        // On success the bytes after the result stay untouched; on failure the whole buffer must
        // be untouched.
        if (c.result > 0) {
            EXPECT_TRUE(HoldsDeviceRegisters(outcome.buffer.data(), 10, 2));
            EXPECT_TRUE(outcome.UntouchedFrom(static_cast<std::size_t>(c.result)));
        } else {
            EXPECT_TRUE(outcome.UntouchedFrom(0));
        }
    }
}

TEST_F(TcpLink, RepliesOfAnotherShapeAreNeverSuccess) {
    // These replies are framed correctly but have the wrong shape for a read of 2 registers.
    DLL_SetIOTimeout(500);
    // In "byte count 255" the length 258 is the unit, function and count bytes plus 255 data
    // bytes.
    const ReplyCase cases[] = {
        {"function 04", Raw(7, 1, {0x04, 0x04, 1, 2, 3, 4}), MB_ERR_FRAME, 0},
        {"function 10", Raw(6, 1, {0x10, 0x00, 0x0A, 0x00, 0x02}), MB_ERR_FRAME, 0},
        {"function 2B", Raw(7, 1, {0x2B, 0x04, 1, 2, 3, 4}), MB_ERR_FRAME, 0},
        {"the read request echoed", [](const Bytes& r) { return qav::test::Send(r); }, MB_ERR_FRAME, 0},
        {"byte count 255", Raw(258, 1, {0x03, 0xFF}, Bytes(255, 0x11)), MB_ERR_FRAME, 0},
        {"more registers than asked", Raw(9, 1, {0x03, 0x06, 1, 2, 3, 4, 5, 6}), MB_ERR_FRAME, 0},
        {"byte count short of the frame", Raw(8, 1, {0x03, 0x04, 1, 2, 3, 4, 5}), MB_ERR_FRAME, 0},
        // The byte count must be twice the registers asked for, as the frame says.
        {"fewer registers than asked", Raw(5, 1, {0x03, 0x02, 9, 8}), MB_ERR_FRAME, 0},
        {"odd byte count", Raw(6, 1, {0x03, 0x03, 1, 2, 3}), MB_ERR_FRAME, 0},
        {"no registers", Raw(3, 1, {0x03, 0x00}), MB_ERR_FRAME, 0},
    };
    for (const ReplyCase& c : cases) {
        SCOPED_TRACE(c.name);
        server.Then(c.responder);
        // The 300-byte buffer could hold even the 255-byte case, so each rejection has to be about
        // shape, not MB_ERR_BUFFER.
        const ReadOutcome outcome = Read(1, 10, 2, 300);
        EXPECT_EQ(outcome.result, c.result);
        EXPECT_TRUE(outcome.UntouchedFrom(0));
    }
}

TEST_F(TcpLink, JunkBehindAReplyDoesNotHideTheNextReply) {
    // An exception reply, then junk that arrives while the retry waits for its reply.
    Bytes junk(300);
    for (std::size_t i = 0; i < junk.size(); ++i) {
        // Every junk byte has its top bit set; the multiply by 37 just varies the low bits from
        // byte to byte.
        junk[i] = static_cast<uint8_t>(0x80 | (i * 37 + 11));
    }
    server.SetDefault([&junk](const Bytes& request) {
        // Byte 7 is the function code, the first byte after the seven-byte MBAP header. Only reads
        // of register 7 get the exception plus the junk sent 30 ms later.
        if (request[7] == 0x03 && qav::test::FirstRegister(request) == 7) {
            return Answer{{{qav::test::ExceptionReply(request, 4), 0ms}, {junk, 30ms}}, false};
        }
        return qav::test::DeviceAnswer(request);
    });
    DLL_SetIOTimeout(1000);
    // The loop alternates the failing read with a good one ten times, so junk left over from one
    // pair would spoil a later read of register 20.
    for (int call = 0; call < 10; ++call) {
        SCOPED_TRACE(call);
        EXPECT_EQ(Read(1, 7, 1, 8).result, MB_ERR_EXCEPTION);
        const ReadOutcome outcome = Read(1, 20, 2, 8);
        EXPECT_EQ(outcome.result, 4);
        EXPECT_TRUE(HoldsDeviceRegisters(outcome.buffer.data(), 20, 2));
    }
}

TEST_F(TcpLink, LateReplyToATimedOutAttemptIsSkippedByTheRetry) {
    // The first reply comes halfway through the second attempt, just before the reply to the second.
    DLL_SetIOTimeout(1000);
    // The 1500 ms delay outlasts the first 1000 ms attempt. With one retry two requests go out,
    // and the late reply carries the first request's identifier, which the retry must pass over.
    server.Then([](const Bytes& request) {
        Answer answer = qav::test::DeviceAnswer(request);
        answer.pieces.front().delay = 1500ms;
        return answer;
    });
    const ReadOutcome outcome = Read(1, 40, 3, 64, 1);
    EXPECT_EQ(outcome.result, 6);
    EXPECT_TRUE(HoldsDeviceRegisters(outcome.buffer.data(), 40, 3));
    EXPECT_EQ(server.RequestCount(), 2u);
}

TEST_F(TcpLink, AStreamOfStaleRepliesDoesNotHoldTheCallPastItsDeadline) {
    // A peer that answers every request with replies to the one before, faster than they can be read, until
    // the link closes: each attempt must still end at its deadline, the retry's too.
    server.SetDefault([](const Bytes& request) {
        // Each stale frame has the identifier of the request before, so the link must skip every
        // one of them.
        const auto previous = static_cast<uint16_t>(qav::test::TransactionId(request) - 1);
        // The PDU claims 250 data bytes and is padded to 252 in all, a well-formed frame that just
        // belongs to the wrong request.
        Bytes pdu{0x03, 250};
        pdu.resize(252, 0x5A);
        const Bytes stale = qav::test::Frame(previous, qav::test::Unit(request), pdu);
        Answer answer;
        // Each request gets 256 copies of the stale frame, a flood the reader must keep
        // discarding.
        for (int i = 0; i < 256; ++i) {
            answer.flood.insert(answer.flood.end(), stale.begin(), stale.end());
        }
        return answer;
    });
    DLL_SetIOTimeout(200);
    auto call = std::async(std::launch::async, [] { return Read(1, 0, 2, 64, 1).result; });
    // Far beyond two 200 ms attempts: only a call that does not heed its deadline is still running.
    const bool returned = call.wait_for(30s) == std::future_status::ready;
    if (!returned) {
        // Closing the link ends the stuck call, so get() below can return.
        TCP_Close();  // lets the call end, so that the test can
    }
    EXPECT_TRUE(returned);
    EXPECT_EQ(call.get(), MB_ERR_TIMEOUT);
}

TEST_F(TcpLink, SilenceTimesOutAfterEveryAttempt) {
    server.SetDefault(Silence);
    DLL_SetIOTimeout(200);
    const auto start = Clock::now();
    // Two retries mean three attempts, each ending after 200 ms of silence.
    EXPECT_EQ(Read(1, 0, 2, 64, 2).result, MB_ERR_TIMEOUT);
    const auto elapsed = Clock::now() - start;
    // 20 ms of slack allows for coarse timers against the 600 ms floor of three attempts.
    EXPECT_GE(elapsed, 3 * 200ms - 20ms);
    EXPECT_LT(elapsed, 3 * 200ms + kPatience);
    ASSERT_TRUE(server.WaitForRequests(3, kPatience));
    std::this_thread::sleep_for(100ms);  // a fourth request would be on its way by now
    EXPECT_EQ(server.RequestCount(), 3u);
}

TEST_F(TcpLink, ReplyDataAgainstTheCallersBuffer) {
    struct Case {
        const char* name;
        int32_t count, size, result;
    };
    // 25 registers need 50 bytes, so 49 is too small and 51 is enough. One register needs 2 bytes,
    // so a 1-byte buffer fails.
    const Case cases[] = {
        {"25 registers into exactly 50 bytes", 25, 50, 50},
        {"25 registers into 51 bytes", 25, 51, 50},
        {"25 registers into 49 bytes", 25, 49, MB_ERR_BUFFER},
        {"1 register into 1 byte", 1, 1, MB_ERR_BUFFER},
        {"125 registers into 250 bytes", 125, 250, 250},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ReadOutcome outcome = Read(1, 100, c.count, c.size);
        EXPECT_EQ(outcome.result, c.result);
        if (c.result > 0) {
            EXPECT_TRUE(HoldsDeviceRegisters(outcome.buffer.data(), 100, c.count));
        }
        // A failed call must not write even a partial block.
        EXPECT_TRUE(outcome.UntouchedFrom(c.result > 0 ? static_cast<std::size_t>(c.result) : 0));
    }
    // A null buffer fails the same way as one that is too small, even though its size says 10.
    EXPECT_EQ(MODBUS_Read03(1, 100, 1, nullptr, 10, 0), MB_ERR_BUFFER);
}

TEST_F(TcpLink, WriteEcho) {
    // Changes one byte of the echo: 7 function, 8-9 register, 10-11 value.
    const auto echoChanged = [](std::size_t at) -> Responder {
        return [at](const Bytes& request) {
            Bytes echo = qav::test::EchoReply(request);
            // XOR with 0x01 flips the lowest bit, so offsets 9 and 11 change the low byte of the
            // register and of the value.
            echo[at] ^= 0x01;
            return qav::test::Send(echo);
        };
    };
    struct Case {
        const char* name;
        Responder responder;
        int32_t result;
        uint32_t deviceError;
    };
    const Case cases[] = {
        {"exact echo", qav::test::DeviceAnswer, 1, 0},
        {"function differs", echoChanged(7), MB_ERR_ECHO, 0},
        {"register differs", echoChanged(9), MB_ERR_ECHO, 0},
        {"value differs", echoChanged(11), MB_ERR_ECHO, 0},
        {"echo cut short", Raw(5, 1, {0x06, 0x03, 0x87, 0x00}), MB_ERR_FRAME, 0},
        {"exception 3", [](const Bytes& r) { return qav::test::Send(qav::test::ExceptionReply(r, 3)); },
         MB_ERR_EXCEPTION, 3},
    };
    const int32_t value = 55;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.Then(c.responder);
        EXPECT_EQ(MODBUS_Write06(1, 903, &value, 0), c.result);
        EXPECT_EQ(MODBUS_GetDeviceError(), c.deviceError);
    }
}

TEST_F(TcpLink, ExceptionOnEveryAttempt) {
    server.SetDefault([](const Bytes& r) { return qav::test::Send(qav::test::ExceptionReply(r, 2)); });
    // An exception reply is retried like any other failure. Three retries make four requests, and
    // the code from the last one is reported.
    EXPECT_EQ(Read(1, 0, 2, 64, 3).result, MB_ERR_EXCEPTION);
    EXPECT_EQ(MODBUS_GetDeviceError(), 2u);
    EXPECT_EQ(server.RequestCount(), 4u);
}

// Binds `fd` to a free loopback port; the address bound (port 0 when that failed).
sockaddr_in BindLoopback(int fd) {
    // sin_port stays 0, so bind lets the kernel choose a free port; getsockname then reads back
    // the chosen port in network order.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        address.sin_port = 0;
    }
    return address;
}

// A loopback port where nothing listens: bound but not listening, so nobody else takes it meanwhile.
class RefusingPort {
public:
    RefusingPort()
        : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)), port_(ntohs(BindLoopback(fd_).sin_port)) {}
    ~RefusingPort() { close(fd_); }
    int32_t Port() const { return port_; }

private:
    int fd_;
    int32_t port_;
};

TEST(TcpOpen, FailuresAndTheSocketLeftAllocated) {
    const RefusingPort refusing;
    // Port 0 means the bind failed, so no refusing port exists.
    ASSERT_NE(refusing.Port(), 0);
    // A listening port plus or minus 65536 would land back on this listener if it were cut to 16
    // bits. The check at the end proves that no case reached it.
    const ScriptedTcpServer listening;  // out-of-range ports must not wrap round to it
    struct Case {
        const char* name;
        const char16_t* address;
        int32_t port, result, isOpenAfter;
    };
    const Case cases[] = {
        {"null address", nullptr, 502, -3, 0},
        {"host name", u"localhost", refusing.Port(), -4, 1},
        {"not an address", u"127.0.0.x", refusing.Port(), -4, 1},
        {"empty address", u"", refusing.Port(), -4, 1},
        {"connection refused", kLoopback, refusing.Port(), -4, 1},
        {"port beyond 65535", kLoopback, listening.Port() + 65536, -4, 1},
        {"negative port", kLoopback, listening.Port() - 65536, -4, 1},
        {"port 0", kLoopback, 0, -4, 1},
    };
    uint8_t buffer[8];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from a closed link. On the first pass this closes a link that was
        // never opened.
        TCP_Close();
        EXPECT_EQ(TCP_Open(c.address, c.port), c.result);
        // A failed open keeps its socket until the caller closes; the link is not usable meanwhile.
        EXPECT_EQ(TCP_IsOpen(), c.isOpenAfter);
        // Whatever the open left behind, a read on it fails with MB_ERR_IO and sends nothing.
        EXPECT_EQ(MODBUS_Read03(1, 0, 1, buffer, sizeof buffer, 0), MB_ERR_IO);
        EXPECT_EQ(TCP_Close(), 0);
        EXPECT_EQ(TCP_IsOpen(), 0);
    }
    EXPECT_FALSE(listening.WaitForConnections(1, 100ms));
}

// A loopback listener that never accepts: one connection fills its queue, and a connect after it stays
// unanswered (its SYN is dropped) until the connecting side gives up.
class FullListener {
public:
    // filler_ is created by its member initializer before this body runs. listen with a backlog of
    // 0 leaves room for the filler's connection alone, and the filler never gets accepted.
    FullListener() : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        const sockaddr_in address = BindLoopback(fd_);
        listen(fd_, 0);
        port_ = ntohs(address.sin_port);
        connect(filler_, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    }
    ~FullListener() {
        close(filler_);
        close(fd_);
    }
    int32_t Port() const { return port_; }

    // True while some socket of this machine waits for this listener to answer its connect.
    bool ConnectWaiting() const {
        std::ifstream table("/proc/net/tcp");
        char remote[16];
        std::snprintf(remote, sizeof remote, "0100007F:%04X", static_cast<unsigned>(port_));
        std::string line;
        while (std::getline(table, line)) {
            std::istringstream fields(line);
            std::string slot, local, peer, state;
            // The first four columns are the slot, the local address, the remote address and the
            // state.
            if (fields >> slot >> local >> peer >> state && peer == remote && state == "02") {  // SYN_SENT
                return true;
            }
        }
        return false;
    }

private:
    int fd_;
    int filler_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int32_t port_ = 0;
};

TEST(TcpOpen, ACloseFromAnotherThreadEndsAConnectInProgress) {
    const FullListener full;
    ASSERT_NE(full.Port(), 0);
    std::atomic<int32_t> opened{0};
    // The open blocks in connect, because the full listener drops its SYN.
    std::thread opener([&] { opened = TCP_Open(kLoopback, full.Port()); });
    // Eventually keeps polling until the connect shows up in SYN_SENT, so the close below hits an
    // open that is in progress.
    ASSERT_TRUE(qav::test::Eventually([&] { return full.ConnectWaiting(); }, kPatience));
    EXPECT_EQ(TCP_Close(), 0);
    opener.join();
    // Unlike the failed opens in the previous test, an open ended by a close leaves the link
    // closed.
    EXPECT_EQ(opened.load(), -4);
    EXPECT_EQ(TCP_IsOpen(), 0);
    EXPECT_FALSE(full.ConnectWaiting());

    // The wake-up a close leaves when no open waits does not fail the next connect.
    EXPECT_EQ(TCP_Close(), 0);
    ScriptedTcpServer server;
    DLL_SetIOTimeout(kTimeoutMs);
    ASSERT_EQ(TCP_Open(kLoopback, server.Port()), 0);
    EXPECT_EQ(Read(1, 0, 1, 8).result, 2);
    EXPECT_EQ(TCP_Close(), 0);
}

TEST(TcpOpen, ReopeningReplacesTheConnection) {
    ScriptedTcpServer first;
    ScriptedTcpServer second;
    DLL_SetIOTimeout(kTimeoutMs);
    ASSERT_EQ(TCP_Open(kLoopback, first.Port()), 0);
    // Opening while already open needs no close first; the new connection takes the place of the
    // old.
    ASSERT_EQ(TCP_Open(kLoopback, second.Port()), 0);
    EXPECT_EQ(Read(1, 0, 1, 8).result, 2);
    EXPECT_EQ(first.RequestCount(), 0u);
    EXPECT_EQ(second.RequestCount(), 1u);
    EXPECT_EQ(TCP_Close(), 0);
    EXPECT_EQ(TCP_IsOpen(), 0);
    // The close also ends the replacement connection, so reads fail again.
    EXPECT_EQ(Read(1, 0, 1, 8).result, MB_ERR_IO);
}

TEST_F(TcpLink, PeerCloseFailsEveryAttemptAtOnce) {
    std::signal(SIGPIPE, SIG_DFL);  // a send without MSG_NOSIGNAL would end this process
    // The first request gets a normal reply, the second makes the peer close without answering,
    // and anything later would get silence.
    server.Then(qav::test::DeviceAnswer);
    server.Then([](const Bytes&) { return Answer{{}, true}; });
    server.SetDefault(Silence);
    EXPECT_EQ(Read(1, 0, 1, 8).result, 2);
    // The peer closes on this request; neither it nor any later call waits out the two-second time-out.
    const auto start = Clock::now();
    // The call fails at once with MB_ERR_NOT_OPEN despite its retries: only two requests ever
    // reach the server, so nothing is resent after the peer closes.
    EXPECT_EQ(Read(1, 0, 1, 8, 3).result, MB_ERR_NOT_OPEN);
    const int32_t value = 1;
    EXPECT_EQ(MODBUS_Write06(1, 0, &value, 3), MB_ERR_NOT_OPEN);
    EXPECT_EQ(Read(1, 0, 1, 8, 3).result, MB_ERR_NOT_OPEN);
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(kTimeoutMs));
    EXPECT_EQ(server.RequestCount(), 2u);
    // Reopening brings the link back.
    ASSERT_EQ(TCP_Open(kLoopback, server.Port()), 0);
    server.SetDefault(qav::test::DeviceAnswer);
    EXPECT_EQ(Read(1, 0, 1, 8).result, 2);
}

TEST_F(TcpLink, CloseReleasesEveryCallerPromptly) {
    // The 20 s time-out makes any caller who waits out its time-out plainly exceed the limits
    // checked below.
    constexpr uint32_t kLongTimeoutMs = 20000;
    server.SetDefault(Silence);
    DLL_SetIOTimeout(kLongTimeoutMs);
    // One caller inside a transaction, then more than the gates admit waiting behind it.
    constexpr int kReaders = 7;
    constexpr int kWriters = 7;
    std::vector<int32_t> results(1 + kReaders + kWriters, 0);
    std::vector<std::thread> callers;
    // The first reader is the only caller whose request reaches the silent server; everyone else
    // queues behind it.
    callers.emplace_back([&] { results[0] = Read(1, 0, 1, 8, 5).result; });
    ASSERT_TRUE(server.WaitForRequests(1, kPatience));
    for (int i = 1; i < 1 + kReaders + kWriters; ++i) {
        // `i` is captured by value and each thread writes only its own slot of `results`, so the
        // threads share no element.
        callers.emplace_back([&results, i] {
            const int32_t value = i;
            // Callers 1 to 7 read and callers 8 to 14 write, each allowed 5 retries that the close
            // must cut short.
            results[i] = i <= kReaders ? Read(1, i, 1, 8, 5).result : MODBUS_Write06(1, i, &value, 5);
        });
    }
    std::this_thread::sleep_for(200ms);  // let them reach the gates and the bus

    const auto start = Clock::now();
    EXPECT_EQ(TCP_Close(), 0);
    const auto closeTook = Clock::now() - start;
    for (std::thread& caller : callers) {
        caller.join();
    }
    const auto allReturned = Clock::now() - start;
    EXPECT_LT(closeTook, 2s);
    // Every caller must be back well within half the long time-out, and the close itself within 2
    // s.
    EXPECT_LT(allReturned, std::chrono::milliseconds(kLongTimeoutMs / 2));
    for (std::size_t i = 0; i < results.size(); ++i) {
        EXPECT_EQ(results[i], MB_ERR_IO) << "caller " << i;
    }
    // The queued callers never reached the server.
    EXPECT_EQ(server.RequestCount(), 1u);
    EXPECT_EQ(TCP_IsOpen(), 0);
    EXPECT_EQ(Read(1, 0, 1, 8).result, MB_ERR_IO);

    server.SetDefault(qav::test::DeviceAnswer);
    DLL_SetIOTimeout(kTimeoutMs);
    ASSERT_EQ(TCP_Open(kLoopback, server.Port()), 0);
    EXPECT_EQ(Read(1, 0, 1, 8).result, 2);
}

TEST_F(TcpLink, CloseOfAnIdleLinkDoesNotWaitForTheReceiver) {
    // Nothing may keep the close waiting, such as a receive with a one-second time-out.
    ASSERT_EQ(Read(1, 0, 1, 8).result, 2);
    // The pause lets the link go idle after the read, so the close is measured against an idle
    // receiver.
    std::this_thread::sleep_for(50ms);
    const auto start = Clock::now();
    EXPECT_EQ(TCP_Close(), 0);
    EXPECT_LT(Clock::now() - start, 2s);
    EXPECT_EQ(TCP_IsOpen(), 0);
}

TEST_F(TcpLink, ConcurrentReadersGetTheirOwnBlocks) {
    constexpr int kThreads = 4;
    constexpr int kReads = 300;
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &wrong] {
            for (int i = 0; i < kReads; ++i) {
                // Each thread reads its own range, starting at 1000 × t, so a reply handed to the
                // wrong caller shows up as wrong data.
                const int32_t first = 1000 * t + i;
                // count runs from 1 to 9 registers, at most 18 bytes, well inside the 64-byte
                // buffer.
                const int32_t count = 1 + (t + i) % 9;
                const ReadOutcome outcome = Read(1, first, count, 64);
                if (outcome.result != 2 * count ||
                    !HoldsDeviceRegisters(outcome.buffer.data(), first, count) ||
                    !outcome.UntouchedFrom(static_cast<std::size_t>(2 * count))) {
                    ++wrong;
                }
            }
        });
    }
    // A fifth thread writes register 903 at the same time, mixing function 06 requests with the
    // reads.
    threads.emplace_back([&wrong] {
        for (int32_t value = 0; value < kReads; ++value) {
            if (MODBUS_Write06(1, 903, &value, 0) != 1) {
                ++wrong;
            }
        }
    });
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong.load(), 0);
    // 5 threads times 300 calls means 1500 requests, one per call with no retry.
    EXPECT_EQ(server.RequestCount(), static_cast<std::size_t>((kThreads + 1) * kReads));
}

// The library against libmodbus, an independent Modbus TCP server with 100 holding registers.
class TcpAgainstLibmodbus : public testing::Test {
protected:
    void SetUp() override {
        DLL_SetIOTimeout(kTimeoutMs);
        ASSERT_EQ(TCP_Open(kLoopback, peer.Port()), 0);
    }
    void TearDown() override { TCP_Close(); }

    // The peer is built before SetUp opens the link to its port.
    ModbusTcpPeer peer{100};
};

TEST_F(TcpAgainstLibmodbus, ReadsAndWritesRoundTrip) {
    // Nine registers exactly fill 18 bytes, so the byte right after the data must stay a canary.
    ReadOutcome outcome = Read(1, 0, 9, 18);
    ASSERT_EQ(outcome.result, 18);
    EXPECT_TRUE(HoldsDeviceRegisters(outcome.buffer.data(), 0, 9));
    EXPECT_TRUE(outcome.UntouchedFrom(18));

    // Only the low 16 bits of the value are sent: 0x8001 stays 0x8001 and -1 becomes 0xFFFF, which
    // is what the peer must hold.
    for (const int32_t value : {55, 0, 0x8001, -1}) {
        SCOPED_TRACE(value);
        EXPECT_EQ(MODBUS_Write06(247, 20, &value, 0), 1);
        EXPECT_EQ(peer.Register(20), static_cast<uint16_t>(value));
        // Reading registers 19 to 21 checks that the write changed only register 20.
        outcome = Read(247, 19, 3, 6);
        ASSERT_EQ(outcome.result, 6);
        EXPECT_EQ(Word(outcome.buffer.data() + 2), static_cast<uint16_t>(value));
        EXPECT_EQ(Word(outcome.buffer.data()), RegisterValue(19));
        EXPECT_EQ(Word(outcome.buffer.data() + 4), RegisterValue(21));
    }
    // This reads all 100 registers, 200 bytes, in one request.
    EXPECT_EQ(Read(1, 0, 100, 200).result, 200);
}

TEST_F(TcpAgainstLibmodbus, Exceptions) {
    struct Case {
        const char* name;
        std::function<int32_t()> call;
        uint32_t deviceError;
    };
    // Registers 95 to 104 and register 100 lie past the peer's 100 registers, so it replies with
    // exception 2. 126 registers is over the 125 a read may ask for, so it replies with exception
    // 3.
    const Case cases[] = {
        {"read beyond the registers", [] { return Read(1, 95, 10, 64, 1).result; }, 2},
        {"write beyond the registers",
         [] {
             const int32_t value = 1;
             return MODBUS_Write06(1, 100, &value, 1);
         },
         2},
        {"read of more than 125 registers", [] { return Read(1, 0, 126, 512).result; }, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(), MB_ERR_EXCEPTION);
        EXPECT_EQ(MODBUS_GetDeviceError(), c.deviceError);
    }
    // After the exceptions a good read still works, and the device error goes back to 0.
    EXPECT_EQ(Read(1, 0, 1, 8).result, 2);
    EXPECT_EQ(MODBUS_GetDeviceError(), 0u);
}

}  // namespace tcp_test
