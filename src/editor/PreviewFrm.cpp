/*
 * Plays a scene in a maximized frameless window. Showing it sets a wait cursor and starts the
 * scene; WM_STEPDONE leads to StepDone, which ends the wait at the first step and afterwards
 * repaints only what changed. A click or key closes the window, and FormClose stops the scene.
 * Scene has to be set after construction, since FormCreate clears it, and before the window is
 * shown.
 */
#include "editor/PreviewFrm.h"

#include "editor/PictureBackground.h"
#include "engine/Scene.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>

namespace vm {

TPreviewFrm::TPreviewFrm(QWidget* parent) : QDialog(parent)
{
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  setWindowState(Qt::WindowMaximized);
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, ToQColor(clBackground));
  setPalette(p);
  setFocusPolicy(Qt::StrongFocus);
  FormCreate();
}

void TPreviewFrm::FormCreate()
{
  Scene = nullptr;
  FirstStepShown = 0;
}

void TPreviewFrm::showEvent(QShowEvent* event)
{
  QDialog::showEvent(event);
  FormShow();
}

void TPreviewFrm::FormShow()
{
  QApplication::setOverrideCursor(Qt::WaitCursor);
  if (Scene)
    Scene->Play();
}

void TPreviewFrm::StepDone()
{
  if (!Scene)
    return;
  // Override cursors are stacked, so the one pushed by FormShow has to be popped: here, or in
  // FormClose when no step arrived.
  if (!FirstStepShown) {
    FirstStepShown = 1;
    QApplication::restoreOverrideCursor();
    if (PaletteDisplay) {
      if (OnFirstPalettedStep)
        OnFirstPalettedStep();
      Scene->BackgroundDrawn = 0;
    }
    update();
    return;
  }
  // Picture is drawn from the window's origin without scaling, so its coordinates serve for the
  // window as they are.
  TRect changed;
  Scene->GetChangedRect(changed);
  update(QRect(changed.Left, changed.Top, changed.Width(), changed.Height()));
}

intptr_t TPreviewFrm::HandleMessage(uint32_t msg, intptr_t, intptr_t)
{
  if (msg == WM_STEPDONE)
    StepDone();
  return 0;
}

void TPreviewFrm::paintEvent(QPaintEvent* event)
{
  QPainter painter(this);
  // The window's background is filled before; the picture covers its part of it.
  for (const QRect& r : event->region())
    DrawBitmapPart(painter, r.topLeft(), Picture, r);
}

void TPreviewFrm::FormClick()
{
  close();
}

void TPreviewFrm::FormKeyPress()
{
  close();
}

void TPreviewFrm::FormKeyDown()
{
  close();
}

void TPreviewFrm::mousePressEvent(QMouseEvent*)
{
  FormClick();
}

void TPreviewFrm::mouseDoubleClickEvent(QMouseEvent*)
{
  FormClick();
}

void TPreviewFrm::keyPressEvent(QKeyEvent* event)
{
  // Keys such as the arrows or F1 carry no text; both branches close the window.
  if (event->text().isEmpty())
    FormKeyDown();
  else
    FormKeyPress();
}

void TPreviewFrm::closeEvent(QCloseEvent* event)
{
  FormClose();
  QDialog::closeEvent(event);
}

void TPreviewFrm::FormClose()
{
  // A repeated close must not pop the cursor a second time.
  if (Closing)
    return;
  Closing = true;
  if (Scene)
    Scene->Stop();
  if (!FirstStepShown)
    QApplication::restoreOverrideCursor();
}

} // namespace vm
