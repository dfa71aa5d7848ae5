#pragma once

// Where a top-level window opens and how small it may get: inside the screen's available area,
// clear of the title bars of the program's other windows, and never so small that a label, a
// tab or a splitter pane of it is cut.

#include <QRect>
#include <QSize>
#include <Qt>

class QWidget;

namespace vm {

// The available area (without panels and docks) of the screen that holds the window, or of the
// primary screen before the window has one.
QRect AvailableArea(const QWidget* window);

// The size at which the window's layout shows every child whole, never below least; word-wrapped
// texts are laid out at the window's width.
QSize WholeSize(const QWidget* window, QSize least);

// Makes the window keep WholeSize as its minimum: every tab of its tab widgets is shown whole
// (no scroll arrows, no elided captions), no splitter pane can be dragged away, and the window
// grows when it is smaller. Call it after the window's children are built.
void KeepWindowWhole(QWidget* window, QSize least);

// Gives the window the outer rectangle wanted (frame included), at least its minimum size and
// at most the available area, moved inside the available area and below the title bar of any
// other shown window of the program that it would cover.
void PlaceWindow(QWidget* window, QRect wanted);

// The same at its current size, aligned in the available area (Qt::AlignTop | Qt::AlignRight
// for its top right corner, Qt::AlignCenter for its middle).
void AlignWindow(QWidget* window, Qt::Alignment where);
inline void CentreWindow(QWidget* window)
{
  AlignWindow(window, Qt::AlignCenter);
}

// A window manager may put a new window elsewhere and tells the frame only once the window is
// mapped: shortly after the window shows, it is placed again by its real frame when it then
// lies outside the available area or over another window's title bar.
void SettlePlacement(QWidget* window);

// From now on a file dialog that closes takes its name completer's pop-up with it (the pop-up is
// a window of its own and would stay over the others until the next click).
void CloseCompletersWithTheirDialogs();

} // namespace vm
