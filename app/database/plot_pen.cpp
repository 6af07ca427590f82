/*
 * Merges consecutive segments that share a pixel column into one vertical stroke: LineTo either
 * widens the open column's low-high span or flushes it and starts a new one, and MoveTo and Take
 * flush the open column so no span is lost.
 */
#include "plot_pen.h"

#include <algorithm>

namespace qav::database {

void PlotPen::FlushColumn() {
    if (column_ && columnLow_ != columnHigh_) {
        lines_.push_back({columnX_, columnLow_, columnX_, columnHigh_});
    }
    column_ = false;
}

void PlotPen::MoveTo(int x, int y) {
    FlushColumn();
    penX_ = x;
    penY_ = y;
}

void PlotPen::LineTo(int x, int y, bool draw) {
    if (!draw) {
        MoveTo(x, y);
        return;
    }
    if (column_ && x == columnX_) {
        columnLow_ = std::min(columnLow_, y);
        columnHigh_ = std::max(columnHigh_, y);
    } else {
        FlushColumn();
        if (x != penX_) {
            lines_.push_back({penX_, penY_, x, y});
        }
        column_ = true;
        columnX_ = x;
        // A vertical step, e.g. pen at (5,10) to (5,3), opens the column as 3..10; a step to a new
        // x opens it at the endpoint's y alone.
        columnLow_ = x == penX_ ? std::min(penY_, y) : y;
        columnHigh_ = x == penX_ ? std::max(penY_, y) : y;
    }
    penX_ = x;
    penY_ = y;
}

std::vector<PlotLine> PlotPen::Take() {
    FlushColumn();
    std::vector<PlotLine> taken;
    taken.swap(lines_);
    return taken;
}

}  // namespace qav::database
