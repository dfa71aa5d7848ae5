// Commands on the pictures of the whole scene: every frame (and the background) to 256 colours
// or to an RGB depth, the animation's palette, copies of the scene's and the background's
// picture, a new background from a file, and the frame commands the main window hands on to
// the sprite editor.

#include "controls/BusyCursor.h"
#include "controls/OpenGraphicDialog.h"
#include "controls/SaveFileDialog.h"
#include "dialogs/ConvertToPalettedForm.h"
#include "dialogs/EditPaletteForm.h"
#include "dialogs/SetBackgroundFrm.h"
#include "editor/MainForm.h"
#include "editor/PictureBackground.h"
#include "editor/PicturesGrid.h"
#include "editor/RecordingOff.h"
#include "editor/sprite/EditPictureFrm.h"
#include "engine/Frame.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/codecs/Cancel.h"
#include "engine/imaging/CreatePalette.h"
#include "engine/utils/MinGDIBitmap.h"
#include "engine/utils/Utils.h"
#include "output/ExportFrm.h"
#include "platform/Help.h"
#include "platform/MessageBox.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QToolButton>
#include <exception>

namespace vm {

namespace {

// The colour the pixels of colour become when mapped onto palette.
TColor MappedColor(TColor colour, const std::vector<TColor>& palette)
{
  // Sends a picture of one pixel through the same MapToPalette as the frames, so the answer comes
  // from the mapping itself and not from a separate search for the nearest colour.
  TBitmap one(1, 1);
  one.SetPixel(0, 0, ColorToRGB(colour));
  TBitmap mapped;
  MapToPalette(one, mapped, palette);
  return mapped.Pixel(0, 0);
}

// The frame's image redrawn on palette; the frame keeps its transparency on the colour its
// transparent pixels became.
void PutFrameOnPalette(TFrame& frame, const std::vector<TColor>& palette)
{
  TMinGDIBitmap& image = *frame.Image;
  // The image is brought back before its pixels are read and stored away again at the end.
  // Transparency is off meanwhile, so the mapping treats the picture as opaque.
  image.RestoreImage();
  image.SetTransparentMode(false);
  TBitmap converted;
  MapToPalette(image, converted, palette);
  // The old transparent colour may be missing from the new palette, so the frame gets its mapped
  // counterpart. With the old colour, the transparent pixels would turn solid.
  frame.SetPicture(converted, frame.Transparent, MappedColor(frame.TransparentColor, palette), -1,
                   -1);
  // Reached through the frame again and not through the reference above, so it also holds if
  // SetPicture put in another image.
  frame.Image->StoreAndRelease();
  if (frame.Mask)
    frame.Mask->StoreAndRelease();
}

// Gives an empty list when no palette could be made. For a palette shared by the whole scene,
// ConvertSceneToPalette then falls back to a standard one.
std::vector<TColor> OptimizedColors(TColorHistogram& histogram, int colorCount, bool adaptive)
{
  std::unique_ptr<TLogPalette> palette =
      CreateOptimizedPalette(histogram, colorCount, {}, adaptive);
  return palette ? palette->Colors() : std::vector<TColor>{};
}

} // namespace

bool TMainForm::ReportSceneSprite(int index, int count)
{
  // The progress clears the flag at its first and last report: read it before.
  const bool stop = CancelRequested != 0;
  // SendMessage returns after ShowProgress has run and has handled waiting messages. The flag is
  // read again afterwards to catch a cancel that arrived during the report.
  SendMessage(this, WM_SHOWPROGRESS, index, count);
  return stop || CancelRequested != 0;
}

// The common frame for commands that change the whole scene: stop playback, record the scene for
// undo, run the work, then bring the windows up to date and resume. A cancelled work keeps the
// changes made so far, and the undo record can take them back. The work runs before this returns,
// so it may hold references to the caller's locals.
void TMainForm::ChangeWholeScene(const char* caption, const std::function<void()>& work)
{
  if (!Scene)
    return;
  TBusyCursor busy;
  StopPlayback();
  // A cancel left over from an earlier operation would otherwise stop this one at its first check.
  CancelRequested = 0;
  TVistamorScene& scene = *Scene;
  // A snapshot cut short (Escape while the scene is recorded, or a failed write) would restore
  // less than was there: the journal drops it, and the command stops before any change.
  struct TSnapshotNotTaken {};
  bool recorded = true;
  try {
    AddUndoRecord(3, caption, 0, 0, 0, uaRestoreScene, [&scene](TStream& s) {
      scene.SaveUncompressed(s);
      if (scene.Failed)
        throw TSnapshotNotTaken{};
    });
  } catch (const TSnapshotNotTaken&) {
    recorded = false;
  }
  std::string failure;
  try {
    // Lives to the end of the try block, so it ends together with the work, also when the work
    // throws.
    TRecordingOff off;
    if (recorded)
      work();
  } catch (const std::exception& e) {
    // The message is kept and shown last, when the progress page is closed and playback and
    // commands are in order again.
    failure = e.what();
  }
  // Position equal to total closes the progress page, clears the cancel flag and ends the long
  // loop, even if the work left early and reported no end.
  ShowProgress(1, 1);
  if (PicturesGrid)
    PicturesGrid->viewport()->update();
  PicturesGridClick();
  if (ExportFrm) {
    ExportFrm->PicturesGridClick();
    ExportFrm->Refresh();
  }
  ResumePlayback();
  PostMessage(this, WM_CLEARSCREEN, 0, 0);
  RefreshCommands();
  if (!failure.empty())
    ShowErrorBox(failure);
}

// Passes the scene's own settings back to it, so the background is made anew with nothing else
// changed. The scene must exist; the callers run inside ChangeWholeScene, which checks that.
void TMainForm::RebuildBackground()
{
  TVistamorScene& s = *Scene;
  s.SetBackground(true, s.BackgroundKind, nullptr, s.PicturePlacement, s.FillColor2, s.FillColor1,
                  s.BackgroundFile);
  ResetPictureBackground();
}

void TMainForm::Convertallframesto256colorspalettedimages1Click()
{
  if (!Scene)
    return;
  // The palette settings live in the export window, so it is created even if the user has never
  // opened it.
  if (!ExportFrm)
    CreateExportWindow();
  TPaletteSettings& settings = ExportFrm->PaletteSettings;
  const bool animationPalette = !TExportFrm::GetScenePalette(Scene.get()).empty();
  bool accepted = false;
  {
    TConvertToPalettedForm dialog(settings, animationPalette, ExportFrm->CustomPalette, this);
    dialog.OnHelp = [](const QString& topic) { Help::ShowTopic(topic.toStdString()); };
    accepted = dialog.exec() == QDialog::Accepted;
  }
  // The export window's choice is the main window's own, so both keep what was chosen here.
  if (accepted)
    ConvertSceneToPalette(settings.PaletteKind, settings.PaletteColorCount);
}

// With a palette of its own for each frame, one pass is enough. The optimized and adaptive kinds
// first count the colours of the whole scene and then map every picture onto the one palette made
// from them.
void TMainForm::ConvertSceneToPalette(int kind, int colorCount)
{
  ChangeWholeScene("Convert to 256 colors", [this, kind, colorCount] {
    TVistamorScene& scene = *Scene;
    const int count = scene.Sprites.Count();
    SendMessage(this, WM_SHOWPROGRESS, 0, 1);
    std::vector<TColor> palette;
    bool havePalette = true;
    switch (kind) {
    case pkAnimation:
      palette = TExportFrm::GetScenePalette(&scene);
      havePalette = !palette.empty();
      break;
    case pkBrowser:
      palette = CreateStandardPalette(0)->Colors();
      break;
    case pkStandardVGA:
      palette = CreateStandardPalette(1)->Colors();
      break;
    case pkGrayscale:
      palette = CreateStandardPalette(3)->Colors();
      break;
    case pkOptimized:
    case pkAdaptive: {
      const bool adaptive = kind == pkAdaptive;
      TColorHistogram histogram = NewColorHistogram();
      if (!adaptive)
        InitColorBuckets(histogram);
      int colors = 0;
      if (!scene.BackgroundPicture.Empty()) {
        // Counted on an opaque copy, so the scene's own picture keeps its transparency setting.
        TBitmap opaque;
        opaque.Assign(scene.BackgroundPicture);
        opaque.Transparent = false;
        // The running count goes in and comes back, so the background and all frames add up in one
        // histogram.
        colors = TExportFrm::CountImageColors(opaque, histogram, adaptive, colors);
      }
      for (int i = 0; i < count; ++i) {
        for (const auto& frame : scene.Sprites[i]->Frames()) {
          frame->Image->RestoreImage();
          frame->Image->Transparent = frame->Transparent != 0;
          colors = TExportFrm::CountImageColors(*frame->Image, histogram, adaptive, colors);
          frame->Image->StoreAndRelease();
        }
        // A cancel here leaves the whole work before any picture has been changed. Five sprites
        // report 0 to 4 out of 4; a single one reports 0 out of 1, because a total of 0 would
        // count as the end at once.
        if (ReportSceneSprite(i, std::max(count - 1, 1)))
          return;
      }
      palette = OptimizedColors(histogram, colorCount, adaptive);
      break;
    }
    case pkCustom: {
      // A copy is changed, so the export window's own palette keeps its number of entries. Without
      // an export window the entries are those of an empty palette.
      TLogPalette custom = ExportFrm ? ExportFrm->CustomPalette : TLogPalette{};
      custom.NumEntries = 256;
      palette = custom.Colors();
      break;
    }
    // The kinds with a palette per frame arrive here. They get the standard palette below as well
    // but do not use it.
    default:
      break;
    }
    // Without a palette the pictures take the system's default colours.
    if (!havePalette || palette.empty())
      palette = CreateStandardPalette(1)->Colors();

    // The second pass starts the progress at 0 again, since the counting pass may have brought it
    // to its end and closed the page.
    SendMessage(this, WM_SHOWPROGRESS, 0, std::max(count - 1, 1));
    const bool ownPalettes = kind == pkDifferentOptimized || kind == pkDifferentAdaptive;
    // With a palette per frame the background keeps its colours, and for the same reason it is not
    // rebuilt at the end.
    if (!ownPalettes && !scene.BackgroundPicture.Empty()) {
      TBitmap converted;
      MapToPalette(scene.BackgroundPicture, converted, palette);
      scene.BackgroundPicture.Assign(converted);
    }
    for (int i = 0; i < count; ++i) {
      for (const auto& frame : scene.Sprites[i]->Frames()) {
        if (ownPalettes) {
          const bool adaptive = kind == pkDifferentAdaptive;
          // A new histogram for each frame, with the count starting at 0, so that no colours carry
          // over from the frame before.
          TColorHistogram histogram = NewColorHistogram();
          if (!adaptive)
            InitColorBuckets(histogram);
          frame->Image->RestoreImage();
          frame->Image->Transparent = frame->Transparent != 0;
          TExportFrm::CountImageColors(*frame->Image, histogram, adaptive, 0);
          PutFrameOnPalette(*frame, OptimizedColors(histogram, colorCount, adaptive));
        } else {
          PutFrameOnPalette(*frame, palette);
        }
        // This leaves the loop over the frames. ReportSceneSprite then reads the same flag before
        // its report can clear it, and that ends the loop over the sprites.
        if (CancelRequested)
          break;
      }
      if (ReportSceneSprite(i, std::max(count - 1, 1)))
        break;
    }
    if (!ownPalettes)
      RebuildBackground();
  });
}

// The tag is the number of bits per pixel. 24 and any value not listed give 24 bits.
void TMainForm::ConvertToRGB(int tag)
{
  TPixelFormat format = pf24bit;
  switch (tag) {
  case 15:
    format = pf15bit;
    break;
  case 16:
    format = pf16bit;
    break;
  case 32:
    format = pf32bit;
    break;
  default:
    break;
  }
  ChangeWholeScene("Convert to RGB", [this, format] {
    TVistamorScene& scene = *Scene;
    const int count = scene.Sprites.Count();
    for (int i = 0; i < count; ++i) {
      for (const auto& frame : scene.Sprites[i]->Frames()) {
        TMinGDIBitmap& image = *frame->Image;
        image.RestoreImage();
        image.SetPixelFormat(format);
        // The display is refreshed while the image is still restored, before it is stored away
        // again.
        frame->RefreshDisplay();
        image.StoreAndRelease();
        if (CancelRequested)
          break;
      }
      if (ReportSceneSprite(i, std::max(count - 1, 1)))
        break;
    }
    // The background gets 24 bits whichever depth was chosen for the frames.
    if (!scene.BackgroundPicture.Empty())
      scene.BackgroundPicture.SetPixelFormat(pf24bit);
    RebuildBackground();
  });
}

void TMainForm::EditPaletteButtonClick()
{
  if (!Scene)
    return;
  // The dialog is given a pointer to this list, so the list is declared outside the dialog's block
  // and outlives it. Without an animation palette there is nothing to edit.
  const std::vector<TColor> current = TExportFrm::GetScenePalette(Scene.get());
  if (current.empty())
    return;
  std::vector<TColor> colors;
  {
    TEditPaletteForm dialog(this);
    dialog.Palette = &current;
    dialog.SetToAllCheckBox->hide();
    if (dialog.exec() != QDialog::Accepted)
      return;
    colors = dialog.PaletteRecord.Colors();
  }
  // Keeps the three colour bytes and clears the top one: 0x02FF8040 becomes 0xFF8040.
  for (TColor& c : colors)
    c &= 0xFFFFFF;
  ApplyAnimationPalette(colors);
}

void TMainForm::ApplyAnimationPalette(const std::vector<TColor>& colors)
{
  ChangeWholeScene("Change Palette", [this, &colors] {
    TVistamorScene& scene = *Scene;
    const int count = scene.Sprites.Count();
    // Opens the progress page, because the reports below start at 1 and not at 0. With four
    // sprites they show 25, 50, 75 and 100 percent.
    SendMessage(this, WM_SHOWPROGRESS, 0, 1);
    for (int i = 0; i < count; ++i) {
      for (const auto& frame : scene.Sprites[i]->Frames()) {
        TMinGDIBitmap& image = *frame->Image;
        image.RestoreImage();
        // The transparent colour is read before the repaint and set again after it, so the repaint
        // cannot change which colour counts as transparent.
        const TColor key = image.TransparentColor();
        RepaintThroughGif(image, colors);
        image.SetTransparentColor(key);
        frame->RefreshDisplay();
        image.StoreAndRelease();
        if (CancelRequested)
          break;
      }
      if (ReportSceneSprite(i + 1, count))
        break;
    }
    if (!scene.BackgroundPicture.Empty())
      RepaintThroughGif(scene.BackgroundPicture, colors);
    RebuildBackground();
  });
}

// --- Copies of the scene's and the background's picture ---

TBitmap TMainForm::SceneImage() const
{
  TBitmap image;
  // Without a scene or a canvas the result is an empty picture, which the copy and save commands
  // quietly ignore.
  if (!Scene || !PictureBackground)
    return image;
  const QImage whole = PictureBackground->Picture.ToImage();
  // Cut to the smaller of scene and canvas: a scene 400 wide on a canvas 380 wide gives 380.
  // QImage would fill an area beyond its edge with blank pixels.
  image.FromImage(whole.copy(0, 0, std::min(Scene->Width, whole.width()),
                             std::min(Scene->Height, whole.height())));
  return image;
}

void TMainForm::CopyPictureToClipboard(const TBitmap& picture)
{
  if (picture.Empty())
    return;
  TBusyCursor busy;
  // RGB32 has no alpha channel, so programs that paste the picture get an opaque one.
  QApplication::clipboard()->setImage(picture.ToImage().convertToFormat(QImage::Format_RGB32));
}

void TMainForm::SavePictureAs(const TBitmap& picture)
{
  if (picture.Empty())
    return;
  // The save dialog belongs to the export window, which has to exist first.
  if (!ExportFrm)
    CreateExportWindow();
  TSaveFileDialog& dialog = *ExportFrm->SaveBmpDialog;
  // The written name is the chosen one with its extension replaced; the dialog asks about
  // replacing that one.
  const std::string path = dialog
                               .Execute([](const QString& chosen) {
                                 return QString::fromStdString(
                                     StripExtension(chosen.toStdString()) + ".bmp");
                               })
                               .toStdString();
  if (path.empty())
    return;
  // The dialog opens in this folder next time. It is set before the writing, so a failed save
  // remembers it too.
  dialog.setDirectory(QFileInfo(QString::fromStdString(path)).absolutePath());
  TBusyCursor busy;
  const std::string error = SaveBmpFile(picture, path);
  // SaveBmpFile reports failure by its text; an empty one means that the file was written.
  if (!error.empty())
    ShowErrorBox(error);
}

void TMainForm::Copy2Click()
{
  CopyPictureToClipboard(SceneImage());
}

void TMainForm::CopyTo1Click()
{
  SavePictureAs(SceneImage());
}

void TMainForm::CopyBackground1Click()
{
  if (Scene)
    CopyPictureToClipboard(Scene->BackgroundPicture);
}

void TMainForm::CopyBackgroundTo1Click()
{
  if (Scene)
    SavePictureAs(Scene->BackgroundPicture);
}

void TMainForm::PasteFrom1Click()
{
  if (!Scene || !EditPictureFrm || !EditPictureFrm->OpenFrameDlg)
    return;
  TVistamorScene& scene = *Scene;
  // This dialog is never shown. It is filled in as if the user had chosen the picture there and
  // then handed to ApplyAnimationProperties, so both ways apply a background through the same
  // code.
  TSetBackgroundFrm dialog(scene, QString::number(scene.RepeatCount), PicturesDirectory, this);
  TOpenGraphicDialog& open = *EditPictureFrm->OpenFrameDlg;
  // The open dialog is shared with the sprite editor. It is limited to one existing file for this
  // use and gets its former mode back whether or not a file was chosen.
  const QFileDialog::FileMode mode = open.fileMode();
  open.setFileMode(QFileDialog::ExistingFile);
  const bool chosen = open.exec() == QDialog::Accepted && !open.selectedFiles().isEmpty();
  open.setFileMode(mode);
  if (!chosen)
    return;
  const QString file = open.selectedFiles().first();
  open.setDirectory(QFileInfo(file).absolutePath());
  dialog.FileNameEdit->setText(file);
  dialog.PictureRadio->setChecked(true);
  // Setting the radio button from code does not count as a click, so the click handler is called
  // directly.
  dialog.ScreenTypeClick(1);
  dialog.PictureCheckBox->setChecked(true);
  // Colours and placement are taken over from the scene, so pasting a picture does not reset them.
  dialog.PanelColor->SetColor(scene.FillColor1);
  dialog.PanelFinishColor->SetColor(scene.FillColor2);
  switch (scene.PicturePlacement) {
  case 1:
    dialog.Center->setChecked(true);
    break;
  case 2:
    dialog.Tile->setChecked(true);
    break;
  case 3:
    dialog.RadioStretch->setChecked(true);
    break;
  default:
    break;
  }
  ApplyAnimationProperties(dialog);
}

// --- Frame commands handed on to the sprite editor ---

void TMainForm::ForwardToEditor(int before, const std::function<void(TEditPictureFrm&)>& command)
{
  if (!EditPictureFrm)
    return;
  // The number says what has to happen first: 1 treats the current picture in the grid as clicked,
  // 2 as double-clicked if the editor is hidden, and 0 goes straight to the command. With 2 and a
  // visible editor nothing is done beforehand.
  if (before == 1)
    PicturesGridClick();
  else if (before == 2 && !EditPictureFrm->isVisible())
    PicturesGridDblClick();
  command(*EditPictureFrm);
}

// The Tools, Edit, Sprite and Effects menus must exist by now. The pop-up menu may be missing;
// CopyBackground2 and CopyBackgroundTo2 are then not created here, and RefreshSceneImageCommands
// skips null actions.
void TMainForm::CreateSceneImageCommands()
{
  // Tools: the whole-scene conversions and the palette.
  ToolsMenu->addSeparator();
  ConvertAllTo256Item = ToolsMenu->addAction(
      QStringLiteral("Convert all images to 256 colors paletted (8-bit)..."), this,
      [this] { Convertallframesto256colorspalettedimages1Click(); });
  ConvertAllToRGBMenu = ToolsMenu->addMenu(QStringLiteral("Convert all images to RGB color"));
  RGBDropDownMenu = new QMenu(this);
  // The same four depths go into the Tools menu and into the tool button's drop-down. The tag is
  // captured by value, so each item keeps its own depth.
  for (int tag : {15, 16, 24, 32}) {
    const QString caption = QStringLiteral("%1 bit").arg(tag);
    ConvertAllToRGBMenu->addAction(caption, this, [this, tag] { ConvertToRGB(tag); });
    RGBDropDownMenu->addAction(caption, this, [this, tag] { ConvertToRGB(tag); });
  }
  EditPalette1 = ToolsMenu->addAction(QStringLiteral("Edit Animation's Palette..."), this,
                                      [this] { EditPaletteButtonClick(); });

  ConvertToPalettedButton =
      AddToolButton(QStringLiteral("Convert all images to paletted 256 colors (8-bit)"),
                    QStyle::SP_DriveCDIcon,
                    [this] { Convertallframesto256colorspalettedimages1Click(); });
  // The handler reads ConvertToRGBButton when the button is clicked, and by then the assignment on
  // this line is done. The arrow beside the button opens the menu set below.
  ConvertToRGBButton = AddToolButton(QStringLiteral("Convert all images to RGB color"),
                                     QStyle::SP_DriveDVDIcon,
                                     [this] { MyToolButtonClick(ConvertToRGBButton); });
  ConvertToRGBButton->setMenu(RGBDropDownMenu);
  ConvertToRGBButton->setPopupMode(QToolButton::MenuButtonPopup);
  EditPaletteButton = AddToolButton(QStringLiteral("Edit Animation's Palette"),
                                    QStyle::SP_DesktopIcon, [this] { EditPaletteButtonClick(); });

  // Edit: the scene's and the background's picture.
  QMenu* sceneImage = EditMenu->addMenu(QStringLiteral("Copy Scene's Image"));
  sceneImage->addAction(QStringLiteral("Copy"), this, [this] { Copy2Click(); });
  sceneImage->addAction(QStringLiteral("Copy To..."), this, [this] { CopyTo1Click(); });
  QMenu* background = EditMenu->addMenu(QStringLiteral("Copy Background Picture"));
  CopyBackground1 =
      background->addAction(QStringLiteral("Copy"), this, [this] { CopyBackground1Click(); });
  CopyBackgroundTo1 = background->addAction(QStringLiteral("Copy To..."), this,
                                            [this] { CopyBackgroundTo1Click(); });
  background->addAction(QStringLiteral("Paste From..."), this, [this] { PasteFrom1Click(); });
  if (AnimationPopupMenu) {
    AnimationPopupMenu->addSeparator();
    AnimationPopupMenu->addAction(QStringLiteral("Copy Image"), this, [this] { Copy2Click(); });
    AnimationPopupMenu->addAction(QStringLiteral("Copy Image To..."), this,
                                  [this] { CopyTo1Click(); });
    CopyBackground2 = AnimationPopupMenu->addAction(QStringLiteral("Copy Background Picture"),
                                                    this, [this] { CopyBackground1Click(); });
    CopyBackgroundTo2 = AnimationPopupMenu->addAction(
        QStringLiteral("Copy Background Picture To..."), this,
        [this] { CopyBackgroundTo1Click(); });
    AnimationPopupMenu->addAction(QStringLiteral("Paste Background Picture From..."), this,
                                  [this] { PasteFrom1Click(); });
  }

  // Sprite: the frame commands of the sprite editor.
  constexpr int none = 0, select = 1, open = 2;
  // The command is moved into the action's own handler, so it stays valid after this local helper
  // is gone.
  auto forward = [this](QMenu* menu, const QString& caption, int before,
                        std::function<void(TEditPictureFrm&)> command) {
    return menu->addAction(caption, this, [this, before, command = std::move(command)] {
      ForwardToEditor(before, command);
    });
  };
  SpriteMenu->addSeparator();
  forward(SpriteMenu, QStringLiteral("Edit current &Frame..."), open,
          [](TEditPictureFrm& e) { e.EditFrameClick(); });
  forward(SpriteMenu, QStringLiteral("De&lete current Frame"), open,
          [](TEditPictureFrm& e) { e.DelFrameClick(); });
  forward(SpriteMenu, QStringLiteral("Move Frame U&p"), select,
          [](TEditPictureFrm& e) { e.UpBtnClick(); });
  forward(SpriteMenu, QStringLiteral("Move Frame D&own"), select,
          [](TEditPictureFrm& e) { e.DownBtnClick(); });
  forward(SpriteMenu, QStringLiteral("Copy Frame"), none,
          [](TEditPictureFrm& e) { e.Copy1Click(); });
  forward(SpriteMenu, QStringLiteral("Copy Bitmap"), none,
          [](TEditPictureFrm& e) { e.CopyBitmap1Click(); });
  forward(SpriteMenu, QStringLiteral("Copy Bitmap To..."), open,
          [](TEditPictureFrm& e) { e.CopyTo1Click(); });

  // Effects: whole-frame changes of the selected sprite.
  forward(EffectsMenu, QStringLiteral("&Resize Frames..."), select,
          [](TEditPictureFrm& e) { e.Stretchframes1Click(); });
  forward(EffectsMenu, QStringLiteral("Add &Transition Effect..."), select,
          [](TEditPictureFrm& e) { e.AddTransitionEffect1->trigger(); });
  QMenu* flip = EffectsMenu->addMenu(QStringLiteral("Flip Frames"));
  forward(flip, QStringLiteral("Horizontally"), select,
          [](TEditPictureFrm& e) { e.Horizontally1Click(); });
  forward(flip, QStringLiteral("Vertically"), select,
          [](TEditPictureFrm& e) { e.Vertically1Click(); });
  QMenu* rotate = EffectsMenu->addMenu(QStringLiteral("Rotate Frames"));
  forward(rotate, QStringLiteral("90° Clockwise"), none,
          [](TEditPictureFrm& e) { e.N90Clockwise1Click(); });
  forward(rotate, QStringLiteral("90° counter-clockwise"), none,
          [](TEditPictureFrm& e) { e.N90counterclockwise1Click(); });
  forward(rotate, QStringLiteral("180°"), none, [](TEditPictureFrm& e) { e.N1801Click(); });
  forward(rotate, QStringLiteral("Custom..."), none, [](TEditPictureFrm& e) { e.Custom1Click(); });
  EffectsMenu->addSeparator();
  forward(EffectsMenu, QStringLiteral("Convert Frame to &256 colors paletted (8-bit)..."), none,
          [](TEditPictureFrm& e) { e.Convertto256colorspalettedimage1Click(); });
  QMenu* frameRGB = EffectsMenu->addMenu(QStringLiteral("Convert Frame to RGB color"));
  for (int tag : {15, 16, 24, 32})
    forward(frameRGB, QStringLiteral("%1 bit").arg(tag), none,
            [tag](TEditPictureFrm& e) { e.ConvertToRGBClick(tag); });
  QMenu* workspace = WorkspaceColor1;
  forward(workspace, QStringLiteral("&Frame Preview..."), none,
          [](TEditPictureFrm& e) { e.BackgroundColor1Click(); });
  // Does not go through forward, because it concerns the export window, which is created on first
  // use and does not depend on the sprite editor.
  workspace->addAction(QStringLiteral("&Export Preview..."), this, [this] {
    if (!ExportFrm)
      CreateExportWindow();
    ExportFrm->BackgroundColor1Click();
  });
}

void TMainForm::RefreshSceneImageCommands()
{
  // Editing needs an animation palette. EditPaletteButtonClick makes the same test, so the command
  // does nothing without one even if it is reached another way.
  const bool palette = Scene && !TExportFrm::GetScenePalette(Scene.get()).empty();
  if (EditPalette1)
    EditPalette1->setEnabled(palette);
  if (EditPaletteButton)
    EditPaletteButton->setEnabled(palette);
  const bool background = Scene && !Scene->BackgroundPicture.Empty();
  // The copy commands need a background picture. Pasting one is not in the list, since it must
  // also work when there is none.
  for (QAction* a : {CopyBackground1, CopyBackgroundTo1, CopyBackground2, CopyBackgroundTo2})
    if (a)
      a->setEnabled(background);
}

} // namespace vm
