// One curve's pen on the day chart. A day holds up to 86,400 points per curve but the plot is about a
// thousand pixel columns wide, so the segments that fall into one column are merged into a single vertical
// stroke from the lowest to the highest point: the same pixels as drawing every segment, at a fraction of
// the cost.
#pragma once

#include <vector>

namespace qav::database {

struct PlotLine {
    int x1, y1, x2, y2;
    bool operator==(const PlotLine&) const = default;
};

class PlotPen {
public:
    // Moves the pen without drawing (the curve restarts there).
    void MoveTo(int x, int y);
    // Draws from the pen to (x, y) when `draw`, then moves the pen there in any case.
    void LineTo(int x, int y, bool draw);
    // The strokes so far, the open column included; clears them (the pen stays).
    std::vector<PlotLine> Take();

private:
    void FlushColumn();

    int penX_ = 0;
    int penY_ = 0;
    bool column_ = false;
    int columnX_ = 0;
    int columnLow_ = 0;
    int columnHigh_ = 0;
    std::vector<PlotLine> lines_;
};

}  // namespace qav::database
