#include "output/ProgressFrm.h"

#include "engine/Scene.h"
#include "engine/codecs/Cancel.h"
#include "engine/codecs/Lzw.h"
#include "engine/codecs/Lzw_old.h"
#include "platform/MessageBox.h"
#include "platform/Streams.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcutEvent>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace vm {

TProgressFrm::TProgressFrm(QWidget* owner) : QDialog(owner)
{
  setWindowTitle(QStringLiteral("Packing data"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint |
                 Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setFixedSize(213, 86);
  ProgressLabel = new QLabel(QStringLiteral("Progress:"), this);
  ProgressLabel->setGeometry(8, 8, 197, 16);
  ProgressBar = new QProgressBar(this);
  ProgressBar->setGeometry(8, 26, 197, 18);
  ProgressBar->setRange(0, 100);
  ProgressBar->setValue(0);
  AbortBtn = new QPushButton(QStringLiteral("Abort"), this);
  AbortBtn->setGeometry(69, 52, 75, 25);
  AbortBtn->setDefault(true);
  connect(AbortBtn, &QPushButton::clicked, this, [this] { AbortBtnClick(); });
  Timer1.SetEnabled(false);
  Timer1.SetInterval(1000);
  Timer1.OnTimer = [this] {
    Timer1Timer();
    // A job stopped after its last report still ends the dialog.
    if (Result == mrNone && CancelRequested)
      Result = mrCancel;
    // The modal loop sees the result once the job has returned.
    if (Result != mrNone && isVisible())
      done(Result == mrOk ? QDialog::Accepted : QDialog::Rejected);
  };
  FormCreate();
}

void TProgressFrm::FormCreate()
{
  TargetStream = nullptr;
  SourceStream = nullptr;
  Mode = 1;
  PackData = 1;
}

void TProgressFrm::showEvent(QShowEvent* event)
{
  QDialog::showEvent(event);
  if (const QScreen* s = screen()) {
    const QRect g = s->geometry();
    move(g.center() - rect().center());
  }
  FormShow();
}

void TProgressFrm::FormShow()
{
  if (parentWidget())
    setFont(parentWidget()->font());
  Result = mrNone;
  Timer1.SetEnabled(true);
}

void TProgressFrm::SetModalResult(int result)
{
  Result = result;
  if (!Running && result != mrNone && isVisible())
    done(result == mrOk ? QDialog::Accepted : QDialog::Rejected);
}

void TProgressFrm::Timer1Timer()
{
  Timer1.SetEnabled(false);
  CancelRequested = 0;
  Running = true;
  struct Done {
    bool& Running;
    ~Done() { Running = false; }
  } done{Running};
  const LongLoop::TScope loop(this);
  if (Mode == 1 && SourceStream) {
    WritePackedData();
  } else if (Mode == 1) {
    if (Scene && TargetStream) {
      // The scene writer's progress and error boxes come here while it runs; its owner is put
      // back whatever happens, as this dialog is freed after the job.
      struct Owner {
        TVistamorScene& Scene;
        HWND Previous;
        ~Owner() { Scene.OwnerWindow = Previous; }
      } owner{*Scene, Scene->OwnerWindow};
      Scene->OwnerWindow = this;
      try {
        Scene->SaveToStream(*TargetStream, 1, BlockSize);
      } catch (...) {
        // The scene writer reports its own failures.
      }
    }
    Result = mrOk;
  } else {
    try {
      if (Job)
        Job();
    } catch (...) {
      // The optimisation job and the wizard build report their own failures.
    }
    Result = mrOk;
  }
}

intptr_t TProgressFrm::HandleMessage(uint32_t msg, intptr_t wParam, intptr_t lParam)
{
  if (msg == WM_JOBPROGRESS)
    WMJobProgress(wParam, lParam);
  return 0;
}

void TProgressFrm::WMJobProgress(intptr_t current, intptr_t total)
{
  LongLoop::ProcessMessages();
  ProgressBar->setValue(
      total > 0 ? static_cast<int>(std::nearbyint(static_cast<double>(current) / total * 100.0))
                : 0);
  if (Mode != 1)
    return;
  if (current == total)
    SetModalResult(mrOk);
  if (CancelRequested)
    SetModalResult(mrCancel);
}

void TProgressFrm::AbortBtnClick()
{
  CancelRequested = 1;
}

void TProgressFrm::keyPressEvent(QKeyEvent* event)
{
  // Only Abort stops a job; Escape would close the dialog under it.
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void TProgressFrm::reject()
{
  AbortBtnClick();
  if (!Running) {
    // Not started yet: it never will, and the owner sees the flag.
    Timer1.SetEnabled(false);
    QDialog::reject();
  }
}

void TProgressFrm::WriteFailed()
{
  MessageBox("An error occured during writing to the file.", "Error", MB_OK | MB_ICONERROR);
  SendMessage(this, WM_JOBPROGRESS, 1, 1);
  CancelRequested = 1;
}

void TProgressFrm::WritePackedData()
{
  TStream& target = *TargetStream;
  TStream& source = *SourceStream;
  const bool pack = PackData != 0;
  PackData = 1;
  try {
    target.WriteByte(pack ? 1 : 0);
    if (!pack) {
      source.SetPosition(0);
      target.CopyFrom(source, 0);
      SendMessage(this, WM_JOBPROGRESS, 1, 1);
      return;
    }
    const int64_t size = source.Size();
    const auto count = static_cast<int32_t>(size / PackedBlockSize + 1);
    target.WriteInt32(count);
    target.WriteInt32(StringBufferSize);
    target.WriteInt32(LookAheadBufferSize);
    source.SetPosition(0);
    std::vector<uint8_t> input(PackedBufferSize);
    std::vector<uint8_t> output(PackedBufferSize);
    for (int32_t i = 1; i <= count; ++i) {
      const auto n =
          static_cast<int32_t>(std::clamp<int64_t>(source.Remaining(), 0, PackedBlockSize));
      if (n == 0) {
        target.WriteInt32(0);
      } else {
        source.ReadBuffer(input.data(), n);
        // Only a block that would not fit the work buffer fails; a small one may grow.
        int32_t packedLength = 0;
        LzhPackMemory(input.data(), output.data(), n, packedLength, PackedBufferSize);
        target.WriteInt32(packedLength);
        target.WriteBuffer(output.data(), packedLength);
      }
      SendMessage(this, WM_JOBPROGRESS, i, count);
      if (CancelRequested)
        break;
    }
  } catch (...) {
    WriteFailed();
  }
}

// ---- Holding back input during long loops ----------------------------------------------

namespace LongLoop {

namespace {

bool IsEscape(const QEvent* event)
{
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
      if (!widget || !widget->isWindow() || !event->spontaneous())
        return false;
      event->ignore();
      Held.push_back({widget, nullptr});
      return true;
    default:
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
    if (Depth > 0)
      return;
    if (Pumping > 0) {
      ScheduleRelease();
      return;
    }
    std::vector<THeld> held;
    held.swap(Held);
    for (THeld& h : held) {
      if (!h.Receiver)
        continue;
      if (!h.Event) {
        if (auto* w = qobject_cast<QWidget*>(h.Receiver.data()))
          w->close();
      } else {
        QCoreApplication::postEvent(h.Receiver, h.Event.release());
      }
    }
  }
};

QPointer<THoldBack> TheFilter;

THoldBack* Filter()
{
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
