// The 256-colour conversion of the frame at the grid's row.

#include "editor/sprite/EditPictureFrm.h"

#include "controls/BusyCursor.h"
#include "dialogs/ConvertToPalettedForm.h"
#include "editor/MainForm.h"
#include "engine/Sprite.h"
#include "engine/Undo.h"
#include "engine/imaging/CreatePalette.h"
#include "output/ExportFrm.h"
#include "platform/Help.h"

#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>

namespace vm {

// Converts one frame in three stages: the dialog fills in the settings, the switch turns them into
// a list of colours, and the picture is mapped to that list. An empty list is a valid outcome and
// leads to a plain 8-bit conversion.
void TEditPictureFrm::Convertto256colorspalettedimage1Click()
{
  TFrame* frame = RowFrame();
  if (!frame)
    return;
  const int index = PicturesGrid->currentRow() - 1;
  // A reference, not a copy: the kind and the colour count are read from it after the dialog has
  // run.
  TPaletteSettings& settings = Form.PaletteSettings;
  // Stands in for the custom palette when there is no export window. It must be declared before
  // the dialog, because the reference below may bind to it and is used until the end of the
  // switch.
  TLogPalette noCustom;
  TLogPalette& custom = Form.ExportFrm ? Form.ExportFrm->CustomPalette : noCustom;
  // Fetched before the dialog opens, because the dialog is told whether a scene palette exists.
  // The same list is used later if the user chooses it.
  const std::vector<TColor> scenePalette = TExportFrm::GetScenePalette(Scene());
  TConvertToPalettedForm dialog(settings, !scenePalette.empty(), custom, this);
  dialog.OnHelp = [](const QString& topic) { Help::ShowTopic(topic.toStdString()); };
  // One picture has no use for a palette of its own among others.
  dialog.DifferentOptimizedRadio->hide();
  dialog.DifferentAdaptiveRadio->hide();
  const int result = RunDialog(dialog);
  if (result != QDialog::Accepted)
    return;

  TBusyCursor busy;
  // Ends the conversion through AfterFrameConversion on leaving the method, by which time the
  // frame already holds its new picture.
  struct TAfter {
    TEditPictureFrm& E;
    ~TAfter() { E.AfterFrameConversion(); }
  } after{*this};
  AddUndoRecord(1, "Convert to 256 colors", 1, index, Sprite->Id, uaRestoreFrame,
                [frame](TStream& s) { frame->WriteToStream(s); });
  TColorHistogram histogram = NewColorHistogram();
  std::vector<TColor> palette;
  const bool adaptive = settings.PaletteKind == pkAdaptive;
  switch (settings.PaletteKind) {
  case pkAnimation:
    palette = scenePalette;
    break;
  case pkBrowser:
  case pkStandardVGA:
  case pkGrayscale: {
    // CreateStandardPalette takes its own numbers: 0 for browser, 1 for VGA and 3 for grayscale.
    // If it returns null, the list stays empty and the 8-bit fallback applies.
    const int kind = settings.PaletteKind == pkBrowser       ? 0
                     : settings.PaletteKind == pkStandardVGA ? 1
                                                             : 3;
    if (auto p = CreateStandardPalette(kind))
      palette = p->Colors();
    break;
  }
  case pkOptimized:
  case pkAdaptive: {
    // Only the optimized kind prepares the buckets. The same flag goes to the counting and to the
    // palette creation, so all three steps must agree on it.
    if (!adaptive)
      InitColorBuckets(histogram);
    frame->Image->RestoreImage();
    TExportFrm::CountImageColors(*frame->Image, histogram, adaptive, 0);
    frame->Image->StoreAndRelease();
    if (auto p = CreateOptimizedPalette(histogram, settings.PaletteColorCount, {}, adaptive))
      palette = p->Colors();
    break;
  }
  case pkCustom:
    // As the whole-scene conversion does: the export window's custom palette.
    palette = custom.Colors();
    break;
  default:
    break;
  }
  // The picture was released after counting, and the other kinds never restored it, so it is
  // restored here for all of them.
  frame->Image->RestoreImage();
  frame->Image->SetTransparentMode(false);
  TBitmap converted;
  // With colours in the list, each pixel is mapped to them. Otherwise the copy is switched to 8
  // bits and SetPixelFormat settles the palette.
  if (!palette.empty()) {
    MapToPalette(*frame->Image, converted, palette);
  } else {
    converted.Assign(*frame->Image);
    converted.SetPixelFormat(pf8bit);
  }
  frame->SetPicture(converted, frame->Transparent, frame->TransparentColor, -1, -1);
  frame->Image->StoreAndRelease();
  // The display copy is released only if one has been made, since Made returns null otherwise.
  if (TMinGDIBitmap* copy = frame->Display.Made())
    copy->StoreAndRelease();
  frame->Mask->StoreAndRelease();
}

} // namespace vm
