// Small day files for tests: a header and records built from their parts, written where a test wants them.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "db_format.h"
#include "temp_dir.h"

namespace qav::database::test {

inline _tagSTRUCT_DATA Record(int hour, int minute, int second, int link = 1) {
    _tagSTRUCT_DATA r;
    r.nLink = link;
    r.stTime.wHour = static_cast<uint16_t>(hour);
    r.stTime.wMinute = static_cast<uint16_t>(minute);
    r.stTime.wSecond = static_cast<uint16_t>(second);
    return r;
}

inline std::string Bytes(std::span<const uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// A day file: the header of `date`, then `records`, then `tail` (the start of a record not finished).
inline void WriteDay(const std::filesystem::path& file, const DbDate& date,
                     const std::vector<_tagSTRUCT_DATA>& records, const std::string& tail = {}) {
    std::string bytes = Bytes(EncodeDbHeader(date));
    for (const _tagSTRUCT_DATA& r : records) {
        bytes += Bytes(EncodeDbRecord(r));
    }
    qav::test::WriteBytes(file, bytes + tail);
}

}  // namespace qav::database::test
