// The RTU master on a real pseudo-terminal between frames: an attempt ends as soon as the reply's length is
// in, and the next request still leaves the line the 3.5 characters of silence that end a frame; bytes that
// trail a reply never reach the next one.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ostream>
#include <string>
#include <thread>

#include "QAV508DLL.h"
#include "pty_pair.h"
#include "serial_frames.h"

namespace serial_silence_test {

using namespace qav::test::serial;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Read of 2 registers at 30 from device 1, and the reply's data.
const Bytes kRequest = Rtu({0x01, 0x03, 0x00, 0x1E, 0x00, 0x02});
const Bytes kReply = Rtu({0x01, 0x03, 0x04, 0x00, 0x0A, 0x01, 0x02});
const Bytes kData = {0x00, 0x0A, 0x01, 0x02};
// 3.5 characters of 11 bits (start, 8 data, 2 stop) at 19200 bit/s.
constexpr auto kSilence = std::chrono::microseconds(3500 * 11 * 1000 / 19200);

Bytes Corrupt(Bytes frame, std::size_t at) {
    frame[at] ^= 0xFF;
    return frame;
}

int32_t Read(Bytes* data = nullptr) {
    uint8_t buffer[64] = {};
    const int32_t result = MODBUS_Read03(1, 30, 2, buffer, sizeof buffer, 0);
    if (data != nullptr) {
        data->assign(buffer, buffer + std::max(result, 0));
    }
    return result;
}

class RtuBetweenFrames : public ::testing::Test {
protected:
    void SetUp() override {
        DLL_SetIOProtocol(0);
        // Long enough never to end an attempt here: every reply ends its attempt by its length.
        DLL_SetIOTimeout(3000);
        const std::u16string path(pty_.SlavePath().begin(), pty_.SlavePath().end());
        ASSERT_EQ(COM_Open(path.c_str()), 0);
        ASSERT_EQ(COM_Setup(1, 1, 0, 1), 0);  // 19200 bit/s, 8 data bits, no parity, 2 stop bits
    }
    void TearDown() override {
        COM_Close();
        DLL_SetIOTimeout(100);
    }

    qav::test::PtyPair pty_;
};

struct FirstReply {
    std::string name;
    Bytes reply;
    int32_t result;
};

void PrintTo(const FirstReply& c, std::ostream* out) {
    *out << c.name;
}

class RtuSilence : public RtuBetweenFrames, public ::testing::WithParamInterface<FirstReply> {};

// The device notes when it starts to send its reply: the master cannot have read it earlier, so the next
// request must come at least a silence later, however late either side runs.
TEST_P(RtuSilence, TheNextRequestComesAfterTheSilence) {
    const FirstReply& c = GetParam();
    Clock::time_point replied;
    Clock::time_point asked;
    Bytes second;
    std::thread device([&] {
        if (pty_.Receive(kRequest.size(), 5s) != kRequest) {
            return;
        }
        replied = Clock::now();
        pty_.Send(c.reply);
        second = pty_.Receive(kRequest.size(), 5s);
        asked = Clock::now();
        pty_.Send(kReply);
    });
    const int32_t first = Read();
    Bytes data;
    const int32_t next = Read(&data);
    device.join();

    EXPECT_EQ(first, c.result);
    EXPECT_EQ(next, 4);
    EXPECT_EQ(data, kData);
    EXPECT_EQ(second, kRequest);
    EXPECT_GE(asked - replied, kSilence);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RtuSilence,
    ::testing::Values(FirstReply{"Reply", kReply, 4},
                      FirstReply{"Exception", Rtu({0x01, 0x83, 0x02}), MB_ERR_EXCEPTION},
                      FirstReply{"BadCrc", Corrupt(kReply, 8), MB_ERR_CHECKSUM},
                      // The byte count promises less than comes: the CRC is looked for too early.
                      FirstReply{"ShortByteCount", Rtu({0x01, 0x03, 0x02, 0x00, 0x0A, 0x01, 0x02}),
                                 MB_ERR_CHECKSUM},
                      FirstReply{"TrailingBytes", kReply + Bytes{0x55, 0xAA, 0x01, 0x03}, 4}),
    [](const ::testing::TestParamInfo<FirstReply>& param) { return param.param.name; });

// Bytes behind a complete reply, in the same batch or sent after the attempt has ended, are dropped before
// the next request: its reply is read from its first byte.
TEST_F(RtuBetweenFrames, BytesThatTrailAReplyNeverReachTheNextOne) {
    // Looks like the start of a reply, so that a master taking it in would judge the next reply wrong.
    const Bytes tail = {0x01, 0x03, 0x04};
    std::thread device([&] {
        for (int k = 0; k < 3; ++k) {
            if (pty_.Receive(kRequest.size(), 5s) != kRequest) {
                return;
            }
            pty_.Send(k == 0 ? kReply + tail : kReply);
        }
    });
    Bytes data;
    EXPECT_EQ(Read(&data), 4);
    EXPECT_EQ(data, kData);
    EXPECT_EQ(Read(&data), 4) << "the tail sent with the first reply reached the second";
    EXPECT_EQ(data, kData);
    pty_.Send(tail);  // after the attempt has ended: noise on the line before the next request
    EXPECT_EQ(Read(&data), 4) << "the noise before the request reached its reply";
    EXPECT_EQ(data, kData);
    device.join();
}

}  // namespace serial_silence_test
