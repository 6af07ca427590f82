// The catalogue's rows and groups, and the tenths conversion, from their edge cases.
#include <gtest/gtest.h>

#include "parameter_catalogue.h"
#include "parameter_set.h"

namespace qav::params {
namespace {

// Walks the groups in order and checks that the rows run contiguously from kFirstParameter to
// kLastParameter. Find must return each row itself. Limits must satisfy min ≤ factory ≤ max within
// -100..23976. Only the first group starts expanded.
TEST(CatalogueTest, GroupsCoverEveryRegisterOnceInOrder) {
    const ParameterCatalogue catalogue(15);
    ASSERT_EQ(catalogue.Groups().size(), 21u);
    ASSERT_EQ(catalogue.Rows().size(), 97u);
    int32_t next = kFirstParameter;
    for (const ParameterGroup& group : catalogue.Groups()) {
        EXPECT_EQ(group.first, next);
        EXPECT_EQ(group.InitiallyExpanded(), next == kFirstParameter);
        for (const ParameterDef& def : catalogue.RowsOf(group)) {
            EXPECT_EQ(def.reg, next++);
            // Find must return the address of the catalogue's own row, so the pointers compare
            // equal.
            EXPECT_EQ(catalogue.Find(def.reg), &def);
            EXPECT_LE(def.min, def.factory);
            EXPECT_LE(def.factory, def.max);
            EXPECT_GE(def.min, -100);
            EXPECT_LE(def.max, 23976);
        }
    }
    EXPECT_EQ(next, kLastParameter + 1);
    // 97 contiguous rows that hold both 150 and 246 span exactly 150..246, so 149 and 247 are the
    // first registers outside on either side.
    EXPECT_EQ(catalogue.Find(149), nullptr);
    EXPECT_EQ(catalogue.Find(247), nullptr);
    EXPECT_EQ(catalogue.Groups()[2].name,
              "Защита от замыканий на землю (по току нулевой последовательности Earth i0)");
    EXPECT_EQ(catalogue.Groups()[20].name, "Параметры работы со станком-качалкой");
}

TEST(CatalogueTest, RowsHoldTheirKindLimitsDefaultsAndTexts) {
    const ParameterCatalogue catalogue(15);
    const struct {
        int32_t reg;
        ParamKind kind;
        // Tenths rows keep ten times the shown value, so row 189's 497 is 49.7 and its limits
        // 350..600 are 35.0..60.0.
        int32_t factory, min, max;  // register units
        bool editable;
        std::string_view name;
    } cases[] = {
        {150, ParamKind::Integer, 100, 20, 800, true, "CT nom i : Номинальный ток ТТ, А"},
        {152, ParamKind::Integer, 5, 1, 5, true, "CT out i : Номинальный выходной ток используемого ТТ, А"},
        {155, ParamKind::Tenths, 40, 8, 90, true,
         "Imax coef : Уставка срабатывания по максимальной токовой защите, кратность"},
        {157, ParamKind::Integer, 2, 0, 2, true, "Imax protec : Разрешение работы защиты"},
        {189, ParamKind::Tenths, 497, 350, 600, true,
         "Frequency Min : Минимальное значение частоты напряжения, Гц"},
        {198, ParamKind::Integer, 1, 0, 2, true,
         "Start > Power : Разрешение работы двигателя после подачи питания  на КАВ"},
        {203, ParamKind::Integer, 0, -9, 9, true, "Temp S1 Corr : Коррекция температуры первого датчика"},
        {216, ParamKind::Tenths, 4, 1, 20, true,
         "Delay RP RF : Режим звезда треугольник. Время переключения, с"},
        {217, ParamKind::Integer, 0, 0, 23976, false, "Time QAV-508 : Полное время работы устройства, часы"},
        {220, ParamKind::Integer, 586, 0, 999, false, "Password : Код доступа наладчика"},
        {230, ParamKind::Integer, 15, 15, 15, false, "Version : Версия микропрограммы КАВ-510"},
        {232, ParamKind::Tenths, 0, -100, 100, true, "Correct Time : Коррекция часов, сек"},
        {246, ParamKind::Integer, 15, 5, 20, true, "CIB alarm : Порог аварии КНУ"},
    };
    for (const auto& c : cases) {
        const ParameterDef& def = *catalogue.Find(c.reg);
        EXPECT_EQ(def.kind, c.kind) << c.reg;
        EXPECT_EQ(def.factory, c.factory) << c.reg;
        EXPECT_EQ(def.min, c.min) << c.reg;
        EXPECT_EQ(def.max, c.max) << c.reg;
        EXPECT_EQ(def.editable, c.editable) << c.reg;
        EXPECT_EQ(def.name, c.name) << c.reg;
    }
    const auto editable = std::count_if(catalogue.Rows().begin(), catalogue.Rows().end(),
                                        [](const ParameterDef& d) { return d.editable; });
    // 92 of the 97 rows are editable; among the cases, 217, 220 and 230 are not.
    EXPECT_EQ(editable, 92);
    EXPECT_EQ(
        catalogue.Find(154)->description,
        "0-защита с независимой выдержкой времени.\r\nТипы защиты с зависимой выдержкой времени:\r\n1-SIT; "
        "2-VIT (LTI); 3-EIT; 4-UIT; 5-RI.");
    EXPECT_EQ(catalogue.Find(152)->description, "");
    // Row 230's maximum follows the constructor's argument: 15 above, 7 here.
    EXPECT_EQ(ParameterCatalogue(7).Find(230)->max, 7);
}

// The conversion rounds rather than truncates: 2.3f lies just below 2.3, yet it gives 23, and
// 49.7f gives 497. Values far out of range, ±1e30, clamp to ±2147483 instead of overflowing.
TEST(TenthsTest, ConvertsAsTheRelayKeepsThem) {
    const struct {
        float value;
        int32_t tenths;
    } cases[] = {{4.0f, 40},   {0.5f, 5},   {2.3f, 23},       {-10.0f, -100},
                 {49.7f, 497}, {0.4f, 4},   {0.0f, 0},        {600.0f, 6000},
                 {0.45f, 4},   {-0.1f, -1}, {1e30f, 2147483}, {-1e30f, -2147483}};
    for (const auto& c : cases) {
        EXPECT_EQ(TenthsToRegister(c.value), c.tenths) << c.value;
    }
}

// Every register value within the limits of each Tenths row must survive the trip to a float and
// back, so the rounding in the conversion absorbs float error across the whole range.
TEST(TenthsTest, EveryTenthsValueInTheLimitsRoundTrips) {
    const ParameterCatalogue catalogue(15);
    for (const ParameterDef& def : catalogue.Rows()) {
        if (def.kind != ParamKind::Tenths) {
            continue;
        }
        for (int32_t r = def.min; r <= def.max; ++r) {
            ASSERT_EQ(ToRegister(FromRegister(def, r)), r) << def.reg;
        }
    }
}

}  // namespace
}  // namespace qav::params
