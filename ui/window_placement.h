#pragma once
// Where a second window of the editor opens: beside the main window where
// the screen has room (right, else left), else over it, and always wholly
// on the screen the main window is on, shrunk to it if need be.
#include <QRect>
#include <QSize>

namespace qm::ui {

// `main`: the main window's frame; `size`: the new window's wanted size
// (its frame); `screen`: the available part of the main window's screen.
// The frame the new window should have.
QRect PlaceBeside(const QRect& main, QSize size, const QRect& screen);

}  // namespace qm::ui
