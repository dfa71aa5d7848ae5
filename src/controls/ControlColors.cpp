#include "controls/ControlColors.h"

namespace vm {

QColor ControlColor(TColor c)
{
  if ((c & 0xFF000000u) != 0 && (c & 0x80000000u) == 0)
    return QColor(Qt::black); // clNone, clDefault: nothing sensible to paint
  // One table of system colours for bitmaps and controls alike.
  return ToQColor(c);
}

} // namespace vm
