#pragma once

class QWidget;

namespace vm {

// A long load, save or frame loop lets pending messages run so that Escape and Abort are seen.
// A click on New or Open arriving there would free the scene under the loop, so while a loop
// runs every other input is held back (repaints, timers and Escape go on) and given back, in
// its order, once the loop has ended and the program is back in its main loop. Timers that
// replace or write the scene ask Active() and wait.
namespace LongLoop {

// Begin and End nest; input to `allowed` (a window with its children) passes, as the progress
// dialog's Abort button must.
void Begin(QWidget* allowed = nullptr);
void End();
bool Active();
// Lets pending messages run inside a loop; input held back here is not given back before the
// loop's caller has returned to the main loop.
void ProcessMessages();
// True while ProcessMessages runs (a loop is between two of its pieces).
bool Pumping();
// Input held back now.
int HeldCount();

class TScope {
public:
  explicit TScope(QWidget* allowed = nullptr) { Begin(allowed); }
  ~TScope() { End(); }
  TScope(const TScope&) = delete;
  TScope& operator=(const TScope&) = delete;
};

} // namespace LongLoop

} // namespace vm
