// Day files on disk: checking, summaries, walking records of whole, part-written, foreign, cut and growing
// files; what refuses to open; and the recorder's header and append writes, a failing append included.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "db_file.h"
#include "db_fixtures.h"
#include "temp_dir.h"

namespace qav::database {
namespace {

using qav::test::FileBytes;
using qav::test::TempDir;
using qav::test::WriteBytes;
using test::Record;
using test::WriteDay;

// Builds count records, one per second from 10:00:00, each differing in nValue[0], nValue[54] and
// which of the 40 alarm flags is set. A misread or reordered record therefore shows up when
// compared.
std::vector<_tagSTRUCT_DATA> Seconds(int count) {
    std::vector<_tagSTRUCT_DATA> records;
    for (int i = 0; i < count; ++i) {
        _tagSTRUCT_DATA r = Record(10, i / 60, i % 60);
        r.nValue[0] = i;
        r.nValue[54] = -i;
        r.bAlarm[i % 40] = 1;
        records.push_back(r);
    }
    return records;
}

TEST(DbFile, VerdictAndSummaryOfSmallFiles) {
    TempDir dir;
    // The header alone is 48 bytes. Each case changes one thing about it: it is cut to 47 bytes,
    // emptied, has byte 7 altered, or has its first two bytes replaced.
    const std::string header = test::Bytes(EncodeDbHeader({9, 3, 2024}));
    std::string oldVersion = header;
    oldVersion[7] = 0x27;
    const struct {
        std::string bytes;
        DbVerdict verdict;
    } cases[] = {
        {header, DB_VALID},           {header.substr(0, 47), DB_TOO_SHORT},     {"", DB_TOO_SHORT},
        {oldVersion, DB_BAD_VERSION}, {"XB" + header.substr(2), DB_BAD_HEADER},
    };
    for (const auto& c : cases) {
        WriteBytes(dir / "f.db", c.bytes);
        const DbFile file(dir / "f.db");
        // Even an empty file opens, because the verdict comes from CheckDbHeader and not from
        // opening.
        ASSERT_TRUE(file.IsOpen());
        EXPECT_EQ(CheckDbHeader(file), c.verdict) << c.bytes.size();
    }

    WriteBytes(dir / "f.db", header);
    // With no records, the summary carries the header's date and the time 00:00:00.
    const std::optional<DbSummary> empty = ReadDbSummary(DbFile(dir / "f.db"));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->date, "09.03.2024");
    EXPECT_EQ(empty->time, "00:00:00");
    EXPECT_TRUE(ReadDbFile(dir / "f.db").records.empty());

    WriteDay(dir / "f.db", {9, 3, 2024}, {Record(13, 5, 9), Record(13, 5, 10)});
    // With records, the summary time is that of the first record, 13:05:09, not that of the last.
    EXPECT_EQ(ReadDbSummary(DbFile(dir / "f.db"))->time, "13:05:09");
}

TEST(DbFile, ReadsEveryWholeRecordAndIgnoresAPartOne) {
    TempDir dir;
    const std::vector<_tagSTRUCT_DATA> written = Seconds(300);  // more than one read window
    // The 100 trailing bytes are fewer than one 233-byte record, so they are not counted as a
    // record.
    WriteDay(dir / "d.db", {2, 1, 2025}, written, std::string(100, '\x55'));
    const DbLoad load = ReadDbFile(dir / "d.db");
    ASSERT_TRUE(load.opened);
    ASSERT_EQ(load.verdict, DB_VALID);
    EXPECT_EQ(load.date, (DbDate{2, 1, 2025}));
    ASSERT_EQ(load.records.size(), written.size());
    for (std::size_t i = 0; i < written.size(); ++i) {
        // Records must come back byte for byte as written, and in order.
        EXPECT_EQ(0, std::memcmp(&load.records[i], &written[i], sizeof(_tagSTRUCT_DATA))) << i;
    }
}

TEST(DbFile, LoadVerdictsAndFilesThatDoNotOpen) {
    TempDir dir;
    WriteBytes(dir / "short.db", std::string(20, 'D'));
    const DbLoad shortLoad = ReadDbFile(dir / "short.db");
    // A file shorter than the header still counts as opened; only the verdict marks it as
    // unusable.
    EXPECT_TRUE(shortLoad.opened);
    EXPECT_EQ(shortLoad.verdict, DB_TOO_SHORT);

    // Neither a missing file, a folder nor a pipe opens; the pipe has no writer and must not block.
    ASSERT_EQ(::mkfifo((dir / "pipe.db").c_str(), 0600), 0);
    std::filesystem::create_directory(dir / "folder.db");
    for (const char* name : {"missing.db", "folder.db", "pipe.db"}) {
        // DbFile must refuse anything that is not a regular file. A blocking open of a pipe with
        // no writer would wait indefinitely.
        EXPECT_FALSE(DbFile(dir / name).IsOpen()) << name;
        EXPECT_FALSE(ReadDbFile(dir / name).opened) << name;
    }
}

TEST(DbFile, ForeignSizesGiveAtMostFortyFlagsAndFiftyFiveValues) {
    TempDir dir;
    DbHeaderBytes header = EncodeDbHeader({1, 2, 2024});
    header[16] = 7;                        // 7 flag bytes
    // Worked example: 8 time bytes + 7 flag bytes + 300 value bytes make a record length of 315.
    // The size fields are little-endian, so bytes 0x2C 0x01 give 0x012C = 300.
    header[20] = 0x2C, header[21] = 0x01;  // 300 value bytes: record length 315
    std::string bytes = test::Bytes(header);
    for (int k = 0; k < 2; ++k) {
        std::string rec(315, '\0');
        rec[3] = static_cast<char>(k);        // hour k
        // Flags are read most significant bit first. Bit 0x80 of byte 8 is flag 0, and bit 0x01 of
        // byte 12 (flag byte 4) is flag 4*8+7 = 39.
        rec[8] = '\x80';                      // flag 0
        rec[12] = '\x01';                     // flag 39
        rec[13] = '\xFF';                     // flags 40..47 do not exist
        rec[15] = static_cast<char>(10 + k);  // value 0, after the 7 flag bytes
        rec[15 + 54 * 4] = 7;                 // value 54
        // The 300 value bytes hold 75 four-byte values, of which only the first 55 are kept.
        rec[15 + 55 * 4] = 99;                // beyond value 54: skipped
        bytes += rec;
    }
    WriteBytes(dir / "f.db", bytes);
    const DbLoad load = ReadDbFile(dir / "f.db");
    ASSERT_EQ(load.records.size(), 2u);
    for (int k = 0; k < 2; ++k) {
        const _tagSTRUCT_DATA& r = load.records[static_cast<std::size_t>(k)];
        EXPECT_EQ(r.stTime.wHour, k);
        // Exactly two flags are set, 0 and 39; the 0xFF byte holding flags 40..47 is dropped.
        EXPECT_EQ(std::count(std::begin(r.bAlarm), std::end(r.bAlarm), 1), 2);
        EXPECT_EQ(r.bAlarm[0] + r.bAlarm[39], 2);
        EXPECT_EQ(r.nValue[0], 10 + k);
        EXPECT_EQ(r.nValue[54], 7);
    }

    // Absurd sizes: no record fits, nothing is allocated for them.
    header[16] = header[17] = header[18] = header[19] = 0xFF;
    // With every size byte set to 0xFF, no record fits in the 5000-byte body. The header still
    // counts as valid, but no records are returned.
    header[20] = header[21] = header[22] = header[23] = 0xFF;
    WriteBytes(dir / "f.db", test::Bytes(header) + std::string(5000, '\1'));
    const DbLoad absurd = ReadDbFile(dir / "f.db");
    EXPECT_EQ(absurd.verdict, DB_VALID);
    EXPECT_TRUE(absurd.records.empty());
}

TEST(DbFile, AFileCutOrGrownWhileReadGivesItsWholeRecordsAsTheyWere) {
    TempDir dir;
    WriteDay(dir / "d.db", {2, 1, 2025}, Seconds(100));
    {
        const DbFile file(dir / "d.db");
        DbRecordReader reader(file);
        EXPECT_EQ(reader.Count(), 100);
        // The file is cut to 50 whole records plus 10 bytes after the reader counted 100. The
        // reader then yields the 50 still present, in order, and stops there.
        ASSERT_EQ(::truncate((dir / "d.db").c_str(), 48 + 233 * 50 + 10), 0);
        _tagSTRUCT_DATA r;
        int read = 0;
        while (reader.Next(r)) {
            EXPECT_EQ(r.nValue[0], read);
            ++read;
        }
        EXPECT_EQ(read, 50);
    }
    {
        WriteDay(dir / "d.db", {2, 1, 2025}, Seconds(10));
        const DbFile file(dir / "d.db");
        // The reader is built before the append, and it returns only the 10 records present at
        // that point, as read == 10 shows.
        DbRecordReader reader(file);
        const int fd = ::open((dir / "d.db").c_str(), O_WRONLY);
        ASSERT_TRUE(AppendDbRecord(fd, Record(23, 0, 0)));
        ::close(fd);
        _tagSTRUCT_DATA r;
        int read = 0;
        while (reader.Next(r)) {
            ++read;
        }
        EXPECT_EQ(read, 10);
    }
}

TEST(DbFile, HeaderAndAppendsWriteTheFormat) {
    TempDir dir;
    const int fd = ::open((dir / "n.db").c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    // WriteDbHeader returns the number of bytes it wrote, the 48 of the header.
    EXPECT_EQ(WriteDbHeader(fd, {9, 3, 2024}), 48);
    // A part record left by an earlier failure is overwritten by the next record.
    ASSERT_EQ(::pwrite(fd, "garbage", 7, 48), 7);
    // The append goes to offset 48, the end of the last whole record, not to the file's end. The
    // size check below proves that the 7 garbage bytes leave no trace.
    EXPECT_TRUE(AppendDbRecord(fd, Record(13, 5, 9)));
    EXPECT_TRUE(AppendDbRecord(fd, Record(13, 5, 10, 0)));
    ::close(fd);
    const std::string bytes = FileBytes(dir / "n.db");
    ASSERT_EQ(bytes.size(), 48u + 2 * 233u);
    EXPECT_EQ(bytes.substr(0, 48), test::Bytes(EncodeDbHeader({9, 3, 2024})));
    EXPECT_EQ(bytes.substr(48, 233), test::Bytes(EncodeDbRecord(Record(13, 5, 9))));
    EXPECT_EQ(bytes.substr(48 + 233, 233), test::Bytes(EncodeDbRecord(Record(13, 5, 10, 0))));
}

TEST(DbFile, AFailedAppendLeavesNoPartRecordAndTheNextGoesInItsPlace) {
    TempDir dir;
    WriteDay(dir / "d.db", {2, 1, 2025}, Seconds(3), std::string(100, '\x55'));
    const int fd = ::open((dir / "d.db").c_str(), O_RDWR);
    ASSERT_GE(fd, 0);

    // A file-size limit in the middle of the next record: the write falls short (as on a full disk).
    struct sigaction ignore {};
    struct sigaction previous {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &previous);
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    rlimit low = old;
    // The limit falls 120 bytes into the fourth record, which starts at 48 + 699, so that record
    // cannot be written whole.
    low.rlim_cur = 48 + 233 * 3 + 120;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &low), 0);
    const bool failed = !AppendDbRecord(fd, Record(11, 0, 0));
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::sigaction(SIGXFSZ, &previous, nullptr);
    EXPECT_TRUE(failed);
    // After the failure, the file is cut back to its 3 whole records, and the 100-byte tail left
    // by WriteDay is gone too.
    EXPECT_EQ(std::filesystem::file_size(dir / "d.db"), 48u + 233u * 3);

    EXPECT_TRUE(AppendDbRecord(fd, Record(11, 0, 1)));
    ::close(fd);
    const DbLoad load = ReadDbFile(dir / "d.db");
    ASSERT_EQ(load.records.size(), 4u);
    // The fourth record is the one appended after the failure, 11:00:01, so it took the place of
    // the failed one.
    EXPECT_EQ(SecondsOfDay(load.records[3]), 11 * 3600 + 1);
}

}  // namespace
}  // namespace qav::database
