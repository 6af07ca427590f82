// Active alarms, the banner, the reclose bar and the alarm value texts.
#include <gtest/gtest.h>

#include "alarm_rules.h"

namespace qav::monitor {
namespace {

TEST(AlarmRules, ActiveSet) {
    const uint32_t bit21 = 1u << 21;
    // Bit 21 of the first argument shows as alarm 21 when the second argument is 2. With 3 it
    // moves to alarm 37, while bit 0 stays alarm 0.
    EXPECT_TRUE(DeriveAlarmSet(bit21, 2, false).test(21));
    const AlarmSet manometer = DeriveAlarmSet(bit21 | 1u, 3, false);
    EXPECT_FALSE(manometer.test(21));
    EXPECT_TRUE(manometer.test(37));
    EXPECT_TRUE(manometer.test(0));
    // The third argument alone gives alarm 39 and nothing else.
    EXPECT_EQ(DeriveAlarmSet(0, 0, true), AlarmSet().set(39));
    // Bit 0 or the flag makes an alarm present, but bit 1 alone does not.
    EXPECT_TRUE(AlarmPresent(0, true));
    EXPECT_TRUE(AlarmPresent(1, false));
    EXPECT_FALSE(AlarmPresent(0x02, false));
}

TEST(AlarmRules, BannerState) {
    struct Case {
        uint16_t status;
        bool present, ratedMissing;
        int state;
    };
    // Not present gives 0, and a missing rated value gives 1. Otherwise status 0x03 and 0x25 give
    // 2, while 0x01, 0x05 and 0x21 give 1.
    const Case cases[] = {
        {0x03, false, false, 0}, {0x03, true, true, 1},  {0x01, true, false, 1},
        {0x03, true, false, 2},  {0x25, true, false, 2},  // star-delta: the functional relay counts too
        {0x05, true, false, 1},  {0x21, true, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        EXPECT_EQ(AlarmBannerState(c.status, c.present, c.ratedMissing), c.state);
    }
}

TEST(AlarmRules, RecloseRange) {
    // Only the first flag together with bit 5 selects the third argument; every other combination
    // gives the fourth.
    EXPECT_EQ(RecloseBarRange(true, 1u << 5, 600, 30), 600);
    EXPECT_EQ(RecloseBarRange(true, 1u << 4, 600, 30), 30);
    EXPECT_EQ(RecloseBarRange(false, 1u << 5, 600, 30), 30);
}

TEST(AlarmRules, ValueTexts) {
    struct Case {
        int alarm;
        std::optional<uint16_t> raw;
        int multiplier;
        const char* text;
    };
    // With multiplier 1 the raw value is shown in tenths, so 52 becomes 5.2, and with 10 it
    // becomes 52.0. A missing value gives "err", and alarm 8 ignores the value.
    const Case cases[] = {
        {8, 123, 1, "Нет"}, {0, std::nullopt, 1, "err"}, {0, 52, 1, "5.2 А"},     {0, 52, 10, "52.0 А"},
        {1, 52, 10, "52 "}, {12, 380, 10, "380 В"},      {15, 25, 10, "2.5 МОм"}, {30, 3, 1, "3.0 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.alarm);
        EXPECT_EQ(AlarmValueText(c.alarm, c.raw, c.multiplier), QString::fromUtf8(c.text));
    }
}

}  // namespace
}  // namespace qav::monitor
