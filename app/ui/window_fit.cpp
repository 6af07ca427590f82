#include "window_fit.h"

#include <algorithm>
#include <cmath>

#include "dialog_units.h"

namespace qav::panel {

namespace {

// Below this the texts are no longer readable; a screen that small shows the window cut off instead.
constexpr double kSmallestPoints = 6.0;
constexpr double kStepPoints = 0.25;

}  // namespace

QSize BoundedWindowSize(QSize wanted, QSize available) {
    return wanted.boundedTo(available - kWindowFrameAllowance);
}

QFont FontFittingUnits(const QFont& font, QSize units, QSize available, double largest) {
    const double designed = font.pointSizeF() > 0 ? font.pointSizeF() : 9.0;
    QFont fitted = font;
    for (double points = std::floor(designed * largest / kStepPoints) * kStepPoints;
         points >= kSmallestPoints; points -= kStepPoints) {
        fitted.setPointSizeF(points);
        const QSize size = MapDialogSize(units, DialogBaseOf(fitted));
        if (size.width() <= available.width() && size.height() <= available.height()) {
            return fitted;
        }
    }
    fitted.setPointSizeF(kSmallestPoints);
    return fitted;
}

}  // namespace qav::panel
