// The arithmetic of the day chart: which part of the day the plot shows, the transforms between time, raw
// values and pixels, the grid's labels, and the zoom and scroll steps. No drawing here.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace qav::database {

inline constexpr int kChartChannels = 5;
inline constexpr int kTimeDivisions = 60;
inline constexpr int kValueDivisions = 10;
inline constexpr uint32_t kDaySeconds = 86400;

struct ChartRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool operator==(const ChartRect&) const = default;
};

// Room around the plot inside the client area for the axes, their labels and the legend.
struct ChartMargins {
    int left = 20;
    int top = 10;
    int right = 10;
    int bottom = 20;
};

// The plot inside the client area, the margins off each side.
ChartRect PlotRectOf(const ChartRect& client, const ChartMargins& margins = {});

// A channel's vertical scale in raw units: its minimum (0 or below) at the plot's bottom, its maximum at the
// top; the divisor turns raw values into physical ones.
struct ChannelScale {
    int32_t maximum = 0;
    int32_t minimum = 0;
    int32_t divisor = 1;

    // A scale of 0..0 draws nothing and gets no cursor label.
    bool Empty() const { return maximum == 0 && minimum == 0; }
};

// One label of the time axis: its text and the pixel column of its tick.
struct TimeLabel {
    QString text;
    int x;
};

class ChartView {
public:
    explicit ChartView(const ChartRect& client, const ChartMargins& margins = {});

    const ChartRect& Client() const { return client_; }
    const ChartRect& Plot() const { return plot_; }
    double ViewStart() const { return viewStart_; }
    double ViewEnd() const { return viewEnd_; }
    double SecondsPerDivision() const { return secondsPerDivision_; }
    float PixelsPerTimeDivision() const { return pxTime_; }
    float PixelsPerValueDivision() const { return pxValue_; }

    // The pixel column of time t (seconds since midnight); t is not limited to the view.
    int X(double t) const;
    // The pixel row of raw value v on `scale`; the scale must not be empty.
    int Y(const ChannelScale& scale, int32_t v) const;
    // The physical value at pixel row y on `scale`.
    double ValueAt(const ChannelScale& scale, int y) const;
    // The time of day at pixel column x, as the cursor shows it: "00:00:00" before midnight, "24:00:00"
    // after.
    QString TimeTextAt(int x) const;
    // Seconds since midnight at pixel column x, not limited.
    double TimeAt(int x) const;

    // The seven labelled ticks (every ten divisions) of the time axis.
    std::array<TimeLabel, 7> TimeLabels() const;

    // View steps; each recomputes the seconds per division.
    void ZoomIn(int pivotX);
    void ZoomOut(int pivotX);
    void ZoomToSelection(int x1, int x2);
    void ScrollLeft();
    void ScrollRight();
    void ShowWholeDay();
    // Centres the view on a time of day, keeping its span; the cursor's pixel position on success, nothing
    // (and no change) for a time outside the day.
    std::optional<std::pair<int, int>> CenterOnTime(int hour, int minute, int second);

private:
    void ViewChanged();

    ChartRect client_;
    ChartRect plot_;
    float pxTime_;
    float pxValue_;
    uint32_t rangeStart_ = 0;
    uint32_t rangeEnd_ = kDaySeconds;
    double viewStart_ = 0;
    double viewEnd_ = kDaySeconds;
    double secondsPerDivision_ = kDaySeconds / kTimeDivisions;
};

// A value label's text: two decimals below 1, one from 1 up.
QString ValueLabelText(double value);

// One label of a channel's value axis: its text and the pixel row of its grid line.
struct ValueTick {
    QString text;
    int y;

    bool operator==(const ValueTick&) const = default;
};

// The value axis of `scale` on `view`: a label at every second grid line, bottom to top, in physical units.
std::vector<ValueTick> ValueTicks(const ChartView& view, const ChannelScale& scale);

// The height of a label box of the chart.
inline constexpr int kLabelHeight = 20;

// One value label of the information cursor: its channel and the top of its box.
struct CursorLabel {
    int channel;
    int top;

    bool operator==(const CursorLabel&) const = default;
};

// The value labels of a cursor at pixel row `cursorY`, one per labelled channel (shown, with a scale that is
// not empty), in the order they are stacked away from the cursor. They go above the cursor, unless it is so
// near the client's top that the time label and five value labels would not fit there; either way they read
// channel 1 to 5 from top to bottom.
std::vector<CursorLabel> CursorLabels(int cursorY, int clientTop,
                                      const std::array<bool, kChartChannels>& labelled);

}  // namespace qav::database
