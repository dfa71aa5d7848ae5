#pragma once

#include "controls/ButtonGlyph.h"
#include "controls/MnemonicWidget.h"

#include <QWidget>

namespace vm {

// The colour-swatch speed button of the "Color..." buttons: its face is painted in
// ButtonColor with bevel edges of ShadowLight and ShadowDark, and its caption has a drop
// shadow so that it stays readable on any face colour. Otherwise it behaves as a speed
// button: glyph strip per state, grouping by GroupIndex (one button of a group down),
// Down and AllowAllUp, and glyph/caption layout.
class TBitmapButton : public TMnemonicWidget {
  Q_OBJECT

public:
  explicit TBitmapButton(QWidget* parent = nullptr);
  ~TBitmapButton() override;

  TColor ButtonColor() const { return GlyphObj->Colors.ButtonColor; }
  void SetButtonColor(TColor c);
  TColor ShadowLight() const { return GlyphObj->Colors.ShadowLight; }
  void SetShadowLight(TColor c);
  TColor ShadowDark() const { return GlyphObj->Colors.ShadowDark; }
  void SetShadowDark(TColor c);
  int ShadowWidth() const { return GlyphObj->Colors.ShadowWidth; }
  void SetShadowWidth(int w);
  TColor TextColor() const { return GlyphObj->Colors.TextColor; }
  void SetTextColor(TColor c);
  TColor TextShadowColor() const { return GlyphObj->Colors.TextShadowColor; }
  void SetTextShadowColor(TColor c);
  int TextShadowShift() const { return GlyphObj->Colors.TextShadowShift; }
  // Negative values are ignored; 0 removes the shadow.
  void SetTextShadowShift(int shift);

  bool AllowAllUp() const { return AllowAllUpValue; }
  void SetAllowAllUp(bool on);
  int GroupIndex() const { return Group; }
  void SetGroupIndex(int group);
  bool Down() const { return IsDown; }
  void SetDown(bool down);

  const QImage& Glyph() const { return GlyphObj->Glyph(); }
  void SetGlyph(const QImage& strip);
  int NumGlyphs() const { return GlyphObj->NumGlyphs(); }
  void SetNumGlyphs(int n);
  TButtonLayout Layout() const { return LayoutValue; }
  void SetLayout(TButtonLayout layout);
  int Margin() const { return MarginValue; }
  void SetMargin(int margin);
  int Spacing() const { return SpacingValue; }
  void SetSpacing(int spacing);

  QString Caption() const { return CaptionText; }
  void SetCaption(const QString& caption);

  // The drawing state: bsUp, bsDisabled, bsDown or bsExclusive.
  int State() const { return StateValue; }
  // Where glyph and caption go for the current size and state.
  TGlyphLayout CurrentLayout() const;
  TButtonGlyph& GlyphObject() { return *GlyphObj; }

  // A button of the group went down (sent to every button of the parent).
  void ButtonPressed(int groupIndex, TBitmapButton* sender);

signals:
  void clicked();
  void doubleClicked();

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void MnemonicPressed() override { Click(); }

private:
  void ColorsChanged();
  void UpdateExclusive();
  QRect ContentRect() const;
  bool Inside(const QPoint& pos) const;
  void Click();

  std::unique_ptr<TButtonGlyph> GlyphObj;
  QString CaptionText;
  bool AllowAllUpValue = false;
  int Group = 0;
  bool IsDown = false;
  TButtonLayout LayoutValue = blGlyphLeft;
  int MarginValue = -1;
  int SpacingValue = 4;
  int StateValue = bsUp;
  bool Dragging = false;
};

} // namespace vm
