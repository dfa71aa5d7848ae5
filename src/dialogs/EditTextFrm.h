#pragma once

// The "Text" dialog: the user composes a one-line text picture (text, font, size, style,
// colours and one optional effect, a drop shadow or an extrusion) and watches a preview. The
// same object then draws the final picture: the caller measures it with MeasureText and draws it
// with RenderText into a bitmap of that size.
//
// The caller creates it, may fill its controls (LoadTextEffects for the effect values), runs
// exec() and on OK reads TextEdit, TextFont, BackColor and the effect values (StoreTextEffects),
// then measures and renders; then it frees the dialog.

#include "platform/Graphics.h"

#include <QDialog>
#include <QImage>

#include <string>

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPainter;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QToolButton;

namespace vm {

class TBitmapButton;
class TColorPicker;
class TFrame;
class TmKnob;
class TWPopOutFntCBox;

class TEditTextFrm : public QDialog {
  Q_OBJECT

public:
  explicit TEditTextFrm(QWidget* parent = nullptr);
  ~TEditTextFrm() override;

  static constexpr const char* HelpTopic = "Maketext";

  // The size of the picture RenderText draws: the text and one "0" of margin, and twice the
  // width of the active effect.
  void MeasureText(int& width, int& height) const;
  // Draws the picture with its top-left corner at (x, y).
  void RenderText(QPainter& painter, int x, int y) const;

  // The text-effect values as a text frame keeps them: effect 1 none, 2 shadow, 3 extrusion;
  // shadow direction 1 left-top, 2 right-top, 3 right-bottom, 4 left-bottom.
  int TextEffect() const;
  int ShadowDirection() const;
  void StoreTextEffects(TFrame& frame) const;
  void LoadTextEffects(const TFrame& frame);

  // Handlers and routines.
  void FormShow();
  void HelpBtnClick();
  void ShowTopicOnMouseMove(QWidget* control);
  void TextEditChange();
  void TextFontBtnClick();
  void FontsListChange();
  void ComboBoxSizeChange();
  void Bold_TextButtonClick();
  void Italic_Font_ButtonClick();
  void SetTextColorBtnClick();
  void SetBgColorClick();
  void SetShadowClrClick();
  void SetExtrusionColorBtnClick();
  void ImageColorChange(TColor value);
  void BackgroundColorChange(TColor value);
  void ShadowColorChange(TColor value);
  void ExtrusionColorChange(TColor value);
  void ShadowCheckBoxClick();
  void ExtrusionCheckBoxClick();
  void RepaintText();
  void AngleChange();
  void Angle_KnobChange();
  void TextPaintBoxPaint();

  // The paint box's font (the text font) and colour (the background).
  TFont TextFont;
  TColor BackColor = clWhite;
  // The font the text is measured and drawn with, taken again after every font change.
  QFont FontHandle;
  // Re-entrancy guard of the preview.
  uint8_t Painting = 0;
  // What the preview shows.
  const QImage& PreviewPicture() const { return Preview; }

  // Text row.
  QLineEdit* TextEdit = nullptr;
  TWPopOutFntCBox* FontsList = nullptr;
  QComboBox* ComboBoxSize = nullptr;
  QToolButton* Bold_TextButton = nullptr;
  QToolButton* Italic_Font_Button = nullptr;
  QToolButton* TextFontBtn = nullptr;
  TBitmapButton* SetTextColorBtn = nullptr;
  TBitmapButton* SetBgColor = nullptr;

  // Preview.
  QFrame* PicturePanelBig = nullptr;
  QWidget* PicturePanel = nullptr;
  QWidget* TextPaintBox = nullptr;
  QMenu* PicturePopupMenu = nullptr;

  // Effect row.
  QCheckBox* ShadowCheckBox = nullptr;
  QSpinBox* ShadowWidth = nullptr;
  QRadioButton* LeftTop = nullptr;
  QRadioButton* LeftBottom = nullptr;
  QRadioButton* RightTop = nullptr;
  QRadioButton* RightBottom = nullptr;
  TBitmapButton* ShadowColor = nullptr;
  QCheckBox* ExtrusionCheckBox = nullptr;
  TBitmapButton* ExtrusionColor = nullptr;
  QSpinBox* ExtrusionWidth = nullptr;
  QSpinBox* Angle = nullptr;
  TmKnob* Angle_Knob = nullptr;

  QFrame* PanelHint = nullptr;
  QLabel* Hints1 = nullptr;
  QPushButton* OkBtn = nullptr;
  QPushButton* CancelBtn = nullptr;
  QPushButton* HelpBtn = nullptr;

  TColorPicker* ColorPicker1 = nullptr;

protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void BuildControls();
  QWidget* BuildTextRow();
  QWidget* BuildEffectRow();
  void RefreshFontHandle();
  void SetStyleBit(unsigned bit, bool on);
  void PickColor(TBitmapButton* button, void (TEditTextFrm::*handler)(TColor));
  void SetTag(QWidget* control, int tag);
  QString Text() const;

  QImage Preview;
  bool Shown = false;
};

} // namespace vm
