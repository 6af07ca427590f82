/*
 * Builds a synthetic recorded day and writes it as a single file: the header encoded from {9, 3,
 * 2024}, then one encoded DayRecord per second, 86,400 in all, assembled in memory first.
 */
#include "full_day.h"

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <vector>

namespace qav::bench {

database::_tagSTRUCT_DATA DayRecord(int second) {
    database::_tagSTRUCT_DATA r;
    // Minute 600 covers 10:00:00 to 10:00:59, so exactly those 60 records have nLink 0.
    r.nLink = second / 60 == 600 ? 0 : 1;  // ten o'clock: the link was down for a minute
    r.stTime.wHour = static_cast<uint16_t>(second / 3600);
    r.stTime.wMinute = static_cast<uint16_t>(second / 60 % 60);
    r.stTime.wSecond = static_cast<uint16_t>(second % 60);
    // The second expressed as an angle over one day: second 21600 gives π/2.
    const double day = second / 86400.0 * 2 * M_PI;
    for (int i = 0; i < database::kValueCount; ++i) {
        // Each channel swings around 500 by 300 at one, two or three cycles a day (i % 3), with
        // phase i and jitter of 0 to 11, so values stay between 200 and 811.
        r.nValue[i] =
            static_cast<int32_t>(500 + 300 * std::sin(day * (1 + i % 3) + i) + (second * 7919 + i) % 12);
    }
    // Channel 32 is overridden with ±1000 at three cycles a day.
    r.nValue[32] = static_cast<int32_t>(1000 * std::sin(day * 3));  // reactive power goes negative
    for (int n = 0; n < database::kAlarmFlags; ++n) {
        // A flag is on for a whole 30-minute block whenever block + n is a multiple of 41. Flag 0,
        // for example, is on at blocks 0 and 41, which are 00:00 and 20:30.
        r.bAlarm[n] = (second / 1800 + n) % 41 == 0 ? 1 : 0;
    }
    return r;
}

void WriteFullDay(const std::filesystem::path& file) {
    std::vector<uint8_t> bytes;
    bytes.reserve(database::kHeaderSize + static_cast<std::size_t>(kDayRecords) * database::kRecordSize);
    const database::DbHeaderBytes header = database::EncodeDbHeader({9, 3, 2024});
    bytes.insert(bytes.end(), header.begin(), header.end());
    for (int s = 0; s < kDayRecords; ++s) {
        const database::DbRecordBytes record = database::EncodeDbRecord(DayRecord(s));
        bytes.insert(bytes.end(), record.begin(), record.end());
    }
    // The file is truncated. When open fails, the function returns without writing anything.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
        [[maybe_unused]] const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        ::close(fd);
    }
}

}  // namespace qav::bench
