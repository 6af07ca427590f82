// A long operation of one window: it runs off the user-interface thread while every window goes on painting
// and taking input (the main panel's STOP acts at once), except the window that started it, whose input is
// held back and which cannot be closed until the operation ends. Its boxes (questions asked from the work)
// are windows of their own and stay usable.
#pragma once

#include <QWidget>
#include <functional>

namespace qav::params {

// Call on the user-interface thread; returns when the work has ended.
void RunBlockingOnlyWindow(QWidget* window, const std::function<void()>& work);

}  // namespace qav::params
