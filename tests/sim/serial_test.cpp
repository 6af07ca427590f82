// The simulator process on its pseudo-terminal: RTU driven by libmodbus, ASCII by the link library.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "QAV508DLL.h"
#include "modbus_client.h"
#include "sim_process.h"

namespace qav::sim {
namespace {

using namespace std::chrono_literals;
using qav::test::SimProcess;
using test::Read;
using test::RtuClient;
using test::TcpClient;

TEST(SimRtu, ServesItsAddressAndStaysSilentForOthers) {
    // The simulator answers only address 5, so the unit-1 master below gets silence.
    SimProcess sim({"--address", "5"}, SimProcess::Serial::kRtu);
    struct stat link {};
    // lstat does not follow links, so this checks that the serial path itself is a symbolic link.
    ASSERT_EQ(lstat(sim.SerialPath().c_str(), &link), 0);
    EXPECT_TRUE(S_ISLNK(link.st_mode));

    // The short timeout keeps the unanswered read brief; libmodbus reports the silence as an empty
    // result with errno ETIMEDOUT.
    auto other = RtuClient(sim.SerialPath(), 1, 300ms);
    ASSERT_TRUE(other);
    EXPECT_TRUE(Read(other.get(), 0, 2).empty());
    EXPECT_EQ(errno, ETIMEDOUT);
    // Closes the first master before a second one opens the same path, so the two never share the
    // line.
    other.reset();

    auto ctx = RtuClient(sim.SerialPath(), 5);
    ASSERT_TRUE(ctx);
    EXPECT_EQ(Read(ctx.get(), 0, 2), (std::vector<uint16_t>{26, 15}));
    // Register 222 holds the relay's own address.
    EXPECT_EQ(Read(ctx.get(), 222, 1), (std::vector<uint16_t>{5}));
    EXPECT_EQ(modbus_write_register(ctx.get(), 151, 50), 1);
    EXPECT_EQ(Read(ctx.get(), 151, 1), (std::vector<uint16_t>{50}));
    // 125 registers is the largest count a single Modbus read may ask for.
    EXPECT_EQ(Read(ctx.get(), 1000, 125).size(), 125u);
    // The relay rejects writing 1 to register 217 with an illegal-value exception, which libmodbus
    // returns as -1 with errno EMBXILVAL.
    EXPECT_EQ(modbus_write_register(ctx.get(), 217, 1), -1);
    EXPECT_EQ(errno, EMBXILVAL);
}

TEST(SimRtu, SeveralRelaysShareTheLine) {
    SimProcess sim({"--address", "1", "--address", "3", "--address", "4"}, SimProcess::Serial::kRtu);
    // The control command targets only the relay at address 3, so the loop below expects 77 at
    // register 153 from unit 3 and not from the others.
    EXPECT_EQ(sim.Command("@3 set 153 77"), "ok");
    for (const int unit : {1, 3, 4}) {
        auto ctx = RtuClient(sim.SerialPath(), unit);
        ASSERT_TRUE(ctx);
        EXPECT_EQ(Read(ctx.get(), 222, 1), (std::vector<uint16_t>{static_cast<uint16_t>(unit)}));
        EXPECT_EQ(Read(ctx.get(), 153, 1).at(0) == 77, unit == 3) << unit;
    }
    auto absent = RtuClient(sim.SerialPath(), 2, 300ms);
    ASSERT_TRUE(absent);
    EXPECT_TRUE(Read(absent.get(), 0, 2).empty());
    EXPECT_EQ(errno, ETIMEDOUT);
    auto tcp = TcpClient(sim.TcpPort(), 4);
    ASSERT_TRUE(tcp);
    // The relays of the line are also reachable by unit through the TCP port.
    EXPECT_EQ(Read(tcp.get(), 222, 1), (std::vector<uint16_t>{4})) << "and behind the TCP port too";
}

TEST(SimRtu, BroadcastWriteIsCarriedOutSilently) {
    SimProcess sim({}, SimProcess::Serial::kRtu);
    // Address 0 is broadcast; the short timeout bounds any wait for a reply that never comes.
    auto broadcast = RtuClient(sim.SerialPath(), MODBUS_BROADCAST_ADDRESS, 300ms);
    ASSERT_TRUE(broadcast);
    // Depending on its version libmodbus waits for a reply to a broadcast or not; none comes either way.
    modbus_write_register(broadcast.get(), 151, 40);
    broadcast.reset();
    auto ctx = RtuClient(sim.SerialPath());
    ASSERT_TRUE(ctx);
    // A broadcast has no acknowledgement, so the write is polled for up to three seconds rather
    // than checked once.
    EXPECT_TRUE(test::Eventually([&] { return Read(ctx.get(), 151, 1) == std::vector<uint16_t>{40}; }, 3s));
}

TEST(SimRtu, TcpAndSerialShareOneRelay) {
    SimProcess sim({}, SimProcess::Serial::kRtu);
    auto tcp = TcpClient(sim.TcpPort());
    auto rtu = RtuClient(sim.SerialPath());
    ASSERT_TRUE(tcp && rtu);
    // A write through either transport must be visible through the other, because both reach the
    // same relay.
    ASSERT_EQ(modbus_write_register(tcp.get(), 153, 120), 1);
    EXPECT_EQ(Read(rtu.get(), 153, 1), (std::vector<uint16_t>{120}));
    ASSERT_EQ(modbus_write_register(rtu.get(), 153, 130), 1);
    EXPECT_EQ(Read(tcp.get(), 153, 1), (std::vector<uint16_t>{130}));
    EXPECT_EQ(sim.Stop(), 0) << "a clean exit";
}

TEST(SimRtu, PacesRepliesAsTheLineWould) {
    SimProcess sim({"--baud", "19200"}, SimProcess::Serial::kRtu);
    auto ctx = RtuClient(sim.SerialPath());
    ASSERT_TRUE(ctx);
    const auto start = std::chrono::steady_clock::now();
    // A 125-register reply is 1+1+1+250+2 = 255 bytes; the 140 ms bound leaves margin below the
    // computed line time.
    ASSERT_EQ(Read(ctx.get(), 1000, 125).size(), 125u);
    // 255 reply bytes of 11 bits at 19200 bit/s take 146 ms on the line.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 140ms);
}

TEST(SimRtu, AnswersOnlyAMasterAtItsLineSpeed) {
    SimProcess sim({"--baud", "9600"}, SimProcess::Serial::kRtu);
    {
        // RtuClient opens the line at 19200 bit/s, the speed the simulator was not started with,
        // and no reply comes.
        auto fast = RtuClient(sim.SerialPath(), 1, 300ms);  // 19200 bit/s
        ASSERT_TRUE(fast);
        EXPECT_TRUE(Read(fast.get(), 0, 2).empty());
        EXPECT_EQ(errno, ETIMEDOUT);
    }
    // Built by hand because the master must run at 9600 bit/s 8N1 to match the simulator's
    // `--baud`.
    test::Modbus slow(modbus_new_rtu(sim.SerialPath().c_str(), 9600, 'N', 8, 1));
    ASSERT_TRUE(slow && modbus_set_slave(slow.get(), 1) == 0 && modbus_connect(slow.get()) == 0);
    // Discards anything still queued on the line from earlier so it cannot be taken for the reply.
    modbus_flush(slow.get());
    EXPECT_EQ(Read(slow.get(), 0, 2), (std::vector<uint16_t>{26, 15}));
}

// The link library is process-wide: one port at a time, closed after each test.
struct LinkLibrary {
    // The protocol and timeout are set before the port is opened. The path is widened byte by byte
    // into UTF-16, and `opened` is true only when both the open and the setup return 0.
    LinkLibrary(const std::string& path, uint32_t protocol) {
        DLL_SetIOProtocol(protocol);
        DLL_SetIOTimeout(500);
        const std::u16string port(path.begin(), path.end());
        opened = COM_Open(port.c_str()) == 0 && COM_Setup(1, 1, 0, 0) == 0;
    }
    // Closing in the destructor frees the single process-wide port for the next test.
    ~LinkLibrary() { COM_Close(); }
    bool opened = false;
};

TEST(SimAscii, AnswersTheLinkLibrary) {
    SimProcess sim({}, SimProcess::Serial::kAscii);
    LinkLibrary link(sim.SerialPath(), 1);
    ASSERT_TRUE(link.opened);
    uint8_t buffer[20] = {};
    // The read returns the byte count, 4 for two registers, with big-endian words, so buffer[1]
    // and buffer[3] are the low bytes.
    ASSERT_EQ(MODBUS_Read03(1, 0, 2, buffer, sizeof buffer, 0), 4);
    EXPECT_EQ(buffer[1], 26);
    EXPECT_EQ(buffer[3], 15);
    const int32_t rated = 50;
    EXPECT_EQ(MODBUS_Write06(1, 151, &rated, 0), 1);
    ASSERT_EQ(MODBUS_Read03(1, 151, 1, buffer, sizeof buffer, 0), 2);
    EXPECT_EQ(buffer[1], 50);
    const int32_t tooHigh = 631;
    // 631 is refused with Modbus exception 3, illegal data value, and reading register 76 is
    // refused with exception 2, illegal data address.
    EXPECT_EQ(MODBUS_Write06(1, 151, &tooHigh, 0), MB_ERR_EXCEPTION);
    EXPECT_EQ(MODBUS_GetDeviceError(), 3u);
    EXPECT_EQ(MODBUS_Read03(1, 76, 1, buffer, sizeof buffer, 0), MB_ERR_EXCEPTION);
    EXPECT_EQ(MODBUS_GetDeviceError(), 2u);
    // No relay answers address 2, so the read ends at the 500 ms timeout set in LinkLibrary.
    EXPECT_EQ(MODBUS_Read03(2, 0, 1, buffer, sizeof buffer, 0), MB_ERR_TIMEOUT) << "another address";
    uint8_t journal[256];
    // 125 registers come back as 250 bytes, which needs a buffer larger than the 20-byte one
    // above.
    EXPECT_EQ(MODBUS_Read03(1, 1000, 125, journal, sizeof journal, 0), 250);
}

TEST(SimAscii, ClockSynchronisationAsThePanelDoesIt) {
    SimProcess sim({}, SimProcess::Serial::kAscii);
    LinkLibrary link(sim.SerialPath(), 1);
    ASSERT_TRUE(link.opened);
    const int32_t fields[] = {0x07, 0x06, 0x05, 0x29, 0x02, 0x24};  // 29.02.2024 05:06:07
    // The six fields go to registers 80 to 85, one write each, in the array's order.
    for (int k = 0; k < 6; ++k) {
        ASSERT_EQ(MODBUS_Write06(1, 80 + k, &fields[k], 0), 1) << k;
    }
    uint8_t buffer[20] = {};
    ASSERT_EQ(MODBUS_Read03(1, 80, 6, buffer, sizeof buffer, 0), 12);
    // The first field keeps running once written, so it is only bounded; the later fields must
    // read back unchanged.
    EXPECT_LE(buffer[1], 0x09);
    for (int k = 1; k < 6; ++k) {
        EXPECT_EQ(buffer[2 * k + 1], fields[k]) << k;
    }
}

}  // namespace
}  // namespace qav::sim
