#pragma once

#include "platform/Graphics.h"

#include <QImage>
#include <QString>
#include <QWidget>
#include <array>

namespace vm {

// A label that writes its caption with fixed seven-segment cells ("D0" .. "D13", 7 x 13
// pixels, red on black in the resources), recoloured to the display's colours. Characters
// without a cell are drawn with the font and squeezed into a cell of the same size.
class TDigitalDisplay : public QWidget {
  Q_OBJECT

public:
  static constexpr int CellWidth = 7;
  static constexpr int CellHeight = 13;
  static constexpr int CellCount = 14;

  explicit TDigitalDisplay(QWidget* parent = nullptr);

  QString Caption() const { return CaptionText; }
  void SetCaption(const QString& caption);

  TColor Color() const { return BackColor; }
  void SetColor(TColor c);
  TColor ColorOfText() const { return TextColor; }
  void SetColorOfText(TColor c);
  // The framework's fonts carry their colour; it becomes the colour of the digits.
  void SetFont(const QFont& font, TColor fontColor);

  bool Transparent() const { return IsTransparent; }
  void SetTransparent(bool on);

  // The working copy of cell i as it is drawn now.
  const QImage& DigitBitmap(int i) const { return Working[static_cast<size_t>(i)]; }
  // The cell index for a character, -1 for characters drawn with the font.
  static int CellFor(QChar ch);

signals:
  void clicked();
  void doubleClicked();

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
  void Recolor(QRgb source, const QColor& target);
  QImage FontCell(QChar ch) const;

  std::array<QImage, CellCount> DigitBitmaps; // as loaded
  std::array<QImage, CellCount> Working;      // in the current colours
  QString CaptionText;
  TColor BackColor = clBlack;
  TColor LastBackColor = clBlack;
  TColor TextColor = RGB(255, 0, 0);
  bool IsTransparent = false;
  bool Pressed = false;
};

} // namespace vm
