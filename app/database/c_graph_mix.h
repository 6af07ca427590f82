// CGraphMix: the day chart of the database dialog. Up to five curves on a 24-hour time axis, drawn into one
// layer each and composed over the grid layer when painted; zoom, scroll, zoom to a dragged range and an
// information cursor that reads the time and each curve's value. The moments an alarm came up are marked
// on the time axis, and the cursor names the alarm it stands on. Above the plot a legend names each shown
// channel in its colour after the day's caption; at the left a value axis gives the first shown channel's
// scale, in its colour.
#pragma once

#include <QColor>
#include <QImage>
#include <QStringList>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "chart_view.h"
#include "history_rules.h"
#include "plot_pen.h"

namespace qav::database {

class CGraphMix : public QWidget {
    Q_OBJECT
public:
    enum Mode { MODE_NONE = 0, MODE_CURSOR = 1, MODE_ZOOM = 2, MODE_SELECT = 4 };
    // Channel k's physical value at time t (seconds since midnight), nothing where the day has none.
    using ValueSource = std::function<std::optional<double>(int k, double t)>;

    // The layers are made once, for `size`; the chart keeps that size.
    CGraphMix(QSize size, QWidget* parent = nullptr);

    const ChartView& View() const { return view_; }
    Mode ToolMode() const { return mode_; }
    QPoint Cursor() const { return cursor_; }
    const QString& Caption() const { return caption_; }

    void DrawGrid();
    void ClearChannelLayers();
    // Every curve restarts from the bottom of the plot at time t.
    void ResetPens(double t);
    // Channel k's curve goes on to raw value v at time t, in `color`.
    void PlotPoint(int k, int32_t v, double t, QColor color);
    void SetChannelColor(int k, QColor color, bool repaint);
    void ShowChannel(int k, bool shown);
    bool ChannelShown(int k) const { return shown_[static_cast<std::size_t>(k)]; }
    void SetMaxima(const std::array<int32_t, kChartChannels>& maxima);
    void SetMinima(const std::array<int32_t, kChartChannels>& minima);
    void SetDivisors(const std::array<int32_t, kChartChannels>& divisors);
    const ChannelScale& Scale(int k) const { return scales_[static_cast<std::size_t>(k)]; }
    // Returns the previous width.
    int SetLineWidth(int width);
    void SetCaption(const QString& caption);
    // The legend's channel names.
    void SetChannelNames(const std::array<QString, kChartChannels>& names);
    // Where the information cursor reads each channel's value at its time.
    void SetValueSource(ValueSource source);
    // The texts the cursor shows now: its time, then the value of each shown channel with a scale, channel 1
    // to 5 ("—" where the day has none), for tests.
    QStringList CursorTexts() const;
    void SetAlarmMarks(std::vector<AlarmEvent> marks);
    void SetMode(Mode mode);

    void ZoomIn();
    void ZoomOut();
    void ZoomToSelection(int x1, int x2);
    void ScrollLeft();
    void ScrollRight();
    void ShowWholeDay();
    // False for a time outside the day.
    bool CenterOnTime(int hour, int minute, int second);
    void RefreshChart() { update(); }

    // The chart as painted now, for tests.
    QImage Composed();

signals:
    // The view changed by the operator's mouse or wheel: the owner plots the records again.
    void viewChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void FinishCurves();
    void PaintOverlay(QPainter& painter);
    void PaintCursor(QPainter& painter);
    void PaintAlarmMarks(QPainter& painter);
    void PaintLegend(QPainter& painter);
    void PaintValueAxis(QPainter& painter);
    std::array<bool, kChartChannels> Labelled() const;
    QString CursorValueText(int k) const;
    void ViewStep();

    ChartView view_;
    QColor background_{255, 255, 240};
    QColor gridColor_{Qt::black};
    std::array<QColor, kChartChannels> colors_{};
    std::array<ChannelScale, kChartChannels> scales_{};
    std::array<bool, kChartChannels> shown_{true, true, true, true, true};
    QImage grid_;
    QImage composed_;  // kept, so that painting allocates nothing
    std::array<QImage, kChartChannels> layers_;
    std::array<PlotPen, kChartChannels> pens_;
    std::array<QColor, kChartChannels> penColors_{};
    std::array<bool, kChartChannels> pending_{};
    Mode mode_ = MODE_NONE;
    QPoint cursor_;
    QRect selection_;
    bool selecting_ = false;
    QPoint selectionStart_;
    QString caption_;
    std::array<QString, kChartChannels> names_;
    ValueSource values_;
    int lineWidth_ = 1;
    std::vector<AlarmEvent> alarmMarks_;
};

}  // namespace qav::database
