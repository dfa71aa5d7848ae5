#pragma once

#include <QApplication>

namespace vm {

// The hourglass for the lifetime of a scope; the default cursor comes back also when the scope
// is left by an exception.
class TBusyCursor {
public:
  TBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TBusyCursor() { QApplication::restoreOverrideCursor(); }
  TBusyCursor(const TBusyCursor&) = delete;
  TBusyCursor& operator=(const TBusyCursor&) = delete;
};

} // namespace vm
