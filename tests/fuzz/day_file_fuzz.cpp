// The day-file reader on any file content: the header's verdict is the one its bytes give, a valid file
// yields exactly the whole records its header's record length and its size allow, each as its bytes say,
// and the summary of any file with a whole header can be made.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <span>

#include "db_file.h"
#include "fuzz_file.h"

namespace {

using namespace qav::database;

uint64_t U32Le(const uint8_t* p) {
    return uint64_t{p[0]} | uint64_t{p[1]} << 8 | uint64_t{p[2]} << 16 | uint64_t{p[3]} << 24;
}

bool Same(const _tagSTRUCT_DATA& a, const _tagSTRUCT_DATA& b) {
    return a.nLink == b.nLink && std::memcmp(&a.stTime, &b.stTime, sizeof a.stTime) == 0 &&
           std::memcmp(a.bAlarm, b.bAlarm, sizeof a.bAlarm) == 0 &&
           std::memcmp(a.nValue, b.nValue, sizeof a.nValue) == 0;
}

void Check(bool holds) {
    if (!holds) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::filesystem::path& path = qav::fuzz::InputFile("01012024.db", data, size);
    const std::span<const uint8_t> bytes(data, size);
    const auto fileSize = static_cast<int64_t>(size);

    const DbFile file(path);
    Check(file.IsOpen() && file.Size() == fileSize);
    const DbVerdict verdict = CheckDbHeader(file);
    Check(verdict == CheckHeaderBytes(bytes.first(std::min<std::size_t>(size, 8)), fileSize));
    Check(ReadDbSummary(file).has_value() == (size >= static_cast<std::size_t>(kHeaderSize)));

    const DbLoad load = ReadDbFile(path);
    Check(load.opened && load.verdict == verdict);
    if (verdict != DB_VALID) {
        Check(load.records.empty());
        return 0;
    }
    const uint64_t flagBytes = U32Le(&data[16]);
    const uint64_t valueBytes = U32Le(&data[20]);
    const uint64_t length = kTimeBytes + flagBytes + valueBytes;
    const auto whole = static_cast<int64_t>((size - kHeaderSize) / length);
    Check(static_cast<int64_t>(load.records.size()) == std::min(whole, DbRecordReader::kMaxRecords));
    for (std::size_t i = 0; i < load.records.size(); ++i) {
        const std::span<const uint8_t> stored = bytes.subspan(kHeaderSize + i * length, length);
        _tagSTRUCT_DATA expected;
        DecodeDbRecord(
            stored.first(kTimeBytes), stored.subspan(kTimeBytes, std::min<uint64_t>(flagBytes, kFlagBytes)),
            stored.subspan(kTimeBytes + flagBytes, std::min<uint64_t>(valueBytes, kValueBytes)), expected);
        Check(Same(load.records[i], expected));
    }
    return 0;
}
