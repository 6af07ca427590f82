// The day file of the measurement history: a 48-byte header, then 233-byte records back to back. Encoding and
// decoding of the bytes, without any file access.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <span>

namespace qav::database {

inline constexpr int kHeaderSize = 48;
inline constexpr int kTimeBytes = 8;
inline constexpr int kFlagBytes = 5;
inline constexpr int kValueBytes = 220;
inline constexpr int kRecordSize = kTimeBytes + kFlagBytes + kValueBytes;  // 233
inline constexpr int kAlarmFlags = 40;
inline constexpr int kValueCount = 55;

struct DbDate {
    int day = 0;
    int month = 0;
    int year = 0;

    bool operator==(const DbDate&) const = default;
};

// The time fields of a record, laid out as the program's system-time structure.
struct DbSystemTime {
    uint16_t wYear = 0;
    uint16_t wMonth = 0;
    uint16_t wDayOfWeek = 0;
    uint16_t wDay = 0;
    uint16_t wHour = 0;
    uint16_t wMinute = 0;
    uint16_t wSecond = 0;
    uint16_t wMilliseconds = 0;
};

// One record in memory: the link state, the time of day, one byte (0/1) per alarm flag, the raw values.
struct _tagSTRUCT_DATA {
    int32_t nLink = 0;
    DbSystemTime stTime;
    uint8_t bAlarm[kAlarmFlags] = {};
    int32_t nValue[kValueCount] = {};
};

// Seconds since midnight of the record's time.
int SecondsOfDay(const _tagSTRUCT_DATA& record);

// What a header says of its file. DB_BAD_VERSION is the bad header of a file with the right magic but
// another format version (an older program's or a foreign file); callers that do not tell the two apart
// treat it as DB_BAD_HEADER.
enum DbVerdict { DB_VALID, DB_TOO_SHORT, DB_BAD_HEADER, DB_BAD_VERSION };

using DbHeaderBytes = std::array<uint8_t, kHeaderSize>;
using DbRecordBytes = std::array<uint8_t, kRecordSize>;

// The header of a new file of `date` in this program's format.
DbHeaderBytes EncodeDbHeader(const DbDate& date);
// The verdict on a file of `fileSize` bytes that begins with `header` (only its first 8 bytes are looked at).
DbVerdict CheckHeaderBytes(std::span<const uint8_t> header, int64_t fileSize);
DbDate HeaderDate(const DbHeaderBytes& header);

// The record length a header gives: flag bytes + value bytes + the 8-byte time block. Kept in 64 bits, as a
// foreign header may hold any sizes.
struct RecordLayout {
    uint64_t flagBytes = kFlagBytes;
    uint64_t valueBytes = kValueBytes;

    uint64_t Length() const { return flagBytes + valueBytes + kTimeBytes; }
};
RecordLayout HeaderLayout(const DbHeaderBytes& header);
// The number of whole records in a file of `fileSize` bytes; trailing bytes of a partly written record do
// not count.
int64_t WholeRecords(int64_t fileSize, const RecordLayout& layout);

DbRecordBytes EncodeDbRecord(const _tagSTRUCT_DATA& record);
// Fills `record` from the parts of one stored record: the 8-byte time block, the flag bytes (at most 40 flags
// are taken) and the value bytes (at most 55 values are taken; a value cut short stays partly zero).
void DecodeDbRecord(std::span<const uint8_t> time, std::span<const uint8_t> flags,
                    std::span<const uint8_t> values, _tagSTRUCT_DATA& record);

// "09032024.db" for 9 March 2024.
QString DbFileName(const DbDate& date);
// "09.03.2024".
QString DateText(const DbDate& date);
// "13:05:09".
QString TimeText(int hour, int minute, int second);

}  // namespace qav::database
