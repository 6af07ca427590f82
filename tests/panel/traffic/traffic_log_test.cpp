// The traffic log without a window: the lines, the bound, appends racing drains, the callback and the tap.
#include "traffic_log.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "QAV508DLL.h"
#include "sim_process.h"

namespace qav::panel {
namespace {

// Appends the bytes one at a time, so zero bytes and bytes above 0x7F go in unchanged rather than
// being read as a C string that a zero would end.
QByteArray Bytes(std::initializer_list<uint8_t> bytes) {
    QByteArray array;
    for (const uint8_t b : bytes) {
        array.append(static_cast<char>(b));
    }
    return array;
}

// 12:34:56.789 local time on a winter day, whatever the machine's zone.
qint64 Noon() {
    // No zone is given, so the QDateTime is local time; the expected lines below print the same
    // clock reading, which holds only if TrafficLine formats in local time as well.
    return QDateTime(QDate(2024, 1, 15), QTime(12, 34, 56, 789)).toMSecsSinceEpoch();
}

// One row of the table: the entry fed in, the exact line expected, and a name printed with any
// failure.
struct LineCase {
    const char* name;
    TrafficEntry entry;
    const char* line;
};

// The rows show the forms: → for a sent entry and ← for a received one, bytes as upper-case hex
// pairs, a "| result text" tail only on received entries, "(нет данных)" when there are no bytes,
// and a quoted copy with \r\n escaped for ASCII framing. The last row starts with 0x3A, the ':' of
// ASCII framing, yet gets no quoted copy, so the choice rests on more than the first byte.
TEST(TrafficLine, Forms) {
    const LineCase cases[] = {
        {"request",
         {Noon(), false, Bytes({0x01, 0x03, 0x00, 0x00, 0x00, 0x02, 0xC4, 0x0B}), 0, 0},
         "12:34:56.789 → 01 03 00 00 00 02 C4 0B"},
        {"read reply",
         {Noon(), true, Bytes({0x01, 0x03, 0x04, 0x00, 0x1A, 0x00, 0x0F, 0x5B, 0xF7}), 4, 0},
         "12:34:56.789 ← 01 03 04 00 1A 00 0F 5B F7 | 4 Успешно"},
        {"time-out",
         {Noon(), true, {}, MB_ERR_TIMEOUT, 0},
         "12:34:56.789 ← (нет данных) | -102 Ошибка таймаута. Нет ответа от устройства."},
        {"exception",
         {Noon(), true, Bytes({0x01, 0x86, 0x03, 0x02, 0x61}), MB_ERR_EXCEPTION, 3},
         "12:34:56.789 ← 01 86 03 02 61 | -103 Прибор вернул ошибку 'ILLEGAL DATA VALUE'"},
        {"checksum",
         {Noon(), true, Bytes({0x01, 0x86}), MB_ERR_CHECKSUM, 0},
         "12:34:56.789 ← 01 86 | -104 Ошибка контрольной суммы принятого пакета"},
        {"unknown code",
         {Noon(), true, {}, -5, 0},
         "12:34:56.789 ← (нет данных) | -5 Неизвестный код ошибки -5"},
        {"ASCII request",
         {Noon(), false, QByteArray(":010300000002FA\r\n"), 0, 0},
         "12:34:56.789 → 3A 30 31 30 33 30 30 30 30 30 30 30 32 46 41 0D 0A \":010300000002FA\\r\\n\""},
        {"ASCII reply cut short",
         {Noon(), true, QByteArray(":0103"), MB_ERR_TIMEOUT, 0},
         "12:34:56.789 ← 3A 30 31 30 33 \":0103\" | -102 Ошибка таймаута. Нет ответа от устройства."},
        {"RTU frame of address 58",
         {Noon(), false, Bytes({0x3A, 0x03, 0x00, 0x00, 0x00, 0x01, 0x80, 0xD5}), 0, 0},
         "12:34:56.789 → 3A 03 00 00 00 01 80 D5"},
    };
    // Compared as std::string, with the row's name after the message so a failure says which form
    // broke.
    for (const LineCase& c : cases) {
        EXPECT_EQ(TrafficLine(c.entry).toStdString(), c.line) << c.name;
    }
}

// TrafficDecoded reads the address and function from RTU, TCP and ASCII frames alike; a frame too
// short to read gives the empty string.
TEST(TrafficDecoded, EveryFraming) {
    struct Case {
        const char* name;
        TrafficEntry entry;
        const char* decoded;
    };
    // Worked numbers: in "TCP write" the seven-byte header ends with unit 7, then function 06,
    // register 0x0387 = 903 and value 0x0037 = 55. In "RTU read", 0x001E = 30 and 0x0006 = 6
    // registers. In "RTU reply", the byte count 4 gives 2 registers. The exception code 0x0B
    // prints in decimal as 11.
    const Case cases[] = {
        {"RTU read",
         {0, false, Bytes({0x01, 0x03, 0x00, 0x1E, 0x00, 0x06, 0xA5, 0xCE}), 0, 0},
         "адрес 1, чтение (03) с регистра 30, 6 рег."},
        {"RTU reply",
         {0, true, Bytes({0x01, 0x03, 0x04, 0x00, 0x1A, 0x00, 0x0F, 0x5B, 0xF7}), 4, 0},
         "адрес 1, чтение (03), 2 рег."},
        {"TCP write",
         {0, false, Bytes({0, 5, 0, 0, 0, 6, 7, 0x06, 0x03, 0x87, 0x00, 0x37}), 0, 0},
         "адрес 7, запись (06) регистра 903 = 55"},
        {"TCP exception",
         {0, true, Bytes({0, 5, 0, 0, 0, 3, 1, 0x83, 0x02}), MB_ERR_EXCEPTION, 2},
         "адрес 1, исключение 02: недопустимый адрес данных"},
        {"RTU gateway exception",
         {0, true, Bytes({0x01, 0x83, 0x0B, 0x00, 0x00}), MB_ERR_EXCEPTION, 11},
         "адрес 1, исключение 11: устройство за шлюзом не отвечает"},
        {"ASCII read",
         {0, false, QByteArray(":010300000002FA\r\n"), 0, 0},
         "адрес 1, чтение (03) с регистра 0, 2 рег."},
        {"other function",
         {0, true, Bytes({0x02, 0x10, 0x00, 0x00}), MB_ERR_FRAME, 0},
         "адрес 2, функция 10"},
        {"no frame", {0, true, Bytes({0x01, 0x03}), MB_ERR_TIMEOUT, 0}, ""},
        {"nothing", {0, true, {}, MB_ERR_TIMEOUT, 0}, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TrafficDecoded(c.entry).toStdString(), c.decoded) << c.name;
    }
}

// Worked figures: 15 good replies out of 20 requests print as 75.0%, and exceptions 2 + 1 sum to
// 3. Each non-zero exception slot is listed with its code and text. Microseconds print as
// milliseconds with one decimal, so 4150 gives 4.2 and 10300 gives 10.3.
TEST(LinkStatsText, AllFigures) {
    // Value-initialised, so every field not set below, the other exception slots included, is
    // zero.
    QAV_LinkStats s{};
    s.requests = 20;
    s.goodReplies = 15;
    s.timeouts = 1;
    s.checksumErrors = 1;
    s.exceptions[2] = 2;
    s.exceptions[4] = 1;
    s.otherFaults = 0;
    s.responses = 18;
    s.responseMinUs = 1200;
    s.responseMedianUs = 2000;
    s.response95Us = 4150;
    s.responseMaxUs = 10300;
    EXPECT_EQ(LinkStatsText(s).toStdString(),
              "Запросов: 20   Ответов: 15 (75.0%)   Таймаутов: 1   Ошибок CRC/LRC: 1   Исключений: 3   "
              "Прочих ошибок: 0\n"
              "Исключения: 02 недопустимый адрес данных: 2; 04 отказ устройства: 1\n"
              "Время ответа за минуту, мс: мин 1.2   медиана 2.0   95% 4.2   макс 10.3   (ответов: 18)");
}

// Entries that differ only in result, so result serves as a sequence number the drains can check.
TrafficEntry Numbered(int32_t n) {
    return {0, true, {}, n, 0};
}

// Capacity 3 and five appends: entries 0 and 1 are pushed out, the batch holds 2, 3 and 4 oldest
// first, and dropped is 2. A drain empties the log and resets the drop count, so the next drain is
// empty with 0 dropped, and a later append starts afresh.
TEST(TrafficLog, KeepsTheNewestWithinItsCapacityAndCountsTheRest) {
    TrafficLog log(3);
    for (int32_t n = 0; n < 5; ++n) {
        log.Append(Numbered(n));
    }
    TrafficLog::Batch batch = log.Drain();
    ASSERT_EQ(batch.entries.size(), 3u);
    EXPECT_EQ(batch.entries[0].result, 2);
    EXPECT_EQ(batch.entries[2].result, 4);
    EXPECT_EQ(batch.dropped, 2u);

    batch = log.Drain();
    EXPECT_TRUE(batch.entries.empty());
    EXPECT_EQ(batch.dropped, 0u);

    log.Append(Numbered(7));
    batch = log.Drain();
    ASSERT_EQ(batch.entries.size(), 1u);
    EXPECT_EQ(batch.entries[0].result, 7);
    EXPECT_EQ(batch.dropped, 0u);
}

// Producers append numbered entries while a consumer drains: every entry is either drained once or counted
// as dropped, and each producer's entries come out in the order they went in.
TEST(TrafficLog, AppendsFromManyThreadsWhileDraining) {
    constexpr int kProducers = 4;
    constexpr int32_t kEach = 20000;
    // 4 × 20000 = 80000 appends against room for 500, so drops are sure to happen and the
    // accounting below is tested under overflow.
    TrafficLog log(500);
    std::atomic<int> running{kProducers};
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
        // The producer's number rides in deviceError and its sequence in result, so every entry
        // names its source and position.
        producers.emplace_back([&log, &running, p] {
            for (int32_t n = 0; n < kEach; ++n) {
                log.Append({0, false, {}, n, static_cast<uint32_t>(p)});
            }
            // Decremented only after the last append, so once the consumer sees zero, every entry
            // is already in the log.
            --running;
        });
    }
    std::vector<int32_t> last(kProducers, -1);
    std::size_t drained = 0;
    std::size_t dropped = 0;
    bool ordered = true;
    for (bool more = true; more;) {
        more = running > 0;  // one more drain after the last producer has finished
        TrafficLog::Batch batch = log.Drain();
        // A batch never exceeds the capacity, however much arrived between drains.
        EXPECT_LE(batch.entries.size(), log.Capacity());
        dropped += batch.dropped;
        drained += batch.entries.size();
        for (const TrafficEntry& e : batch.entries) {
            // Per producer, results must strictly rise across batches: drops may leave gaps but
            // must never reorder. last starts at -1, so a first entry of 0 passes.
            ordered = ordered && e.result > last[e.deviceError];
            last[e.deviceError] = e.result;
        }
    }
    for (std::thread& t : producers) {
        t.join();
    }
    EXPECT_TRUE(ordered);
    // Every append is counted exactly once: 80000 split between drained and dropped.
    EXPECT_EQ(drained + dropped, std::size_t{kProducers} * kEach);
    // With all producers joined and the final drain done, nothing is left behind.
    EXPECT_TRUE(log.Drain().entries.empty());
}

// TrafficCallback takes the log as its context pointer; the entry's stamp must fall between clock
// readings taken before and after the two calls.
TEST(TrafficCallback, CopiesTheReportWithItsTime) {
    TrafficLog log;
    const uint8_t request[] = {0x01, 0x06, 0x00, 0x97, 0x00, 0x32, 0x39, 0xF2};
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    TrafficCallback(&log, QAV_TRACE_SENT, request, sizeof request, 0);
    // Length 0 with a non-null pointer must still give an empty byte array.
    TrafficCallback(&log, QAV_TRACE_RECEIVED, request, 0, MB_ERR_TIMEOUT);
    const qint64 after = QDateTime::currentMSecsSinceEpoch();

    const TrafficLog::Batch batch = log.Drain();
    ASSERT_EQ(batch.entries.size(), 2u);
    EXPECT_FALSE(batch.entries[0].received);
    EXPECT_EQ(batch.entries[0].bytes, QByteArray(reinterpret_cast<const char*>(request), sizeof request));
    EXPECT_TRUE(batch.entries[1].received);
    EXPECT_TRUE(batch.entries[1].bytes.isEmpty());
    EXPECT_EQ(batch.entries[1].result, MB_ERR_TIMEOUT);
    for (const TrafficEntry& e : batch.entries) {
        EXPECT_GE(e.msecsSinceEpoch, before);
        EXPECT_LE(e.msecsSinceEpoch, after);
    }
}

// Against the relay simulator: the tap feeds the log while it lives, the device error of an exception
// included, and nothing after.
TEST(TrafficTap, FeedsTheLogWhileItLives) {
    test::SimProcess sim;
    // The simulator runs as a separate process; the test connects to it over TCP on the loopback
    // address.
    ASSERT_EQ(TCP_Open(u"127.0.0.1", sim.TcpPort()), 0);
    TrafficLog log;
    // Writing 631 to register 151 makes the simulator reply with an exception whose device error
    // is 3.
    const int32_t tooHigh = 631;
    {
        // The tap lives only in this block, so only this write should reach the log.
        const TrafficTap tap(log);
        EXPECT_EQ(MODBUS_Write06(1, 151, &tooHigh, 0), MB_ERR_EXCEPTION);
    }
    // The same write after the tap is gone must add nothing.
    EXPECT_EQ(MODBUS_Write06(1, 151, &tooHigh, 0), MB_ERR_EXCEPTION);
    TCP_Close();

    const TrafficLog::Batch batch = log.Drain();
    ASSERT_EQ(batch.entries.size(), 2u);
    // 12 bytes: the seven-byte TCP header plus function, register and value of a write 06.
    EXPECT_EQ(batch.entries[0].bytes.size(), 12);
    EXPECT_EQ(batch.entries[1].result, MB_ERR_EXCEPTION);
    EXPECT_EQ(batch.entries[1].deviceError, 3u);
}

}  // namespace
}  // namespace qav::panel
