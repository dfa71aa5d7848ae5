// The export window's image list: adding pictures from files, drops and the clipboard, moving
// and deleting them, and the per-image properties.

#include "output/ExportFrm.h"

#include "controls/OpenGraphicDialog.h"
#include "engine/Frame.h"
#include "engine/MotionMath.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/codecs/AviAccess.h"
#include "engine/codecs/Cancel.h"
#include "engine/codecs/GifFile.h"
#include "engine/codecs/JpgImg.h"
#include "platform/MessageBox.h"
#include "platform/MimePicture.h"
#include "platform/PictureBudget.h"
#include "platform/Streams.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <cstdio>
#include <new>

namespace vm {

namespace {

// Only the text after the last dot counts, in upper case: "walk.Gif" gives "GIF" and a name
// without a dot gives an empty string, which matches no branch of AddImagesFromFile.
std::string ExtensionOf(const std::string& fileName)
{
  return QFileInfo(QString::fromStdString(fileName)).suffix().toUpper().toStdString();
}

std::string NamePart(const std::string& fileName)
{
  return QFileInfo(QString::fromStdString(fileName)).fileName().toStdString();
}

// Runs a reader of outside bytes inside one picture budget; what it raises becomes the reader's
// message and false.
template <class F> bool ReadPicture(const std::string& fileName, F&& read)
{
  try {
    // The budget lives inside the try block, so it has already ended when a handler shows its
    // message.
    TPictureBudgetScope budget;
    read();
    return true;
  } catch (const std::bad_alloc&) {
    // This handler has to stay ahead of the general one: std::bad_alloc derives from
    // std::exception and would otherwise be reported by its bare what() text, without the file's
    // name.
    ShowErrorBox("The picture \"" + NamePart(fileName) + "\" is too large.");
  } catch (const std::exception& e) {
    ShowErrorBox(e.what());
  }
  return false;
}

// Whether any pixel of the picture has the colour (compared as 24-bit colours).
bool HasColor(const TBitmap& picture, TColor color)
{
  // The top byte is dropped here and from every colour compared below, so values that differ only
  // there count as equal.
  color &= 0xFFFFFF;
  if (picture.PixelFormat() == pf8bit) {
    const std::vector<TColor>& pal = picture.Palette();
    // For 8-bit pictures the search runs on palette indexes. Several entries can hold the same
    // colour: if entries 3 and 7 both match, used[3] and used[7] are set and a pixel with either
    // index is a hit. A matching entry that no pixel uses is not enough. Indexes beyond the
    // palette's end stay false.
    bool used[256] = {};
    bool any = false;
    for (std::size_t i = 0; i < pal.size() && i < 256; ++i)
      if ((pal[i] & 0xFFFFFF) == color)
        used[i] = any = true;
    // With no matching entry no pixel can match, so the scan is skipped.
    if (!any)
      return false;
    for (int y = 0; y < picture.Height(); ++y) {
      const uint8_t* row = picture.ScanLine(y);
      for (int x = 0; x < picture.Width(); ++x)
        if (used[row[x]])
          return true;
    }
    return false;
  }
  // Other formats have their pixels read one by one through Pixel; the search ends at the first
  // hit.
  for (int y = 0; y < picture.Height(); ++y)
    for (int x = 0; x < picture.Width(); ++x)
      if ((picture.Pixel(x, y) & 0xFFFFFF) == color)
        return true;
  return false;
}

} // namespace

TSetOfBitmapsItem* TExportFrm::Current() const
{
  // The item still belongs to Images, so the pointer must not be kept across a deletion or a
  // clearing of the list.
  const int row = SelectedRow();
  return row >= 0 ? Images[row] : nullptr;
}

int TExportFrm::SelectedRow() const
{
  // The grid learns of a changed list only in SelectRow, so its row can be out of step with Images
  // until then. Checking against Images.Count() gives callers an index that is valid for the list,
  // or -1.
  const int row = PicturesGrid->Row();
  return row >= 0 && row < Images.Count() ? row : -1;
}

void TExportFrm::SelectRow(int row)
{
  // The row count goes first because SetRow clamps to it: with 3 rows known and 5 images in the
  // list, asking for row 4 would end at row 2. SetRow reports no click, so the click handler is
  // called by hand to bring the properties and previews in line.
  PicturesGrid->SetRowCount(Images.Count());
  PicturesGrid->SetRow(row);
  PicturesGridClick();
}

// ---- Adding ----------------------------------------------------------------------------------

void TExportFrm::AddBitmapImage(std::unique_ptr<TBitmap> picture)
{
  auto item = std::make_unique<TSetOfBitmapsItem>();
  // Only the picture is filled in; delay, position and the other properties keep the values a new
  // item starts with.
  item->Bitmap->Assign(*picture);
  Images.Add(std::move(item));
}

void TExportFrm::AddImagesFromFile(const std::string& fileName)
{
  // A file with any other extension is passed over without a message. For BMP and JPEG, FileName
  // changes only after a successful read.
  const std::string ext = ExtensionOf(fileName);
  if (ext == "BMP") {
    auto picture = std::make_unique<TBitmap>();
    if (ReadPicture(fileName, [&] { picture->LoadFromFile(fileName); })) {
      AddBitmapImage(std::move(picture));
      FileName = fileName;
    }
  } else if (ext == "JPG" || ext == "JPEG") {
    auto picture = std::make_unique<TBitmap>();
    if (ReadPicture(fileName, [&] {
          TJPEGImage jpeg;
          jpeg.SetFileName(fileName);
          picture->Assign(jpeg.Picture);
        })) {
      AddBitmapImage(std::move(picture));
      FileName = fileName;
    }
  } else if (ext == "GIF") {
    AddGifImages(fileName);
  } else if (ext == "AVI") {
    // The frame count first: the range is chosen before any picture is read. A file whose
    // video cannot be opened counts as one without frames.
    int32_t frames = 0;
    // This opening serves only to count the frames. The file is closed again before the range is
    // asked for, and AddAviFrames opens it anew.
    try {
      TAVIObject avi;
      if (const PAVIFILE file = avi.OpenFile(fileName)) {
        if (const PAVISTREAM stream = avi.OpenVideoStream(file)) {
          frames = avi.FrameCount;
          avi.CloseVideoStream(stream);
        }
        avi.CloseFile(file);
      }
    } catch (const std::exception&) {
      frames = 0;
    }
    int32_t first = 1;
    int32_t count = 0;
    if (!ChooseAviRange(fileName, frames, first, count))
      return;
    AddAviFrames(fileName, first, count);
  }
}

void TExportFrm::AddGifImages(const std::string& fileName)
{
  TGifFile gif;
  if (!ReadPicture(fileName, [&] { gif.LoadFromFile(fileName); }))
    return;
  // Cleared only once the file has been read, so a failed load leaves the old comment in place.
  GifCommentMemo->clear();
  // One frame with a colour table of its own is enough to select the local palette option for the
  // whole list.
  bool localTables = false;
  const int count = gif.FrameCount();
  QStringList comments;
  try {
    TPictureBudgetScope budget;
    for (int i = 0; i < count; ++i) {
      TGifSubImage& sub = *gif.Frames[static_cast<std::size_t>(i)];
      localTables = localTables || sub.HasLocalTable;
      const TStringList lines = sub.GetComment();
      for (int k = 0; k < lines.Count(); ++k)
        comments << QString::fromStdString(lines[k]);
      TBitmap* picture = sub.IsEmpty() ? nullptr : sub.GetBitmap();
      if (picture) {
        // A picture less than 2 pixels wide or high is not added; its delay goes to the last image
        // instead. After an image with delay 10, a 1x1 frame with delay 50 makes that image's
        // delay 60. With an empty list the time is dropped.
        if (picture->Width() < 2 || picture->Height() <= 1) {
          // A placeholder image only carries time.
          if (Images.Count() > 0)
            Images[Images.Count() - 1]->Delay += sub.GetDelay();
        } else {
          auto item = std::make_unique<TSetOfBitmapsItem>();
          item->Bitmap->Assign(*picture);
          const TColor key = sub.GetTransparentColor() & 0xFFFFFF;
          if (sub.Transparent) {
            // The key colour is stored even if no pixel has it, but transparency is switched on
            // only when it would show. Switching it on later by the check box then starts from the
            // GIF's own key.
            item->Bitmap->SetTransparentColor(key);
            item->Transparent = HasColor(*picture, key) ? 1 : 0;
          }
          item->Delay = sub.GetDelay();
          item->Left = sub.Left;
          item->Top = sub.Top;
          item->Disposal = sub.Disposal;
          item->SetInterlaced(sub.Interlaced);
          Images.Add(std::move(item));
        }
      }
      // The total is count - 1 because i starts at 0: five frames go from 0 of 4 to 4 of 4.
      ShowProgress(i, count - 1);
    }
  } catch (const std::bad_alloc&) {
    // Images added before memory ran out stay in the list, and the comments gathered so far are
    // still shown below.
    ShowErrorBox("The picture \"" + NamePart(fileName) + "\" is too large.");
  }
  GifCommentMemo->setPlainText(comments.join(QLatin1Char('\n')));
  (localTables ? LocalPaletteRadio : GlobalPaletteRadio)->setChecked(true);
  FileName = fileName;
}

bool TExportFrm::AddAviFrames(const std::string& fileName, int32_t first, int32_t count)
{
  std::unique_ptr<TAVIObject> avi;
  PAVIFILE file = 0;
  PAVISTREAM stream = 0;
  try {
    avi = std::make_unique<TAVIObject>();
    file = avi->OpenFile(fileName);
    if (file)
      stream = avi->OpenVideoStream(file);
  } catch (const std::exception&) {
    stream = 0;
  }
  // If creating the TAVIObject failed, avi is null, but stream is then 0 as well and the test ends
  // before avi is used. In the same way a nonzero file implies that avi exists.
  if (!stream || avi->FrameCount <= 0) {
    if (stream)
      avi->CloseVideoStream(stream);
    if (file)
      avi->CloseFile(file);
    ShowErrorBox("The video of the file \"" + fileName + "\" cannot be opened.");
    return false;
  }
  const int32_t frames = avi->FrameCount;
  // Frames is at least 1 here, which keeps both clamp ranges in order. With 10 frames, first 8 and
  // count 20, count becomes 10 - 8 + 1 = 3, so the last frame read is the file's last.
  first = std::clamp(first, 1, frames);
  count = std::clamp(count, 1, frames - first + 1);
  // Reset so that an earlier cancel does not stop this run. The flag is looked at after a frame
  // has been added, so the frame being read when the request comes is kept.
  CancelRequested = 0;
  ShowProgress(0, count);
  try {
    TPictureBudgetScope budget;
    for (int32_t k = 0; k < count; ++k) {
      // First is 1-based, while the stream counts from FirstFrame: with FirstFrame 0 and first 8,
      // the first picture read is number 7.
      std::unique_ptr<TBitmap> picture = avi->GetFrameBitmap(avi->FirstFrame + first - 1 + k);
      // A frame that fails is left out and the reading goes on; progress still counts it, so it
      // reaches the total.
      if (!avi->FrameError)
        AddBitmapImage(std::move(picture));
      ShowProgress(k + 1, count);
      if (CancelRequested)
        break;
    }
  } catch (const std::bad_alloc&) {
    ShowErrorBox("The picture \"" + NamePart(fileName) + "\" is too large.");
  }
  // The text is read, and copied into the memo, before the file is closed. It replaces the comment
  // that was there.
  const TStringList& text = avi->ReadDisplayText(file);
  GifCommentMemo->setPlainText(QString::fromStdString(text.Text()).trimmed());
  avi->CloseVideoStream(stream);
  avi->CloseFile(file);
  // True means that the video could be opened; a cancel, failed frames or a lack of memory may
  // still have left fewer images than asked for.
  return true;
}

void TExportFrm::TakeExportSize()
{
  int w = 0;
  int h = 0;
  // Width and height are taken separately: images of 40x30 and 20x50 give 40x50. The images' Left
  // and Top do not count, and an empty list gives 0x0.
  for (const auto& item : Images) {
    w = std::max(w, item->Bitmap->Width());
    h = std::max(h, item->Bitmap->Height());
  }
  ExportWidth = w;
  ExportHeight = h;
}

void TExportFrm::ReplaceWithFiles(const std::vector<std::string>& files)
{
  StopBtnClick();
  Images.Clear();
  // NativeImage holds a bare pointer to the bitmap of an image that has just been cleared. It has
  // to be dropped before the files are added, since reading them can show message boxes during
  // which the window may repaint.
  ClearPreviews();
  for (const std::string& f : files)
    AddImagesFromFile(f);
  TakeExportSize();
  // If no file gave an image, the grid clamps this to -1 and the click handler takes its path for
  // an empty selection.
  SelectRow(0);
  Refresh();
}

std::vector<std::string> TExportFrm::ChooseFiles()
{
  if (OnChooseFiles)
    return OnChooseFiles();
  TOpenGraphicDialog dialog(this);
  dialog.SetFilter(DefaultGraphicFilter);
  dialog.setFileMode(QFileDialog::ExistingFiles);
  if (Host && !Host->PicturesDirectory().empty())
    dialog.setDirectory(QString::fromStdString(Host->PicturesDirectory()));
  if (dialog.exec() != QDialog::Accepted)
    return {};
  // Cancelling returns an empty list, which both callers take as a request to change nothing.
  std::vector<std::string> files;
  for (const QString& f : dialog.selectedFiles())
    files.push_back(f.toStdString());
  // The folder of the first file is kept for the next dialog, with the closing "/" that the host
  // expects: "/pics/a.bmp" gives "/pics/".
  if (Host && !files.empty())
    Host->SetPicturesDirectory(
        QFileInfo(QString::fromStdString(files.front())).absolutePath().toStdString() + "/");
  return files;
}

void TExportFrm::ReadBtnClick()
{
  const std::vector<std::string> files = ChooseFiles();
  if (!files.empty())
    ReplaceWithFiles(files);
}

void TExportFrm::PasteFrom1Click()
{
  const std::vector<std::string> files = ChooseFiles();
  if (files.empty())
    return;
  // The old count is the index of the first new image: with 3 images before, row 3 is selected
  // afterwards. If nothing was added, the selection stays where it was.
  const int before = Images.Count();
  for (const std::string& f : files)
    AddImagesFromFile(f);
  TakeExportSize();
  SelectRow(Images.Count() > before ? before : SelectedRow());
  Refresh();
}

// ---- The clipboard ---------------------------------------------------------------------------

std::unique_ptr<TBitmap> TExportFrm::ClipboardPicture()
{
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  if (!data)
    return nullptr;
  auto picture = std::make_unique<TBitmap>();
  std::string error;
  // A clipboard without a picture gives null silently; one that is too large or unreadable gives a
  // message first. Callers need only test for null.
  switch (ReadMimePicture(*data, *picture, error)) {
  case TMimePictureResult::None:
    return nullptr;
  case TMimePictureResult::TooLarge:
    ShowErrorBox("The picture \"clipboard\" is too large.");
    return nullptr;
  case TMimePictureResult::Unreadable:
    ShowErrorBox(error);
    return nullptr;
  case TMimePictureResult::Read:
    break;
  }
  return picture;
}

void TExportFrm::PasteImage(bool asNew)
{
  std::unique_ptr<TBitmap> picture = ClipboardPicture();
  if (!picture)
    return;
  int row = SelectedRow();
  if (asNew) {
    auto item = std::make_unique<TSetOfBitmapsItem>();
    item->Bitmap->Assign(*picture);
    if (row >= 0) {
      Images.Insert(row, std::move(item));
    } else {
      Images.Add(std::move(item));
      row = Images.Count() - 1;
    }
  } else {
    TSetOfBitmapsItem* item = Current();
    if (!item)
      return;
    // The key colour is saved before Assign and put back after it, so the pasted picture is keyed
    // by the image's old colour. Delay, position and disposal stay because the item itself is
    // kept.
    const TColor key = item->Bitmap->TransparentColor();
    item->Bitmap->Assign(*picture);
    item->Bitmap->SetTransparentColor(key);
  }
  // Replacing a picture can make the largest size smaller as well as larger, so it is worked out
  // again in both cases.
  TakeExportSize();
  SelectRow(row);
  Refresh();
}

void TExportFrm::PasteBtnClick()
{
  PasteImage(true);
}

void TExportFrm::Paste2Click()
{
  PasteImage(false);
}

void TExportFrm::CopyBtnClick()
{
  if (TSetOfBitmapsItem* item = Current())
    QGuiApplication::clipboard()->setImage(item->Bitmap->ToImage());
}

void TExportFrm::CutBtnClick()
{
  if (!Current())
    return;
  // Copying must come first, as it reads the selected image that the next call deletes.
  CopyBtnClick();
  DelFrameClick();
}

void TExportFrm::CopyMovieFrameClick()
{
  // The test for an empty rectangle also matters to QImage::copy, which takes a null rectangle to
  // mean the whole image.
  if (Images.Count() == 0 || ViewRect.IsEmpty())
    return;
  const QImage whole = PreviewBitmap.ToImage();
  QGuiApplication::clipboard()->setImage(
      whole.copy(ViewRect.Left, ViewRect.Top, ViewRect.Width(), ViewRect.Height()));
}

void TExportFrm::SaveBitmapTo(const TBitmap& bitmap)
{
  if (Host && !Host->PicturesDirectory().empty())
    SaveBmpDialog->setDirectory(QString::fromStdString(Host->PicturesDirectory()));
  // The dialog gets the naming rule as a function: "walk" becomes "walk.bmp", while "walk.BMP"
  // stays as it is. An empty path ends the command.
  const std::string path =
      SaveBmpDialog
          ->Execute([](const QString& chosen) {
            return QString::fromStdString(WithBmpExtension(chosen.toStdString()));
          })
          .toStdString();
  if (path.empty())
    return;
  // The folder is remembered before writing, so it is kept even when the save fails.
  if (Host)
    Host->SetPicturesDirectory(
        QFileInfo(QString::fromStdString(path)).absolutePath().toStdString() + "/");
  const std::string error = SaveBmpFile(bitmap, path);
  if (!error.empty())
    ShowErrorBox(error);
}

void TExportFrm::CopyTo1Click()
{
  if (TSetOfBitmapsItem* item = Current())
    SaveBitmapTo(*item->Bitmap);
}

void TExportFrm::CopyTo4Click()
{
  if (Images.Count() == 0 || ViewRect.IsEmpty())
    return;
  // The visible part is cut out as a QImage and brought back into a TBitmap, the type SaveBitmapTo
  // writes.
  TBitmap shown(ViewRect.Width(), ViewRect.Height(), pf24bit);
  shown.FromImage(PreviewBitmap.ToImage().copy(ViewRect.Left, ViewRect.Top, ViewRect.Width(),
                                               ViewRect.Height()));
  SaveBitmapTo(shown);
}

// ---- Order -----------------------------------------------------------------------------------

void TExportFrm::DelFrameClick()
{
  const int row = SelectedRow();
  if (row < 0)
    return;
  // Until SelectRow below sets it anew, NativeImage still points to the deleted image's bitmap, so
  // nothing that could repaint the window belongs in between.
  Images.Delete(row);
  if (Images.Count() == 0) {
    StopBtnClick();
    ClearPreviews();
  }
  // The same row now holds the image that followed. After deleting the last of 5 images, row 4
  // becomes min(4, 3) = 3; an emptied list gives -1.
  SelectRow(std::min(row, Images.Count() - 1));
  Refresh();
}

void TExportFrm::UpBtnClick()
{
  const int row = SelectedRow();
  if (row <= 0)
    return;
  Images.Exchange(row, row - 1);
  // The selection moves along with the image, so pressing the button again moves the same image
  // further.
  SelectRow(row - 1);
}

void TExportFrm::DownBtnClick()
{
  const int row = SelectedRow();
  if (row < 0 || row + 1 >= Images.Count())
    return;
  Images.Exchange(row, row + 1);
  SelectRow(row + 1);
}

// ---- Selection and properties ----------------------------------------------------------------

void TExportFrm::PicturesGridClick()
{
  // Clicks in the grid and SelectRow both end here, so this is where everything that depends on
  // the selected image is brought up to date.
  TSetOfBitmapsItem* item = Current();
  if (!item) {
    ClearPreviews();
    Refresh();
    return;
  }
  LoadProperties();
  // The view borrows the bitmap from the list. Code that removes or replaces items has to select a
  // row or call ClearPreviews afterwards.
  NativeImage->Picture = item->Bitmap.get();
  NativeImage->resize(std::max(1, item->Bitmap->Width()), std::max(1, item->Bitmap->Height()));
  NativeImage->update();
  // Both are set before the result is drawn, so that the preview shows the selected image and its
  // display time starts from zero.
  CurrentImage = SelectedRow();
  TickCount = 0;
  ShowResultImage(true);
  char number[16];
  // Rows count from 0 and the label from 1: row 0 shows as "001".
  std::snprintf(number, sizeof number, "%03d", SelectedRow() + 1);
  FrameNumLabel->setText(QString::fromLatin1(number));
  StatusLabel->setText(
      QString::fromStdString(SelectionText(Images.Count(), *item->Bitmap, item->Delay)));
  // The hint separates its lines with carriage returns, which are turned into the line feeds Qt
  // breaks tool tips at.
  PicturesGrid->setToolTip(QString::fromStdString(GridHintText(Images.Count(), *item->Bitmap))
                               .replace(QLatin1Char('\r'), QLatin1Char('\n')));
  UpdateControls();
}

void TExportFrm::LoadProperties()
{
  TSetOfBitmapsItem* item = Current();
  if (!item)
    return;
  // Setting a control can fire its change handler. While Loading is true the handlers write
  // nothing back; without it, a delay or position beyond a spin box's range would return to the
  // image clamped, just from selecting it.
  Loading = true;
  TransparencyCheckBox->setChecked(item->Transparent != 0);
  ImageColorPanel->setVisible(item->Transparent != 0);
  const QColor key = ToQColor(item->Bitmap->TransparentColor());
  ImageColorPanel->setStyleSheet(QStringLiteral("background-color: %1").arg(key.name()));
  StepsPerFrameEdit->setValue(item->Delay);
  XPosSpinEdit->setValue(item->Left);
  YPosSpinEdit->setValue(item->Top);
  // A disposal above 3 is shown as entry 3; the image keeps its own value until the user picks
  // another.
  RestoreMethodComboBox->setCurrentIndex(std::min<int>(item->Disposal, 3));
  InterlacedCheckBox->setChecked(item->Interlaced != 0);
  Loading = false;
}

void TExportFrm::ClearPreviews()
{
  NativeImage->Picture = nullptr;
  NativeImage->resize(1, 1);
  NativeImage->update();
  CurrentImage = 0;
  ShowResultImage(true);
}

void TExportFrm::StepsPerFrameEditChange()
{
  if (TSetOfBitmapsItem* item = Current(); item && !Loading) {
    item->Delay = StepsPerFrameEdit->value();
    // The status line includes the duration, so it is rebuilt with the new delay.
    StatusLabel->setText(
        QString::fromStdString(SelectionText(Images.Count(), *item->Bitmap, item->Delay)));
  }
}

void TExportFrm::XPosSpinEditChange()
{
  if (TSetOfBitmapsItem* item = Current(); item && !Loading) {
    item->Left = XPosSpinEdit->value();
    ShowResultImage(true);
  }
}

void TExportFrm::YPosSpinEditChange()
{
  if (TSetOfBitmapsItem* item = Current(); item && !Loading) {
    item->Top = YPosSpinEdit->value();
    ShowResultImage(true);
  }
}

void TExportFrm::RestoreMethodComboBoxChange()
{
  // The combo box reports -1 when nothing is selected; without the lower bound the cast to uint8_t
  // would store 255.
  if (TSetOfBitmapsItem* item = Current(); item && !Loading)
    item->Disposal = static_cast<uint8_t>(std::max(0, RestoreMethodComboBox->currentIndex()));
}

void TExportFrm::InterlacedCheckBoxClick()
{
  if (TSetOfBitmapsItem* item = Current(); item && !Loading) {
    item->SetInterlaced(InterlacedCheckBox->isChecked());
    // The check box is set from what the image now holds, so the two agree even if SetInterlaced
    // did not take the requested value.
    InterlacedCheckBox->setChecked(item->Interlaced != 0);
  }
}

void TExportFrm::ButtonSetAlColorClick()
{
  const TSetOfBitmapsItem* current = Current();
  if (!current)
    return;
  // The colour is taken as a value before the loop, which also passes over the current image. Both
  // states are copied: if the current image is not transparent, transparency goes off for all.
  const TColor key = current->Bitmap->TransparentColor();
  for (const auto& item : Images) {
    item->Transparent = current->Transparent;
    item->Bitmap->SetTransparentColor(key);
  }
  ShowResultImage(true);
}

void TExportFrm::ButtonSetAllDurationClick()
{
  // The value comes from the spin box and goes to every image, whichever row is selected.
  for (const auto& item : Images)
    item->Delay = StepsPerFrameEdit->value();
}

void TExportFrm::SetXCoordinateButtonClick()
{
  for (const auto& item : Images)
    item->Left = XPosSpinEdit->value();
  ShowResultImage(true);
}

void TExportFrm::SetYCoordinateButtonClick()
{
  for (const auto& item : Images)
    item->Top = YPosSpinEdit->value();
  ShowResultImage(true);
}

void TExportFrm::SetToAllRestoreButtonClick()
{
  for (const auto& item : Images)
    item->Disposal = static_cast<uint8_t>(std::max(0, RestoreMethodComboBox->currentIndex()));
}

void TExportFrm::SetAllInterlacedButtonClick()
{
  for (const auto& item : Images)
    item->SetInterlaced(InterlacedCheckBox->isChecked());
}

// ---- Routines of other windows ---------------------------------------------------------------

void TExportFrm::InitExportSettings()
{
  const TVistamorScene* scene = Host ? Host->ExportScene() : nullptr;
  if (!scene)
    return;
  ExportWidth = scene->Width;
  ExportHeight = scene->Height;
  // A scene larger than 640x480 in either direction is scaled to the preview's width with its
  // proportions kept: 1280x720 in a preview 320 wide gives 320 * 720 / 1280 = 180 high. The width
  // test prevents a division by zero.
  if ((scene->Width > 640 || scene->Height > 480) && scene->Width > 0) {
    ExportWidth = ImageMoving->width();
    ExportHeight = RoundInt(static_cast<double>(ExportWidth) * scene->Height / scene->Width);
  }
  // A pass shorter than 200 steps is exported whole, starting at step 1. For longer passes the
  // count and first step keep their present values.
  if (scene->StepsPerPass < 200) {
    ImageCount = scene->StepsPerPass;
    FirstStep = 1;
  }
}

std::vector<TColor> TExportFrm::GetScenePalette(const TVistamorScene* scene)
{
  if (!scene)
    return {};
  // Frames may have no image, hence the null test. An empty palette is passed over so that the
  // search goes on to the next frame.
  auto paletted = [](TMinGDIBitmap* image) {
    return image && image->PixelFormat() == pf8bit && !image->Palette().empty();
  };
  // The first match wins, in sprite order and then frame order. Kind 0 counts as a picture in this
  // pass; the next pass accepts any kind.
  for (const auto& sprite : scene->Sprites)
    for (const auto& frame : sprite->Frames())
      if ((frame->Kind == fkPicture || frame->Kind == 0) && paletted(frame->Image.get()))
        return frame->Image->Palette();
  for (const auto& sprite : scene->Sprites)
    for (const auto& frame : sprite->Frames())
      if (paletted(frame->Image.get()))
        return frame->Image->Palette();
  if (!scene->BackgroundFile.empty() && scene->BackgroundPicture.PixelFormat() == pf8bit)
    return scene->BackgroundPicture.Palette();
  return {};
}

int TExportFrm::CountImageColors(TBitmap& graphic, TColorHistogram& table, bool exact, int count)
{
  // To gather several pictures into one histogram, pass the same table each time and give every
  // call the count that the one before returned.
  BuildColorHistogram(graphic, table, count, exact);
  return count;
}

} // namespace vm
