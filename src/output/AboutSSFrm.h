#pragma once

// "About Window": the mock-up of a produced screensaver's About window, with its disabled "OK".
//
//   TAboutSSFrm dlg(owner);
//   dlg.LoadFromScene(scene);
//   if (dlg.exec() == QDialog::Accepted)
//     dlg.StoreToScene(scene); // the caller records the undo step first

#include "output/ScreensaverWindowFrm.h"

namespace vm {

class TVistamorScene;

class TAboutSSFrm : public TScreensaverWindowFrm {
  Q_OBJECT

public:
  explicit TAboutSSFrm(QWidget* owner = nullptr);

  QPushButton* ButtonOkMock = nullptr;

  static const char* const InitialTip;

  void Memo1Enter(QWidget* sender);
  void Memo1Exit(QWidget* sender);
  void EditCaptionMouseMove(QWidget* sender);

  void LoadFromScene(const TVistamorScene& scene);
  void StoreToScene(TVistamorScene& scene) const;

protected:
  const char* TipForTag(int tag) const override;
  void OtherTextEnter(QWidget* sender) override { Memo1Enter(sender); }
  void OtherTextExit(QWidget* sender) override { Memo1Exit(sender); }
  void MouseOver(QWidget* sender) override { EditCaptionMouseMove(sender); }
};

} // namespace vm
