/*
 * Carries window messages over Qt's event system. PostMessage wraps the arguments in an event
 * queued for the target's proxy object, whose event() later unpacks them into HandleMessage on the
 * thread the proxy lives in. SendMessage skips the queue and calls HandleMessage on the caller's
 * thread.
 */
#include "platform/Messages.h"

#include <QCoreApplication>
#include <QEvent>

namespace vm {

namespace {

const QEvent::Type PostedMessageEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

class MessageEvent : public QEvent {
public:
  MessageEvent(uint32_t m, intptr_t w, intptr_t l) : QEvent(PostedMessageEvent), Msg(m), W(w), L(l)
  {
  }
  uint32_t Msg;
  intptr_t W;
  intptr_t L;
};

class MessageProxy : public QObject {
public:
  explicit MessageProxy(TMessageTarget* owner) : Owner(owner) {}
  bool event(QEvent* e) override
  {
    if (e->type() == PostedMessageEvent) {
      auto* m = static_cast<MessageEvent*>(e);
      Owner->HandleMessage(m->Msg, m->W, m->L);
      return true;
    }
    return QObject::event(e);
  }

private:
  TMessageTarget* Owner;
};

} // namespace

TMessageTarget::TMessageTarget() : Proxy(new MessageProxy(this)) {}

TMessageTarget::~TMessageTarget()
{
  // Deleting the proxy drops the messages still queued for it.
  delete Proxy;
}

void PostMessage(HWND target, uint32_t msg, intptr_t wParam, intptr_t lParam)
{
  if (!target)
    return;
  // Qt takes ownership of a posted event and deletes it after delivery, so it must come from new.
  QCoreApplication::postEvent(target->Receiver(), new MessageEvent(msg, wParam, lParam));
}

intptr_t SendMessage(HWND target, uint32_t msg, intptr_t wParam, intptr_t lParam)
{
  if (!target)
    return 0;
  return target->HandleMessage(msg, wParam, lParam);
}

intptr_t TMessageRecorder::HandleMessage(uint32_t msg, intptr_t wParam, intptr_t lParam)
{
  Entry e{msg, wParam, lParam};
  // Stored before the callback runs, so OnMessage already finds the entry in Received.
  Received.push_back(e);
  if (OnMessage)
    OnMessage(e);
  return 0;
}

} // namespace vm
