#pragma once

#include <QDialog>
#include <QKeyEvent>
#include <functional>

namespace vm {

// The keys of a dialog that handles its own: Enter confirms, Escape cancels and F1 runs help
// where the dialog has it. False for any other key.
inline bool DialogKeyPress(QDialog& dialog, const QKeyEvent& event,
                           const std::function<void()>& help = {})
{
  switch (event.key()) {
  case Qt::Key_Escape:
    dialog.reject();
    return true;
  case Qt::Key_Return:
  case Qt::Key_Enter:
    dialog.accept();
    return true;
  case Qt::Key_F1:
    if (!help)
      return false;
    help();
    return true;
  default:
    return false;
  }
}

} // namespace vm
