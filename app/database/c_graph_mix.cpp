/*
 * Draws a day chart as a fixed-size widget built from three kinds of image. A grid image is
 * redrawn whenever the ChartView's window changes. Each channel has its own transparent image,
 * filled with the line segments that PlotPoint hands to that channel's pen. An overlay of alarm
 * marks, legend, value axis and the cursor or selection is painted afresh on every paint. Drawing
 * of curves is deferred: PlotPoint only records segments and marks the channel pending, and
 * Composed flushes them into the layers before it stacks the grid, the shown layers and the
 * overlay. Mouse and wheel input move the cursor or selection, or change the view. Each view
 * change made by the operator ends in viewChanged, and the owner's replotting is what refills the
 * layers.
 */
#include "c_graph_mix.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QStringList>
#include <QWheelEvent>
#include <algorithm>

#include "QAV508DLL.h"

namespace qav::database {

namespace {

const QColor kCursorColor(0, 0, 255);
const QColor kAlarmColor(220, 0, 0);
// A cursor this close to an alarm's mark names the alarm.
constexpr int kAlarmPickPixels = 3;

// Room for the value axis's labels at the left, the caption and legend (two lines) above, the time labels
// below.
ChartMargins MarginsFor(const QFontMetrics& metrics) {
    // The bottom margin is at least 20 pixels, even with a small font.
    return {metrics.horizontalAdvance(QStringLiteral("-0000.00")) + 8, 2 * metrics.lineSpacing() + 6, 10,
            std::max(20, metrics.lineSpacing() + 6)};
}

QImage TransparentLayer(QSize size) {
    // Premultiplied ARGB, so that each layer can be cleared to transparent and drawn over the
    // opaque grid, letting the grid show through.
    QImage layer(size, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    return layer;
}

}  // namespace

CGraphMix::CGraphMix(QSize size, QWidget* parent)
    : QWidget(parent),
      view_({0, 0, size.width(), size.height()}, MarginsFor(QFontMetrics(font()))),
      grid_(size, QImage::Format_RGB32) {
    // The grid and every layer are allocated once, for this size. Fixing the widget's size keeps
    // them matching the widget.
    setFixedSize(size);
    // Tracking delivers move events without a pressed button, which mouseMoveEvent needs in order
    // to switch the pointer shape and take focus on hover.
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    for (QImage& layer : layers_) {
        layer = TransparentLayer(size);
    }
    DrawGrid();
}

void CGraphMix::DrawGrid() {
    const ChartRect& plot = view_.Plot();
    QPainter p(&grid_);
    p.setFont(font());  // a painter on an image starts with the application's font, not the chart's
    p.fillRect(grid_.rect(), background_);
    p.setPen(QPen(gridColor_, 1));
    p.drawLine(plot.left, plot.top, plot.left, plot.bottom);
    const float pxValue = view_.PixelsPerValueDivision();
    // Value ticks run from the first division up to kValueDivisions. Divisions 5 and 10 get a
    // 15-pixel tick and a dashed grid line across the plot; the others get a 5-pixel tick. The
    // solid pen is restored after each dashed line.
    for (int i = 1; i <= kValueDivisions; ++i) {
        const int y = static_cast<int>(static_cast<float>(plot.bottom) - static_cast<float>(i) * pxValue);
        if (i == 5 || i == 10) {
            p.drawLine(plot.left - 15, y, plot.left, y);
            p.setPen(QPen(gridColor_, 1, Qt::DashLine));
            p.drawLine(plot.left, y, plot.right, y);
            p.setPen(QPen(gridColor_, 1));
        } else {
            p.drawLine(plot.left - 5, y, plot.left, y);
        }
    }
    p.drawLine(plot.left, plot.bottom, plot.right, plot.bottom);
    // Each time division gets a 5-pixel tick, and every tenth gets a 10-pixel one, matching the
    // labels that TimeLabels places every ten divisions.
    for (int j = 0; j <= kTimeDivisions; ++j) {
        const int x = static_cast<int>(plot.left + j * static_cast<double>(view_.PixelsPerTimeDivision()));
        p.drawLine(x, plot.bottom, x, plot.bottom - (j % 10 == 0 ? 10 : 5));
    }
    const int width = grid_.width();
    const QFontMetrics metrics(font());
    for (const TimeLabel& label : view_.TimeLabels()) {
        // The label box is centred on label.x with 2 spare pixels on each side, then shifted to
        // stay inside the image. Example: a 40-pixel-wide label at x = 10 has half = 22, so its
        // left edge is at -12 and the box is moved to 0.
        const int half = metrics.horizontalAdvance(label.text) / 2 + 2;
        QRect box(label.x - half, plot.bottom + 2, 2 * half, grid_.height() - plot.bottom - 2);
        if (box.left() < 0) {
            box.moveLeft(0);
        } else if (box.left() + box.width() > width) {
            box.moveLeft(width - box.width());
        }
        p.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, label.text);
    }
}

void CGraphMix::ClearChannelLayers() {
    for (std::size_t k = 0; k < layers_.size(); ++k) {
        layers_[k].fill(Qt::transparent);
        // The segments returned by Take are discarded, so that a cleared layer cannot have old
        // segments flushed into it later.
        pens_[k].Take();
        pending_[k] = false;
    }
}

void CGraphMix::ResetPens(double t) {
    for (PlotPen& pen : pens_) {
        // Every pen starts at (X(t), plot.bottom), so each curve's first segment rises from the
        // bottom of the plot.
        pen.MoveTo(view_.X(t), view_.Plot().bottom);
    }
}

void CGraphMix::PlotPoint(int k, int32_t v, double t, QColor color) {
    const auto i = static_cast<std::size_t>(k);
    // A channel whose scale is Empty plots nothing and never becomes pending.
    if (scales_[i].Empty()) {
        return;
    }
    const ChartRect& plot = view_.Plot();
    // Times before the whole second of the view start are drawn at the view start, which X maps to
    // plot.left.
    t = std::max(t, static_cast<double>(static_cast<int>(view_.ViewStart())));
    const int x = view_.X(t);
    pens_[i].LineTo(x, view_.Y(scales_[i], v), plot.left < x && x < plot.right);
    // Only the last colour given before a flush is used for all of that channel's pending
    // segments.
    penColors_[i] = color;
    pending_[i] = true;
}

void CGraphMix::FinishCurves() {
    for (std::size_t k = 0; k < layers_.size(); ++k) {
        if (!pending_[k]) {
            continue;
        }
        pending_[k] = false;
        // Take also empties the pen, so each segment is drawn once. Each channel's segments go out
        // in a single drawLines call.
        const std::vector<PlotLine> lines = pens_[k].Take();
        if (lines.empty()) {
            continue;
        }
        std::vector<QLine> qlines;
        qlines.reserve(lines.size());
        for (const PlotLine& l : lines) {
            qlines.emplace_back(l.x1, l.y1, l.x2, l.y2);
        }
        QPainter p(&layers_[k]);
        // Round caps and joins make wide segments meet without gaps.
        p.setPen(QPen(penColors_[k], lineWidth_, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLines(qlines.data(), static_cast<int>(qlines.size()));
    }
}

void CGraphMix::SetChannelColor(int k, QColor color, bool repaint) {
    // colors_ feed only the legend, the value axis and the cursor labels, all of which are painted
    // by the overlay, so update() is enough. Curves keep the colour passed to PlotPoint until they
    // are plotted again.
    colors_[static_cast<std::size_t>(k)] = color;
    if (repaint) {
        update();
    }
}

void CGraphMix::ShowChannel(int k, bool shown) {
    // No repaint happens here. A hidden channel keeps its layer and is composed again once shown.
    // It also drops out of Labelled.
    shown_[static_cast<std::size_t>(k)] = shown;
}

void CGraphMix::SetMaxima(const std::array<int32_t, kChartChannels>& maxima) {
    for (std::size_t k = 0; k < scales_.size(); ++k) {
        scales_[k].maximum = maxima[k];
    }
}

void CGraphMix::SetMinima(const std::array<int32_t, kChartChannels>& minima) {
    for (std::size_t k = 0; k < scales_.size(); ++k) {
        scales_[k].minimum = minima[k];
    }
}

void CGraphMix::SetDivisors(const std::array<int32_t, kChartChannels>& divisors) {
    for (std::size_t k = 0; k < scales_.size(); ++k) {
        scales_[k].divisor = divisors[k];
    }
}

int CGraphMix::SetLineWidth(int width) {
    // The new width applies from the next flush in FinishCurves on; segments already drawn keep
    // their old width.
    return std::exchange(lineWidth_, width);
}

void CGraphMix::SetCaption(const QString& caption) {
    caption_ = caption;
}

void CGraphMix::SetChannelNames(const std::array<QString, kChartChannels>& names) {
    names_ = names;
}

void CGraphMix::SetValueSource(ValueSource source) {
    values_ = std::move(source);
}

void CGraphMix::SetAlarmMarks(std::vector<AlarmEvent> marks) {
    alarmMarks_ = std::move(marks);
}

void CGraphMix::SetMode(Mode mode) {
    // Every mode change puts the cursor back at (100, 100).
    cursor_ = QPoint(100, 100);
    mode_ = mode;
    update();
}

void CGraphMix::ZoomIn() {
    // Zooms around the cursor's x. Only the grid is redrawn; the curves stay as plotted until the
    // owner replots.
    view_.ZoomIn(cursor_.x());
    DrawGrid();
}

void CGraphMix::ZoomOut() {
    view_.ZoomOut(cursor_.x());
    DrawGrid();
}

void CGraphMix::ZoomToSelection(int x1, int x2) {
    view_.ZoomToSelection(x1, x2);
    DrawGrid();
}

void CGraphMix::ScrollLeft() {
    view_.ScrollLeft();
    DrawGrid();
}

void CGraphMix::ScrollRight() {
    view_.ScrollRight();
    DrawGrid();
}

void CGraphMix::ShowWholeDay() {
    view_.ShowWholeDay();
    DrawGrid();
}

bool CGraphMix::CenterOnTime(int hour, int minute, int second) {
    // Outside the range, mode, cursor and view are all left unchanged. On success the chart
    // switches to cursor mode with the cursor at t's x, halfway down the plot's height.
    const auto cursor = view_.CenterOnTime(hour, minute, second);
    if (!cursor) {
        return false;
    }
    mode_ = MODE_CURSOR;
    cursor_ = QPoint(cursor->first, cursor->second);
    DrawGrid();
    return true;
}

QImage CGraphMix::Composed() {
    // Pending segments are flushed first, so the image shows everything plotted so far.
    FinishCurves();
    // Reallocated only when the size differs, which happens on the first call. The opaque grid
    // drawn at (0, 0) covers the whole image, so no clearing is needed.
    if (composed_.size() != grid_.size()) {
        composed_ = QImage(grid_.size(), QImage::Format_RGB32);
    }
    QPainter p(&composed_);
    p.setFont(font());
    p.drawImage(0, 0, grid_);
    for (std::size_t k = 0; k < layers_.size(); ++k) {
        if (shown_[k]) {
            p.drawImage(0, 0, layers_[k]);
        }
    }
    PaintOverlay(p);
    return composed_;
}

void CGraphMix::paintEvent(QPaintEvent*) {
    QPainter(this).drawImage(0, 0, Composed());
}

void CGraphMix::PaintOverlay(QPainter& p) {
    PaintAlarmMarks(p);
    PaintLegend(p);
    PaintValueAxis(p);
    if (mode_ == MODE_CURSOR) {
        PaintCursor(p);
    } else if (mode_ == MODE_SELECT && !selection_.isEmpty()) {
        // Dotted and inverting, so it shows on any curve.
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p.setPen(QPen(Qt::white, 1, Qt::DotLine));
        p.drawRect(selection_);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
}

void CGraphMix::PaintAlarmMarks(QPainter& p) {
    const ChartRect& plot = view_.Plot();
    p.setPen(Qt::NoPen);
    p.setBrush(kAlarmColor);
    // Only a mark that lands on the same pixel column as the previously drawn mark is skipped.
    // Marks outside the plot's left and right edges are never drawn.
    int lastX = -1;
    for (const AlarmEvent& mark : alarmMarks_) {
        const int x = view_.X(mark.seconds);
        if (x < plot.left || x > plot.right || x == lastX) {
            continue;
        }
        lastX = x;
        // A small wedge standing on the time axis, clear of the labels below it.
        const QPoint triangle[] = {{x, plot.bottom}, {x - 3, plot.bottom - 7}, {x + 3, plot.bottom - 7}};
        p.drawPolygon(triangle, 3);
    }
    p.setBrush(Qt::NoBrush);
}

std::array<bool, kChartChannels> CGraphMix::Labelled() const {
    std::array<bool, kChartChannels> labelled{};
    for (std::size_t i = 0; i < labelled.size(); ++i) {
        // A channel is labelled when it is shown and its scale is not Empty. The legend, the value
        // axis and the cursor labels all use this test.
        labelled[i] = shown_[i] && !scales_[i].Empty();
    }
    return labelled;
}

void CGraphMix::PaintLegend(QPainter& p) {
    // Above the plot, so that nothing covers a curve: the caption, then each channel in its colour, on as
    // many of the margin's two lines as they need; a name that finds no room on them is cut short.
    const QFontMetrics metrics(font());
    const int line = metrics.lineSpacing();
    const int swatch = metrics.ascent() - 2;
    const int right = width() - 4;
    // The y at which the legend's second line starts. place moves to that line only when an item
    // overflows, is not already at the line's start, and is still on the first line. On the second
    // line, items are cut to whatever room is left, possibly 0.
    const int lastLine = 2 + line + 2;
    QPoint at(4, 2);
    // Where an item of `itemWidth` goes, and the width it may take there.
    const auto place = [&](int itemWidth) {
        if (at.x() + itemWidth > right && at.x() > 4 && at.y() < lastLine) {
            at = QPoint(4, at.y() + line + 2);
        }
        const QPoint placed = at;
        const int room = std::max(0, std::min(itemWidth, right - at.x()));
        // Items are separated by one and a half swatch widths; for example, a 10-pixel swatch
        // leaves a 15-pixel gap.
        at.rx() += room + 3 * swatch / 2;
        return std::make_pair(placed, room);
    };
    if (!caption_.isEmpty()) {
        const auto [c, room] = place(metrics.horizontalAdvance(caption_));
        p.setPen(Qt::black);
        const bool cut = room < metrics.horizontalAdvance(caption_);
        p.drawText(QRect(c, QSize(room + 4, line)), Qt::AlignLeft | Qt::AlignVCenter,
                   cut ? metrics.elidedText(caption_, Qt::ElideRight, room) : caption_);
    }
    const std::array<bool, kChartChannels> labelled = Labelled();
    for (std::size_t k = 0; k < labelled.size(); ++k) {
        if (!labelled[k] || names_[k].isEmpty()) {
            continue;
        }
        const auto [e, room] = place(swatch + 4 + metrics.horizontalAdvance(names_[k]));
        // A name with no room beyond its swatch is dropped together with the swatch, so no swatch
        // appears without its name.
        if (room <= swatch + 4) {
            continue;
        }
        // The swatch is centred vertically in the line.
        p.fillRect(QRect(e.x(), e.y() + (line - swatch) / 2, swatch, swatch), colors_[k]);
        p.setPen(colors_[k].darker(130));
        const int textRoom = room - swatch - 4;
        const bool cut = textRoom < metrics.horizontalAdvance(names_[k]);
        p.drawText(QRect(e.x() + swatch + 4, e.y(), textRoom + 4, line), Qt::AlignLeft | Qt::AlignVCenter,
                   cut ? metrics.elidedText(names_[k], Qt::ElideRight, textRoom) : names_[k]);
    }
}

void CGraphMix::PaintValueAxis(QPainter& p) {
    // The first shown channel's scale; the others are read with the cursor.
    const std::array<bool, kChartChannels> labelled = Labelled();
    // The axis uses the lowest-numbered labelled channel. With none labelled, no labels are drawn.
    const auto axis = std::find(labelled.begin(), labelled.end(), true);
    if (axis == labelled.end()) {
        return;
    }
    const auto k = static_cast<std::size_t>(axis - labelled.begin());
    const QFontMetrics metrics(font());
    const int left = view_.Plot().left;
    p.setPen(colors_[k].darker(130));
    for (const ValueTick& tick : ValueTicks(view_, scales_[k])) {
        // Each label is right-aligned into a box that ends 6 pixels left of the plot, and is
        // centred on its tick's y.
        const QRect box(0, tick.y - metrics.height() / 2, left - 6, metrics.height());
        p.drawText(box, Qt::AlignRight | Qt::AlignVCenter, tick.text);
    }
}

QString CGraphMix::CursorValueText(int k) const {
    // Without a value source, or where the source has no value, the text is "—".
    const std::optional<double> value = values_ ? values_(k, view_.TimeAt(cursor_.x())) : std::nullopt;
    return value ? ValueLabelText(*value) : QStringLiteral("—");
}

QStringList CGraphMix::CursorTexts() const {
    QStringList texts{view_.TimeTextAt(cursor_.x())};
    const std::array<bool, kChartChannels> labelled = Labelled();
    // Channels are listed in index order, 0 to 4, after the time.
    for (int k = 0; k < kChartChannels; ++k) {
        if (labelled[static_cast<std::size_t>(k)]) {
            texts << CursorValueText(k);
        }
    }
    return texts;
}

void CGraphMix::PaintCursor(QPainter& p) {
    const QRect client = rect();
    p.setPen(QPen(kCursorColor, 1));
    p.drawLine(cursor_.x(), client.top(), cursor_.x(), client.bottom());
    p.drawLine(client.left(), cursor_.y(), client.right(), cursor_.y());

    QString time = view_.TimeTextAt(cursor_.x());
    for (const AlarmEvent& mark : alarmMarks_) {
        // The first mark within 3 pixels of the cursor adds its alarm's description, looked up by
        // mark.alarm. Any later marks are ignored.
        if (std::abs(view_.X(mark.seconds) - cursor_.x()) <= kAlarmPickPixels) {
            time += QStringLiteral("  ") + QString::fromUtf16(dll_nErrInfo[mark.alarm].szDescription);
            break;
        }
    }
    const QFontMetrics metrics(font());
    const int timeWidth = metrics.horizontalAdvance(time) + 6;
    // The time label sits to the right of the cursor line and flips to the left when it would pass
    // the client's right edge.
    int timeLeft = cursor_.x() + 3;
    if (timeLeft + timeWidth > client.right()) {
        timeLeft = cursor_.x() - 3 - timeWidth;
    }
    // Below the legend, on the plot's top edge.
    const QRect timeBox(timeLeft, view_.Plot().top, timeWidth, kLabelHeight);
    p.fillRect(timeBox, background_);
    p.drawText(timeBox, Qt::AlignCenter, time);

    // Each channel's value at the cursor's time, whatever the height of the cursor's line.
    for (const CursorLabel& label : CursorLabels(cursor_.y(), view_.Plot().top, Labelled())) {
        const auto i = static_cast<std::size_t>(label.channel);
        const QString text = CursorValueText(label.channel);
        const int width = metrics.horizontalAdvance(text) + 6;
        // The background strip is 2 pixels shorter than the text box at its top and bottom.
        p.fillRect(QRect(client.right() - 1 - width, label.top + 2, width, kLabelHeight - 4), background_);
        p.setPen(colors_[i].darker(130));
        p.drawText(QRect(client.right() - 1 - width, label.top, width, kLabelHeight),
                   Qt::AlignRight | Qt::AlignVCenter, text);
    }
}

void CGraphMix::ViewStep() {
    emit viewChanged();
    update();
}

void CGraphMix::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    if (mode_ == MODE_CURSOR) {
        cursor_ = event->position().toPoint();
        update();
    } else if (mode_ == MODE_SELECT) {
        // Clears selecting_ so that the drag starts a new selection at its first move, not at the
        // press position.
        selecting_ = false;
    }
}

void CGraphMix::mouseMoveEvent(QMouseEvent* event) {
    setFocus();
    const QPoint at = event->position().toPoint();
    if (mode_ == MODE_ZOOM || mode_ == MODE_SELECT) {
        setCursor(Qt::CrossCursor);
    } else {
        unsetCursor();
    }
    // Dragging needs the left button alone; with any other button also held, nothing changes.
    if (event->buttons() != Qt::LeftButton) {
        return;
    }
    if (mode_ == MODE_CURSOR) {
        cursor_ = at;
        update();
    } else if (mode_ == MODE_SELECT) {
        if (!selecting_) {
            selecting_ = true;
            selectionStart_ = at;
        }
        selection_ = QRect(selectionStart_, at).normalized();
        update();
    }
}

void CGraphMix::leaveEvent(QEvent*) {
    // Leaving the widget abandons the drag and the rectangle, so the later release zooms nothing.
    if (selecting_) {
        selecting_ = false;
        selection_ = {};
        update();
    }
}

void CGraphMix::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    // A left release zooms in around the release point in zoom mode. A right release zooms out in
    // zoom or select mode.
    if (event->button() == Qt::LeftButton && mode_ == MODE_ZOOM) {
        cursor_ = at;
        ZoomIn();
        ViewStep();
    } else if (event->button() == Qt::LeftButton && mode_ == MODE_SELECT && selecting_) {
        selecting_ = false;
        // Only the selection's horizontal extent matters; its height is ignored.
        ZoomToSelection(selection_.left(), selection_.right());
        selection_ = {};
        ViewStep();
    } else if (event->button() == Qt::RightButton && (mode_ == MODE_ZOOM || mode_ == MODE_SELECT)) {
        cursor_ = at;
        ZoomOut();
        ViewStep();
    }
}

void CGraphMix::wheelEvent(QWheelEvent* event) {
    const int delta = event->angleDelta().y();
    if (delta == 0) {
        // A purely horizontal wheel is passed on to the parent.
        event->ignore();
        return;
    }
    const Qt::KeyboardModifiers keys = event->modifiers();
    if (keys == Qt::NoModifier) {
        // A plain wheel scrolls, with a positive delta moving toward earlier times. Ctrl zooms
        // around the pointer. Any other modifier does nothing and emits nothing.
        delta > 0 ? ScrollLeft() : ScrollRight();
    } else if (keys == Qt::ControlModifier) {
        cursor_ = event->position().toPoint();
        delta > 0 ? ZoomIn() : ZoomOut();
    } else {
        return;
    }
    ViewStep();
}

}  // namespace qav::database
