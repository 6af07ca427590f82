// The link's quality figures from a scripted serial device with known faults: exact counts per kind, each
// retry counted as an attempt, response times of the replies, and a fresh start with the next open.
#include <gtest/gtest.h>

#include <string>

#include "QAV508DLL.h"
#include "pty_pair.h"
#include "serial_device.h"
#include "serial_frames.h"

namespace link_stats_test {

using namespace std::chrono_literals;
using qav::test::PtyPair;
using namespace qav::test::serial;

// Reply of device 1 to a read of two registers: function 3, byte count 4, then the four data
// bytes, so a successful Read returns 4.
const Bytes kReply = {0x01, 0x03, 0x04, 0x00, 0x0A, 0x01, 0x02};

// Flipping every bit of the last byte spoils the CRC only: the frame arrives whole but fails its
// check.
Bytes BadCrc() {
    Bytes frame = Rtu(kReply);
    frame.back() ^= 0xFF;
    return frame;
}

// Wraps a fixed answer as a responder that ignores the request it gets.
Responder Answering(Answer answer) {
    return [answer](const Bytes&) { return answer; };
}

// A zero result means the record was filled; the size passed is the caller's whole record.
QAV_LinkStats Stats() {
    QAV_LinkStats stats{};
    EXPECT_EQ(DLL_GetLinkStats(&stats, sizeof stats), 0);
    return stats;
}

class LinkStats : public ::testing::Test {
protected:
    void SetUp() override { Open(); }
    void TearDown() override {
        COM_Close();
        DLL_SetIOTimeout(100);
    }
    // RTU and the time-out are set before COM_Open, which reads them; 300 ms lets the reply held
    // back 200 ms through while the silent attempt still times out.
    void Open() {
        DLL_SetIOProtocol(0);
        DLL_SetIOTimeout(300);
        const std::u16string path(pty_.SlavePath().begin(), pty_.SlavePath().end());
        ASSERT_EQ(COM_Open(path.c_str()), 0);
        ASSERT_EQ(COM_Setup(1, 1, 0, 0), 0);
    }
    // With the default of no retries each call is one attempt and takes the next scripted answer.
    int32_t Read(int32_t retries = 0) {
        uint8_t buffer[16] = {};
        return MODBUS_Read03(1, 30, 2, buffer, sizeof buffer, retries);
    }

    PtyPair pty_;
    SerialDevice device_{pty_, Framing::Rtu};
};

TEST_F(LinkStats, CountsEveryAttemptByItsResult) {
    device_.Then(Answering(Send(Rtu(kReply))));
    device_.Then(Answering({{Rtu(kReply), 200ms}}));
    device_.Then(Answering(Send(BadCrc())));
    device_.Then(Answering(Send(Rtu({0x01, 0x83, 0x02}))));
    device_.Then(Answering(Send(Rtu({0x01, 0x83, 0x02}))));
    device_.Then(Answering(Send(Rtu({0x01, 0x83, 0x04}))));
    device_.Then(Answering(Silence()));
    device_.Then(Answering(Send(Rtu({0x02, 0x03, 0x04, 0x00, 0x0A, 0x01, 0x02}))));  // another address
    device_.Then(Answering(Send(Rtu(kReply))));
    // One transaction of three attempts: two checksum errors, then the reply.
    device_.Then(Answering(Send(BadCrc())));
    device_.Then(Answering(Send(BadCrc())));
    device_.Then(Answering(Send(Rtu(kReply))));

    // Nine single attempts take the first nine answers in order; Read(2) then takes the last three
    // as one call.
    const std::vector<int32_t> results = {Read(), Read(), Read(), Read(), Read(),
                                          Read(), Read(), Read(), Read()};
    EXPECT_EQ(results, (std::vector<int32_t>{4, 4, MB_ERR_CHECKSUM, MB_ERR_EXCEPTION, MB_ERR_EXCEPTION,
                                             MB_ERR_EXCEPTION, MB_ERR_TIMEOUT, MB_ERR_FRAME, 4}));
    EXPECT_EQ(Read(2), 4);

    const QAV_LinkStats s = Stats();
    // Requests: 9 + 3 = 12. Good replies: reads 1, 2 and 9 and the third attempt of Read(2) = 4.
    // Checksum errors: read 3 plus two attempts of Read(2) = 3.
    EXPECT_EQ(s.requests, 12u);
    EXPECT_EQ(s.goodReplies, 4u);
    EXPECT_EQ(s.timeouts, 1u);
    EXPECT_EQ(s.checksumErrors, 3u);
    EXPECT_EQ(s.exceptions[2], 2u);
    EXPECT_EQ(s.exceptions[4], 1u);
    uint64_t exceptions = 0;
    for (uint64_t n : s.exceptions) {
        exceptions += n;
    }
    EXPECT_EQ(exceptions, 3u);
    // The reply from address 2 is the only other fault.
    EXPECT_EQ(s.otherFaults, 1u);

    // Seven replies timed: the one held back 200 ms is the slowest, and the 95th percentile reaches it.
    EXPECT_EQ(s.responses, 7u);
    EXPECT_LE(s.responseMinUs, s.responseMedianUs);
    EXPECT_LE(s.responseMedianUs, s.response95Us);
    EXPECT_LE(s.response95Us, s.responseMaxUs);
    EXPECT_GE(s.responseMaxUs, 200000u);
    EXPECT_GE(s.response95Us, 190000u);
    // Six of the seven replies come at once, so the middle one is never the delayed reply.
    EXPECT_LT(s.responseMedianUs, 150000u);

    // Closing and opening again starts every count from zero.
    COM_Close();
    ASSERT_NO_FATAL_FAILURE(Open());
    const QAV_LinkStats fresh = Stats();
    EXPECT_EQ(fresh.requests, 0u);
    EXPECT_EQ(fresh.checksumErrors, 0u);
    EXPECT_EQ(fresh.responses, 0u);
}

// No record, or a size one byte short of it, is refused with -1.
TEST(LinkStatsExport, RefusesAMissingOrShortRecord) {
    QAV_LinkStats stats{};
    EXPECT_EQ(DLL_GetLinkStats(nullptr, sizeof stats), -1);
    EXPECT_EQ(DLL_GetLinkStats(&stats, sizeof stats - 1), -1);
}

}  // namespace link_stats_test
