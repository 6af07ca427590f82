/*
 * Computes the single scale the panel is drawn at, with its aspect kept, and scales rectangles by
 * that scale for the window and the layout.
 */
#include "panel_fit.h"

#include <algorithm>
#include <cmath>

namespace qav::panel {

double FitScale(QSize design, QSize area) {
    // An empty design would divide by zero, so it keeps scale 1.
    if (design.isEmpty()) {
        return 1.0;
    }
    // Example: a 1000x600 design in an 800x600 area gives min(0.8, 1.0) = 0.8.
    const double scale = std::min(static_cast<double>(area.width()) / design.width(),
                                  static_cast<double>(area.height()) / design.height());
    return std::max(scale, kMinPanelScale);
}

QSize FittedWindowSize(QSize design, QSize available, QSize frame) {
    // Capped at 1, so the window never opens larger than the design.
    const double scale = std::min(1.0, FitScale(design, available - frame));
    return QSize(static_cast<int>(std::floor(design.width() * scale)),
                 static_cast<int>(std::floor(design.height() * scale)));
}

QRect ScaledRect(const QRect& rect, double scale) {
    const auto edge = [scale](int value) { return static_cast<int>(std::lround(value * scale)); };
    const int left = edge(rect.left());
    const int top = edge(rect.top());
    return QRect(left, top, edge(rect.left() + rect.width()) - left, edge(rect.top() + rect.height()) - top);
}

}  // namespace qav::panel
