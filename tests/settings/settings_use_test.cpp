// Damaged or hand-edited settings are harmless where they are used, and stay in the record as they were.
#include "settings_use.h"

#include <gtest/gtest.h>

#include <climits>

#include "settings_store.h"
#include "shared_settings.h"
#include "temp_dir.h"

namespace qav::settings {
namespace {

using qav::test::TempDir;

// PortText and PasswordText each read a fixed buffer of 260 UTF-16 units, ending at the first NUL
// or at the buffer's end; the defaults give empty texts.
TEST(SettingsUse, TextsEndAtTheirFirstNulOrTheirBuffer) {
    _tagSTRUCT_SETTINGS s = DefaultSettings();
    EXPECT_EQ(PortText(s), u"");
    EXPECT_EQ(PasswordText(s), u"");

    // With no NUL in either buffer, the whole buffer is the text.
    std::fill(std::begin(s.szPort), std::end(s.szPort), u'X');  // no NUL anywhere
    std::fill(std::begin(s.szPassword), std::end(s.szPassword), u'p');
    s.bAutoConnect = 0x00000041;  // what follows the password buffer is not taken as text
    // A length of exactly 260 shows the read stopped at the buffer's end and took nothing from the
    // field behind it.
    EXPECT_EQ(PortText(s), std::u16string(260, u'X'));
    EXPECT_EQ(PasswordText(s), std::u16string(260, u'p'));

    // A NUL at index 4 cuts the port to its first four units; a NUL at index 0 leaves an empty
    // password.
    s.szPort[4] = u'\0';
    s.szPassword[0] = u'\0';
    EXPECT_EQ(PortText(s), u"XXXX");
    EXPECT_EQ(PasswordText(s), u"");
}

// One bounded getter under test: name labels failures, store writes a raw int32 into the record,
// use reads it back through the getter widened to int64, and storedToUsed pairs each raw value
// with the result it must give.
struct ClampCase {
    const char* name;
    void (*store)(_tagSTRUCT_SETTINGS&, int32_t);
    int64_t (*use)(const _tagSTRUCT_SETTINGS&);
    std::vector<std::pair<int32_t, int64_t>> storedToUsed;
};

// Each range is closed at both ends, e.g. RecordIntervalSeconds turns 0 into 1 and 86401 into
// 86400. The index getters differ: BaudIndex, ParityIndex, Protocol and Theme send any value
// outside their range to 0, not to the nearest end (2 gives 0, not 1), while DataBitsIndex and
// StopBitsIndex send it to 1. TcpPort has 1 as its lower end, DevAddress 0 to 255, LineWidth 1 to
// 5.
TEST(SettingsUse, EveryNumberBoundedToWhatItsUserTakes) {
    const ClampCase cases[] = {
        {"RecordIntervalSeconds",
         [](auto& s, int32_t v) { s.nRecordInterval = v; },
         [](const auto& s) -> int64_t { return RecordIntervalSeconds(s); },
         {{INT_MIN, 1},
          {-5, 1},
          {0, 1},
          {1, 1},
          {3600, 3600},
          {86400, 86400},
          {86401, 86400},
          {INT_MAX, 86400}}},
        {"RefreshIntervalSeconds",
         [](auto& s, int32_t v) { s.nRefreshInterval = v; },
         [](const auto& s) -> int64_t { return RefreshIntervalSeconds(s); },
         {{-1, 1}, {0, 1}, {10, 10}, {300, 300}, {301, 300}}},
        {"Timeout",
         [](auto& s, int32_t v) { s.nTimeout = v; },
         [](const auto& s) -> int64_t { return Timeout(s); },
         {{INT_MIN, 1}, {-1, 1}, {0, 1}, {500, 500}, {60000, 60000}, {60001, 60000}, {INT_MAX, 60000}}},
        {"Retries",
         [](auto& s, int32_t v) { s.nRetries = v; },
         [](const auto& s) -> int64_t { return Retries(s); },
         {{INT_MIN, 0}, {-1, 0}, {0, 0}, {3, 3}, {10, 10}, {11, 10}, {INT_MAX, 10}}},
        {"DevAddress",
         [](auto& s, int32_t v) { s.nDevAddress = v; },
         [](const auto& s) -> int64_t { return DevAddress(s); },
         {{-1, 0}, {0, 0}, {1, 1}, {247, 247}, {255, 255}, {257, 255}}},
        {"TcpPort",
         [](auto& s, int32_t v) { s.nTcpPort = v; },
         [](const auto& s) -> int64_t { return TcpPort(s); },
         {{-502, 1}, {0, 1}, {502, 502}, {65535, 65535}, {65536, 65535}}},
        {"BaudIndex",
         [](auto& s, int32_t v) { s.nBaudIndex = v; },
         [](const auto& s) -> int64_t { return BaudIndex(s); },
         {{-1, 0}, {0, 0}, {1, 1}, {2, 0}, {INT_MAX, 0}}},
        {"DataBitsIndex",
         [](auto& s, int32_t v) { s.nDataBitsIndex = v; },
         [](const auto& s) -> int64_t { return DataBitsIndex(s); },
         {{INT_MIN, 1}, {0, 0}, {1, 1}, {8, 1}}},
        {"ParityIndex",
         [](auto& s, int32_t v) { s.nParityIndex = v; },
         [](const auto& s) -> int64_t { return ParityIndex(s); },
         {{-7, 0}, {1, 1}, {2, 0}}},
        {"StopBitsIndex",
         [](auto& s, int32_t v) { s.nStopBitsIndex = v; },
         [](const auto& s) -> int64_t { return StopBitsIndex(s); },
         {{-1, 1}, {0, 0}, {1, 1}, {2, 1}}},
        {"Protocol",
         [](auto& s, int32_t v) { s.nProtocol = v; },
         [](const auto& s) -> int64_t { return Protocol(s); },
         {{-1, 0}, {0, 0}, {1, 1}, {2, 0}}},
        {"Theme",
         [](auto& s, int32_t v) { s.nTheme = v; },
         [](const auto& s) -> int64_t { return Theme(s); },
         {{-1, 0}, {0, 0}, {1, 1}, {7, 0}}},
        {"PowerView(2)",
         [](auto& s, int32_t v) { s.nPowerView[2] = v; },
         [](const auto& s) -> int64_t { return PowerView(s, 2); },
         {{-1, 0}, {0, 0}, {17, 17}, {18, 17}, {INT_MAX, 17}}},
        {"ChartChannel(4)",
         [](auto& s, int32_t v) { s.nChartChannel[4] = v; },
         [](const auto& s) -> int64_t { return ChartChannel(s, 4); },
         {{-1, 0}, {0, 0}, {55, 55}, {56, 55}}},
        {"LineWidth",
         [](auto& s, int32_t v) { s.nLineWidth = v; },
         [](const auto& s) -> int64_t { return LineWidth(s); },
         {{0, 1}, {1, 1}, {5, 5}, {6, 5}}},
    };
    for (const ClampCase& c : cases) {
        for (const auto& [stored, used] : c.storedToUsed) {
            // Each pair starts from a fresh default record, so no earlier case leaks into the
            // next.
            _tagSTRUCT_SETTINGS s = DefaultSettings();
            c.store(s, stored);
            // The copy taken before the getter runs lets the second check prove the getter only
            // reads: the out-of-range value stays in the record.
            const _tagSTRUCT_SETTINGS before = s;
            EXPECT_EQ(c.use(s), used) << c.name << " of " << stored;
            EXPECT_EQ(s, before) << c.name << " changed the record";
        }
    }
}

// PowerView element 0 at 99 gives 17 and ChartChannel element 1 at -4 gives 0, while the elements
// left alone return their default values (1, 2 and 0 here).
TEST(SettingsUse, SelectorsAndChannelsAreBoundedOneByOne) {
    _tagSTRUCT_SETTINGS s = DefaultSettings();
    s.nPowerView[0] = 99;
    s.nChartChannel[1] = -4;
    EXPECT_EQ(PowerView(s, 0), 17);
    EXPECT_EQ(PowerView(s, 1), 1);
    EXPECT_EQ(PowerView(s, 2), 2);
    EXPECT_EQ(ChartChannel(s, 0), 0);
    EXPECT_EQ(ChartChannel(s, 1), 0);
}

// A damaged record loads without harm, is used within bounds, and goes back to the profile byte for byte.
TEST(SettingsUse, DamagedRecordIsKeptAsStored) {
    // Every field changed here is out of its range or holds no NUL, so each kind of getter meets a
    // bad value.
    _tagSTRUCT_SETTINGS damaged = DefaultSettings();
    std::fill(std::begin(damaged.szPort), std::end(damaged.szPort), u'Z');
    std::fill(std::begin(damaged.szPassword), std::end(damaged.szPassword), u'\xFFFF');
    damaged.nRecordInterval = 0;
    damaged.nRefreshInterval = -30;
    damaged.nTimeout = -1;
    damaged.nRetries = INT_MAX;
    damaged.nBaudIndex = 1'000'000;
    damaged.nPowerView[1] = INT_MIN;
    damaged.nChartChannel[3] = 4096;
    TempDir dir;
    const auto profile = dir / "CPL_QAV510.INI";
    ASSERT_TRUE(SaveSettings(profile, damaged));
    // The encoded form of the damaged record, compared at the end with the encoding of what is
    // read back after Save.
    const std::string stored = EncodeSettings(damaged);

    SharedSettings settings(profile);
    // kFound: out-of-range numbers and unterminated texts still decode, so the record counts as
    // found, not damaged.
    ASSERT_EQ(settings.Load(), StoredRecord::kFound);
    const _tagSTRUCT_SETTINGS s = settings.Snapshot();
    EXPECT_EQ(PortText(s).size(), 260u);
    EXPECT_EQ(PasswordText(s).size(), 260u);
    EXPECT_EQ(RecordIntervalSeconds(s), 1);
    EXPECT_EQ(RefreshIntervalSeconds(s), 1);
    // Timeout is compared with an unsigned literal; the stored -1 gives the lower end, 1.
    EXPECT_EQ(Timeout(s), 1u);
    EXPECT_EQ(Retries(s), 10);
    EXPECT_EQ(BaudIndex(s), 0);  // the link runs at 9600 bit/s for any index but 1
    // INT_MIN gives 0 and 4096 gives 55, the same range ends as in the table above.
    EXPECT_EQ(PowerView(s, 1), 0);
    EXPECT_EQ(ChartChannel(s, 3), 55);

    // Save writes the record as held, not as the getters present it, so the reload equals damaged
    // and encodes to the same text.
    ASSERT_TRUE(settings.Save());
    EXPECT_EQ(LoadSettings(profile), damaged);
    EXPECT_EQ(EncodeSettings(*LoadSettings(profile)), stored);
}

}  // namespace
}  // namespace qav::settings
