/*
 * Converts between in-memory records and the day file's bytes, and formats the date and time
 * texts, without touching any file. A header stores its two-byte fields high byte first and its
 * two sizes low byte first. A record stores its time block high byte first, its flags as packed
 * bits and its values low byte first. CheckHeaderBytes and WholeRecords decide how much of a file
 * is usable, and HeaderLayout gives the record length that WholeRecords divides by. DecodeDbRecord
 * accepts parts of any length, so a foreign layout cannot write past the fixed record.
 */
#include "db_format.h"

#include <algorithm>
#include <cstring>

#include "QAV508DLL.h"

namespace qav::database {

namespace {

// Only the low 16 bits are kept, high byte first: 2024 (0x07E8) becomes 0x07, 0xE8.
void PutU16Be(uint8_t* at, int value) {
    at[0] = static_cast<uint8_t>((value >> 8) & 0xFF);
    at[1] = static_cast<uint8_t>(value & 0xFF);
}

int U16Be(const uint8_t* at) {
    return (at[0] << 8) | at[1];
}

// Byte 0 is the lowest: the bytes 05 00 00 00 give 5.
uint32_t U32Le(const uint8_t* at) {
    return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
           static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24;
}

void PutU32Le(uint8_t* at, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        at[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

}  // namespace

int SecondsOfDay(const _tagSTRUCT_DATA& record) {
    // For 13:05:09 this gives 46800 + 300 + 9 = 47109.
    return record.stTime.wHour * 3600 + record.stTime.wMinute * 60 + record.stTime.wSecond;
}

DbHeaderBytes EncodeDbHeader(const DbDate& date) {
    // Bytes that are not set stay zero: 2..5, 8..9 and 24..47.
    DbHeaderBytes header{};
    header[0] = 'D';
    header[1] = 'B';
    // Only the low 16 bits of the version are stored; CheckHeaderBytes compares exactly these two
    // bytes.
    PutU16Be(&header[6], static_cast<int>(dll_nVerDll & 0xFFFF));
    PutU16Be(&header[10], date.day);
    PutU16Be(&header[12], date.month);
    PutU16Be(&header[14], date.year);
    // The flag and value sizes are stored so that HeaderLayout can derive the record length from
    // the file itself.
    PutU32Le(&header[16], kFlagBytes);
    PutU32Le(&header[20], kValueBytes);
    return header;
}

DbVerdict CheckHeaderBytes(std::span<const uint8_t> header, int64_t fileSize) {
    // The order of the checks decides the verdict: a file under 48 bytes is DB_TOO_SHORT even when
    // its magic and version are right.
    if (fileSize < kHeaderSize || header.size() < 8) {
        return DB_TOO_SHORT;
    }
    if (header[0] != 'D' || header[1] != 'B') {
        return DB_BAD_HEADER;
    }
    if (header[6] != ((dll_nVerDll >> 8) & 0xFF) || header[7] != (dll_nVerDll & 0xFF)) {
        return DB_BAD_VERSION;
    }
    return DB_VALID;
}

DbDate HeaderDate(const DbHeaderBytes& header) {
    return {U16Be(&header[10]), U16Be(&header[12]), U16Be(&header[14])};
}

RecordLayout HeaderLayout(const DbHeaderBytes& header) {
    return {U32Le(&header[16]), U32Le(&header[20])};
}

int64_t WholeRecords(int64_t fileSize, const RecordLayout& layout) {
    if (fileSize <= kHeaderSize) {
        return 0;
    }
    // The sizes are read as 32-bit values, so Length() is at least 8. A file of 48 + 3·233 + 100 =
    // 847 bytes gives 799 / 233 = 3 records, and its 100 trailing bytes are ignored.
    return static_cast<int64_t>(static_cast<uint64_t>(fileSize - kHeaderSize) / layout.Length());
}

DbRecordBytes EncodeDbRecord(const _tagSTRUCT_DATA& record) {
    DbRecordBytes bytes{};
    // Byte 0 stays zero, and any nonzero link is stored as 1.
    bytes[1] = static_cast<uint8_t>(record.nLink != 0 ? 1 : 0);
    PutU16Be(&bytes[2], record.stTime.wHour);
    PutU16Be(&bytes[4], record.stTime.wMinute);
    PutU16Be(&bytes[6], record.stTime.wSecond);
    // Flag n is bit 7 - n % 8 of flag byte n / 8: the first flag of a byte is its top bit.
    for (int n = 0; n < kAlarmFlags; ++n) {
        if (record.bAlarm[n] != 0) {
            // Flag 10 goes to byte 8 + 1 = 9 as 0x80 >> 2 = 0x20.
            bytes[static_cast<std::size_t>(kTimeBytes + n / 8)] |= static_cast<uint8_t>(0x80 >> (n % 8));
        }
    }
    for (int i = 0; i < kValueCount; ++i) {
        PutU32Le(&bytes[static_cast<std::size_t>(kTimeBytes + kFlagBytes + 4 * i)],
                 static_cast<uint32_t>(record.nValue[i]));
    }
    return bytes;
}

void DecodeDbRecord(std::span<const uint8_t> time, std::span<const uint8_t> flags,
                    std::span<const uint8_t> values, _tagSTRUCT_DATA& record) {
    // The record is reset first, so any part that is missing or short leaves zeros.
    record = {};
    if (time.size() >= static_cast<std::size_t>(kTimeBytes)) {
        // The link byte is taken whole, not squeezed to 0/1.
        record.nLink = time[1];
        record.stTime.wHour = static_cast<uint16_t>(U16Be(&time[2]));
        record.stTime.wMinute = static_cast<uint16_t>(U16Be(&time[4]));
        record.stTime.wSecond = static_cast<uint16_t>(U16Be(&time[6]));
    }
    // Three flag bytes give 24 flags; flags 24..39 stay 0.
    const std::size_t flagCount = std::min<std::size_t>(flags.size() * 8, kAlarmFlags);
    for (std::size_t n = 0; n < flagCount; ++n) {
        record.bAlarm[n] = static_cast<uint8_t>((flags[n / 8] >> (7 - n % 8)) & 1);
    }
    uint8_t raw[kValueBytes] = {};
    if (!values.empty()) {
        // The copy goes into a zeroed 220-byte buffer: 10 value bytes fill values 0 and 1 and the
        // low half of value 2.
        std::memcpy(raw, values.data(), std::min<std::size_t>(values.size(), kValueBytes));
    }
    for (int i = 0; i < kValueCount; ++i) {
        record.nValue[i] = static_cast<int32_t>(U32Le(&raw[4 * i]));
    }
}

QString DbFileName(const DbDate& date) {
    // %.2d pads with zeros: day 9 becomes "09".
    return QString::asprintf("%.2d%.2d%.4d.db", date.day, date.month, date.year);
}

QString DateText(const DbDate& date) {
    return QString::asprintf("%.2d.%.2d.%.4d", date.day, date.month, date.year);
}

QString TimeText(int hour, int minute, int second) {
    return QString::asprintf("%.2d:%.2d:%.2d", hour, minute, second);
}

}  // namespace qav::database
