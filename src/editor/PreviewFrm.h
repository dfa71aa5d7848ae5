#pragma once

// The full-screen preview: a borderless window over the whole screen that plays a scene until
// a click or a key closes it. The scene draws into Picture, which the window shows.

#include "platform/Graphics.h"
#include "platform/Messages.h"

#include <QDialog>
#include <cstdint>
#include <functional>

namespace vm {

class TVistamorScene;

class TPreviewFrm : public QDialog, public TMessageTarget {
  Q_OBJECT

public:
  explicit TPreviewFrm(QWidget* parent = nullptr);

  TVistamorScene* Scene = nullptr; // not owned
  uint8_t FirstStepShown = 0;
  TBitmap Picture;
  // Runs once at the first step shown with a paletted display (the scene's palette).
  std::function<void()> OnFirstPalettedStep;

  void FormCreate();
  void FormShow();
  void FormClick();
  void FormKeyPress();
  void FormKeyDown();
  void FormClose();
  void StepDone();

  intptr_t HandleMessage(uint32_t msg, intptr_t wParam, intptr_t lParam) override;

protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  bool Closing = false;
};

} // namespace vm
