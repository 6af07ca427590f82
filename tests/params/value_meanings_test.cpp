// The drop-down lists come from the catalogue's own descriptions: which rows have one, and what it offers.
#include <gtest/gtest.h>

#include "value_meanings.h"

namespace qav::params {
namespace {

// A row gets a drop-down only when its description lists values. The rows are collected in
// catalogue order, so the expected list also checks that order.
TEST(ValueMeaningsTest, EveryValueOfAnEnumeratedRowHasItsMeaning) {
    const ParameterCatalogue catalogue(15);
    std::vector<int32_t> listed;
    for (const ParameterDef& def : catalogue.Rows()) {
        if (!ValueMeanings(def).empty()) {
            listed.push_back(def.reg);
        }
    }
    // Not 151 or 225 (one value explained), 219 and 220 (ranges), 221 and 229 (no values listed), 170
    // (a percentage), the tenths rows.
    EXPECT_EQ(listed,
              (std::vector<int32_t>{154, 157, 158, 161, 164, 166, 167, 172, 176, 179, 182, 185, 186, 188,
                                    191, 194, 197, 198, 199, 200, 201, 204, 208, 209, 210, 211, 212, 213,
                                    214, 223, 224, 226, 227, 228, 231, 235, 236, 239, 240, 241, 242, 243}));
}

// The texts are taken exactly as the descriptions write them, with their own punctuation and
// wording, so every comparison is exact.
TEST(ValueMeaningsTest, TakesTheTextsAsTheDescriptionsWriteThem) {
    const ParameterCatalogue catalogue(15);
    const auto meanings = [&](int32_t reg) { return ValueMeanings(*catalogue.Find(reg)); };
    EXPECT_EQ(meanings(154), (std::vector<ValueMeaning>{{0, "защита с независимой выдержкой времени."},
                                                        {1, "SIT"},
                                                        {2, "VIT (LTI)"},
                                                        {3, "EIT"},
                                                        {4, "UIT"},
                                                        {5, "RI."}}));
    EXPECT_EQ(meanings(223), (std::vector<ValueMeaning>{{0, "9600 бод"}, {1, "19200 бод"}}));
    EXPECT_EQ(meanings(204),
              (std::vector<ValueMeaning>{{0, "отключен"}, {1, "Pt100"}, {2, "Ni100"}, {3, "Ni120"}}));
    const auto relay = meanings(214);
    // 214 lists three values; only the long tail of the last text is checked.
    ASSERT_EQ(relay.size(), 3u);
    EXPECT_TRUE(relay[2].text.endsWith(QStringLiteral("+ 'Delay RP RF' включается функциональное реле).")));
    // MeaningItemText puts the value, a spaced en dash and the text together.
    EXPECT_EQ(MeaningItemText(meanings(157)[2]),
              QStringLiteral("2 – работа защиты разрешена, АПВ после срабатывания разрешено."));
    EXPECT_EQ(meanings(197)[1].text, QStringLiteral("АПВ-разрешен."));
}

}  // namespace
}  // namespace qav::params
