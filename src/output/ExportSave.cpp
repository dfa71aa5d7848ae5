// The export window's writers and its capture from the scene: what the window gathers (its
// options, the file name, the JPEG dialog) goes to the writers of ExportWriters.h and
// SceneExport.h.

#include "output/ExportFrm.h"

#include "controls/BusyCursor.h"
#include "engine/Scene.h"
#include "engine/codecs/Cancel.h"
#include "engine/codecs/GifFile.h"
#include "output/ExportWriters.h"
#include "output/JPEGExportFrm.h"
#include "output/LongLoop.h"
#include "output/SceneExport.h"
#include "platform/MessageBox.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <algorithm>
#include <cctype>

namespace vm {

namespace {

// A filter's place here, counted from 1, is the SaveFilterIndex that SaveImages switches on, so
// this order and the case labels there must change together.
const char* const SaveFilters[] = {"CompuServe Bitmap (*.gif)", "Windows Bitmap (*.bmp)",
                                   "Video for Windows (*.avi)", "JPEG Bitmap (*.jpg)"};

// An empty memo has to give an empty list: splitting empty text would yield one empty line, and a
// comment would then be written. Otherwise empty lines are kept, so "a", a line break and nothing
// more gives "a" and "".
TStringList MemoLines(const QPlainTextEdit& memo)
{
  TStringList lines;
  const QString text = memo.toPlainText();
  if (text.isEmpty())
    return lines;
  for (const QString& line : text.split(QLatin1Char('\n')))
    lines.Add(line.toStdString());
  return lines;
}

std::string Lower(std::string s)
{
  // The parameter is unsigned char because tolower is undefined for the negative values that a
  // plain char may hold above 127.
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

} // namespace

void TExportFrm::CreateFramesButtonClick()
{
  CreateImagesFromAnimation();
}

// Captures the scene anew into Images with the current range, size and palette choice. The number
// and size dialogs also end here, through CreateFramesButtonClick.
void TExportFrm::CreateImagesFromAnimation()
{
  TVistamorScene* scene = Host ? Host->ExportScene() : nullptr;
  if (!scene)
    return;
  TCaptureOptions options;
  options.FirstStep = FirstStep;
  options.ImageCount = std::max(1, ImageCount);
  // A width or height of 0 or less means the scene's own, each judged by itself.
  options.ExportWidth = ExportWidth > 0 ? ExportWidth : scene->Width;
  options.ExportHeight = ExportHeight > 0 ? ExportHeight : scene->Height;
  options.Optimize = OptimizeRadio->isChecked();
  options.TypeOfResize = Host->TypeOfResize();
  // Asked before playback is paused and the previews are cleared, so a refusal returns with both
  // as they were.
  const std::string refusal =
      CaptureMemoryRefusal(options.ImageCount, options.ExportWidth, options.ExportHeight);
  if (!refusal.empty()) {
    ShowErrorBox(refusal);
    return;
  }
  // Every pause needs the ResumePlayback near the end. Exceptions from the capture are caught
  // inside the block below, so a failed capture still gets there.
  Host->PausePlayback();
  {
    TBusyCursor busy;
    LongLoop::TScope loop;
    StopBtnClick();
    ClearPreviews();
    try {
      CaptureSceneImages(*scene, options, Images, [this](int32_t done, int32_t total) {
        ShowProgress(done, total);
        LongLoop::ProcessMessages();
      });
    } catch (const std::exception& e) {
      ShowErrorBox(e.what());
    }
    // Cleared after success, cancel and failure alike, so that a cancel of this capture is not
    // taken for one of a later job.
    CancelRequested = 0;
  }
  SavedLeft = 0;
  SavedTop = 0;
  Refresh();
  // Row -1 stands for no selection when the capture left no images.
  SelectRow(Images.Count() > 0 ? 0 : -1);
  UpdateControls();
  ShowResultImage(true);
  Initialized = 1;
  Host->ResumePlayback();
  PostMessage(Host->NotifyWindow(), WM_CLEARSCREEN, 0, 0);
}

// The GIF is built in a new object that replaces GifFile only on Done, so a refused or cancelled
// build keeps the one before. Only the palette refusal is explained to the user; an empty list and
// a cancel just return false.
bool TExportFrm::AssembleGif(TSetOfBitmaps& list, bool localPalettes, HWND progressWindow)
{
  TGifExportOptions options;
  options.LocalPalettes = localPalettes;
  options.Looping = LoopingCheckBox->isChecked();
  options.RepeatForever = RepeatForeverCheckBox->isChecked();
  options.RepeatCount = RepeatSpinEdit->value();
  options.Comment = MemoLines(*GifCommentMemo);
  options.ProgressWindow = progressWindow;
  auto gif = std::make_unique<TGifFile>();
  const TGifAssembly result =
      AssembleGifFile(list, options, *gif, [this](int32_t done, int32_t total) {
        ShowProgress(done, total);
        LongLoop::ProcessMessages();
      });
  if (result == TGifAssembly::NotPaletted)
    MessageBox("All images must be converted to 256 colors before saving as GIF.", "Information",
               MB_OK | MB_ICONINFORMATION);
  if (result != TGifAssembly::Done)
    return false;
  GifFile = std::move(gif);
  // The addresses are compared: the pictures are replaced by the GIF's frames only when the list
  // is the window's own, and a caller's separate list keeps its pictures.
  if (&list == &Images) {
    TakeGifFrames(Images, *GifFile);
    Refresh();
  }
  return true;
}

// SaveFilterIndex alone picks the format; the extension of fileName is cut off and replaced. With
// filter 1, "film.bmp" is saved as "film.gif".
void TExportFrm::SaveImages(const std::string& fileName)
{
  if (Images.Count() == 0)
    return;
  const std::string base = FileNameBase(fileName);
  TBusyCursor busy;
  const auto progress = [this](int32_t done, int32_t total) {
    ShowProgress(done, total);
    LongLoop::ProcessMessages();
  };
  try {
    switch (SaveFilterIndex) {
    case 1: {
      LongLoop::TScope loop;
      if (!AssembleGif(Images, LocalPaletteRadio->isChecked(), this))
        break;
      ShowProgress(0, 1);
      FileName = base + ".gif";
      GifFile->SaveToFile(FileName);
      break;
    }
    case 2: {
      LongLoop::TScope loop;
      WriteBmpFiles(Images, base, progress);
      // This name is kept even when the files written are numbered, such as film_001.bmp: the next
      // write cuts it back to the same base.
      FileName = base + ".bmp";
      break;
    }
    case 3: {
      if (DelaysDiffer(Images))
        MessageBox("The images have different duration. The AVI file frame rate will be set by "
                   "first image.",
                   "Warning", MB_OK | MB_ICONINFORMATION);
      FileName = base + ".avi";
      LongLoop::TScope loop;
      WriteImagesAvi(
          Images, FileName,
          [this](TBitmap& frame, int32_t index) {
            // The composition sits at the frame's top-left corner.
            const TRect view = ViewRect;
            // The window's view rectangle is lent to the frame for this one composition and put
            // back after it, so the view on screen stays where it was.
            ViewRect = Rect(0, 0, frame.Width(), frame.Height());
            ComposeImage(frame, false, PreviewColor, index);
            ViewRect = view;
          },
          MemoLines(*GifCommentMemo), progress);
      break;
    }
    case 4: {
      TJPEGExportForm dialog(this);
      dialog.QualitySpin->setValue(Host ? Host->JpegCompression() : 25);
      // The dialog gets a bare pointer to the first image's bitmap, so Images must not change
      // while the dialog is open.
      dialog.SampleImage = Images[0]->Bitmap.get();
      const int answer = RunJpegDialog ? RunJpegDialog(dialog) : dialog.exec();
      if (answer != QDialog::Accepted)
        break;
      const int32_t compression = dialog.QualitySpin->value();
      if (Host)
        Host->SetJpegCompression(compression);
      FileName = base + ".jpg";
      LongLoop::TScope loop;
      // Compression runs against quality: 25 is written as quality 76, and 100 as quality 1.
      WriteJpegFiles(Images, base, JpegQualityOf(compression), progress);
      break;
    }
    default:
      break;
    }
  } catch (const std::exception& e) {
    ShowErrorBox(e.what());
  }
  // Success, cancel and a caught failure all pass here, so the flag is cleared and the progress
  // display ends full in each case.
  CancelRequested = 0;
  ShowProgress(1, 1);
  UpdateControls();
}

void TExportFrm::SaveAsBtnClick()
{
  if (Images.Count() == 0)
    return;
  std::string suggested = FileName;
  if (suggested.empty()) {
    TVistamorScene* scene = Host ? Host->ExportScene() : nullptr;
    suggested = scene ? Lower(scene->AnimationName) : std::string();
  }
  // The index may be out of range before the first save; it is also used below to pick an entry of
  // the filter list.
  int32_t filter = std::clamp(SaveFilterIndex, 1, 4);
  std::string chosen;
  if (OnChooseSaveName) {
    chosen = OnChooseSaveName(suggested, filter);
  } else {
    TSaveFileDialog dialog(this, QStringLiteral("Save As"));
    QStringList filters;
    for (const char* f : SaveFilters)
      filters << QString::fromLatin1(f);
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(filters[filter - 1]);
    if (!SaveFolder.empty())
      dialog.setDirectory(QString::fromStdString(SaveFolder));
    // Only the name part is offered, as the folder comes from SaveFolder.
    dialog.selectFile(QFileInfo(QString::fromStdString(suggested)).fileName());
    chosen = dialog.Execute().toStdString();
    // A filter that is not found gives -1 + 1 = 0, which the clamp below turns into 1, the GIF
    // filter.
    filter = static_cast<int32_t>(filters.indexOf(dialog.selectedNameFilter())) + 1;
  }
  // No name means the choice was cancelled: the remembered filter and folder stay unchanged.
  if (chosen.empty())
    return;
  SaveFilterIndex = std::clamp(filter, 1, 4);
  SaveFolder = QFileInfo(QString::fromStdString(chosen)).absolutePath().toStdString() + "/";
  SaveImages(chosen);
}

// Once a save has set FileName, this writes again under the same base name and filter without
// asking.
void TExportFrm::WriteBtnClick()
{
  if (FileName.empty()) {
    SaveAsBtnClick();
    return;
  }
  SaveImages(FileName);
}

} // namespace vm
