// A window drawn in dialog units made to fit its screen: its font chosen so that its dialog units make the
// window as large as the screen's free area holds, smaller than designed on a small screen and larger on a
// large one.
#pragma once

#include <QFont>
#include <QSize>

namespace qav::panel {

// The font, of `font`'s family and style, with the largest size (in quarter points, at most `largest` times
// `font`'s) at which `units` dialog units fit `available` pixels; the smallest size tried when none does.
QFont FontFittingUnits(const QFont& font, QSize units, QSize available, double largest = 2.0);

}  // namespace qav::panel
