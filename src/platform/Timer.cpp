/*
 * Runs a callback periodically through a QTimer; both setters store their value and leave starting
 * or stopping to Apply.
 */
#include "platform/Timer.h"

#include <QCoreApplication>
#include <QTimer>

namespace vm {

TTimer::TTimer() : Timer(std::make_unique<QTimer>())
{
  Timer->setTimerType(Qt::PreciseTimer);
  QObject::connect(Timer.get(), &QTimer::timeout, [this] {
    if (OnTimer)
      OnTimer();
  });
}

TTimer::~TTimer() = default;

void TTimer::SetInterval(int ms)
{
  IntervalMs = ms;
  Apply();
}

void TTimer::SetEnabled(bool on)
{
  IsEnabled = on;
  Apply();
}

// Starting a running QTimer restarts it, so enabling it again also begins a new period.
void TTimer::Apply()
{
  // An interval of 0 stops the timer, as the framework's does.
  if (IsEnabled && IntervalMs > 0)
    Timer->start(IntervalMs);
  else
    Timer->stop();
}

void ProcessMessages()
{
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace vm
