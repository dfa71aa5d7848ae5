#pragma once

#include <functional>
#include <memory>

class QTimer;

namespace vm {

// The framework's timer: fires OnTimer every Interval milliseconds on the main thread's event
// loop while Enabled. Changing the interval of a running timer restarts its period.
class TTimer {
public:
  TTimer();
  ~TTimer();
  TTimer(const TTimer&) = delete;
  TTimer& operator=(const TTimer&) = delete;

  int Interval() const { return IntervalMs; }
  void SetInterval(int ms);
  bool Enabled() const { return IsEnabled; }
  void SetEnabled(bool on);

  std::function<void()> OnTimer;

private:
  void Apply();
  std::unique_ptr<QTimer> Timer;
  int IntervalMs = 1000;
  bool IsEnabled = false;
};

// Lets pending window messages and timers run; long loops call it between their pieces.
void ProcessMessages();

} // namespace vm
