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
        {153, " 45 ", EditResult::Accepted, "45"},
        {155, "0.7", EditResult::OutOfRange, "4.0"},
        {155, "0.8", EditResult::Accepted, "0.8"},
        {155, "9.05", EditResult::OutOfRange, "4.0"},  // 9.1 as the relay would get it
        {155, "nan", EditResult::OutOfRange, "4.0"},
        // Text that is not a number gets the range message, even where 0 is allowed.
        {151, "abc", EditResult::OutOfRange, "0"},
        {153, " 45 s", EditResult::OutOfRange, "60"},
        {153, "45.0", EditResult::OutOfRange, "60"},
        {150, "abc", EditResult::OutOfRange, "100"},
        {156, "1e2", EditResult::OutOfRange, "10.0"},
        {156, "0x10", EditResult::OutOfRange, "10.0"},
        {156, "4,5,", EditResult::OutOfRange, "10.0"},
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

// What the grid shows after an edit is exactly what the relay and a file get: one rounding, half away from
// zero on the typed digits, and the comma as a decimal sign.
TEST(ParameterSetTest, ATenthsEditShowsWhatIsWritten) {
    const struct {
        int32_t reg;
        const char* text;
        int32_t written;
        const char* shown;
    } cases[] = {
        {155, "4.06", 41, "4.1"},   {189, "49.75", 498, "49.8"}, {189, "49,5", 495, "49.5"},
        {216, "0,5", 5, "0.5"},     {216, ",5", 5, "0.5"},       {232, "-2.25", -23, "-2.3"},
        {232, "-0,04", 0, "0.0"},   {156, "600", 6000, "600.0"}, {156, " 12.34 ", 123, "12.3"},
        {232, "-0.05", -1, "-0.1"}, {175, "0.349", 3, "0.3"},
    };
    for (const auto& c : cases) {
        ParameterSet set(15);
        EXPECT_EQ(set.Edit(c.reg, QString::fromUtf8(c.text)), EditResult::Accepted) << c.text;
        EXPECT_EQ(set.RegisterValue(c.reg), c.written) << c.text;
        EXPECT_EQ(set.ValueText(c.reg), QString::fromUtf8(c.shown)) << c.text;
    }
    // Every value a tenths row can hold is shown as it is written, and its text edits back to it.
    const ParameterCatalogue catalogue(15);
    ParameterSet typed(15);
    for (const ParameterDef& def : catalogue.Rows()) {
        if (def.kind != ParamKind::Tenths) {
            continue;
        }
        for (int32_t value = def.min; value <= def.max; ++value) {
            const QString text = QString::number(value / 10.0, 'f', 1);
            typed.SetRegisterValue(def.reg, value == def.min ? def.max : def.min, false);
            ASSERT_EQ(typed.Edit(def.reg, text), EditResult::Accepted) << def.reg << " " << value;
            ASSERT_EQ(typed.RegisterValue(def.reg), value) << def.reg;
            ASSERT_EQ(typed.ValueText(def.reg), text) << def.reg;
        }
    }
}

TEST(ParameterSetTest, AnActionIsSetOnlyWithConsentAndThenArmed) {
    for (const int32_t reg : {221, 242}) {
        ParameterSet set(15);
        EXPECT_EQ(set.Edit(reg, QStringLiteral("1")), EditResult::NeedsConsent);
        EXPECT_EQ(set.RegisterValue(reg), 0);
        EXPECT_FALSE(set.Changed(reg));
        EXPECT_EQ(set.Edit(reg, QStringLiteral("1"), true), EditResult::Accepted);
        EXPECT_EQ(set.RegisterValue(reg), 1);
        EXPECT_TRUE(set.Armed(reg));
        EXPECT_EQ(set.Edit(reg, QStringLiteral("0")), EditResult::Accepted);
        EXPECT_FALSE(set.Armed(reg));
    }
    EXPECT_EQ(ParameterSet(15).Edit(211, QStringLiteral("1")), EditResult::Unchanged);  // not an action
}

// "Not in the relay" (the red name) and "not saved" are two marks: a save clears only the second, a read or
// an acknowledged write both.
TEST(ParameterSetTest, KeepsNotInTheRelayApartFromNotSaved) {
    ParameterSet set(15);
    ASSERT_EQ(set.Edit(157, QStringLiteral("1")), EditResult::Accepted);
    EXPECT_TRUE(set.Changed(157));
    EXPECT_TRUE(set.Unsaved(157));
    set.SetSaved(157);
    EXPECT_TRUE(set.Changed(157));
    EXPECT_FALSE(set.Unsaved(157));
    EXPECT_TRUE(set.AnyChanged());
    EXPECT_FALSE(set.AnyUnsaved());
    set.SetWritten(157);
    EXPECT_FALSE(set.Changed(157));
    EXPECT_EQ(set.RelayValue(157), 1);

    set.Edit(157, QStringLiteral("0"));
    set.SetFromRelay(157, 2);
    EXPECT_FALSE(set.Changed(157));
    EXPECT_FALSE(set.Unsaved(157));
    EXPECT_EQ(set.ValueText(157), QStringLiteral("2"));

    // A file's value is not in the relay, but needs no saving; the same value as shown leaves the marks.
    set.LoadValue(157, 1);
    EXPECT_TRUE(set.Changed(157));
    EXPECT_FALSE(set.Unsaved(157));
    set.Edit(153, QStringLiteral("100"));
    set.LoadValue(153, 100);
    EXPECT_TRUE(set.Unsaved(153));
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
