// Conversions between the stored 0x00BBGGRR colours and Qt's colours.
#pragma once

#include <QColor>
#include <QPalette>

#include "color_ref.h"

namespace qav::controls {

// Opaque; the unused high byte is ignored.
QColor FromColorRef(ColorRef color);
// The colour's red, green and blue (alpha is dropped).
ColorRef ToColorRef(const QColor& color);

// Sets a text role of a themed palette: the theme's colour while a control takes input, and half-way to the
// background while it is disabled, so that the operator can tell the two apart.
void SetThemedText(QPalette& palette, QPalette::ColorRole role, const QColor& text, const QColor& background);

}  // namespace qav::controls
