#pragma once

#include <QObject>
#include <vector>
#include <cstdint>
#include <functional>

namespace vm {

// The builder's own window messages.
constexpr uint32_t WM_SHOWPROGRESS = 1001;   // index done, last index; 1, 1 when finished
constexpr uint32_t WM_CLEARSCREEN = 1002;    // full redraw of the animation area
constexpr uint32_t WM_ENCODEPROGRESS = 1003; // GIF and palette progress: position, total
constexpr uint32_t WM_JOBPROGRESS = 1004;    // progress of the running job: current, total
constexpr uint32_t WM_STEPDONE = 1006;       // a scene step was drawn

// A window that takes the builder's messages. A "window handle" is a pointer to one; a null
// handle receives nothing.
class TMessageTarget {
public:
  TMessageTarget();
  virtual ~TMessageTarget();
  TMessageTarget(const TMessageTarget&) = delete;
  TMessageTarget& operator=(const TMessageTarget&) = delete;

  virtual intptr_t HandleMessage(uint32_t msg, intptr_t wParam, intptr_t lParam) = 0;

  QObject* Receiver() const { return Proxy; }

private:
  QObject* Proxy;
};

using HWND = TMessageTarget*;

// Queued: delivered by the event loop after the caller returns. A target destroyed before
// then gets nothing.
void PostMessage(HWND target, uint32_t msg, intptr_t wParam, intptr_t lParam);
// Direct: runs the target's handler now and returns its result (0 for a null handle).
intptr_t SendMessage(HWND target, uint32_t msg, intptr_t wParam, intptr_t lParam);

// A message target that hands every message to a function; handy for owners that are not
// windows and for tests.
class TMessageRecorder : public TMessageTarget {
public:
  struct Entry {
    uint32_t Msg;
    intptr_t WParam;
    intptr_t LParam;
  };
  std::function<void(const Entry&)> OnMessage;
  std::vector<Entry> Received;
  intptr_t HandleMessage(uint32_t msg, intptr_t wParam, intptr_t lParam) override;
};

} // namespace vm
