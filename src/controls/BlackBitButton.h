#pragma once

#include "controls/MnemonicWidget.h"
#include "platform/Graphics.h"

#include <QString>
#include <QWidget>

namespace vm {

// A push button with a small coloured lamp above its caption. A `Fixed` button toggles
// `Down` on each press; an ordinary one is pressed only while the mouse holds it.
class TBlackBitButton : public TMnemonicWidget {
  Q_OBJECT

public:
  enum { StateUp = 0, StatePressed = 2 };

  explicit TBlackBitButton(QWidget* parent = nullptr);

  QString Caption() const { return CaptionText; }
  void SetCaption(const QString& caption);
  TColor BtnColor() const { return FaceColor; }
  void SetBtnColor(TColor c);
  TColor OnColor() const { return LampOn; }
  void SetOnColor(TColor c);
  TColor OffColor() const { return LampOff; }
  void SetOffColor(TColor c);
  bool IsOn() const { return On; }
  void SetIsOn(bool on);
  bool Fixed() const { return IsFixed; }
  void SetFixed(bool on);
  bool Down() const { return IsDown; }
  void SetDown(bool down);
  int LightWidth() const { return LampWidth; }
  void SetLightWidth(int w);
  int LightHeight() const { return LampHeight; }
  void SetLightHeight(int h);

  int ButtonState() const { return State; }

  // Runs the button's click as a mouse click would.
  void Click();

signals:
  void clicked();

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void MnemonicPressed() override { Click(); }

private:
  QString CaptionText;
  TColor FaceColor = clBtnFace;
  TColor LampOn = clLime;
  TColor LampOff = clLime;
  bool On = false;
  bool IsFixed = false;
  bool IsDown = false;
  int LampWidth = 15;
  int LampHeight = 8;
  int State = StateUp;
  bool Tracking = false;
};

} // namespace vm
