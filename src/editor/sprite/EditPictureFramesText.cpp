// Text frames of the sprite editor: adding a text picture and editing one.

#include "editor/sprite/EditPictureFrm.h"

#include "controls/BitmapButton.h"
#include "controls/BusyCursor.h"
#include "controls/WPopOutFntCBox.h"
#include "dialogs/EditTextFrm.h"
#include "editor/MainForm.h"
#include "editor/RecordingOff.h"
#include "engine/Sprite.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <optional>

namespace vm {

namespace {

// What the text editor holds, as a text frame keeps it.
TTextAttributes AttributesOf(const TEditTextFrm& editor)
{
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

// Fills the text editor from a text frame.
void LoadFrame(TEditTextFrm& editor, const TFrame& f)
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
  editor.Bold_TextButton->setChecked((f.FontStyle & 1) != 0);
  editor.Italic_Font_Button->setChecked((f.FontStyle & 2) != 0);
  editor.BackColor = f.TextBackColor;
  editor.SetBgColor->SetButtonColor(f.TextBackColor);
}

} // namespace

void TEditPictureFrm::RenderTextPicture(TEditTextFrm& editor, int32_t& effect, int32_t& direction)
{
  int w = 0, h = 0;
  editor.MeasureText(w, h);
  TextBitmap = std::make_unique<TBitmap>(std::max(w, 1), std::max(h, 1));
  {
    QImage picture(TextBitmap->Width(), TextBitmap->Height(), QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    editor.RenderText(painter, 0, 0);
    painter.end();
    TextBitmap->FromImage(picture);
  }
  effect = editor.TextEffect();
  direction = editor.ShadowDirection();
}

void TEditPictureFrm::AddTextClick()
{
  CheckSprite();
  if (!Sprite)
    return;
  Form.StopPlayback();
  StopBtnClick();
  TEditTextFrm editor(this);
  if (RunDialog(editor) == QDialog::Accepted)
    AddLastFrame([this, &editor] {
      int32_t effect = 1, direction = 1;
      RenderTextPicture(editor, effect, direction);
      Sprite->AddTextFrame(editor.TextEdit->text().toStdString(), AttributesOf(editor),
                           *TextBitmap, 0, clWhite);
    });
  Form.ResumePlayback();
}

void TEditPictureFrm::AddLastFrame(const std::function<void()>& add)
{
  CheckSprite();
  if (!Sprite)
    return;
  const bool isNew = SpriteIndex < 0;
  {
    TBusyCursor busy;
    // A sprite not yet in the scene is recorded once, as a whole, when it goes in.
    std::optional<TRecordingOff> off;
    if (isNew)
      off.emplace();
    add();
    UpdateFrameRows();
    PicturesGrid->setCurrentCell(PicturesGrid->rowCount() - 1, 0);
    PicturesGrid->viewport()->update();
    UpdateCommands();
    PicturesGridClick();
  }
  if (isNew)
    ApplySprite();
}

void TEditPictureFrm::EditTextFrame(int32_t index)
{
  Form.StopPlayback();
  TEditTextFrm editor(this);
  LoadFrame(editor, *Sprite->Frames()[index]);
  if (RunDialog(editor) == QDialog::Accepted) {
    CheckSprite();
    if (Sprite && index < Sprite->Frames().Count()) {
      const TFrame& f = *Sprite->Frames()[index];
      int32_t effect = 1, direction = 1;
      RenderTextPicture(editor, effect, direction);
      Sprite->ChangeTextFrame(index, editor.TextEdit->text().toStdString(), AttributesOf(editor),
                              *TextBitmap, f.Transparent, f.TransparentColor);
      PicturesGrid->viewport()->update();
      PicturesGridClick();
      ApplySprite();
    }
  }
  Form.ResumePlayback();
}

} // namespace vm
