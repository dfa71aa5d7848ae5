/*
 * Moves a text frame's look between its stored fields and the text editor dialog, and draws the
 * dialog's text as a bitmap. LoadTextFrame fills the dialog from a frame, RenderTextPicture draws
 * what the dialog holds, and TextAttributesOf reads the settings back out. RedrawTextFrame chains
 * them to give a frame new words in its existing style.
 */
#include "editor/TextFramePicture.h"

#include "controls/BitmapButton.h"
#include "controls/WPopOutFntCBox.h"
#include "dialogs/EditTextFrm.h"
#include "engine/Frame.h"

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QToolButton>
#include <algorithm>

namespace vm {

TTextAttributes TextAttributesOf(const TEditTextFrm& editor)
{
  // A scratch frame, needed because StoreTextEffects writes its results into a TFrame; only its
  // effect fields are read below.
  TFrame effects;
  editor.StoreTextEffects(effects);
  TTextAttributes a;
  a.Charset = static_cast<uint8_t>(editor.TextFont.Charset);
  a.TextColor = editor.TextFont.Color;
  a.FontHeight = editor.TextFont.Height;
  a.FontName = editor.TextFont.Name;
  a.FontPitch = static_cast<uint8_t>(editor.TextFont.Pitch);
  a.FontStyle = static_cast<uint8_t>(editor.TextFont.Style);
  a.BackColor = editor.BackColor;
  a.TextEffect = effects.TextEffect;
  a.ShadowWidth = effects.ShadowWidth;
  a.ShadowDirection = effects.ShadowDirection;
  a.ShadowColor = effects.ShadowColor;
  a.ExtrusionWidth = effects.ExtrusionWidth;
  a.ExtrusionAngle = effects.ExtrusionAngle;
  a.ExtrusionColor = effects.ExtrusionColor;
  return a;
}

void LoadTextFrame(TEditTextFrm& editor, const TFrame& f)
{
  editor.LoadTextEffects(f);
  editor.TextEdit->setText(QString::fromStdString(f.Text));
  editor.TextFont.Charset = f.TextCharset;
  editor.TextFont.Color = f.TextColor;
  editor.TextFont.Height = f.FontHeight;
  editor.TextFont.Name = f.FontName;
  editor.TextFont.Pitch = static_cast<TFontPitch>(f.FontPitch);
  editor.TextFont.Style = f.FontStyle;
  editor.SetTextColorBtn->SetButtonColor(f.TextColor);
  editor.FontsList->SetFontName(QString::fromStdString(f.FontName));
  editor.TextFont.Name = f.FontName; // the list may not know the font
  editor.ComboBoxSize->setCurrentText(QString::number(editor.TextFont.Size()));
  editor.TextFont.Height = f.FontHeight; // the size box shows points; the height stays exact
  // Bit 0 of the style is bold and bit 1 italic, so a style of 3 checks both buttons.
  editor.Bold_TextButton->setChecked((f.FontStyle & 1) != 0);
  editor.Italic_Font_Button->setChecked((f.FontStyle & 2) != 0);
  editor.BackColor = f.TextBackColor;
  editor.SetBgColor->SetButtonColor(f.TextBackColor);
}

void RenderTextPicture(const TEditTextFrm& editor, TBitmap& picture)
{
  int w = 0, h = 0;
  editor.MeasureText(w, h);
  // A measured side of 0 becomes 1, because a QImage with an empty side is null and cannot be
  // painted on.
  QImage image(std::max(w, 1), std::max(h, 1), QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  editor.RenderText(painter, 0, 0);
  painter.end();
  picture.FromImage(image);
}

void RedrawTextFrame(TSprite& sprite, int32_t index, const std::string& text, QWidget* parent)
{
  // The index is not checked here: the caller must pass one that names an existing frame.
  const TFrame& f = *sprite.Frames()[index];
  TEditTextFrm editor(parent);
  LoadTextFrame(editor, f);
  // Replaces the old words just loaded, before measuring, so the picture is sized for the new
  // text.
  editor.TextEdit->setText(QString::fromStdString(text));
  TBitmap picture;
  RenderTextPicture(editor, picture);
  sprite.ChangeTextFrame(index, text, TextAttributesOf(editor), picture, f.Transparent,
                         f.TransparentColor);
}

} // namespace vm
