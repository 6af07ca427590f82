/*
 * Paints lettered plates. ColorsOf turns a PlateLight into a face colour and a lettering colour.
 * Each public picture draws one full-size plate through Plate with a 3.0 corner, then fits its
 * text with FittedText into a rect inset from the sides. ButtonImage also puts a symbol in a
 * square at the left and gives the text the width that remains.
 */
#include "plate_images.h"

#include <QPainterPath>
#include <QPolygonF>

#include "image_paint.h"

namespace qav::panel::paint {

namespace {

struct PlateColors {
    QColor face;
    QColor text;
};

// Off, and any value the switch does not name, fall through to the grey pair below.
PlateColors ColorsOf(PlateLight light) {
    switch (light) {
        case PlateLight::Red:
            return {QColor(0xD3, 0x23, 0x1B), Qt::white};
        case PlateLight::Amber:
            return {QColor(0xF0, 0xB4, 0x22), QColor(0x3A, 0x2A, 0x00)};
        case PlateLight::Green:
            return {QColor(0x2F, 0xA6, 0x3A), Qt::white};
        case PlateLight::Orange:
            return {QColor(0xEC, 0x78, 0x1C), Qt::white};
        case PlateLight::Blue:
            return {QColor(0x2B, 0x5C, 0x93), Qt::white};
        case PlateLight::Off:
            break;
    }
    // Unlit: a grey plate whose lettering is still readable, so the operator knows what would light.
    return {QColor(0xA6, 0xAB, 0xAA), QColor(0x5A, 0x60, 0x5F)};
}

// The text area keeps the full height and takes `margin` off each side; a 100 by 20 plate with
// margin 3 gives x 3 and width 94.
QRectF Inner(QSize size, qreal margin) {
    return QRectF(margin, 0.0, size.width() - 2.0 * margin, size.height());
}

// The symbols of the button faces, in a square `box`.
void PlaySymbol(QPainter& p, const QRectF& box, const QColor& color) {
    // The triangle points right: top-left corner, then the middle of the right side, then the
    // bottom-left corner.
    const QPolygonF triangle{box.topLeft(), QPointF(box.right(), box.center().y()), box.bottomLeft()};
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPolygon(triangle);
}

void StopSymbol(QPainter& p, const QRectF& box, const QColor& color) {
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawRect(box);
}

// A circular arrow: three quarters of a ring ending in a head, as on "reset" keys.
void ResetSymbol(QPainter& p, const QRectF& box, const QColor& color) {
    // The stroke is a fifth of the box and the ring is inset by it, so a 20-pixel box gives a
    // 4-pixel stroke on a 12-pixel ring. FlatCap keeps the arc ends square.
    const qreal pen = box.width() / 5.0;
    const QRectF ring = box.adjusted(pen, pen, -pen, -pen);
    p.setPen(QPen(color, pen, Qt::SolidLine, Qt::FlatCap));
    p.setBrush(Qt::NoBrush);
    p.drawArc(ring, 90 * 16, 270 * 16);
    // The head sits at the top of the ring and points right, where the arc begins.
    const QPointF tip(ring.center().x() + pen * 1.6, ring.top());
    // The head's base is a vertical line through the ring's centre, from 1.4 strokes above the top
    // to 1.4 below it, and its tip is 1.6 strokes to the right.
    const QPolygonF head{tip, QPointF(ring.center().x(), ring.top() - pen * 1.4),
                         QPointF(ring.center().x(), ring.top() + pen * 1.4)};
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPolygon(head);
}

}  // namespace

void LetteredPlate(QPainter& p, QSize size, const QString& text, PlateLight light, int textPixels) {
    const PlateColors colors = ColorsOf(light);
    Plate(p, QRectF(QPointF(0, 0), size), colors.face, 3.0);
    FittedText(p, Inner(size, 3.0), text, colors.text, textPixels);
}

void AlarmBanner(QPainter& p, QSize size, bool bright) {
    // Dimmed, the banner is the same plate unlit: dark red with muted lettering.
    const QColor face = bright ? QColor(0xE0, 0x22, 0x1A) : QColor(0x74, 0x3A, 0x36);
    const QColor text = bright ? QColor(Qt::white) : QColor(0xB8, 0x8E, 0x8A);
    Plate(p, QRectF(QPointF(0, 0), size), face, 3.0);
    // The lettering is at most 13/20 of the height in integer pixels, so a 30-pixel banner asks
    // for 19.
    FittedText(p, Inner(size, 6.0), QStringLiteral("АВАРИЯ"), text, size.height() * 13 / 20);
}

void ButtonImage(QPainter& p, QSize size, ButtonFace face) {
    PlateColors colors;
    QString text;
    void (*symbol)(QPainter&, const QRectF&, const QColor&) = nullptr;
    switch (face) {
        case ButtonFace::Start:
            colors = ColorsOf(PlateLight::Green);
            text = QStringLiteral("ПУСК");
            symbol = PlaySymbol;
            break;
        case ButtonFace::Stop:
            colors = ColorsOf(PlateLight::Red);
            text = QStringLiteral("СТОП");
            symbol = StopSymbol;
            break;
        case ButtonFace::AlarmReset:
            colors = ColorsOf(PlateLight::Amber);
            text = QStringLiteral("Сброс аварий");
            symbol = ResetSymbol;
            break;
    }
    Plate(p, QRectF(QPointF(0, 0), size), colors.face, 3.0);
    // The symbol square is 0.4 of the height, 4 from the left and centred vertically. For 120 by
    // 40 it is 16 at (4, 12), and the text starts at 22, is 96 wide and asks for 40*11/20 = 22
    // pixels.
    const qreal side = size.height() * 0.4;
    const QRectF symbolBox(4.0, (size.height() - side) / 2.0, side, side);
    // Antialiasing is switched on only for the symbol; restore keeps the hint away from the
    // FittedText call.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    symbol(p, symbolBox, colors.text);
    p.restore();
    const qreal textLeft = symbolBox.right() + 2.0;
    FittedText(p, QRectF(textLeft, 0.0, size.width() - textLeft - 2.0, size.height()), text, colors.text,
               size.height() * 11 / 20);
}

}  // namespace qav::panel::paint
