#pragma once

// The modal dialog inside which the builder's long writes run. The owner sets the fields,
// clears CancelRequested where it reads it afterwards, runs exec() and decides success by
// CancelRequested (and, for a scene write, the scene's error flag), not by the result:
//
//   TProgressFrm dlg(mainWindow);
//   dlg.TargetStream = &file;
//   dlg.SourceStream = &payload; // or null and dlg.Scene = scene: the scene is written packed
//   dlg.exec();
//
// The job starts on Timer1, about a second after the dialog shows, and runs inside that timer
// event; every progress report lets pending window messages run, so Abort (and Escape, which
// acts as Abort) stays live.

#include "platform/Messages.h"
#include "platform/ModalResult.h"
#include "platform/Timer.h"

#include <QDialog>
#include <cstdint>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace vm {

class TStream;
class TVistamorScene;

// The block size of all packed writing of the builder.
constexpr int32_t PackedBlockSize = 65000;
// Each of the writer's two work buffers; a packed block must fit in it.
constexpr int32_t PackedBufferSize = 130000;

class TProgressFrm : public QDialog, public TMessageTarget {
  Q_OBJECT

public:
  explicit TProgressFrm(QWidget* owner = nullptr);

  TStream* TargetStream = nullptr;     // mode 1 writes here; not owned
  TStream* SourceStream = nullptr;     // mode 1: what to copy or pack; null: the scene
  int32_t Mode = 1;                    // 1 write, 2 GIF optimisation, 3 wizard build
  uint8_t PackData = 1;                // mode 1 with a source: pack (1) or copy (0)
  TVistamorScene* Scene = nullptr;     // mode 1 without a source; not owned
  int32_t BlockSize = PackedBlockSize; // of the scene write
  std::function<void()> Job;           // modes 2 and 3

  QLabel* ProgressLabel = nullptr;
  QProgressBar* ProgressBar = nullptr;
  QPushButton* AbortBtn = nullptr;
  TTimer Timer1;

  void FormCreate();
  void FormShow();
  void Timer1Timer();
  void WMJobProgress(intptr_t current, intptr_t total);
  void AbortBtnClick();
  // Writes the PackedDataStream of SourceStream at TargetStream's position.
  void WritePackedData();

  int ModalResult() const { return Result; }
  bool JobRunning() const { return Running; }

  intptr_t HandleMessage(uint32_t msg, intptr_t wParam, intptr_t lParam) override;

protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

public slots:
  // The close box (and anything else that would dismiss the dialog) counts as Abort.
  void reject() override;

private:
  void SetModalResult(int result);
  // Shows the write error and ends the job as cancelled.
  void WriteFailed();

  int Result = mrNone;
  bool Running = false;
};

} // namespace vm
