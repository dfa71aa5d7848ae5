// The export window's result preview, its player, the transparency of an image and the colour
// read-out under the cursor.

#include "output/ExportFrm.h"

#include "dialogs/EditPaletteForm.h"
#include "engine/Scene.h"
#include "output/ExportReduce.h"
#include "output/LongLoop.h"
#include "platform/Display.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QCursor>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <cstdio>

namespace vm {

// ---- Composition -----------------------------------------------------------------------------

void TExportFrm::ComposeImage(TBitmap& target, bool clear, TColor background, int index)
{
  // The saved image is lent to the composition by move and taken back afterwards, so what one call
  // keeps is there for the next. Between the two moves the form's own SavedImage is empty, so
  // nothing in between may lead back into this method.
  TComposeMemory memory;
  memory.SavedImage = std::move(SavedImage);
  memory.SavedLeft = SavedLeft;
  memory.SavedTop = SavedTop;
  ComposeListImage(Images, target, clear, background, index, ViewRect, memory);
  SavedImage = std::move(memory.SavedImage);
  SavedLeft = memory.SavedLeft;
  SavedTop = memory.SavedTop;
}

void TExportFrm::ReduceFrames(bool shrink, bool identicalPixels, TSetOfBitmaps& list,
                              bool identicalFrames)
{
  TReduceOptions options;
  options.Shrink = shrink;
  options.IdenticalPixels = identicalPixels;
  options.IdenticalFrames = identicalFrames;
  TVistamorScene* scene = Host ? Host->ExportScene() : nullptr;
  options.ImportedTransparent = scene && scene->ImportedTransparent != 0;
  // The callback lets pending messages run, so handlers may find the list half reduced. The
  // returned rectangle starts at 0, 0; the next ShowResultImage centres it in the preview.
  ViewRect = ReduceImageList(list, options, [this](int32_t done, int32_t total) {
    ShowProgress(done, total);
    LongLoop::ProcessMessages();
  });
}

// Width and height are maximised separately: images of 100 x 20 and 30 x 80 give 100 x 80. Left
// and Top do not count, and an empty list gives 0 x 0.
TRect TExportFrm::GetCompositionRect() const
{
  int w = 0;
  int h = 0;
  for (const auto& item : Images) {
    w = std::max(w, item->Bitmap->Width());
    h = std::max(h, item->Bitmap->Height());
  }
  return Rect(0, 0, w, h);
}

// Composes the current image over what PreviewBitmap already holds, which is how the steps of an
// animation build on each other. Pass clear when the old content no longer fits, as after a change
// of background or transparency.
void TExportFrm::ShowResultImage(bool clear)
{
  const int pw = std::max(1, ImageMoving->width());
  const int ph = std::max(1, ImageMoving->height());
  // A resized bitmap no longer holds a usable composition, so the background is filled whatever
  // the caller asked for.
  if (PreviewBitmap.Width() != pw || PreviewBitmap.Height() != ph) {
    PreviewBitmap.SetSize(pw, ph);
    clear = true;
  }
  const TRect comp = GetCompositionRect();
  // Centres the composition: 120 pixels in a 200 pixel panel start at 40. A composition larger
  // than the panel gets a negative corner and is cut evenly on both sides. ViewRect must be set
  // before ComposeImage, which reads it.
  const int left = (pw - comp.Width()) / 2;
  const int top = (ph - comp.Height()) / 2;
  ViewRect = Rect(left, top, left + comp.Width(), top + comp.Height());
  TCanvas& canvas = PreviewBitmap.Canvas();
  if (Images.Count() == 0) {
    canvas.Brush.Style = bsSolid;
    canvas.Brush.Color = ColorToRGB(PreviewColor);
    canvas.FillRect(Rect(0, 0, pw, ph));
    CurMovieFrame->setText(QStringLiteral("000"));
    ImageMoving->update();
    return;
  }
  ComposeImage(PreviewBitmap, clear, PreviewColor, CurrentImage);
  // The dotted frame runs one pixel outside ViewRect, so it covers no image pixel. The clear brush
  // keeps Rectangle from filling the inside; pen and brush then go back to solid.
  canvas.Pen.Color = clBlack;
  canvas.Pen.Style = psDot;
  canvas.Pen.Width = 1;
  canvas.Brush.Style = bsClear;
  canvas.Rectangle(ViewRect.Left - 1, ViewRect.Top - 1, ViewRect.Right + 1, ViewRect.Bottom + 1);
  canvas.Pen.Style = psSolid;
  canvas.Brush.Style = bsSolid;
  char number[16];
  std::snprintf(number, sizeof number, "%03d", CurrentImage + 1);
  CurMovieFrame->setText(QString::fromLatin1(number));
  ImageMoving->update();
}

// An index outside the list becomes 0, so stepping past the last image starts again at the first,
// while stepping back from the first stays there. An empty list is left to ShowResultImage, which
// shows 000.
void TExportFrm::SetCurrentImage(int index)
{
  if (index < 0 || index >= Images.Count())
    index = 0;
  CurrentImage = index;
  ShowResultImage(false);
}

void TExportFrm::ResultPanelResize()
{
  ShowResultImage(true);
}

// ---- The player ------------------------------------------------------------------------------

void TExportFrm::TimerMovingTimer()
{
  if (Images.Count() == 0)
    return;
  // The list may have become shorter since CurrentImage was set, so the delay is then read from
  // the first image.
  const int index = CurrentImage < Images.Count() ? CurrentImage : 0;
  // Ticks are counted until the shown image's delay is used up; then the count restarts and the
  // next image comes, with SetCurrentImage closing the loop at the end.
  if (PlayerTickDue(TickCount, Images[index]->Delay)) {
    TickCount = 0;
    SetCurrentImage(CurrentImage + 1);
  } else {
    ++TickCount;
  }
}

void TExportFrm::PlayBtnClick()
{
  if (Images.Count() > 0)
    TimerMoving.SetEnabled(true);
}

void TExportFrm::StopBtnClick()
{
  // The timer stops before the images are released, so no further tick composes from them in
  // between.
  TimerMoving.SetEnabled(false);
  ReleaseImages();
}

void TExportFrm::ReleaseImages()
{
  for (const auto& item : Images)
    item->Bitmap->StoreAndRelease();
}

void TExportFrm::NextBtnClick()
{
  // Stepping by hand restarts the count, so a running player gives the new image its full delay.
  TickCount = 0;
  SetCurrentImage(CurrentImage + 1);
}

void TExportFrm::PrevBtnClick()
{
  TickCount = 0;
  SetCurrentImage(CurrentImage - 1);
}

void TExportFrm::BackBtnClick()
{
  TickCount = 0;
  SetCurrentImage(0);
}

void TExportFrm::BackgroundColor1Click()
{
  const QColor chosen = QColorDialog::getColor(ToQColor(PreviewColor), this);
  // An invalid colour means that the dialog was cancelled.
  if (!chosen.isValid())
    return;
  PreviewColor = FromQRgb(chosen.rgb());
  for (QWidget* panel : {static_cast<QWidget*>(NativeScrollBox), ResultPanel}) {
    QPalette p = panel->palette();
    p.setColor(QPalette::Window, chosen);
    panel->setPalette(p);
    // A plain widget paints its palette's window colour only when it fills its own background.
    panel->setAutoFillBackground(true);
  }
  ShowResultImage(true);
}

// ---- Transparency ----------------------------------------------------------------------------

void TExportFrm::SetTransparency(TColor color, bool switchOn, int32_t pickIndex, int32_t pickY,
                                 int32_t pickX)
{
  TSetOfBitmapsItem* item = Current();
  if (!item)
    return;
  color &= 0xFFFFFF;
  ImageColorPanel->setStyleSheet(
      QStringLiteral("background-color: %1").arg(ToQColor(color).name()));
  // The box is ticked before it is read below, because the item's flag is taken from the box. With
  // switchOn false the user's own choice stands.
  if (switchOn)
    TransparencyCheckBox->setChecked(true);
  item->Transparent = TransparencyCheckBox->isChecked() ? 1 : 0;
  item->Bitmap->SetTransparentColor(color);
  if (pickIndex != -2)
    item->TransparentIndex = pickIndex;
  if (pickY != -2)
    item->TransparentY = pickY;
  if (pickX != -2)
    item->TransparentX = pickX;
  ImageColorPanel->setVisible(item->Transparent != 0);
  NativeImage->update();
  PicturesGrid->viewport()->update();
  ShowResultImage(true);
}

bool TExportFrm::ShowingBusyCursor() const
{
  const QCursor* cursor = QApplication::overrideCursor();
  return cursor && cursor->shape() == Qt::WaitCursor;
}

void TExportFrm::TransparencyCheckBoxClick()
{
  TSetOfBitmapsItem* item = Current();
  // Changes of the box while an image is loading or the wait cursor is up are not the user's
  // choice and must not reach the item.
  if (!item || Loading || ShowingBusyCursor())
    return;
  SetTransparency(item->Bitmap->TransparentColor(), false, -2, -2, -2);
}

void TExportFrm::NativeImageMouseDown(QMouseEvent* event)
{
  TSetOfBitmapsItem* item = Current();
  if (!item || event->button() != Qt::LeftButton)
    return;
  const int x = static_cast<int>(event->position().x());
  const int y = static_cast<int>(event->position().y());
  if (x < 0 || y < 0 || x >= item->Bitmap->Width() || y >= item->Bitmap->Height())
    return;
  // The click gives a colour and a position but no palette entry, hence index -1.
  SetTransparency(item->Bitmap->Pixel(x, y), true, -1, y, x);
}

void TExportFrm::ImageColorPanelClick()
{
  TSetOfBitmapsItem* item = Current();
  if (!item)
    return;
  // Without an 8-bit palette any colour can be chosen, and neither an index nor a position belongs
  // to it.
  if (item->Bitmap->PixelFormat() != pf8bit) {
    const QColor chosen = QColorDialog::getColor(ToQColor(item->Bitmap->TransparentColor()), this);
    if (chosen.isValid())
      SetTransparency(FromQRgb(chosen.rgb()), true, -1, -1, -1);
    return;
  }
  const std::vector<TColor> palette = item->Bitmap->Palette();
  TEditPaletteForm dialog(this);
  // The dialog gets a pointer to this local palette, so the palette must outlive exec().
  dialog.Palette = &palette;
  dialog.PreselectColor = item->Bitmap->TransparentColor();
  dialog.SetReadOnlyUse(false);
  dialog.LoadPalBtn->setEnabled(false);
  dialog.SavePalBtn->setEnabled(false);
  if (dialog.exec() == QDialog::Accepted)
    SetTransparency(dialog.ResultColor(), true, dialog.ResultIndex(), -1, -1);
}

// ---- Colour under the cursor -----------------------------------------------------------------

void TExportFrm::NativeImageMouseMove(QMouseEvent* event)
{
  TSetOfBitmapsItem* item = Current();
  if (!item || !ColorHint || !Host || !Host->ShowCursorCoordinates())
    return;
  const int x = static_cast<int>(event->position().x());
  const int y = static_cast<int>(event->position().y());
  if (x < 0 || y < 0 || x >= item->Bitmap->Width() || y >= item->Bitmap->Height())
    return;
  const TColor c = item->Bitmap->Pixel(x, y);
  ColorHint->setText(QStringLiteral("Red: %1, Green: %2, Blue: %3")
                         .arg(GetRValue(c))
                         .arg(GetGValue(c))
                         .arg(GetBValue(c)));
  // The label takes its new size first, because the clamping below uses its width and height.
  ColorHint->adjustSize();
  const TDisplayInfo display = Display::Current();
  QPoint at =
      event->globalPosition().toPoint() + QPoint(display.CursorWidth / 2, display.CursorHeight / 2);
  if (const QScreen* screen = this->screen()) {
    const QRect area = screen->geometry();
    at.setX(std::min(at.x(), area.right() - ColorHint->width()));
    at.setY(std::min(at.y(), area.bottom() - ColorHint->height()));
  }
  ColorHint->move(at);
  ColorHint->show();
  // Switching the timer off and on restarts its countdown, so the hint stays while the mouse keeps
  // moving over the image.
  HideValueWindow.SetEnabled(false);
  HideValueWindow.SetEnabled(true);
}

void TExportFrm::HideValueWindowTimer()
{
  // The timer switches itself off, so it fires once per countdown.
  HideValueWindow.SetEnabled(false);
  if (ColorHint)
    ColorHint->hide();
}

} // namespace vm
