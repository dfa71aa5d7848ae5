// The frame list of the sprite editor: the thumbnail grid, the frame information, the preview
// with its player, the transparency and duration of the frame at the grid's row.

#include "editor/sprite/EditPictureFrm.h"

#include "controls/BitmapButton.h"
#include "controls/BusyCursor.h"
#include "controls/CellPaintDelegate.h"
#include "controls/DigitalDisplay.h"
#include "controls/MsgDialog.h"
#include "controls/OpenGraphicDialog.h"
#include "editor/MainForm.h"
#include "engine/AviFrameSource.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/Undo.h"
#include "engine/codecs/Cancel.h"
#include "engine/utils/Utils.h"
#include "platform/Display.h"
#include "platform/Messages.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QCursor>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolButton>
#include <cmath>

namespace vm {

namespace {

// Shows a sprite's frames as a column of thumbnails and keeps the preview, the transparency
// controls and the duration field in step with the selected row. Grid row 0 is a thin filler, so
// row r stands for frame r - 1. PicturesGridClick is the hub: it copies the frame's values into
// the controls with ReadyToApply at 0, so that their change handlers do not write them back, and
// then draws the preview. Edits of a single frame go the other way, from the controls through
// RowFrame. The player moves the sprite's current frame without moving the grid's row, so the two
// can differ.
constexpr int GridLineWidth = 3;

// Moves the four sides inwards, so width and height each lose twice the amount: 48x48 shrunk by 3
// gives 42x42.
QRect Shrunk(const QRect& r, int by)
{
  return r.adjusted(by, by, -by, -by);
}

// Returns the format text and writes the byte size to size. For another source kind, or when the
// GIF or AVI object is null, size keeps the caller's value and the text is "0"; the caller
// therefore has to start size at 0.
std::string SourceFormat(TFrame& f, int64_t& size)
{
  switch (f.SourceKind) {
  case skJpeg:
    size = f.SourceBytes.Size();
    return " JPEG file";
  case skGif:
    if (TGifFile* gif = f.GifSource()) {
      // The file's size as read; the encoded size when the file is no longer there.
      const QFileInfo file(QString::fromStdString(f.FileName));
      if (file.isFile()) {
        size = file.size();
      } else {
        // The GIF is written to memory just to measure it; the bytes are dropped at the end of
        // this block.
        TMemoryStream bytes;
        gif->SaveToStream(bytes);
        size = bytes.Size();
      }
      return " GIF file, " + std::to_string(gif->FrameCount()) + " frames.";
    }
    break;
  case skAvi:
    if (const TAviFrameSource* avi = f.AviSource()) {
      size = avi->GetStoredSize();
      // The rate is rounded to a whole number, so 29.97 frames per second reads as 30.
      return " AVI file, " + std::to_string(avi->FrameCount()) + " frames, " +
             std::to_string(static_cast<int64_t>(std::lround(avi->FramesPerSecond()))) + " fps.";
    }
    break;
  default:
    break;
  }
  return "0";
}

} // namespace

// Sets up the grid, the event filters, the signal connections, the file dialog and the two timers.
// The connections use this form as their context object, so Qt drops them when the form is
// destroyed. Call it once: a second call would connect the handlers again and run them twice per
// signal.
void TEditPictureFrm::ConnectFramesTab()
{
  PicturesGrid->setItemDelegate(new TCellPaintDelegate(
      [this](QPainter& painter, int row, const QRect& rect, bool selected) {
        PicturesGridDrawCell(painter, row, rect, selected);
      },
      PicturesGrid));
  PicturesGrid->setShowGrid(false);
  // Row 0 is one pixel high; the column keeps the width the splitter gives it.
  PicturesGrid->verticalHeader()->setMinimumSectionSize(1);
  PicturesGrid->horizontalHeader()->setMinimumSectionSize(1);
  PicturesGrid->horizontalHeader()->setStretchLastSection(false);
  PicturesGrid->setColumnWidth(0, 48);
  PicturesGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // An item view receives its mouse presses on the viewport, not on the view itself, so the filter
  // is installed there; FramesTabEvent compares against the same widget.
  PicturesGrid->viewport()->installEventFilter(this);
  PicturesGrid->setContextMenuPolicy(Qt::CustomContextMenu);
  // A scroll area reports this position in viewport coordinates, which is why the viewport does
  // the mapping to the screen.
  connect(PicturesGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
    FramesPopUpMenu->popup(PicturesGrid->viewport()->mapToGlobal(p));
  });
  connect(PicturesGrid, &QTableWidget::cellClicked, this, [this] { PicturesGridClick(); });
  connect(PicturesGrid, &QTableWidget::cellDoubleClicked, this, [this] { EditFrameClick(); });
  // This catches row changes made with the keyboard or by code. A mouse click on another row
  // triggers it and cellClicked too, so PicturesGridClick must tolerate being run twice for the
  // same row. Loading mutes it while UpdateFrameRows rebuilds the rows.
  connect(PicturesGrid, &QTableWidget::currentCellChanged, this,
          [this](int row, int, int old, int) {
            if (row != old && !Loading)
              PicturesGridClick();
          });
  connect(Splitter2, &QSplitter::splitterMoved, this, [this] { Splitter2Moved(); });

  // Without tracking Qt sends move events only while a button is held, and the colour read-out has
  // to follow a free pointer.
  NativeImage->setMouseTracking(true);
  NativeImage->installEventFilter(this);
  PreviewScrollBox->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(PreviewScrollBox, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { PopupBackColor->popup(PreviewScrollBox->mapToGlobal(p)); });
  ImageColorPanel->setMouseTracking(true);
  ImageColorPanel->installEventFilter(this);

  // The inner lambda takes no arguments, which lets signals that carry a value, such as toggled
  // and valueChanged, drive handlers without parameters. The handlers read the new state from the
  // control instead.
  auto on = [this](auto* sender, auto signal, void (TEditPictureFrm::*handler)()) {
    connect(sender, signal, this, [this, handler] { (this->*handler)(); });
  };
  on(AddFrame, &QToolButton::clicked, &TEditPictureFrm::AddFrameClick);
  on(AddText, &QToolButton::clicked, &TEditPictureFrm::AddText2Click);
  on(AddEffectButton, &QToolButton::clicked, &TEditPictureFrm::AddEffectButtonClick);
  on(EditFrame, &QToolButton::clicked, &TEditPictureFrm::EditFrameClick);
  on(DelFrame, &QToolButton::clicked, &TEditPictureFrm::DelFrameClick);
  on(UpBtn, &QToolButton::clicked, &TEditPictureFrm::UpBtnClick);
  on(DownBtn, &QToolButton::clicked, &TEditPictureFrm::DownBtnClick);
  on(PlayBtn, &QToolButton::clicked, &TEditPictureFrm::PlayBtnClick);
  on(StopBtn, &QToolButton::clicked, &TEditPictureFrm::StopBtnClick);
  on(BackBtn, &QToolButton::clicked, &TEditPictureFrm::BackBtnClick);
  on(PrevBtn, &QToolButton::clicked, &TEditPictureFrm::PrevBtnClick);
  on(NextBtn, &QToolButton::clicked, &TEditPictureFrm::NextBtnClick);
  on(ButtonSetAlColor, &QToolButton::clicked, &TEditPictureFrm::ButtonSetAlColorClick);
  on(ButtonSetAllDuration, &QToolButton::clicked, &TEditPictureFrm::ButtonSetAllDurationClick);
  on(ImageColorPanel, &TBitmapButton::clicked, &TEditPictureFrm::ImageColorPanelClick);
  on(TransparencyCheckBox, &QCheckBox::toggled, &TEditPictureFrm::TransparencyCheckBoxClick);
  on(StepsPerFrameEdit, &QSpinBox::valueChanged, &TEditPictureFrm::StepsPerFrameEditChange);
  on(EditcurrentFrame1, &QAction::triggered, &TEditPictureFrm::EditFrameClick);
  on(AddPicture2, &QAction::triggered, &TEditPictureFrm::AddPicture1Click);
  on(PastePictureFrom1, &QAction::triggered, &TEditPictureFrm::AddPicture1Click);
  on(AddText2, &QAction::triggered, &TEditPictureFrm::AddTextClick);
  on(AddTextPopup, &QAction::triggered, &TEditPictureFrm::AddTextClick);
  on(DeletecurrentFrame1, &QAction::triggered, &TEditPictureFrm::DelFrameClick);
  on(Convertto256colorspalettedimage1, &QAction::triggered,
     &TEditPictureFrm::Convertto256colorspalettedimage1Click);
  on(Stretchframes1, &QAction::triggered, &TEditPictureFrm::Stretchframes1Click);
  on(Horizontally1, &QAction::triggered, &TEditPictureFrm::Horizontally1Click);
  on(Vertically1, &QAction::triggered, &TEditPictureFrm::Vertically1Click);
  on(N90Clockwise1, &QAction::triggered, &TEditPictureFrm::N90Clockwise1Click);
  on(N90counterclockwise1, &QAction::triggered, &TEditPictureFrm::N90counterclockwise1Click);
  on(N1801, &QAction::triggered, &TEditPictureFrm::N1801Click);
  on(Custom1, &QAction::triggered, &TEditPictureFrm::Custom1Click);
  on(AddTransitionEffect1, &QAction::triggered, &TEditPictureFrm::AddEffectButtonClick);
  on(MoveUp1, &QAction::triggered, &TEditPictureFrm::UpBtnClick);
  on(MoveDown1, &QAction::triggered, &TEditPictureFrm::DownBtnClick);
  on(Copy1, &QAction::triggered, &TEditPictureFrm::Copy1Click);
  on(CopyBitmap1, &QAction::triggered, &TEditPictureFrm::CopyBitmap1Click);
  on(Paste1, &QAction::triggered, &TEditPictureFrm::Paste1Click);
  on(CopyTo1, &QAction::triggered, &TEditPictureFrm::CopyTo1Click);
  on(BackgroundColor1, &QAction::triggered, &TEditPictureFrm::BackgroundColor1Click);
  const int tags[] = {15, 16, 24, 32};
  // The init capture copies the number into the connection, because i and the local array are gone
  // by the time a menu item is triggered.
  for (int i = 0; i < 4; ++i)
    connect(ConvertToRGBItems[i], &QAction::triggered, this,
            [this, tag = tags[i]] { ConvertToRGBClick(tag); });
  on(AddText3D2, &QAction::triggered, &TEditPictureFrm::Add3DTextClick);
  on(AddText3DPopup, &QAction::triggered, &TEditPictureFrm::Add3DTextClick);

  // Paste follows the main window's Paste (TMainForm::RefreshPasteCommands).

  OpenFrameDlg = new TOpenGraphicDialog(this);
  OpenFrameDlg->SetFilter(DefaultGraphicFilter);
  OpenFrameDlg->setFileMode(QFileDialog::ExistingFiles);
  OpenFrameDlg->SetPreviewEnabled(true);

  // This is just the starting pace: PlayBtnClick replaces it when the scene has a positive
  // interval. The timer is not enabled here.
  TimerMoving.SetInterval(50);
  TimerMoving.OnTimer = [this] { TimerMovingTimer(); };
  // This timer runs from the start and hides the read-out window at each tick, even if the pointer
  // is still over the picture; the next mouse move shows it again.
  HideValueWindow.SetInterval(1000);
  HideValueWindow.OnTimer = [this] { HideValueWindowTimer(); };
  HideValueWindow.SetEnabled(true);
}

// ExecDialog, when set, stands in for the dialog's own modal loop. It has to return QDialog result
// codes, since callers compare the result with QDialog::Accepted.
int TEditPictureFrm::RunDialog(QDialog& dialog)
{
  return ExecDialog ? ExecDialog(dialog) : dialog.exec();
}

// Applies change to the frames in order, or just to frame number only when that is 0 or more. Each
// image is restored before the change and stored and released after it, together with the mask
// and, if one was made, the display copy. Sprite must not be null. A cancel takes effect after the
// current frame, and frames already changed stay changed.
void TEditPictureFrm::ChangeEveryFrame(const std::function<void(TFrame&)>& change, int only)
{
  // A stale request from an earlier job must not stop this one; an Escape during the first
  // frame must.
  CancelRequested = 0;
  // The count is read once, so change must not remove frames from the sprite.
  const int n = Sprite->Frames().Count();
  for (int i = 0; i < n; ++i) {
    if (only >= 0 && i != only)
      continue;
    TFrame& f = *Sprite->Frames()[i];
    f.Image->RestoreImage();
    change(f);
    f.Image->StoreAndRelease();
    if (TMinGDIBitmap* copy = f.Display.Made())
      copy->StoreAndRelease();
    f.Mask->StoreAndRelease();
    // The range ends at n - 1: for five frames the messages run from 0 of 4 to 4 of 4. The cancel
    // flag is tested afterwards, so a request raised while the message is handled also ends the
    // loop.
    SendMessage(&Form, WM_SHOWPROGRESS, i, n - 1);
    if (CancelRequested)
      break;
  }
}

// Maps the grid's row to its frame: row 3 gives Frames()[2]. Row 0, no current row (-1), a row
// past the last frame and a missing sprite all give null, so a result that is not null also proves
// that Sprite is set.
TFrame* TEditPictureFrm::RowFrame() const
{
  if (!Sprite)
    return nullptr;
  const int row = PicturesGrid->currentRow();
  return row >= 1 && row <= Sprite->Frames().Count() ? Sprite->Frames()[row - 1] : nullptr;
}

// --- Grid ---

void TEditPictureFrm::UpdateFrameRows()
{
  const int frames = Sprite ? Sprite->Frames().Count() : 0;
  // The old value is put back at the end rather than cleared, so a call made during a larger load
  // does not end that load's protection early.
  const bool loading = Loading;
  Loading = 1; // the row follows the model here, not the user
  PicturesGrid->setRowCount(frames + 1);
  // setRowCount adds rows without items, and item(0, 0) below would be null without this loop.
  for (int r = 0; r < PicturesGrid->rowCount(); ++r)
    if (!PicturesGrid->item(r, 0))
      PicturesGrid->setItem(r, 0, new QTableWidgetItem);
  // Row 0 is the thin fixed row once there are frames.
  if (PicturesGrid->rowCount() >= 2) {
    PicturesGrid->setRowHeight(0, 1);
    PicturesGrid->item(0, 0)->setFlags(Qt::NoItemFlags);
  }
  Loading = loading;
}

void TEditPictureFrm::PicturesGridDrawCell(QPainter& painter, int row, const QRect& rect,
                                           bool selected)
{
  if (!Sprite)
    return;
  const QColor fixed = palette().color(QPalette::Button);
  if (row == 0) {
    painter.fillRect(rect, fixed);
    return;
  }
  QRect target;
  if (selected) {
    // For a selected 48x48 cell, r is 47x47, the inner area 41x41 and the thumbnail's target
    // 43x43, so the picture overlaps the grey lines by a pixel or so while the black outline stays
    // visible.
    const QRect r = rect.adjusted(0, 0, -1, -1);
    painter.fillRect(r, Qt::white);
    const QRect inner = Shrunk(r, GridLineWidth);
    painter.fillRect(inner, fixed);
    painter.setPen(QPen(Qt::gray, GridLineWidth));
    painter.drawLine(inner.topRight(), inner.topLeft());
    painter.drawLine(inner.topLeft(), inner.bottomLeft());
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::NoBrush);
    // With a one-pixel pen drawRect covers one pixel more than the rectangle's width and height;
    // the extra -1 keeps the outline inside r.
    painter.drawRect(r.adjusted(0, 0, -1, -1));
    target = Shrunk(r, 2);
  } else {
    painter.fillRect(rect, fixed);
    target = Shrunk(rect, 1);
  }
  // A repaint can come before the row count follows the model, so a row may have no frame. When
  // resources run below 12 percent the cell keeps just its background.
  if (row > Sprite->Frames().Count() || FreeResourcesPercent() < 12)
    return;
  TFrame& frame = *Sprite->Frames()[row - 1];
  frame.Image->RestoreImage();
  frame.Image->SetTransparentMode(false);
  // The picture is stretched to fill the target without keeping its proportions: a 200x50 frame
  // looks square in a square cell.
  if (!frame.Image->Empty())
    painter.drawImage(target, frame.Image->ToImage());
  frame.Image->StoreAndRelease();
}

// Loads the row's frame into the controls and the preview. With no frame at the row the controls
// keep their old values and just the number falls to 000. ReadyToApply ends at 1 whatever it was
// before, so a caller that needs it at 0 has to set it again.
void TEditPictureFrm::PicturesGridClick()
{
  if (!Sprite)
    return;
  ReadyToApply = 0;
  const int row = PicturesGrid->currentRow();
  if (TFrame* frame = RowFrame()) {
    ImageColorPanel->SetButtonColor(frame->TransparentColor);
    // setChecked and setValue emit their change signals at once, inside this call. Both handlers
    // return early because ReadyToApply is still 0.
    TransparencyCheckBox->setChecked(frame->Transparent != 0);
    ImageColorPanel->setVisible(TransparencyCheckBox->isChecked());
    StepsPerFrameEdit->setValue(frame->Duration);
    Sprite->SetCurrentFrame(row - 1);
    DrawFramePreview();
    FrameNumLabel->SetCaption(QString::fromStdString(PadLeftWith('0', 3, std::to_string(row))));
    RelativePointUnitsClick();
    PreviewScrollBox->horizontalScrollBar()->setValue(0);
    PreviewScrollBox->verticalScrollBar()->setValue(0);
    NativeImage->move(0, 0);
    UpdateCommands();
  } else {
    FrameNumLabel->SetCaption(QStringLiteral("000"));
  }
  UpdateFrameInfo();
  ReadyToApply = 1;
}

// Runs the command for the key. EditTarget is set last, so it holds 2 whatever the command did to
// it.
void TEditPictureFrm::PicturesGridKeyDown(int key)
{
  if (key == Qt::Key_Delete)
    DelFrameClick();
  else if (key == Qt::Key_Return || key == Qt::Key_Enter)
    EditFrameClick();
  else if (key == Qt::Key_Insert)
    AddPicture1Click();
  Form.EditTarget = 2;
}

// One cell plus the scroll bar, which is permanently shown: a cell of 48 and a bar of 17 would
// need 65 pixels.
int TEditPictureFrm::GridMinimumWidth()
{
  return FrameCellSize + Display::GetSystemMetrics(TSystemMetric::CxVScroll);
}

// Keeps the thumbnails square by giving rows the column's width as their height. With a grid 117
// pixels wide and a bar of 17 the column becomes 100 and the frame rows 100 high, unless
// FrameCellSize is larger.
void TEditPictureFrm::Splitter2Moved()
{
  const int minimum = PicturesGrid->minimumWidth();
  // The lower limit of 1 matters because QSplitter hides a pane whose size is set to 0.
  if (PicturesGrid->width() < minimum)
    Splitter2->setSizes({minimum, std::max(1, Splitter2->width() - minimum)});
  // Thumbnails never get smaller than the grid's own cells.
  const int column = std::max(
      FrameCellSize, PicturesGrid->width() - Display::GetSystemMetrics(TSystemMetric::CxVScroll));
  PicturesGrid->setColumnWidth(0, column);
  // The default height serves rows added later; the loop below sets the rows that exist now. Row 0
  // gets its single pixel only when frame rows follow it.
  PicturesGrid->verticalHeader()->setDefaultSectionSize(column);
  for (int r = 0; r < PicturesGrid->rowCount(); ++r)
    PicturesGrid->setRowHeight(r, r == 0 && PicturesGrid->rowCount() > 1 ? 1 : column);
}

// --- Frame information ---

void TEditPictureFrm::UpdateFrameInfo()
{
  if (!Sprite)
    return;
  int32_t w = 0, h = 0;
  // These defaults remain when the row has no frame: the hint then reads 0x0 with format 0, but
  // still gives the sprite's frame total.
  int64_t size = 0;
  std::string format = "0";
  if (TFrame* f = RowFrame()) {
    f->Image->RestoreImage();
    w = f->Width;
    h = f->Height;
    if (f->HasSource) {
      format = SourceFormat(*f, size);
    } else {
      // Colour count text, depth text and bytes per pixel of each pixel format.
      struct TDepth {
        TPixelFormat Format;
        const char* Count;
        const char* Depth;
        double Factor;
      };
      static const TDepth depths[] = {
          {pf1bit, "2", "1 bit", 1.0 / 8},     {pf4bit, "16", "4 bit", 0.5},
          {pf8bit, "256", "8 bit", 1},         {pf15bit, "32K", "15 bit", 15.0 / 8},
          {pf16bit, "64K", "16 bit", 2},       {pf24bit, "16 million", "24 bit", 3},
          {pf32bit, "4 billion", "32 bit", 4},
      };
      // A pixel format that is not in the table keeps this entry and is counted at two bytes per
      // pixel.
      TDepth d{pfCustom, "RGB", "", 2};
      for (const TDepth& e : depths)
        if (e.Format == f->Image->PixelFormat())
          d = e;
      const char* count = d.Count;
      const char* depth = d.Depth;
      const double factor = d.Factor;
      format = std::string(count) + " colors, (" + depth + ")";
      // Round half to even, as the estimate always did.
      size = static_cast<int64_t>(h) * static_cast<int64_t>(std::nearbyint(factor * w));
    }
    f->Image->StoreAndRelease();
  }
  // The size is limited before the cast to 32 bits: a file of 3,000,000,000 bytes is shown as
  // 2,147,483,647 instead of turning negative.
  const std::string hint =
      "Image: " + std::to_string(w) + "x" + std::to_string(h) + " pxs, " +
      FormatByteSize(static_cast<int32_t>(std::min<int64_t>(size, INT32_MAX))) + "\n" +
      "Format: " + format + "\n" + "Total: " + std::to_string(Sprite->Frames().Count()) +
      " frames in the sprite.";
  PicturesGrid->setToolTip(QString::fromStdString(hint));
}

// --- Preview ---

void TEditPictureFrm::DrawFramePreview()
{
  if (!Sprite || Sprite->Frames().Count() == 0) {
    FrameNumLabel->SetCaption(QStringLiteral("000"));
    return;
  }
  // The sprite's current frame is drawn here, not the grid's row, which is how the player can run
  // on while the selection stays put.
  const int current = Sprite->GetCurrentFrame();
  TFrame& frame = *Sprite->Frames()[current];
  const int w = frame.Width, h = frame.Height;
  // The two extra pixels hold a one-pixel dotted border around the frame: a 100x80 frame gives a
  // 102x82 picture with the frame at (1, 1). The mouse handlers subtract that 1 again, so the
  // border width must change in all these places together.
  TBitmap picture(w + 2, h + 2);
  TCanvas& c = picture.Canvas();
  c.Pen = TPen{clBlack, 1, psDot};
  c.Brush = TBrush{clWhite, bsSolid};
  c.Rectangle(0, 0, w + 2, h + 2);
  // The inside is painted in the scroll box's background colour, which is what shows wherever
  // DrawTo leaves pixels untouched.
  c.Brush.Color = FromQRgb(PreviewScrollBox->palette().color(QPalette::Window).rgb());
  c.FillRect(Rect(1, 1, w + 1, h + 1));
  frame.DrawTo(picture, 1, 1, 1.0, 1.0, w + 2, h + 2);
  NativeImage->setPixmap(QPixmap::fromImage(picture.ToImage()));
  NativeImage->resize(w + 2, h + 2);
  FrameNumLabel->SetCaption(
      QString::fromStdString(PadLeftWith('0', 3, std::to_string(current + 1))));
}

void TEditPictureFrm::ClearPreview()
{
  // A label without size would give a null pixmap, which cannot be filled; hence the minimum of
  // 1x1.
  QPixmap picture(NativeImage->size().expandedTo(QSize(1, 1)));
  picture.fill(PreviewScrollBox->palette().color(QPalette::Window));
  NativeImage->setPixmap(picture);
}

void TEditPictureFrm::BackgroundColor1Click()
{
  QColorDialog dialog(PreviewScrollBox->palette().color(QPalette::Window), this);
  if (RunDialog(dialog) != QDialog::Accepted)
    return;
  PreviewColor = FromQRgb(dialog.currentColor().rgb());
  // The palette is changed on a copy and has to be set back before the redraw, because
  // DrawFramePreview reads its background from the scroll box.
  QPalette p = PreviewScrollBox->palette();
  p.setColor(QPalette::Window, dialog.currentColor());
  PreviewScrollBox->setPalette(p);
  DrawFramePreview();
}

// --- Player ---

void TEditPictureFrm::PlayBtnClick()
{
  // The preview plays at the scene's own pace.
  if (const TVistamorScene* scene = Scene(); scene && scene->TimerInterval > 0)
    TimerMoving.SetInterval(scene->TimerInterval);
  TimerMoving.SetEnabled(true);
  StopBtn->setEnabled(true);
}

// Stops the preview's timer and releases the sprite's images. It may be called when nothing is
// playing, as Add3DTextClick does, and it accepts a missing button or sprite.
void TEditPictureFrm::StopBtnClick()
{
  TimerMoving.SetEnabled(false);
  if (StopBtn)
    StopBtn->setEnabled(false);
  if (Sprite)
    Sprite->ReleaseImages();
}

// One step of the player. AdvanceSource comes before NextFrame because it is meant for the frame
// that was just on show, not for the one that follows. The grid's row is left alone, so commands
// that use RowFrame still act on the selected frame during playback.
void TEditPictureFrm::TimerMovingTimer()
{
  CheckSprite();
  if (!Sprite || Sprite->Frames().Count() == 0)
    return;
  Sprite->Frames()[Sprite->GetCurrentFrame()]->AdvanceSource(-1);
  Sprite->NextFrame();
  DrawFramePreview();
}

void TEditPictureFrm::BackBtnClick()
{
  if (!Sprite)
    return;
  Sprite->SetCurrentFrame(0);
  DrawFramePreview();
}

// The index is not limited here: from frame 0 this passes -1, and SetCurrentFrame has to settle
// the range before the preview is drawn. NextBtnClick relies on the same at the other end.
void TEditPictureFrm::PrevBtnClick()
{
  if (!Sprite)
    return;
  Sprite->SetCurrentFrame(Sprite->GetCurrentFrame() - 1);
  DrawFramePreview();
}

void TEditPictureFrm::NextBtnClick()
{
  if (!Sprite)
    return;
  Sprite->SetCurrentFrame(Sprite->GetCurrentFrame() + 1);
  DrawFramePreview();
}

// --- Transparency ---

void TEditPictureFrm::SetFrameTransparency(TColor colour, bool force, int32_t x, int32_t y)
{
  // The target is the frame at the grid's row, whichever frame the player has reached; the preview
  // is brought back to that row further down.
  TFrame* frame = RowFrame();
  if (!frame)
    return;
  {
    TBusyCursor busy;
    // A picked colour implies transparency, so the box is ticked for the user. setChecked can call
    // TransparencyCheckBoxClick, which returns at once while an override cursor is set.
    if (force)
      TransparencyCheckBox->setChecked(true);
    frame->SetTransparentPoint(colour, x, y);
    frame->SetTransparent(TransparencyCheckBox->isChecked() ? 1 : 0);
    // The colour is read back from the frame rather than taken from the argument, so the panel
    // shows what the frame really holds.
    ImageColorPanel->SetButtonColor(frame->TransparentColor);
    ImageColorPanel->setVisible(TransparencyCheckBox->isChecked());
    Sprite->SetCurrentFrame(PicturesGrid->currentRow() - 1);
    DrawFramePreview();
  }
  // The block above has closed, so the busy cursor object is already gone when the sprite is
  // applied.
  ApplySprite();
}

void TEditPictureFrm::TransparencyCheckBoxClick()
{
  // Not while a command runs, nor while the row's values are being shown: the frame has
  // those already.
  if (QApplication::overrideCursor() || ReadyToApply == 0)
    return;
  // The box already has the state the user gave it, so nothing is forced; -1, -1 stands for no
  // clicked point.
  SetFrameTransparency(ImageColorPanel->ButtonColor(), false, -1, -1);
}

void TEditPictureFrm::ImageColorPanelClick()
{
  if (!RowFrame())
    return;
  QColorDialog dialog(ToQColor(ImageColorPanel->ButtonColor()), this);
  if (RunDialog(dialog) == QDialog::Accepted)
    SetFrameTransparency(FromQRgb(dialog.currentColor().rgb()), true, -1, -1);
}

// Refreshes the tooltip as the pointer moves over the panel, so it follows the colour without
// being updated wherever that changes.
void TEditPictureFrm::ImageColorPanelMouseMove()
{
  const TColor c = ColorToRGB(ImageColorPanel->ButtonColor());
  ImageColorPanel->setToolTip(QStringLiteral("Red: %1, Green: %2, Blue: %3")
                                  .arg(GetRValue(c))
                                  .arg(GetGValue(c))
                                  .arg(GetBValue(c)));
  Form.TimerHidePropPanel.SetEnabled(false);
}

void TEditPictureFrm::NativeImageMouseDown(Qt::MouseButton button, int x, int y)
{
  TFrame* frame = RowFrame();
  // A click counts only while the preview shows the selected frame. During playback another frame
  // may be on show, and its colour would otherwise be given to the selected one. Testing frame
  // first also keeps Sprite from being used when it is null.
  if (button != Qt::LeftButton || !frame || Sprite->ShownFrame() != frame)
    return;
  // The one-pixel border lies outside the picture: a click there picks nothing.
  const int px = x - 1, py = y - 1;
  if (px < 0 || py < 0 || px >= frame->Width || py >= frame->Height)
    return;
  TMinGDIBitmap& shown = frame->Shown();
  const TColor colour = shown.Pixel(px, py);
  // The picture is stored and released before SetFrameTransparency starts to change the frame it
  // belongs to.
  shown.StoreAndRelease();
  SetFrameTransparency(colour, true, px, py);

  const TDisplayInfo display = Display::Current();
  // Colour depth is bits times planes: one plane of 8 bits gives 8, four planes of 1 bit give 4.
  // Both are below 24 and lead to the warning.
  const int depth = display.BitsPerPixel * display.Planes;
  if (depth < 24 && Form.NeverAskAbout24BitColors == 0 && Form.MsgDialog) {
    Form.MsgDialog->ShowNeverAskOption(false);
    const QString text =
        QStringLiteral("Your display supports %1 bit colors\n"
                       "but the transparent tool works properly\n"
                       "with 24 bit colors palette at least.\n"
                       "If you cannot get a true transparency of\n"
                       "your image, you need to change color palette.\n\n"
                       "To change color palette:\n\n"
                       "1. From the Control Panel, choose the Display icon.\n"
                       "2. Select Settings tab.\n"
                       "3. In the Color Palette list, select at least 24 bit colors.")
            .arg(depth);
    Form.MsgDialog->ShowText(QStringLiteral("Warning"), text);
    // The tick is read once ShowText has returned and is kept in Form, where the test above finds
    // it at the next click.
    Form.NeverAskAbout24BitColors = Form.MsgDialog->NeverAsk->isChecked() ? 1 : 0;
  }
}

void TEditPictureFrm::NativeImageMouseMove(int x, int y)
{
  Form.TimerHidePropPanel.SetEnabled(false);
  if (!ValueWindow || !Form.ShowCursorCoordinates || !Sprite || Sprite->Frames().Count() == 0)
    return;
  try {
    TFrame& frame = *Sprite->ShownFrame();
    const int px = x - 1, py = y - 1;
    // For a frame 100 pixels wide, x from 1 to 100 is inside the picture; 0 and 101 are the
    // border.
    if (px < 0 || py < 0 || px >= frame.Width || py >= frame.Height) {
      ValueWindow->hide(); // the border shows no colour
      return;
    }
    TMinGDIBitmap& shown = frame.Shown();
    const TColor c = ColorToRGB(shown.Pixel(px, py));
    shown.StoreAndRelease();
    const QString text = QStringLiteral("Red: %1, Green: %2, Blue: %3")
                             .arg(GetRValue(c))
                             .arg(GetGValue(c))
                             .arg(GetBValue(c));
    const QFontMetrics metrics(ValueWindow->font());
    const QSize size(metrics.horizontalAdvance(text) + 6, metrics.height() + 4);
    // Half the cursor's size is added to keep the text clear of the pointer: a 32x32 cursor moves
    // it 16 pixels right and down.
    QPoint p = QCursor::pos() + QPoint(Display::GetSystemMetrics(TSystemMetric::CxCursor) / 2,
                                       Display::GetSystemMetrics(TSystemMetric::CyCursor) / 2);
    const TRect screen = Display::Current().PrimaryScreen;
    // Keeps the window on the primary screen. With a right edge of 1920 and a text 200 wide, a
    // pointer near 1900 puts the window at 1720. Taking the maximum last means the left edge wins
    // if the text is wider than the screen.
    p.setX(std::max(screen.Left, std::min(p.x(), screen.Right - size.width())));
    p.setY(std::max(screen.Top, std::min(p.y(), screen.Bottom - size.height())));
    ValueWindow->setText(text);
    ValueWindow->setGeometry(QRect(p, size));
    ValueWindow->show();
    UpdateFrameInfo();
  } catch (...) {
    // The read-out is a courtesy; a picture that cannot be read shows nothing.
  }
}

void TEditPictureFrm::HideValueWindowTimer()
{
  if (ValueWindow)
    ValueWindow->hide();
}

// Gives the sprite's frames the state of the check box and the colour of the panel. If the loop is
// cancelled the rest still runs, so the frames done so far are shown and applied.
void TEditPictureFrm::ButtonSetAlColorClick()
{
  CheckSprite();
  if (!Sprite)
    return;
  {
    TBusyCursor busy;
    ChangeEveryFrame([this](TFrame& f) {
      f.SetTransparent(TransparencyCheckBox->isChecked() ? 1 : 0);
      f.SetTransparentColor(ImageColorPanel->ButtonColor());
      // The frame receives its own image again, together with the values the two calls above have
      // just set, so it has to come after them.
      f.SetPicture(*f.Image, f.Transparent, f.TransparentColor, -1, -1);
    });
    // Reloads the controls and the preview from the selected row, since its frame was probably
    // among those changed.
    PicturesGridClick();
  }
  ApplySprite();
  if (UndoJournal)
    UndoJournal->SetRecording(true);
}

// --- Duration ---

void TEditPictureFrm::StepsPerFrameEditChange()
{
  // setValue in PicturesGridClick arrives here too. At that moment the number comes from the frame
  // itself and need not be written back.
  if (ReadyToApply == 0)
    return;
  if (TFrame* f = RowFrame())
    f->SetDuration(StepsPerFrameEdit->value());
}

void TEditPictureFrm::ButtonSetAllDurationClick()
{
  CheckSprite();
  if (!Sprite)
    return;
  TBusyCursor busy;
  // The spin box is read anew for each frame. It keeps its value throughout, because
  // PicturesGridClick reloads it only after the loop.
  ChangeEveryFrame([this](TFrame& f) { f.SetDuration(StepsPerFrameEdit->value()); });
  PicturesGridClick();
}

// --- Events of the grid and the preview ---

bool TEditPictureFrm::FramesTabEvent(QObject* watched, QEvent* event)
{
  // Returning true keeps these four keys from the grid, so its own key handling does not act on
  // them as well. Other keys, such as the arrows, go on to the grid and can move the row.
  if (watched == PicturesGrid && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Delete || key == Qt::Key_Return || key == Qt::Key_Enter ||
        key == Qt::Key_Insert) {
      PicturesGridKeyDown(key);
      return true;
    }
    Form.EditTarget = 2;
  } else if (watched == PicturesGrid->viewport() && event->type() == QEvent::MouseButtonPress) {
    // The press is only noted and then passed on, so the grid still selects the cell under the
    // pointer.
    Form.EditTarget = 2;
  } else if (watched == NativeImage) {
    if (event->type() == QEvent::MouseButtonPress) {
      auto* m = static_cast<QMouseEvent*>(event);
      // The position is relative to NativeImage and includes the border; toPoint rounds it to
      // whole pixels, and the handler takes off the border.
      NativeImageMouseDown(m->button(), m->position().toPoint().x(), m->position().toPoint().y());
    } else if (event->type() == QEvent::MouseMove) {
      auto* m = static_cast<QMouseEvent*>(event);
      NativeImageMouseMove(m->position().toPoint().x(), m->position().toPoint().y());
    }
  } else if (watched == ImageColorPanel && event->type() == QEvent::MouseMove) {
    ImageColorPanelMouseMove();
  }
  // False lets the watched widget handle the event as usual; the colour panel, for one, still gets
  // its mouse moves.
  return false;
}

} // namespace vm
