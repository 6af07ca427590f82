// The editor's values: edits checked against the limits, the changed marks, the texts the grid shows.
#include <gtest/gtest.h>

#include "parameter_set.h"

namespace qav::params {
namespace {

TEST(ParameterSetTest, EditsAreCheckedAgainstTheLimitsAsTheOperatorTypesThem) {
    const struct {
        int32_t reg;
        const char* text;
        EditResult result;
        const char* shown;  // the value text afterwards
    } cases[] = {
        {153, "601", EditResult::OutOfRange, "60"},
        {153, "600", EditResult::Accepted, "600"},
        {153, "60", EditResult::Unchanged, "60"},
        {153, " 45 s", EditResult::Accepted, "45"},
        {155, "0.7", EditResult::OutOfRange, "4.0"},
        {155, "0.8", EditResult::Accepted, "0.8"},
        {155, "9.05", EditResult::OutOfRange, "4.0"},
        {155, "nan", EditResult::OutOfRange, "4.0"},  // not a number is 0, below the limit
        {151, "abc", EditResult::Accepted, "0"},      // unchanged value, but the text was not its own
        {150, "abc", EditResult::OutOfRange, "100"},
        {203, "-9", EditResult::Accepted, "-9"},
        {203, "-10", EditResult::OutOfRange, "0"},
        {232, "-10", EditResult::Accepted, "-10.0"},
        {232, "-10.1", EditResult::OutOfRange, "0.0"},
        {230, "14", EditResult::OutOfRange, "15"},
    };
    for (const auto& c : cases) {
        ParameterSet set(15);
        EXPECT_EQ(set.Edit(c.reg, QString::fromUtf8(c.text)), c.result) << c.reg << " " << c.text;
        EXPECT_EQ(set.ValueText(c.reg), QString::fromUtf8(c.shown)) << c.reg << " " << c.text;
        EXPECT_EQ(set.Changed(c.reg), c.result == EditResult::Accepted) << c.reg << " " << c.text;
    }
}

TEST(ParameterSetTest, GivesTheGridsTexts) {
    ParameterSet set(15);
    EXPECT_EQ(
        set.DisplayName(153),
        QStringLiteral("[ 153 адрес ] Tm average i : Время, за которое измеряется среднее значение тока, с"));
    EXPECT_EQ(set.LimitsText(153), QStringLiteral("[ от 10 до 600 ] : [ заводская установка 60 ]"));
    EXPECT_EQ(set.LimitsText(155), QStringLiteral("[ от 0.8 до 9.0 ] : [ заводская установка 4.0 ]"));
    EXPECT_EQ(set.RangeMessage(153), QStringLiteral("Значение должно находиться в пределах от 10 до 600."));
    EXPECT_EQ(set.RangeMessage(155), QStringLiteral("Значение должно находиться в пределах от 0.8 до 9.0."));
    EXPECT_EQ(set.RangeMessage(232),
              QStringLiteral("Значение должно находиться в пределах от -10.0 до 10.0."));
}

TEST(ParameterSetTest, FactoryResetKeepsTheMarksAndMarksNothing) {
    ParameterSet set(15);
    set.SetRegisterValue(150, 200, false);  // as read from the relay
    ASSERT_EQ(set.Edit(151, QStringLiteral("50")), EditResult::Accepted);
    EXPECT_TRUE(set.DiffersFromDefault(150));
    set.RestoreFactory();
    EXPECT_EQ(set.RegisterValue(150), 100);
    EXPECT_EQ(set.RegisterValue(151), 0);
    EXPECT_FALSE(set.Changed(150));
    EXPECT_TRUE(set.Changed(151));
    EXPECT_FALSE(set.DiffersFromDefault(150));
    EXPECT_TRUE(set.AnyChanged());
}

TEST(ParameterSetTest, ValuesOutsideTheLimitsAreFlaggedNotRefused) {
    ParameterSet set(15);
    set.SetRegisterValue(189, 200, true);  // 20.0 Hz, below 35.0
    set.SetRegisterValue(150, 800, true);
    EXPECT_EQ(set.ValueText(189), QStringLiteral("20.0"));
    EXPECT_TRUE(set.OutOfRange(189));
    EXPECT_FALSE(set.OutOfRange(150));
    set.SetRegisterValue(150, 801, true);
    EXPECT_TRUE(set.OutOfRange(150));
}

TEST(ParameterSetTest, TellsItsObserverOfEveryRowChange) {
    ParameterSet set(15);
    std::vector<int32_t> seen;
    set.SetRowObserver([&](int32_t reg) { seen.push_back(reg); });
    set.Edit(153, QStringLiteral("100"));
    set.SetChanged(153, false);
    set.Edit(153, QStringLiteral("9"));
    EXPECT_EQ(seen, (std::vector<int32_t>{153, 153}));
    set.RestoreFactory();
    EXPECT_EQ(seen.size(), 2u + 97u);
}

}  // namespace
}  // namespace qav::params
