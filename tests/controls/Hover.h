#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

// A pointer move with no button down. QTest moves the desktop cursor for these, which sends
// nothing when the cursor is already at that spot (as it is when one case repeats the last).
inline void Hover(QWidget* w, QPoint p)
{
  QMouseEvent e(QEvent::MouseMove, p, w->mapToGlobal(p), Qt::NoButton, Qt::NoButton,
                Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}
