#include "output/ProgressFrm.h"

#include "engine/Scene.h"
#include "engine/codecs/Cancel.h"
#include "engine/codecs/Lzw.h"
#include "engine/codecs/Lzw_old.h"
#include "output/LongLoop.h"
#include "platform/MessageBox.h"
#include "platform/Streams.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>
#include <cmath>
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
  // Before the job has started the timer would clear the flag and run it anyway: it never
  // starts, and the owner sees the flag.
  if (!Running && isVisible()) {
    Timer1.SetEnabled(false);
    QDialog::reject();
  }
}

void TProgressFrm::keyPressEvent(QKeyEvent* event)
{
  // Escape is Abort: it asks the running job to stop, never closes the dialog under it.
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    AbortBtnClick();
    return;
  }
  QDialog::keyPressEvent(event);
}

void TProgressFrm::reject()
{
  AbortBtnClick();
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

} // namespace vm
