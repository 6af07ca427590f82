// The bytes of a day file: header fields and their two byte orders, the record's time, flag bit order and
// values, the record count of a file, and the names and texts built from dates and times.
#include <gtest/gtest.h>

#include "db_fixtures.h"
#include "db_format.h"

namespace qav::database {
namespace {

using test::Record;

TEST(DbFormat, HeaderHoldsMagicVersionDateAndSizes) {
    const DbHeaderBytes h = EncodeDbHeader({9, 3, 2024});
    // Bytes 0–1 hold the magic, bytes 4–7 the version 0x28, and bytes 8–15 the day, month and
    // year, all big-endian (0x07E8 is 2024). The 5 and 220 that follow are little-endian. With the
    // 8 bytes of link and time they make the 233-byte record that HeaderLayout reports.
    const std::vector<uint8_t> expected = {'D', 'B', 0, 0,    0, 0, 0x00, 0x28, 0,    0, 0, 9,
                                           0,   3,   7, 0xE8, 5, 0, 0,    0,    0xDC, 0, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(h.begin(), h.begin() + 24), expected);
    // Every byte from 24 up to the end of the header is zero.
    EXPECT_TRUE(std::all_of(h.begin() + 24, h.end(), [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(HeaderDate(h), (DbDate{9, 3, 2024}));
    EXPECT_EQ(HeaderLayout(h).Length(), 233u);
}

TEST(DbFormat, HeaderVerdicts) {
    const DbHeaderBytes valid = EncodeDbHeader({1, 1, 2024});
    DbHeaderBytes oldVersion = valid;
    // Byte 7 is the low byte of the big-endian version, so 0x27 makes an older version.
    oldVersion[7] = 0x27;
    DbHeaderBytes otherMagic = valid;
    otherMagic[1] = 'C';
    DbHeaderBytes otherReserved = valid;  // reserved bytes, date and sizes are not checked
    otherReserved[2] = 0xFF;
    otherReserved[16] = 9;
    const struct {
        const DbHeaderBytes& header;
        int64_t size;
        DbVerdict verdict;
    } cases[] = {
        {valid, 48, DB_VALID},           {valid, 47, DB_TOO_SHORT},      {oldVersion, 48, DB_BAD_VERSION},
        {otherMagic, 48, DB_BAD_HEADER}, {otherReserved, 500, DB_VALID},
    };
    // A valid header still needs a file of at least 48 bytes: 47 bytes is too short even with good
    // bytes.
    for (const auto& c : cases) {
        EXPECT_EQ(CheckHeaderBytes(c.header, c.size), c.verdict) << "size " << c.size;
    }
}

TEST(DbFormat, RecordBytes) {
    _tagSTRUCT_DATA r = Record(13, 5, 9);
    r.bAlarm[0] = 1;
    r.bAlarm[39] = 1;
    r.bAlarm[10] = 1;  // byte 9, third bit from the top
    r.nValue[36] = -5;
    r.nValue[0] = 125;
    const DbRecordBytes b = EncodeDbRecord(r);
    // The first 8 bytes are link, hour, minute and second as big-endian 16-bit words, so 13
    // becomes 0x0D.
    EXPECT_EQ(test::Bytes({b.data(), 8}), std::string("\x00\x01\x00\x0D\x00\x05\x00\x09", 8));
    // Flags are packed eight to a byte with the first flag in the top bit. Flag 0 gives 0x80 in
    // byte 0, flag 10 gives 0x20 in byte 1, and flag 39 gives 0x01 in byte 4.
    EXPECT_EQ(test::Bytes({b.data() + 8, 5}), std::string("\x80\x20\x00\x00\x01", 5));
    // Values are 55 little-endian 32-bit words from byte 13, so value 36 starts at 13 + 144 and -5
    // reads FB FF FF FF.
    EXPECT_EQ(test::Bytes({b.data() + 13 + 36 * 4, 4}), "\xFB\xFF\xFF\xFF");
    EXPECT_EQ(test::Bytes({b.data() + 13, 4}), std::string("\x7D\x00\x00\x00", 4));

    _tagSTRUCT_DATA back;
    // Decoding takes time, flags and values as three separate spans, in the sizes the header
    // gives.
    DecodeDbRecord({b.data(), 8}, {b.data() + 8, 5}, {b.data() + 13, 220}, back);
    EXPECT_EQ(back.nLink, 1);
    EXPECT_EQ(SecondsOfDay(back), 13 * 3600 + 5 * 60 + 9);
    EXPECT_EQ(std::count(std::begin(back.bAlarm), std::end(back.bAlarm), 1), 3);
    EXPECT_EQ(back.bAlarm[0] + back.bAlarm[10] + back.bAlarm[39], 3);
    EXPECT_EQ(back.nValue[36], -5);
    EXPECT_EQ(back.nValue[0], 125);
}

TEST(DbFormat, RecordCountIgnoresAPartRecord) {
    const RecordLayout normal;
    // The count is (size - 48) / 233, and 0 for a file no longer than a header. So 48 + 699 + 100
    // gives 3, and the 100 trailing bytes are dropped.
    EXPECT_EQ(WholeRecords(48, normal), 0);
    EXPECT_EQ(WholeRecords(20, normal), 0);
    EXPECT_EQ(WholeRecords(48 + 233 * 3 + 100, normal), 3);
    // A layout whose record is longer than the file counts no records.
    EXPECT_EQ(WholeRecords(48 + 233 * 3 + 100, RecordLayout{0xFFFFFFFF, 0xFFFFFFFF}), 0);
}

TEST(DbFormat, NamesAndTexts) {
    // The name is day, month and four-digit year, each zero-padded, followed by .db.
    EXPECT_EQ(DbFileName({9, 3, 2024}), "09032024.db");
    EXPECT_EQ(DateText({1, 12, 2024}), "01.12.2024");
    EXPECT_EQ(TimeText(3, 4, 5), "03:04:05");
}

}  // namespace
}  // namespace qav::database
