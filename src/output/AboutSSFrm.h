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

  void LoadFromScene(const TVistamorScene& scene);
  void StoreToScene(TVistamorScene& scene) const;

protected:
  const char* TipForTag(int tag) const override;
};

} // namespace vm
