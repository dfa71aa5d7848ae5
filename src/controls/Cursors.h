#pragma once

#include <QCursor>

namespace vm {

// The builder's own cursors, kept at the indexes its windows use for them.
enum TCursorIndex : int {
  crMove = 6,              // over a moveable part of the selection box or motion path
  crMoveDuration = 7,      // over the middle of a timeline bar
  crMoveDurationLeft = 8,  // over a bar's start
  crMoveDurationRight = 9, // over a bar's end
  crColorPick = 101,       // picking a colour from a picture
  crZoom = 103,            // the 3D view while its camera zoom is on, and an enlargeable preview
};

// The cursor at one of the indexes above; any other index gives the arrow.
QCursor ControlCursor(int index);

} // namespace vm
