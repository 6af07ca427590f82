/*
 * Converts between ColorRef and QColor channel by channel and sets themed text roles. Disabled
 * text is the per-channel average of text and background, using integer division: black on white
 * gives (127, 127, 127).
 */
#include "qt_color.h"

namespace qav::controls {

QColor FromColorRef(ColorRef color) {
    return QColor(RedOf(color), GreenOf(color), BlueOf(color));
}

ColorRef ToColorRef(const QColor& color) {
    const QColor rgb = color.toRgb();
    return MakeColorRef(rgb.red(), rgb.green(), rgb.blue());
}

void SetThemedText(QPalette& palette, QPalette::ColorRole role, const QColor& text,
                   const QColor& background) {
    palette.setColor(QPalette::Active, role, text);
    palette.setColor(QPalette::Inactive, role, text);
    const QColor a = text.toRgb();
    const QColor b = background.toRgb();
    palette.setColor(QPalette::Disabled, role,
                     QColor((a.red() + b.red()) / 2, (a.green() + b.green()) / 2, (a.blue() + b.blue()) / 2));
}

}  // namespace qav::controls
