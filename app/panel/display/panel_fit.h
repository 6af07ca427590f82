// How the main panel fits its window: one scale for the whole panel, its aspect kept, so that layout, fonts
// and images grow and shrink together.
#pragma once

#include <QRect>
#include <QSize>

namespace qav::panel {

// The smallest scale the panel is drawn at; a smaller window shows it cut off rather than unreadable.
inline constexpr double kMinPanelScale = 0.5;

// The largest scale at which `design` fits into `area` (never below kMinPanelScale).
double FitScale(QSize design, QSize area);

// The window the panel opens in: its design size, made smaller when the available screen area less the
// window frame (`frame`) cannot hold it.
QSize FittedWindowSize(QSize design, QSize available, QSize frame);

// `rect` scaled with each edge rounded on its own, so that neighbours stay neighbours.
QRect ScaledRect(const QRect& rect, double scale);

}  // namespace qav::panel
