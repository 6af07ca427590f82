// Windows made to fit their screen: a window of no fixed shape bounded by the screen's free area, and a
// window drawn in dialog units given the font that makes it as large as the free area holds, smaller than
// designed on a small screen and larger on a large one.
#pragma once

#include <QFont>
#include <QSize>

namespace qav::panel {

// Room for a window frame and title bar, which are not known before the window is shown.
inline constexpr QSize kWindowFrameAllowance{16, 48};

// A window of no fixed shape: `wanted`, each side made smaller where the available screen area less the
// window frame cannot hold it.
QSize BoundedWindowSize(QSize wanted, QSize available);

// The font, of `font`'s family and style, with the largest size (in quarter points, at most `largest` times
// `font`'s) at which `units` dialog units fit `available` pixels; the smallest size tried when none does.
QFont FontFittingUnits(const QFont& font, QSize units, QSize available, double largest = 2.0);

}  // namespace qav::panel
