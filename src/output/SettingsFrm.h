#pragma once

// "Settings Window": the mock-up of a produced screensaver's Settings window. Besides what every
// mock-up has it shows the speed line with its disabled scroll bar, the disabled "OK", "Cancel"
// and "Play Sound", and the mock "About" button with its check box.
//
//   TSettingsFrm dlg(owner);
//   dlg.LoadFromScene(scene);
//   if (dlg.exec() == QDialog::Accepted)
//     dlg.StoreToScene(scene); // the caller records the undo step first

#include "output/ScreensaverWindowFrm.h"

class QScrollBar;

namespace vm {

class TVistamorScene;

class TSettingsFrm : public TScreensaverWindowFrm {
  Q_OBJECT

public:
  explicit TSettingsFrm(QWidget* owner = nullptr);

  QLineEdit* EditSpeed = nullptr;
  QScrollBar* SpeedBar = nullptr;
  QLabel* SpeedLabel = nullptr;
  QCheckBox* PlaySoundCheck = nullptr;
  QPushButton* ButtonOkMock = nullptr;
  QPushButton* ButtonCancelMock = nullptr;
  QPushButton* ButtonAbout = nullptr;
  QCheckBox* CheckAbout = nullptr;

  static const char* const InitialTip;
  static const char* const AboutTip;

  // The texts, lines, visibility and window font from the scene.
  void LoadFromScene(const TVistamorScene& scene);
  // The texts, lines, the buttons' visibility and the window font into the scene.
  void StoreToScene(TVistamorScene& scene) const;

  void EditSpeedEnter(QWidget* sender);
  void EditSpeedExit(QWidget* sender);
  void TopicMouseMove(QWidget* sender);
  void CheckAboutClick();
  void ButtonAboutClick();
  // What the mock "About" button does: the About window's customising, on the same scene.
  std::function<void()> OnAbout;

protected:
  const char* TipForTag(int tag) const override;
  void OtherTextEnter(QWidget* sender) override { EditSpeedEnter(sender); }
  void OtherTextExit(QWidget* sender) override { EditSpeedExit(sender); }
  void MouseOver(QWidget* sender) override { TopicMouseMove(sender); }
};

} // namespace vm
