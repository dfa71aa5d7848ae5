/*
 * Keeps user input away from the program while a long loop pumps messages, and delivers it
 * afterwards. An event filter on the application object sees events before their receivers; while
 * the nesting depth is above zero it stores copies of input events and swallows the originals.
 * When the outermost loop ends, a short timer hands the stored input back, waiting further if
 * messages are still being pumped. All state sits in the single filter object, which is created on
 * first use.
 */
#include "output/LongLoop.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QShortcutEvent>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <vector>

namespace vm {

namespace LongLoop {

namespace {

bool IsEscape(const QEvent* event)
{
  // Escape can arrive as a plain key, as the override query Qt sends before a shortcut, or as the
  // shortcut itself, so each form is recognised.
  switch (event->type()) {
  case QEvent::KeyPress:
  case QEvent::KeyRelease:
  case QEvent::ShortcutOverride:
    return static_cast<const QKeyEvent*>(event)->key() == Qt::Key_Escape;
  case QEvent::Shortcut:
    return static_cast<const QShortcutEvent*>(event)->key() == QKeySequence(Qt::Key_Escape);
  default:
    return false;
  }
}

bool IsUserInput(QEvent::Type type)
{
  // Types not listed, such as paint, timer and mouse move events, pass the filter untouched.
  switch (type) {
  case QEvent::MouseButtonPress:
  case QEvent::MouseButtonRelease:
  case QEvent::MouseButtonDblClick:
  case QEvent::KeyPress:
  case QEvent::KeyRelease:
  case QEvent::ShortcutOverride:
  case QEvent::Shortcut:
  case QEvent::Wheel:
  case QEvent::ContextMenu:
  case QEvent::Close:
  case QEvent::DragEnter:
  case QEvent::DragMove:
  case QEvent::Drop:
    return true;
  default:
    return false;
  }
}

class THoldBack : public QObject {
public:
  int Depth = 0;
  int Pumping = 0;
  // One entry for each open Begin, null ones included, so that End can pop the matching entry. A
  // QPointer turns null when its window is deleted and then matches nothing.
  std::vector<QPointer<QWidget>> Allowed;
  struct THeld {
    QPointer<QObject> Receiver;
    std::unique_ptr<QEvent> Event; // null: a close of the window
  };
  std::vector<THeld> Held;
  bool ReleaseScheduled = false;

  bool eventFilter(QObject* receiver, QEvent* event) override
  {
    if (Depth == 0 || !IsUserInput(event->type()) || IsEscape(event))
      return false;
    auto* widget = qobject_cast<QWidget*>(receiver);
    if (!widget) {
      // Windows hand their input on to the widgets, where it is caught; shortcuts go to
      // actions and shortcut objects.
      if (event->type() != QEvent::Shortcut)
        return false;
    } else {
      for (const QPointer<QWidget>& a : Allowed)
        if (a && (a == widget || a->isAncestorOf(widget)))
          return false;
      // A box the loop opens (an error, a question) is answered as always; Qt keeps the
      // windows below it blocked.
      const QWidget* modal = QApplication::activeModalWidget();
      if (modal && (modal == widget || modal->isAncestorOf(widget)))
        return false;
    }
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
      // A drop's data lives only as long as the drag: it is refused.
      event->ignore();
      return true;
    case QEvent::Close:
      // Only closes that come from the window system are held. A close() called by the program is
      // not spontaneous and goes through.
      if (!widget || !widget->isWindow() || !event->spontaneous())
        return false;
      event->ignore();
      Held.push_back({widget, nullptr});
      return true;
    default:
      // Qt owns the event and ends its life after delivery, so a clone is kept.
      Held.push_back({receiver, std::unique_ptr<QEvent>(event->clone())});
      return true;
    }
  }

  void ScheduleRelease()
  {
    if (ReleaseScheduled || Held.empty())
      return;
    ReleaseScheduled = true;
    QTimer::singleShot(1, this, [this] {
      ReleaseScheduled = false;
      Release();
    });
  }

  // Only from the main loop: a loop's last progress report still lets messages run.
  void Release()
  {
    // A new loop has begun since the timer was set; its own End schedules the release again.
    if (Depth > 0)
      return;
    if (Pumping > 0) {
      ScheduleRelease();
      return;
    }
    // Swapped out first, because closing a window below can run code that adds to Held while this
    // list is being walked.
    std::vector<THeld> held;
    held.swap(Held);
    for (THeld& h : held) {
      // The receiver was deleted while its input was held, so the input is dropped.
      if (!h.Receiver)
        continue;
      if (!h.Event) {
        if (auto* w = qobject_cast<QWidget*>(h.Receiver.data()))
          w->close();
      } else {
        // postEvent takes ownership of the event, hence release().
        QCoreApplication::postEvent(h.Receiver, h.Event.release());
      }
    }
  }
};

QPointer<THoldBack> TheFilter;

THoldBack* Filter()
{
  // The filter is a child of the application object and is deleted with it, which makes TheFilter
  // null again. Without an application the result is null, and callers have to test for it.
  if (!TheFilter && QCoreApplication::instance()) {
    TheFilter = new THoldBack;
    TheFilter->setParent(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(TheFilter);
  }
  return TheFilter;
}

} // namespace

void Begin(QWidget* allowed)
{
  THoldBack* f = Filter();
  if (!f)
    return;
  ++f->Depth;
  f->Allowed.emplace_back(allowed);
}

void End()
{
  // Takes the existing filter without creating one; an End with no open Begin does nothing.
  THoldBack* f = TheFilter;
  if (!f || f->Depth == 0)
    return;
  --f->Depth;
  f->Allowed.pop_back();
  if (f->Depth == 0)
    f->ScheduleRelease();
}

bool Active()
{
  return TheFilter && TheFilter->Depth > 0;
}

void ProcessMessages()
{
  THoldBack* f = Filter();
  // A count and not a flag, because a handler run by processEvents may call this function again.
  if (f)
    ++f->Pumping;
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  if (f)
    --f->Pumping;
}

bool Pumping()
{
  return TheFilter && TheFilter->Pumping > 0;
}

int HeldCount()
{
  return TheFilter ? static_cast<int>(TheFilter->Held.size()) : 0;
}

} // namespace LongLoop

} // namespace vm
