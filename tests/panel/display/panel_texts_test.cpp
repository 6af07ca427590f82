// The panel's value texts, thresholds and selector entries.
#include <gtest/gtest.h>

#include "good_reply_share.h"
#include "panel_fit.h"
#include "panel_texts.h"

namespace qav::panel {
namespace {

// Wraps UTF-8 literals in QString so the Cyrillic expected texts compare as the same QString the
// formatters return.
QString U(const char* text) {
    return QString::fromUtf8(text);
}

// Amps and hertz arrive in tenths (520 gives 52.0), volts as whole numbers, and rates with two
// decimals. A reply share is rounded to a whole percent (79.6 gives 80), and no share shows a
// dash. Link speed index 0 or 1 picks a baud rate, an unknown index such as 7 falls back to 9600,
// and TCP ignores the index.
TEST(PanelTexts, ValueFormats) {
    EXPECT_EQ(AmpsText(520), U("52.0 А"));
    EXPECT_EQ(AmpsText(0), U("0.0 А"));
    EXPECT_EQ(VoltsText(398), U("398 В"));
    EXPECT_EQ(TenthsText(500, U("Гц")), U("50.0 Гц"));
    EXPECT_EQ(RateText(20.0f), U("20.00 пар./сек"));
    EXPECT_EQ(RateText(351.5f), U("351.50 пар./сек"));
    EXPECT_EQ(ReplyShareText(std::nullopt), U("Ответов: —"));
    EXPECT_EQ(ReplyShareText(79.6), U("Ответов: 80%"));
    EXPECT_EQ(LinkSpeedText(false, 0), U("9600 бит/сек"));
    EXPECT_EQ(LinkSpeedText(false, 1), U("19200 бит/сек"));
    EXPECT_EQ(LinkSpeedText(false, 7), U("9600 бит/сек"));
    EXPECT_EQ(LinkSpeedText(true, 1), U("Modbus TCP"));
}

// Each timer text has its own cutoff. Before-trip shows seconds up to 600, reclose shows them
// below 900, and after-trip shows them up to 900; past its cutoff each text says "Нет".
TEST(PanelTexts, TimerThresholds) {
    struct Case {
        int32_t seconds;
        const char* reclose;
        int32_t position;
        const char* before;
        const char* after;
    };
    const Case cases[] = {
        {599, "599 сек", 599, "599 сек", "599 сек"}, {600, "600 сек", 600, "600 сек", "600 сек"},
        {601, "601 сек", 601, "Нет", "601 сек"},     {899, "899 сек", 899, "Нет", "899 сек"},
        {900, "Нет", 0, "Нет", "900 сек"},           {901, "Нет", 0, "Нет", "Нет"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(UntilRecloseText(c.seconds), U(c.reclose));
        // The position follows the reclose text: the seconds while they are shown, and 0 once the
        // text says none.
        EXPECT_EQ(UntilReclosePosition(c.seconds), c.position);
        EXPECT_EQ(BeforeOverloadTripText(c.seconds), U(c.before));
        EXPECT_EQ(AfterOverloadTripText(c.seconds), U(c.after));
    }
}

// The readings 1000, 2000 and 5000 get words instead of degrees, while 990 just below the first is
// still a temperature. 0xFFEC is read as a signed 16-bit value, 65516 - 65536 = -20.
TEST(PanelTexts, Sensors) {
    EXPECT_EQ(SensorText(1000), U("К.З."));
    EXPECT_EQ(SensorText(990), U("990 *C"));
    EXPECT_EQ(SensorText(2000), U("Обрыв"));
    EXPECT_EQ(SensorText(5000), U("Откл."));
    EXPECT_EQ(SensorText(0xFFEC), U("-20 *C"));
}

TEST(PanelTexts, PowerSelectors) {
    // The selector has 18 entries: index 0 is an energy and index 17 is the last phase's power
    // factor.
    ASSERT_EQ(PowerSelectorEntries().size(), 18);
    EXPECT_EQ(PowerSelectorEntries()[0], U("Энергия полная"));
    EXPECT_EQ(PowerSelectorEntries()[17], U("Фаза 3 Косинус Фи"));

    // Powers and power factors are in hundredths: 12345 gives 123.45 and 870 gives 0.87. Index 10
    // reads the second phase's active power, 14 the third phase's reactive power, and 15 and 17
    // the first and third power factors.
    monitor::PowerValues p;
    p.apparent = 12345;
    p.reactive = 5;
    p.cosPhi = {870, 0, 1000};
    p.phaseActive = {0, 184, 0};
    p.phaseReactive = {0, 0, 138};
    EXPECT_EQ(PowerEntryText(3, p), U("123.45 кВА"));
    EXPECT_EQ(PowerEntryText(5, p), U("0.05 кВАр"));
    EXPECT_EQ(PowerEntryText(10, p), U("1.84 кВт"));
    EXPECT_EQ(PowerEntryText(14, p), U("1.38 кВАр"));
    EXPECT_EQ(PowerEntryText(15, p), U("0.87"));
    EXPECT_EQ(PowerEntryText(17, p), U("1.00"));
    EXPECT_FALSE(PowerEntryText(0, p));  // an energy: the energies block writes it
    // A negative index also gives no text, as the energy indices do.
    EXPECT_FALSE(PowerEntryText(-1, p));

    // Energies are in tenths (4567 gives 456.7), with one entry per value; index 3 is past them
    // and gives no text.
    const monitor::EnergyValues e{4567, 10, 0};
    EXPECT_EQ(EnergyEntryText(0, e), U("456.7 кВА/ч"));
    EXPECT_EQ(EnergyEntryText(1, e), U("1.0 кВт/ч"));
    EXPECT_EQ(EnergyEntryText(2, e), U("0.0 кВАр/ч"));
    EXPECT_FALSE(EnergyEntryText(3, e));
}

TEST(PanelTexts, Clocks) {
    monitor::RelayClock c;
    c.hours = 7;
    c.minutes = 5;
    c.seconds = 9;
    c.day = 1;
    c.month = 2;
    c.year = 2026;
    // Each field is zero-padded to two digits, and time and date are split by "\r\n". A default
    // clock prints zeros with year 2000.
    EXPECT_EQ(RelayClockText(c), U("07 : 05 : 09\r\n01.02.2026"));
    EXPECT_EQ(RelayClockText({}), U("00 : 00 : 00\r\n00.00.2000"));
    EXPECT_EQ(ConnectionClockText(0), U("00 : 00 : 00"));
    EXPECT_EQ(ConnectionClockText(3661), U("01 : 01 : 01"));
    // The connection clock wraps each day: 86405 seconds shows as 5 seconds, while 3661 gives 1 h
    // 1 min 1 s.
    EXPECT_EQ(ConnectionClockText(86400 + 5), U("00 : 00 : 05"));
    const QDateTime t(QDate(2026, 12, 10), QTime(14, 3, 7));
    EXPECT_EQ(PcClockText(t), U("14 : 03 : 07\r\n10.12.2026"));
    // Alarm time has no spaces around its colons, unlike the clocks.
    EXPECT_EQ(AlarmTimeText(t), U("14:03:07"));
    EXPECT_EQ(AlarmDateText(t), U("10.12.2026"));
}

TEST(PanelTexts, Caption) {
    const QString site = U("www.relay-maker.ru");
    // The first flag adds the address and firmware parts; 1 and 0 form the "(1.0)" after the name.
    EXPECT_EQ(
        PanelCaption(true, 1, 0, 1, 12, site),
        U("Панель Управления КАВ-510 (1.0) - Адрес [1] - Версия микропрограммы [12] - www.relay-maker.ru"));
    EXPECT_EQ(PanelCaption(false, 1, 0, 1, 12, site),
              U("Панель Управления КАВ-510 (1.0) - www.relay-maker.ru"));
    // Without a maker's site the caption ends with what it knows.
    EXPECT_EQ(PanelCaption(true, 1, 0, 1, 12, {}),
              U("Панель Управления КАВ-510 (1.0) - Адрес [1] - Версия микропрограммы [12]"));
    // An empty site drops the trailing " - " part too, so the caption never ends in a dash.
    EXPECT_EQ(PanelCaption(false, 1, 0, 1, 12, {}), U("Панель Управления КАВ-510 (1.0)"));
}

TEST(LostLinkText, SaysWhenTheNextAttemptComes) {
    EXPECT_EQ(LostLinkText(false, false, 0), U("Нет связи"));
    EXPECT_EQ(LostLinkText(true, true, 0), U("Нет связи, подключение..."));
    // Milliseconds to the next attempt are rounded up to whole seconds (3200 gives 4). A negative
    // remainder still shows 1.
    EXPECT_EQ(LostLinkText(true, false, 3200), U("Нет связи, повтор через 4 с"));
    EXPECT_EQ(LostLinkText(true, false, -50), U("Нет связи, повтор через 1 с"));
}

// Add takes running totals of requests and good replies and reports the share over the last ten
// calls' differences. The loop adds 10 requests and 8 good replies per call, so the next call
// gives 80%. Totals below the last ones start a new connection, which has no share until its next
// call: 13 - 3 and 8 - 3 give 50%.
TEST(GoodReplyShare, OverTheLastTenSeconds) {
    GoodReplyShare share;
    EXPECT_FALSE(share.Add(0, 0));  // nothing asked yet
    EXPECT_DOUBLE_EQ(*share.Add(10, 10), 100.0);
    EXPECT_DOUBLE_EQ(*share.Add(20, 18), 90.0);
    for (uint64_t second = 3; second <= 12; ++second) {  // ten seconds with four good replies in five
        share.Add(20 + (second - 2) * 10, 18 + (second - 2) * 8);
    }
    EXPECT_DOUBLE_EQ(*share.Add(130, 106), 80.0);
    EXPECT_FALSE(share.Add(3, 3));  // a new connection: its counters start again
    EXPECT_DOUBLE_EQ(*share.Add(13, 8), 50.0);
    share.Clear();
    EXPECT_FALSE(share.Add(5, 5));
}

TEST(PanelFit, OneScaleAspectKept) {
    const QSize design(1188, 753);
    EXPECT_DOUBLE_EQ(FitScale(design, design), 1.0);
    // The smaller of the two ratios decides: 2376 / 1188 = 2 beats 2000 / 753.
    EXPECT_DOUBLE_EQ(FitScale(design, QSize(2376, 2000)), 2.0);  // the narrower way decides
    EXPECT_DOUBLE_EQ(FitScale(design, QSize(100, 100)), kMinPanelScale);
    // A 1024 x 768 screen less its panel bar and the window frame.
    EXPECT_EQ(FittedWindowSize(design, QSize(1024, 740), QSize(16, 48)), QSize(1008, 638));
    EXPECT_EQ(FittedWindowSize(design, QSize(2560, 1400), QSize(16, 48)), design);  // never larger at start
    EXPECT_EQ(ScaledRect(QRect(10, 10, 5, 5), 1.5), QRect(15, 15, 8, 8));  // edges rounded: 15 to 22.5
    // Edges are scaled and rounded rather than sizes, so a neighbour starting at x = 15 lands
    // right after the first rect's rounded right edge, with no gap and no overlap.
    EXPECT_EQ(ScaledRect(QRect(15, 10, 5, 5), 1.5).left(), ScaledRect(QRect(10, 10, 5, 5), 1.5).right() + 1);
}

}  // namespace
}  // namespace qav::panel
