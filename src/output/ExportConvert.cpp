// The export window's conversions: to 256 colours, to an RGB depth, and palette editing.

#include "output/ExportFrm.h"

#include "dialogs/ConvertToPalettedForm.h"
#include "dialogs/EditPaletteForm.h"
#include "engine/codecs/Cancel.h"
#include "engine/codecs/ColorTable.h"
#include "engine/codecs/GifFile.h"
#include "output/ProgressFrm.h"
#include "platform/Help.h"
#include "platform/MessageBox.h"

#include <QCheckBox>
#include <QCursor>
#include <QMenu>
#include <QRadioButton>
#include <exception>

namespace vm {

void TExportFrm::ConvertToPalettedButtonClick()
{
  if (Images.Count() == 0) {
    MessageBox("There is not image to convert.", "Error", MB_OK | MB_ICONWARNING);
    return;
  }
  // Known only when there is a host and its scene has a palette that is not empty.
  const bool animationPalette = Host && !GetScenePalette(Host->ExportScene()).empty();
  TConvertToPalettedForm dialog(PaletteSettings, animationPalette, CustomPalette, this);
  dialog.OnHelp = [](const QString& topic) { Help::ShowTopic(topic.toStdString()); };
  // One palette serves every image of an animation.
  dialog.DifferentOptimizedRadio->hide();
  dialog.DifferentAdaptiveRadio->hide();
  if (dialog.exec() != QDialog::Accepted)
    return;
  // Reached only after the dialog was accepted; the conversion reads PaletteSettings and
  // CustomPalette, the same members the dialog was given.
  ConvertToPaletted();
}

void TExportFrm::ConvertToPaletted()
{
  StopBtnClick();
  RunCancellable([this] {
    const int count = Images.Count();
    ShowProgress(0, count);
    ConvertImagesToPalette(PaletteSettings.PaletteKind, Images, PaletteSettings.PaletteColorCount,
                           &CustomPalette,
                           [this](int done, int total) { ShowProgress(done, total); });
  });
  PicturesGridClick();
  Refresh();
}

// Runs a job under a progress dialog and passes on its exception. When ProgressTarget is already
// set, a dialog is showing, so the job runs directly with the cancel flag cleared.
void TExportFrm::RunCancellable(const std::function<void()>& job)
{
  if (ProgressTarget) {
    CancelRequested = 0;
    job();
    return;
  }
  TProgressFrm dialog(this);
  // A job of its own: the dialog closes when it returns, whether it ran out or was stopped.
  // The dialog keeps quiet about a job's failure; it goes on from here once the dialog is gone.
  std::exception_ptr failure;
  dialog.Mode = 2;
  // The job holds references to locals of this call, which works because the dialog runs and ends
  // inside it.
  dialog.Job = [&job, &failure] {
    try {
      job();
    } catch (...) {
      failure = std::current_exception();
    }
  };
  // From here ShowProgress sends its reports to the dialog and not to the window's own bar.
  ProgressTarget = &dialog;
  {
    // Clears the target when the block is left, by an exception too, so that no later report goes
    // to a dialog that is gone.
    struct TRestore {
      HWND& Target;
      ~TRestore() { Target = nullptr; }
    } restore{ProgressTarget};
    if (RunProgressDialog)
      RunProgressDialog(dialog);
    else
      dialog.exec();
  }
  if (failure)
    std::rethrow_exception(failure);
}

void TExportFrm::ConvertToRGBButtonClick()
{
  RGBMenu->popup(QCursor::pos());
}

// Applies one change to each image in turn. A cancel is noticed after an image is finished, so the
// images done by then stay changed and the rest stay as they were.
void TExportFrm::ChangeEveryImage(const std::function<void(TMinGDIBitmap&)>& change)
{
  StopBtnClick();
  RunCancellable([this, &change] {
    const int count = Images.Count();
    ShowProgress(0, count);
    for (int i = 0; i < count; ++i) {
      TMinGDIBitmap& bitmap = *Images[i]->Bitmap;
      // Read before the change and put back after it, so the transparent colour survives whatever
      // the change does to format or palette.
      const TColor key = bitmap.TransparentColor();
      change(bitmap);
      bitmap.SetTransparentColor(key);
      ShowProgress(i + 1, count);
      if (CancelRequested)
        break;
    }
  });
  PicturesGridClick();
  Refresh();
}

void TExportFrm::ConvertToRGB(TPixelFormat pf)
{
  ChangeEveryImage([pf](TMinGDIBitmap& bitmap) { bitmap.SetPixelFormat(pf); });
}

void TExportFrm::EditPaletteButtonClick()
{
  TSetOfBitmapsItem* item = Current();
  if (!item)
    return;
  if (item->Bitmap->PixelFormat() != pf8bit) {
    MessageBox("The image has more than 256 colors and doesn't have palette.", "Information",
               MB_OK | MB_ICONINFORMATION);
    return;
  }
  // The dialog keeps a pointer to this copy, so it is declared first and outlives the dialog.
  const std::vector<TColor> palette = item->Bitmap->Palette();
  TEditPaletteForm dialog(this);
  dialog.Palette = &palette;
  dialog.PreselectColor = item->Bitmap->TransparentColor();
  if (dialog.exec() != QDialog::Accepted)
    return;
  std::vector<TColor> colors = dialog.PaletteRecord.Colors();
  // Keeps the low 24 bits, the colour itself, and clears the top byte: 0x02FF8000 becomes
  // 0x00FF8000.
  for (TColor& c : colors)
    c &= 0xFFFFFF;
  ApplyPalette(colors, dialog.SetToAllCheckBox->isChecked());
}

// For one image the palette entries are replaced in place, up to the shorter of the two lists, and
// other images are untouched. For all images each one is redrawn through RepaintThroughGif, under
// the cancellable progress dialog.
void TExportFrm::ApplyPalette(const std::vector<TColor>& colors, bool toAll)
{
  if (!toAll) {
    StopBtnClick();
    if (TSetOfBitmapsItem* item = Current(); item && item->Bitmap->PixelFormat() == pf8bit) {
      std::vector<TColor> palette = item->Bitmap->Palette();
      for (std::size_t i = 0; i < palette.size() && i < colors.size(); ++i)
        palette[i] = colors[i];
      item->Bitmap->SetPalette(palette);
    }
    PicturesGridClick();
    Refresh();
    return;
  }
  ChangeEveryImage([&colors](TMinGDIBitmap& bitmap) { RepaintThroughGif(bitmap, colors); });
}

// Recolours by way of a one-image GIF: the bitmap is added, the global table's entries are
// overwritten, and the frame is drawn again. Entries beyond the given colours keep their values,
// and without a redrawn picture the bitmap stays as it was.
void RepaintThroughGif(TBitmap& bitmap, const std::vector<TColor>& colors)
{
  TGifFile gif;
  gif.AddGraphic(bitmap);
  TColorTable& table = *gif.GlobalTable;
  for (int k = 0; k < table.Count && k < static_cast<int>(colors.size()); ++k)
    table.Values[static_cast<std::size_t>(k)] = colors[static_cast<std::size_t>(k)];
  table.SyncTriples();
  TGifSubImage* frame = gif.GetSubImage(1);
  // The cached picture is dropped so that GetBitmap draws with the new colours.
  frame->CachedBitmap.reset();
  if (TBitmap* redrawn = frame->GetBitmap())
    bitmap.Assign(*redrawn);
}

} // namespace vm
