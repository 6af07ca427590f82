// The chart's view arithmetic with the documented examples: axis labels, zoom limits, selections, scrolling
// near the start of the day, centring, and the value transforms of the cursor.
#include <gtest/gtest.h>

#include <QStringList>
#include <algorithm>
#include <ostream>
#include <vector>

#include "chart_view.h"

namespace qav::database {

void PrintTo(const CursorLabel& l, std::ostream* out) {
    *out << "{channel " << l.channel << ", top " << l.top << "}";
}

namespace {

// A plot 960 pixels wide (16 per division) and 300 high (30 per division): the whole day is 90 s a pixel.
ChartView MakeView() {
    return ChartView({0, 0, 990, 330});
}

QStringList Labels(const ChartView& view) {
    QStringList texts;
    for (const TimeLabel& l : view.TimeLabels()) {
        texts << l.text;
    }
    return texts;
}

TEST(ChartView, StartsWithTheWholeDayLabelledInHours) {
    const ChartView view = MakeView();
    EXPECT_EQ(view.Plot(), (ChartRect{20, 10, 980, 310}));
    EXPECT_DOUBLE_EQ(view.SecondsPerDivision(), 1440);
    EXPECT_EQ(Labels(view), QStringList({"00:00", "04:00", "08:00", "12:00", "16:00", "20:00", "24:00"}));
    EXPECT_EQ(view.TimeLabels()[6].x, 980);
    EXPECT_EQ(view.X(43200), 500);
    EXPECT_EQ(view.TimeTextAt(500), "12:00:00");
    EXPECT_EQ(view.TimeTextAt(0), "00:00:00");
    EXPECT_EQ(view.TimeTextAt(985), "24:00:00");
}

TEST(ChartView, HalfAnHourIsLabelledInMinutesAndSeconds) {
    ChartView view = MakeView();
    view.ZoomToSelection(540, 560);  // 13:00:00 .. 13:30:00
    EXPECT_DOUBLE_EQ(view.ViewStart(), 46800);
    EXPECT_DOUBLE_EQ(view.ViewEnd(), 48600);
    EXPECT_EQ(Labels(view), QStringList({"00:00", "05:00", "10:00", "15:00", "20:00", "25:00", "30:00"}));
}

TEST(ChartView, ZoomInStopsBelowSeventyEightSecondsAndZoomOutReturnsToTheDay) {
    ChartView view = MakeView();
    view.ZoomIn(500);
    EXPECT_NEAR(view.ViewEnd() - view.ViewStart(), 86400 / 1.3, 1e-6);
    double span = 0;
    for (int i = 0; i < 100 && span != view.ViewEnd() - view.ViewStart(); ++i) {
        span = view.ViewEnd() - view.ViewStart();
        view.ZoomIn(500);
    }
    EXPECT_GT(span, 60);
    EXPECT_LE(span, 78);
    for (int i = 0; i < 100; ++i) {
        view.ZoomOut(100);
    }
    EXPECT_DOUBLE_EQ(view.ViewStart(), 0);
    EXPECT_DOUBLE_EQ(view.ViewEnd(), 86400);
}

TEST(ChartView, ASelectionBelowAMinuteIsWidenedToOne) {
    ChartView view = MakeView();
    view.ZoomToSelection(20, 31);  // 0 .. 990 s: 16.5 s a division
    EXPECT_DOUBLE_EQ(view.ViewEnd(), 990);
    view.ZoomToSelection(120, 140);  // 103 .. 123 s
    EXPECT_DOUBLE_EQ(view.ViewStart(), 83);
    EXPECT_DOUBLE_EQ(view.ViewEnd(), 143);

    // At the end of the day the right side cannot grow; at its start the left side stops at midnight.
    view.ShowWholeDay();
    view.ZoomToSelection(979, 990);
    EXPECT_DOUBLE_EQ(view.ViewEnd(), 86400);
    view.ShowWholeDay();
    view.ZoomToSelection(0, 20);
    EXPECT_DOUBLE_EQ(view.ViewStart(), 0);
    EXPECT_DOUBLE_EQ(view.ViewEnd(), 30);
}

TEST(ChartView, ScrollingCreepsBySecondsNearTheEndsOfTheDay) {
    ChartView view = MakeView();
    view.ZoomToSelection(20, 36);  // 0 .. 1440 s
    view.ScrollLeft();
    EXPECT_DOUBLE_EQ(view.ViewStart(), 0);
    ASSERT_TRUE(view.CenterOnTime(0, 13, 40));  // 100 .. 1540 s, 24 s a division
    const double expected[][2] = {{76, 1516}, {52, 1492}, {51, 1491}, {50, 1490}};
    for (const auto& e : expected) {
        view.ScrollLeft();
        EXPECT_DOUBLE_EQ(view.ViewStart(), e[0]);
        EXPECT_DOUBLE_EQ(view.ViewEnd(), e[1]);
    }
    view.ScrollRight();
    EXPECT_DOUBLE_EQ(view.ViewStart(), 74);
    view.CenterOnTime(23, 59, 0);
    EXPECT_DOUBLE_EQ(view.ViewEnd(), 86400);
    view.ScrollRight();
    EXPECT_DOUBLE_EQ(view.ViewEnd(), 86400);
}

TEST(ChartView, CenterOnTimePlacesTheCursor) {
    ChartView view = MakeView();
    view.ZoomToSelection(20, 36);
    const auto cursor = view.CenterOnTime(12, 0, 0);
    ASSERT_TRUE(cursor);
    EXPECT_DOUBLE_EQ(view.ViewStart(), 43200 - 720);
    EXPECT_EQ(cursor->first, 500);
    EXPECT_EQ(cursor->second, 150);
    EXPECT_FALSE(view.CenterOnTime(24, 0, 1));
    EXPECT_DOUBLE_EQ(view.ViewStart(), 43200 - 720);
}

TEST(ChartView, ValueTransformsAndLabels) {
    const ChartView view = MakeView();
    const ChannelScale reactive{3000, -1200, 100};
    EXPECT_NEAR(view.Y(reactive, -1200), 310, 1);
    EXPECT_NEAR(view.Y(reactive, 3000), 10, 1);
    EXPECT_NEAR(view.Y(reactive, 0), 310 - 300 * 1200 / 4200, 1);
    EXPECT_DOUBLE_EQ(view.ValueAt(reactive, 310), -12);
    EXPECT_DOUBLE_EQ(view.ValueAt(reactive, 10), 30);
    EXPECT_EQ(ValueLabelText(view.ValueAt(reactive, 310)), "-12.00");
    EXPECT_EQ(ValueLabelText(view.ValueAt(reactive, 10)), "30.0");
    EXPECT_EQ(ValueLabelText(0.998), "1.00");
    EXPECT_EQ(ValueLabelText(0.5), "0.50");
    EXPECT_TRUE((ChannelScale{0, 0, 1}).Empty());
}

// The value axis: a label every second grid line, bottom to top, in physical units; an empty scale has none.
TEST(ChartView, ValueAxisLabelsEverySecondGridLine) {
    const ChartView view = MakeView();
    const std::vector<ValueTick> ticks = ValueTicks(view, ChannelScale{1500, 0, 10});
    const std::vector<ValueTick> expected = {{"0.00", 310}, {"30.0", 250}, {"60.0", 190},
                                             {"90.0", 130}, {"120.0", 70}, {"150.0", 10}};
    EXPECT_EQ(ticks, expected);
    EXPECT_TRUE(ValueTicks(view, ChannelScale{}).empty());
    // Margins of the caller's choice move the plot, and the ticks with it.
    const ChartView wide({0, 0, 990, 330}, ChartMargins{60, 40, 10, 20});
    EXPECT_EQ(wide.Plot(), (ChartRect{60, 40, 980, 310}));
    EXPECT_EQ(ValueTicks(wide, ChannelScale{1500, 0, 10}).back().y, 40);
}

// The cursor's value labels: below a cursor near the client's top, above it elsewhere; wherever the cursor
// stands in the 330-pixel client they stay inside it and read channel 1 to 5 from top to bottom.
TEST(ChartView, CursorLabelsStayInsideTheChart) {
    constexpr std::array<bool, kChartChannels> all{true, true, true, true, true};
    constexpr std::array<bool, kChartChannels> twoAndFive{false, true, false, false, true};
    const struct {
        int y;
        std::array<bool, kChartChannels> labelled;
        std::vector<CursorLabel> labels;
    } cases[] = {
        {30, all, {{0, 33}, {1, 53}, {2, 73}, {3, 93}, {4, 113}}},
        {119, twoAndFive, {{1, 122}, {4, 142}}},
        {120, all, {{4, 100}, {3, 80}, {2, 60}, {1, 40}, {0, 20}}},
        {320, twoAndFive, {{4, 300}, {1, 280}}},
        {200, {}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CursorLabels(c.y, 0, c.labelled), c.labels) << "cursor at " << c.y;
    }
    for (int y = 0; y <= 330; ++y) {
        std::vector<CursorLabel> labels = CursorLabels(y, 0, all);
        ASSERT_EQ(labels.size(), 5u);
        std::sort(labels.begin(), labels.end(),
                  [](const CursorLabel& a, const CursorLabel& b) { return a.top < b.top; });
        for (std::size_t i = 0; i < labels.size(); ++i) {
            EXPECT_EQ(labels[i].channel, static_cast<int>(i)) << "cursor at " << y;
            EXPECT_TRUE(labels[i].top >= 0 && labels[i].top + kLabelHeight <= 330) << "cursor at " << y;
        }
    }
}

}  // namespace
}  // namespace qav::database
