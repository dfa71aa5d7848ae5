#pragma once

#include "platform/Graphics.h"

#include <QColor>

namespace vm {

// The colour a control paints for a TColor: plain colours as they are, system colours
// (clBtnFace, clBtnShadow, ...) from the application's widget palette, so that the controls
// follow the desktop's theme as their originals followed the system's colours.
// TODO: resolve through ColorToRGB once the graphics layer implements it, so that controls
// and bitmaps agree on every system colour.
QColor ControlColor(TColor c);

} // namespace vm
