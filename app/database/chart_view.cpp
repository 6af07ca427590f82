/*
 * Converts between seconds of the day, raw channel values and pixels of a fixed plot rectangle,
 * and keeps the shown window viewStart_ to viewEnd_ inside rangeStart_ to rangeEnd_. Every change
 * to the window ends in ViewChanged, which snaps near-whole ends and recomputes the seconds per
 * division that X, TimeAt, TimeLabels and CenterOnTime read. ViewChanged must therefore follow any
 * edit of the window. Free functions build the value axis ticks, the value texts and the positions
 * of the cursor labels.
 */
#include "chart_view.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace qav::database {

namespace {

// Each zoom step divides or multiplies the span by 1.3.
constexpr double kZoomFactor = 1.3;
// Below this span the zoom stops, so the view keeps at least a minute.
constexpr double kSmallestZoomSpan = 78;
// A dragged selection narrower than 60 seconds is widened.
constexpr double kSmallestSelection = 60;

int Trunc(double value) {
    return static_cast<int>(value);
}

// Zooming in and out again leaves rounding noise such as 86399.999999999985, which the whole seconds the
// grid and the transforms take would turn into a second less.
double SnapToSecond(double t) {
    const double whole = std::round(t);
    return std::abs(t - whole) < 1e-6 ? whole : t;
}

}  // namespace

ChartRect PlotRectOf(const ChartRect& client, const ChartMargins& margins) {
    return {client.left + margins.left, client.top + margins.top, client.right - margins.right,
            client.bottom - margins.bottom};
}

ChartView::ChartView(const ChartRect& client, const ChartMargins& margins)
    : client_(client),
      plot_(PlotRectOf(client, margins)),
      pxTime_(static_cast<float>(plot_.Width()) / kTimeDivisions),
      pxValue_(static_cast<float>(plot_.Height()) / kValueDivisions) {
    ViewChanged();
}

void ChartView::ViewChanged() {
    viewStart_ = SnapToSecond(viewStart_);
    viewEnd_ = SnapToSecond(viewEnd_);
    secondsPerDivision_ =
        static_cast<float>(Trunc(viewEnd_) - Trunc(viewStart_)) / static_cast<float>(kTimeDivisions);
}

int ChartView::X(double t) const {
    // Example: with a view start of 3600, 60 seconds per division, 10 pixels per division and
    // plot.left = 70, t = 3900 maps to 300 / 60 * 10 + 70 = 120.
    return Trunc((t - Trunc(viewStart_)) / secondsPerDivision_ * pxTime_ + plot_.left);
}

int ChartView::Y(const ChannelScale& scale, int32_t v) const {
    // The span is |minimum| + maximum, and the zero line sits |minimum| / span of the height above
    // the bottom. Example: minimum -50, maximum 150 and height 200 put zero at bottom - 50, and v
    // = 100 at bottom - 150.
    const float span =
        static_cast<float>(std::abs(static_cast<int64_t>(scale.minimum))) + static_cast<float>(scale.maximum);
    const float height = kValueDivisions * pxValue_;
    const int y0 = Trunc(static_cast<float>(plot_.bottom) -
                         height * static_cast<float>(std::abs(static_cast<int64_t>(scale.minimum))) / span);
    return Trunc(static_cast<float>(y0) - height * static_cast<float>(v) / span);
}

double ChartView::ValueAt(const ChannelScale& scale, int y) const {
    const double low = std::abs(static_cast<double>(scale.minimum));
    const double divisor = scale.divisor == 0 ? 1 : scale.divisor;
    // Inverts Y, then divides by the divisor. A divisor of 0 is treated as 1.
    return (static_cast<float>(plot_.bottom - y) / pxValue_ * (low + scale.maximum) / kValueDivisions - low) /
           divisor;
}

double ChartView::TimeAt(int x) const {
    return static_cast<float>(x - plot_.left) / pxTime_ * secondsPerDivision_ + Trunc(viewStart_);
}

QString ChartView::TimeTextAt(int x) const {
    const double t = TimeAt(x);
    if (t < 0) {
        return QStringLiteral("00:00:00");
    }
    if (t > kDaySeconds) {
        return QStringLiteral("24:00:00");
    }
    const int s = Trunc(t);
    return QString::asprintf("%.2d:%.2d:%.2d", s / 3600, s % 3600 / 60, s % 60);
}

std::array<TimeLabel, 7> ChartView::TimeLabels() const {
    std::array<TimeLabel, 7> labels;
    // Labels show hours:minutes for a window of an hour or more, and minutes:seconds below that.
    const bool hours = viewEnd_ - viewStart_ >= 3600;
    for (int k = 0; k < 7; ++k) {
        const int j = k * 10;
        const float t =
            static_cast<float>(Trunc(viewEnd_) - Trunc(viewStart_)) * static_cast<float>(j) / kTimeDivisions +
            static_cast<float>(Trunc(viewStart_));
        const int h = Trunc(t / 3600);
        const int mi = Trunc((t - 3600.0f * static_cast<float>(h)) / 60);
        const int s = Trunc(t - 3600.0f * static_cast<float>(h) - 60.0f * static_cast<float>(mi));
        labels[static_cast<std::size_t>(k)] = {
            hours ? QString::asprintf("%.2d:%.2d", h, mi) : QString::asprintf("%.2d:%.2d", mi, s),
            Trunc(plot_.left + j * static_cast<double>(pxTime_))};
    }
    return labels;
}

void ChartView::ZoomIn(int pivotX) {
    const double width = kTimeDivisions * static_cast<double>(pxTime_);
    const double pivot = std::clamp<double>(pivotX, plot_.left, plot_.left + width);
    // The pivot's position across the plot as a truncated percentage. That share of the change
    // goes to the start and the rest to the end, keeping the pivot's time near its pixel. Example:
    // pct = 25 and span = 1300 give shrink = 300, so the start moves up by 75 and the end down by
    // 225.
    const int pct = Trunc((pivot - plot_.left) * 100 / width);
    const double span = viewEnd_ - viewStart_;
    const double shrink = span - span / kZoomFactor;
    // Zooming in is refused once the span is 78 seconds or less, though the window is still
    // recomputed.
    if (span > kSmallestZoomSpan) {
        viewEnd_ -= (100 - pct) * shrink / 100;
        viewStart_ += pct * shrink / 100;
    }
    ViewChanged();
}

void ChartView::ZoomOut(int pivotX) {
    const double width = kTimeDivisions * static_cast<double>(pxTime_);
    const double pivot = std::clamp<double>(pivotX, plot_.left, plot_.left + width);
    const int pct = Trunc((pivot - plot_.left) * 100 / width);
    const double span = viewEnd_ - viewStart_;
    const double grow = span * kZoomFactor - span;
    // Zooming out happens only while the range is wider than the span. Each end is clamped to the
    // range, so at an edge the window grows on one side only.
    if (rangeEnd_ - rangeStart_ > span) {
        viewEnd_ = std::min<double>(viewEnd_ + (100 - pct) * grow / 100, rangeEnd_);
        viewStart_ = std::max<double>(viewStart_ - pct * grow / 100, rangeStart_);
    }
    ViewChanged();
}

void ChartView::ZoomToSelection(int x1, int x2) {
    x1 = std::max(x1, plot_.left);
    x2 = std::min(x2, Trunc(plot_.left + kTimeDivisions * static_cast<double>(pxTime_)));
    auto timeOf = [this](int x) {
        return Trunc(static_cast<float>(x - plot_.left) / pxTime_ * secondsPerDivision_ + viewStart_);
    };
    int t1 = std::max(timeOf(x1), static_cast<int>(rangeStart_));
    int t2 = std::min(timeOf(x2), static_cast<int>(rangeEnd_));
    if (t2 - t1 < kSmallestSelection) {
        // Widened to a minute, on each side only as far as the day goes.
        const int half = (static_cast<int>(kSmallestSelection) - (t2 - t1)) / 2;
        t1 = std::max(t1 - half, static_cast<int>(rangeStart_));
        if (t2 + half <= static_cast<int>(rangeEnd_)) {
            t2 += half;
        }
    }
    viewStart_ = t1;
    viewEnd_ = t2;
    ViewChanged();
}

void ChartView::ScrollLeft() {
    if (viewStart_ > rangeStart_) {
        // Near the start of the day the view creeps by a second, so it never leaves the day.
        const double step = viewStart_ > 3 * secondsPerDivision_ ? secondsPerDivision_ : 1;
        viewStart_ -= step;
        viewEnd_ -= step;
    }
    ViewChanged();
}

void ChartView::ScrollRight() {
    if (viewEnd_ < rangeEnd_) {
        // Creeps by one second once the end is within three divisions of the range end.
        const double step = viewEnd_ < rangeEnd_ - 3 * secondsPerDivision_ ? secondsPerDivision_ : 1;
        viewStart_ += step;
        viewEnd_ += step;
    }
    ViewChanged();
}

void ChartView::ShowWholeDay() {
    viewStart_ = rangeStart_;
    viewEnd_ = rangeEnd_;
    ViewChanged();
}

std::optional<std::pair<int, int>> ChartView::CenterOnTime(int hour, int minute, int second) {
    const int t = 3600 * hour + 60 * minute + second;
    // A time outside the range changes nothing.
    if (t > static_cast<int>(rangeEnd_) || t < static_cast<int>(rangeStart_)) {
        return std::nullopt;
    }
    const double half = (viewEnd_ - viewStart_) / 2;
    // Clamping at an edge shortens the window rather than shifting it, so t may then lie off
    // centre.
    viewStart_ = std::max<double>(t - half, rangeStart_);
    viewEnd_ = std::min<double>(t + half, rangeEnd_);
    ViewChanged();
    return std::make_pair(Trunc((t - viewStart_) * pxTime_ / secondsPerDivision_) + plot_.left,
                          plot_.Height() / 2);
}

QString ValueLabelText(double value) {
    // Values below 1, negatives included, get two decimals; all others get one.
    return value < 1 ? QString::asprintf("%.2f", value) : QString::asprintf("%.1f", value);
}

std::vector<ValueTick> ValueTicks(const ChartView& view, const ChannelScale& scale) {
    std::vector<ValueTick> ticks;
    if (scale.Empty()) {
        return ticks;
    }
    const ChartRect& plot = view.Plot();
    // A label every second division, starting at the bottom of the plot.
    for (int i = 0; i <= kValueDivisions; i += 2) {
        const int y =
            Trunc(static_cast<float>(plot.bottom) - static_cast<float>(i) * view.PixelsPerValueDivision());
        ticks.push_back({ValueLabelText(view.ValueAt(scale, y)), y});
    }
    return ticks;
}

std::vector<CursorLabel> CursorLabels(int cursorY, int clientTop,
                                      const std::array<bool, kChartChannels>& labelled) {
    // Above the cursor there must be room for the time label and five value labels, 20 pixels each.
    const bool below = cursorY - 6 * kLabelHeight < clientTop;
    std::vector<CursorLabel> labels;
    for (int position = 1; position <= kChartChannels; ++position) {
        // Below the cursor, channels go in index order downward from 3 pixels below it. Above the
        // cursor, they are taken in reverse and stacked upward, so the lowest index ends up
        // highest.
        const int k = below ? position - 1 : kChartChannels - position;
        if (!labelled[static_cast<std::size_t>(k)]) {
            continue;
        }
        const int n = static_cast<int>(labels.size()) + 1;
        labels.push_back({k, below ? cursorY + 3 + kLabelHeight * (n - 1) : cursorY - kLabelHeight * n});
    }
    return labels;
}

}  // namespace qav::database
