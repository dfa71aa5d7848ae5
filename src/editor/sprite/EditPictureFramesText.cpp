// Text frames of the sprite editor: adding a text picture and editing one.

#include "editor/sprite/EditPictureFrm.h"

#include "controls/BitmapButton.h"
#include "controls/BusyCursor.h"
#include "controls/WPopOutFntCBox.h"
#include "dialogs/EditTextFrm.h"
#include "editor/MainForm.h"
#include "editor/RecordingOff.h"
#include "editor/TextFramePicture.h"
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

// Renders the dialog's text into a fresh TextBitmap, which the callers then hand to the sprite.
// The ::vm:: prefix is needed: this method's name hides the free function of the same name.
void TEditPictureFrm::RenderTextPicture(TEditTextFrm& editor, int32_t& effect, int32_t& direction)
{
  TextBitmap = std::make_unique<TBitmap>();
  ::vm::RenderTextPicture(editor, *TextBitmap);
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
  // The lambda holds the dialog by reference. That works because AddLastFrame calls it before
  // returning, while the dialog still exists.
  if (RunDialog(editor) == QDialog::Accepted)
    AddLastFrame([this, &editor] {
      int32_t effect = 1, direction = 1;
      RenderTextPicture(editor, effect, direction);
      Sprite->AddTextFrame(editor.TextEdit->text().toStdString(), TextAttributesOf(editor),
                           *TextBitmap, 0, clWhite);
    });
  Form.ResumePlayback();
}

// Runs add and then selects the last row, so add must append its frame at the end of the list.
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
    // The inner block ends the recording pause before ApplySprite, which must itself be recorded.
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

// Changes a text frame in place. The index must be valid on entry, as the frame is read before the
// dialog opens.
void TEditPictureFrm::EditTextFrame(int32_t index)
{
  Form.StopPlayback();
  TEditTextFrm editor(this);
  LoadTextFrame(editor, *Sprite->Frames()[index]);
  if (RunDialog(editor) == QDialog::Accepted) {
    CheckSprite();
    // Sprite and index are tested again, since either may have changed during the dialog.
    if (Sprite && index < Sprite->Frames().Count()) {
      const TFrame& f = *Sprite->Frames()[index];
      int32_t effect = 1, direction = 1;
      RenderTextPicture(editor, effect, direction);
      // The frame's present transparency is passed along, so a text change keeps it.
      Sprite->ChangeTextFrame(index, editor.TextEdit->text().toStdString(),
                              TextAttributesOf(editor), *TextBitmap, f.Transparent,
                              f.TransparentColor);
      PicturesGrid->viewport()->update();
      PicturesGridClick();
      ApplySprite();
    }
  }
  Form.ResumePlayback();
}

} // namespace vm
