// Image operations of the sprite editor's frames: flip, rotate and RGB depth. Each records its
// undo entry before it changes anything; loops over frames report progress to the main window
// and stop when the user cancels.

#include "editor/sprite/EditPictureFrm.h"

#include "controls/BitmapButton.h"
#include "controls/BusyCursor.h"
#include "dialogs/RotationForm.h"
#include "dialogs/StretchForm.h"
#include "editor/MainForm.h"
#include "engine/Sprite.h"
#include "engine/Undo.h"
#include "engine/codecs/Cancel.h"
#include "engine/imaging/Resample.h"
#include "engine/imaging/RotateBitmap.h"
#include "platform/Help.h"
#include "platform/Messages.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>

namespace vm {

namespace {

// The whole sprite as undo state (action 201), before a change of all frames.
void RecordSpriteUndo(TSprite& sprite, const char* caption)
{
  // One entry holds the state of all frames, so a single Undo also reverses a loop that the user
  // cancelled halfway.
  AddUndoRecord(1, caption, 1, 0, sprite.Id, uaReadSprite,
                [&sprite](TStream& s) { sprite.WriteToStream(s); });
}

} // namespace

void TEditPictureFrm::Horizontally1Click()
{
  // CheckSprite runs before Sprite is tested, since FlipFrames dereferences Sprite without a test
  // of its own.
  CheckSprite();
  if (!Sprite || Sprite->Frames().Count() == 0)
    return;
  FlipFrames(false);
}

void TEditPictureFrm::Vertically1Click()
{
  CheckSprite();
  if (!Sprite || Sprite->Frames().Count() == 0)
    return;
  FlipFrames(true);
}

void TEditPictureFrm::Stretchframes1Click()
{
  CheckSprite();
  if (!Sprite || Sprite->Frames().Count() == 0)
    return;
  // The dialog is seeded with the size of frame 0 only, and the undo entry waits until the user
  // accepts, so cancelling leaves no entry behind.
  TStretchForm dialog(this);
  {
    TFrame& first = *Sprite->Frames()[0];
    // The picture is restored just long enough to read its width and height. Each RestoreImage
    // here has its matching StoreAndRelease once the picture is no longer needed.
    first.Image->RestoreImage();
    dialog.BaseWidth = dialog.ResultWidth = first.Image->Width();
    dialog.BaseHeight = dialog.ResultHeight = first.Image->Height();
    first.Image->StoreAndRelease();
  }
  // TypeOfResize is kept on the main form, so the last choice is offered again. It is reduced to
  // index 0 or 1 here, and any index but 0 selects the plain stretch below.
  dialog.SetTypeOfResizeIndex(Form.TypeOfResize != 0 ? 1 : 0);
  dialog.TypeOfResizeRadio->show();
  if (RunDialog(dialog) != QDialog::Accepted)
    return;
  RecordSpriteUndo(*Sprite, "Resize Frames");
  {
    TBusyCursor busy;
    Form.TypeOfResize = dialog.TypeOfResizeIndex();
    const bool stretch = Form.TypeOfResize != 0;
    // Every frame gets the one size chosen for the first.
    const int w = dialog.WidthPixels->value(), h = dialog.HeightPixels->value();
    ChangeEveryFrame([&](TFrame& f) {
      // The result is built in a separate bitmap because both resize paths read the frame's own
      // picture while they write the new one. SetPicture then puts the result into the frame.
      TBitmap sized;
      sized.Assign(*f.Image);
      sized.SetSize(w, h);
      if (stretch)
        sized.Canvas().StretchDraw(TRect{0, 0, w, h}, *f.Image);
      else
        SmoothResize(*f.Image, sized, f.Transparent != 0, f.TransparentColor);
      f.SetPicture(sized, f.Transparent, f.TransparentColor, -1, -1);
    });
    PicturesGrid->viewport()->update();
    PicturesGridClick();
  }
  PageControl1->setCurrentIndex(0);
  ApplySprite();
}

// Both flip commands end here. The caller must have made sure that Sprite is set and has frames.
// Each picture is flipped in place, so the display has to be refreshed by hand afterwards.
void TEditPictureFrm::FlipFrames(bool vertically)
{
  RecordSpriteUndo(*Sprite, vertically ? "Flip Vertically" : "Flip Horizontally");
  {
    TBusyCursor busy;
    ChangeEveryFrame([vertically](TFrame& f) {
      FlipBitmap(*f.Image, vertically);
      f.RefreshDisplay();
    });
    PicturesGrid->viewport()->update();
    PicturesGridClick();
  }
  PageControl1->setCurrentIndex(0);
  ApplySprite();
}

// All rotation commands end here. It repeats the sprite check because the fixed-angle commands
// call it directly. The undo entry covers the whole sprite even when one frame is turned.
void TEditPictureFrm::RotateFrames(bool onlyCurrent, int angle, TColor paper, bool counterClockwise)
{
  CheckSprite();
  if (!Sprite || Sprite->Frames().Count() == 0)
    return;
  RecordSpriteUndo(*Sprite, "Rotation");
  {
    TBusyCursor busy;
    // Grid rows start at 1 for frames, so row 3 is frame index 2. The value -1 selects no single
    // frame and lets the loop visit all of them.
    const int only = onlyCurrent ? PicturesGrid->currentRow() - 1 : -1;
    ChangeEveryFrame(
        [&](TFrame& f) {
          TBitmap turned;
          // Direction is carried by the sign of the angle: 90 with counterClockwise set is passed
          // as -90. The turned picture goes to a bitmap of its own, as the source is still being
          // read.
          RotateBitmap(*f.Image, turned, paper, counterClockwise ? -angle : angle);
          f.SetPicture(turned, f.Transparent, f.TransparentColor, -1, -1);
          f.RefreshDisplay();
        },
        only);
    PicturesGrid->viewport()->update();
    PicturesGridClick();
    SendMessage(&Form, WM_SHOWPROGRESS, 1, 1);
  }
  ApplySprite();
}

// Picks the colour offered for the corners that a rotation uncovers: the transparent colour of the
// frame at the grid's row, else that of the first frame, else white. It accepts a null Sprite
// because the fixed-angle commands evaluate it before RotateFrames makes its check.
TColor TEditPictureFrm::PaperColour() const
{
  const TFrame* f = RowFrame();
  if (!f && Sprite && Sprite->Frames().Count() > 0)
    f = Sprite->Frames()[0];
  return f ? f->TransparentColor : clWhite;
}

void TEditPictureFrm::N90Clockwise1Click()
{
  RotateFrames(false, 90, PaperColour(), false);
}

void TEditPictureFrm::N90counterclockwise1Click()
{
  RotateFrames(false, 90, PaperColour(), true);
}

void TEditPictureFrm::N1801Click()
{
  RotateFrames(false, 180, PaperColour(), false);
}

void TEditPictureFrm::Custom1Click()
{
  // Checked here as well as in RotateFrames, so that the dialog does not open when there is
  // nothing to turn.
  CheckSprite();
  if (!Sprite || Sprite->Frames().Count() == 0)
    return;
  TRotationForm dialog(this);
  dialog.ButtonPaperColor->SetButtonColor(PaperColour());
  dialog.OnHelp = [](const QString& topic) { Help::ShowTopic(topic.toStdString()); };
  if (RunDialog(dialog) != QDialog::Accepted)
    return;
  RotateFrames(dialog.CheckBoxOnlyCurrentFrame->isChecked(), dialog.SpinAngle->value(),
               dialog.ButtonPaperColor->ButtonColor(), dialog.Direction() == 1);
}

// The tag is the wanted colour depth in bits: 15, 16, 24 or 32. Another value leaves the pixel
// format alone, though the undo entry and the refresh still happen.
void TEditPictureFrm::ConvertToRGBClick(int tag)
{
  TFrame* frame = RowFrame();
  if (!frame)
    return;
  const int index = PicturesGrid->currentRow() - 1;
  {
    TBusyCursor busy;
    Form.StopPlayback();
    // The destructor runs AfterFrameConversion when the block is left, even by an exception, so
    // playback stopped above is resumed. It is declared after the busy cursor and therefore runs
    // while that cursor is still showing.
    struct TAfter {
      TEditPictureFrm& E;
      ~TAfter() { E.AfterFrameConversion(); }
    } after{*this};
    // The entry is taken before the pixel format changes and holds this one frame, with its index
    // and the sprite's Id to find it again.
    AddUndoRecord(1, "Convert to RGB colors", 1, index, Sprite->Id, uaRestoreFrame,
                  [frame](TStream& s) { frame->WriteToStream(s); });
    frame->Image->RestoreImage();
    switch (tag) {
    case 15:
      frame->Image->SetPixelFormat(pf15bit);
      break;
    case 16:
      frame->Image->SetPixelFormat(pf16bit);
      break;
    case 24:
      frame->Image->SetPixelFormat(pf24bit);
      break;
    case 32:
      frame->Image->SetPixelFormat(pf32bit);
      break;
    default:
      break;
    }
    // The display copy follows the converted picture at once.
    frame->RefreshDisplay();
    frame->Image->StoreAndRelease();
  }
}

// Common ending of the RGB and 256-colour conversions, called from a destructor in both. It
// resumes playback, has the main window clear its screen, and brings the grid, its details and the
// commands up to date.
void TEditPictureFrm::AfterFrameConversion()
{
  Form.ResumePlayback();
  PostMessage(&Form, WM_CLEARSCREEN, 0, 0);
  PicturesGrid->viewport()->update();
  PicturesGridClick();
  UpdateCommands();
  Form.RefreshCommands();
}

} // namespace vm
