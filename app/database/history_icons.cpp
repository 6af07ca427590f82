/*
 * Paints each HistoryIcon into a 32-by-32 logical pixmap and returns it as an icon together with
 * its size. HistoryIconImage makes a surface of twice that resolution with a device pixel ratio of
 * 2, so Draw works in 32-unit coordinates and the image stays sharp on dense screens. Magnifier
 * and Arrow are shapes that Draw shares: the zoom icon uses one, the two scroll icons the other.
 */
#include "history_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace qav::database {

namespace {

// The logical edge length; every coordinate drawn below lies within 0..32.
constexpr int kSize = 32;

// Draws a lens 16 units across at (5, 5) and a round-capped handle toward the lower right corner;
// the zoom case adds its plus sign inside the lens.
void Magnifier(QPainter& p) {
    p.setPen(QPen(QColor(40, 40, 40), 3));
    p.setBrush(QColor(200, 230, 255));
    p.drawEllipse(QRectF(5, 5, 16, 16));
    p.setPen(QPen(QColor(40, 40, 40), 5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(19, 19), QPointF(27, 27));
}

// One outline serves both directions. For left the tip is at x 5, the head's base at 17 and the
// shaft runs to 27. For right the tip is at 27 and the base at 15, so each head is 12 units long.
void Arrow(QPainter& p, bool left) {
    QPainterPath path;
    const qreal tip = left ? 5 : 27;
    const qreal base = left ? 17 : 15;
    path.moveTo(tip, 16);
    path.lineTo(base, 6);
    path.lineTo(base, 12);
    path.lineTo(left ? 27 : 5, 12);
    path.lineTo(left ? 27 : 5, 20);
    path.lineTo(base, 20);
    path.lineTo(base, 26);
    path.closeSubpath();
    p.setPen(QPen(QColor(20, 60, 120), 1.5));
    p.setBrush(QColor(70, 130, 210));
    p.drawPath(path);
}

void Draw(QPainter& p, HistoryIcon icon) {
    // There is no default case: an enumerator without a case leaves the pixmap transparent.
    switch (icon) {
        case HistoryIcon::Cursor:
            p.setPen(QPen(QColor(0, 0, 255), 2));
            p.drawLine(16, 3, 16, 29);
            p.drawLine(3, 16, 29, 16);
            p.setPen(QPen(QColor(0, 0, 255), 1));
            p.drawRect(QRectF(12, 12, 8, 8));
            break;
        case HistoryIcon::Zoom:
            Magnifier(p);
            p.setPen(QPen(QColor(40, 40, 40), 2));
            p.drawLine(QPointF(9, 13), QPointF(17, 13));
            p.drawLine(QPointF(13, 9), QPointF(13, 17));
            break;
        case HistoryIcon::Select:
            p.setPen(QPen(QColor(40, 40, 40), 1.5, Qt::DashLine));
            p.drawRect(QRectF(3, 7, 26, 18));
            p.setPen(QPen(QColor(40, 40, 40), 2));
            p.drawLine(QPointF(8, 16), QPointF(24, 16));
            p.drawLine(QPointF(8, 12), QPointF(8, 20));
            p.drawLine(QPointF(24, 12), QPointF(24, 20));
            break;
        case HistoryIcon::WholeDay:
            p.setPen(QPen(QColor(40, 40, 40), 1.5));
            p.setBrush(Qt::white);
            p.drawRect(QRectF(3, 5, 26, 22));
            p.setPen(QPen(QColor(200, 0, 0), 2));
            p.drawPolyline(QPolygonF({{5, 22}, {10, 14}, {15, 18}, {20, 9}, {27, 13}}));
            break;
        case HistoryIcon::ScrollLeft:
            Arrow(p, true);
            break;
        case HistoryIcon::ScrollRight:
            Arrow(p, false);
            break;
        case HistoryIcon::Record:
            p.setPen(QPen(QColor(120, 0, 0), 1.5));
            p.setBrush(QColor(220, 30, 30));
            p.drawEllipse(QRectF(6, 6, 20, 20));
            break;
        case HistoryIcon::Pause:
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(60, 60, 60));
            p.drawRect(QRectF(8, 6, 6, 20));
            p.drawRect(QRectF(18, 6, 6, 20));
            break;
        case HistoryIcon::Stop:
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(60, 60, 60));
            p.drawRect(QRectF(7, 7, 18, 18));
            break;
    }
}

}  // namespace

controls::IconImage HistoryIconImage(HistoryIcon icon) {
    // The pixmap is 64 by 64 device pixels; with ratio 2 the painter's coordinates are logical
    // units.
    QPixmap pixmap(kSize * 2, kSize * 2);
    pixmap.setDevicePixelRatio(2);
    // A newly sized QPixmap has undefined content, so it is cleared before painting.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    Draw(p, icon);
    // The painter is ended before the pixmap goes into the QIcon, so the icon gets the finished
    // image.
    p.end();
    // The reported size is the logical 32 by 32, not the 64 device pixels.
    return {QIcon(pixmap), QSize(kSize, kSize)};
}

}  // namespace qav::database
