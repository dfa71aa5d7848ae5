#pragma once

#include "platform/Graphics.h"

#include <QColor>

namespace vm {

// The colour a control paints for a TColor: plain colours as they are, system colours
// (clBtnFace, clBtnShadow, ...) through the platform's table, so that controls and bitmaps
// agree on every system colour.
QColor ControlColor(TColor c);

} // namespace vm
