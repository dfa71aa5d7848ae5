// The frame commands of the sprite editor: adding pictures (files, drops, the clipboard),
// transition effects, editing, deleting and moving frames, and the main window's Insert items.

#include "editor/sprite/EditPictureFrm.h"

#include "controls/BusyCursor.h"
#include "controls/OpenGraphicDialog.h"
#include "controls/SaveFileDialog.h"
#include "dialogs/EditPaletteForm.h"
#include "dialogs/EffectsForm.h"
#include "dialogs/FramesIntervalForm.h"
#include "editor/MainForm.h"
#include "editor/RecordingOff.h"
#include "editor/sprite/NativeImageFrm.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/Undo.h"
#include "engine/codecs/AviAccess.h"
#include "engine/utils/Utils.h"
#include "output/ExportFrm.h"
#include "platform/Help.h"
#include "platform/MessageBox.h"
#include "platform/MimePicture.h"
#include "platform/PictureBudget.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QUrl>
#include <optional>

namespace vm {

namespace {

// A relative name is resolved against the current directory, so the result is an absolute folder
// whatever form the name came in.
std::string FolderOf(const std::string& fileName)
{
  return QFileInfo(QString::fromStdString(fileName)).absolutePath().toStdString();
}

// The frame count of the file's first video stream; -1 when the file or stream cannot be
// opened.
int32_t AviVideoFrameCount(const std::string& fileName)
{
  // The reader's exceptions end here as -1, so AddPictureFile can treat a file that throws and a
  // file without a video stream alike.
  try {
    TAVIObject avi;
    PAVIFILE file = avi.OpenFile(fileName);
    if (!file)
      return -1;
    int32_t n = -1;
    if (PAVISTREAM stream = avi.OpenVideoStream(file)) {
      // The count is read while the stream is open. The stream is closed before the file it came
      // from.
      n = avi.FrameCount;
      avi.CloseVideoStream(stream);
    }
    avi.CloseFile(file);
    return n;
  } catch (const std::exception&) {
    return -1;
  }
}

} // namespace

// --- Adding pictures ---

bool TEditPictureFrm::AddPictureFile(const std::string& fileName)
{
  const std::string e = UpperExtension(fileName);
  if (e == ".AVI" || e == ".GIF") {
    TNativeImageFrm dialog(this);
    // Item 0 stands for the whole sequence and item 1 for the other choice, the reverse of
    // OpenSequenceWhole's 1 and 0. The answer goes back to Form only after OK, so the next AVI or
    // GIF starts from it.
    dialog.SetItemIndex(Form.OpenSequenceWhole == 1 ? 0 : 1);
    if (RunDialog(dialog) != QDialog::Accepted)
      return false;
    Form.OpenSequenceWhole = dialog.ItemIndex() == 0 ? 1 : 0;
  }
  // Both stay -1 unless an AVI interval is chosen below, so -1 reaches AddFramesFromFile as "no
  // interval given".
  int32_t first = -1, count = -1;
  if (e == ".AVI" && Form.OpenSequenceWhole == 0) {
    const int32_t n = AviVideoFrameCount(fileName);
    if (n < 1) {
      // Nothing to choose from: say which file, and let the other files come in.
      MessageBox("Cannot read video frames from the file \"" + fileName + "\".", "Error",
                 MB_OK | MB_ICONERROR);
      return true;
    }
    if (!ChooseAviInterval(fileName, n, first, count))
      return false;
  }
  // The sprite is checked after the dialogs, not before, as it may have gone while they were open.
  CheckSprite();
  if (!Sprite)
    return false;
  // The destructor refreshes the grid on the way out, also when AddFramesFromFile throws, so
  // frames added before the error still get their rows. The last row becomes the current one.
  struct TRowsAfter {
    TEditPictureFrm& E;
    ~TRowsAfter()
    {
      if (!E.Sprite)
        return;
      E.UpdateFrameRows();
      E.PicturesGrid->setCurrentCell(E.PicturesGrid->rowCount() - 1, 0);
      E.PicturesGrid->viewport()->update();
    }
  } rows{*this};
  // The count goes before the first frame here, while ChooseAviInterval fills them in the other
  // order. Both are int32_t, so the compiler would not notice a swap.
  Sprite->AddFramesFromFile(fileName, 0, Form.OpenSequenceWhole != 0, count, first, clWhite);
  return true;
}

// Runs the open dialog and adds every chosen file in order until one is cancelled. Errors
// reading a file end the command after the editor is put in order again.
static bool AddChosenFiles(TEditPictureFrm& e, std::string& error)
{
  const QStringList files = e.OpenFrameDlg->selectedFiles();
  if (!files.isEmpty())
    e.OpenFrameDlg->setDirectory(QFileInfo(files.first()).absolutePath());
  try {
    for (const QString& f : files)
      if (!e.AddPictureFile(f.toStdString()))
        break;
  } catch (const std::exception& x) {
    error = x.what();
  }
  return error.empty();
}

// Adds the chosen files, then calls ApplySprite whether the sprite is new or already in the scene.
// AddFrameClick differs in this: it applies a new sprite and nothing else.
void TEditPictureFrm::AddPicture1Click()
{
  CheckSprite();
  if (!Sprite || RunDialog(*OpenFrameDlg) != QDialog::Accepted)
    return;
  // The text is kept outside the block so that the error box opens after the busy cursor's scope
  // has ended.
  std::string error;
  {
    TBusyCursor busy;
    AddChosenFiles(*this, error);
    UpdateCommands();
    PicturesGridClick();
  }
  PageControl1->setCurrentIndex(0);
  ApplySprite();
  if (!error.empty())
    ShowErrorBox(error);
}

void TEditPictureFrm::AddFrameClick()
{
  CheckSprite();
  if (!Sprite || RunDialog(*OpenFrameDlg) != QDialog::Accepted)
    return;
  // Taken before anything is added: an index below 0 means the sprite is not in the scene yet, and
  // the answer decides both the recording below and the ApplySprite at the end.
  const bool isNew = SpriteIndex < 0;
  std::string error;
  {
    TBusyCursor busy;
    // For a new sprite the single frames are not recorded. The scope must close before
    // ApplySprite, so that the sprite's own entry into the scene is recorded.
    std::optional<TRecordingOff> off;
    if (isNew)
      off.emplace();
    AddChosenFiles(*this, error);
  }
  UpdateCommands();
  PicturesGridClick();
  if (isNew)
    ApplySprite();
  if (!error.empty())
    ShowErrorBox(error);
}

void TEditPictureFrm::dragEnterEvent(QDragEnterEvent* event)
{
  // A drag without URLs is not accepted, so Qt sends no drop for it. FormShow is what turns drops
  // on.
  if (event->mimeData()->hasUrls())
    event->acceptProposedAction();
}

void TEditPictureFrm::dropEvent(QDropEvent* event)
{
  QStringList files;
  for (const std::string& name : DroppedFileNames(*event->mimeData()))
    files << QString::fromStdString(name);
  // The drop is answered before the files are read, since DropFiles can open dialogs of its own.
  event->acceptProposedAction();
  DropFiles(files);
}

// Adds dropped files in order. The result of AddPictureFile is not looked at, so cancelling the
// dialog for one file goes on with the next, unlike AddChosenFiles. An exception does end the
// loop, and the files added before it stay.
void TEditPictureFrm::DropFiles(const QStringList& files)
{
  CheckSprite();
  if (!Sprite)
    return;
  std::string error;
  {
    TBusyCursor busy;
    for (const QString& f : files) {
      try {
        AddPictureFile(f.toStdString());
      } catch (const std::exception& x) {
        error = x.what();
        break;
      }
    }
    UpdateCommands();
    PicturesGridClick();
  }
  ApplySprite();
  if (!error.empty())
    ShowErrorBox(error);
}

// --- Transition effect ---

void TEditPictureFrm::AddEffectButtonClick()
{
  TFrame* frame = RowFrame();
  if (!frame)
    return;
  const int row = PicturesGrid->currentRow();
  StopBtnClick();
  Form.StopPlayback();
  TEffectsForm dialog(this);
  dialog.OnHelp = [](const std::string& topic) { Help::ShowTopic(topic); };
  dialog.SourceFrame = frame;
  // Row 0 holds no frame, so row N shows Frames()[N - 1] and Frames()[N] is the one after it. With
  // 5 frames, row 2 gives Frames()[2] as the next, and row 5 gives null.
  dialog.NextFrame = row < Sprite->Frames().Count() ? Sprite->Frames()[row] : nullptr;
  dialog.AutoCreateCheckBox->setChecked(Form.AutocreateEffect != 0);
  // The preview plays at the scene's speed.
  if (const TVistamorScene* scene = Scene())
    dialog.SceneTimerInterval = scene->Timer.Interval();
  // An 8-bit picture's background colour is one of its palette's.
  dialog.OnPickPaletteColor = [this, &dialog](const std::vector<TColor>& palette, TColor& color) {
    TEditPaletteForm picker(&dialog);
    picker.Palette = &palette;
    picker.PreselectColor = color;
    picker.SetReadOnlyUse(false);
    picker.LoadPalBtn->setEnabled(false);
    picker.SavePalBtn->setEnabled(false);
    if (RunDialog(picker) != QDialog::Accepted)
      return false;
    color = picker.ResultColor();
    return true;
  };
  const int result = RunDialog(dialog);
  // The check box is remembered after Cancel too.
  Form.AutocreateEffect = dialog.AutoCreateCheckBox->isChecked() ? 1 : 0;
  CheckSprite();
  if (result == QDialog::Accepted && Sprite) {
    TSprite* sprite = Sprite;
    // The record is made before the first insertion, so it holds the sprite as it was and the
    // whole effect is undone in one step. The lambda captures the local pointer by value, not the
    // member.
    AddUndoRecord(1, "Change Sprite", 1, 0, sprite->Id, uaReadSprite,
                  [sprite](TStream& s) { sprite->WriteToStream(s); });
    {
      TBusyCursor busy;
      // The dialog is freed at the end of the command: its frames move into the sprite.
      for (int i = 0; dialog.GeneratedFrames.Count() > 0; ++i) {
        std::unique_ptr<TFrame> f = dialog.GeneratedFrames.Extract(0);
        // The frame is pointed at its new sprite before it joins that sprite's list.
        f->Sprite = sprite;
        sprite->Frames().Insert(std::min(row + i, sprite->Frames().Count()), std::move(f));
      }
      UpdateFrameRows();
      PicturesGrid->viewport()->update();
      PicturesGridClick();
      UpdateCommands();
    }
    PageControl1->setCurrentIndex(0);
    ApplySprite();
  }
  Form.ResumePlayback();
}

// --- Editing ---

void TEditPictureFrm::EditFrameClick()
{
  TFrame* frame = RowFrame();
  if (!frame)
    return;
  const int index = PicturesGrid->currentRow() - 1;
  switch (frame->Kind) {
  case 0: // not filled yet: a picture
  case fkPicture: {
    OpenFrameDlg->selectFile(QString::fromStdString(frame->FileName));
    if (RunDialog(*OpenFrameDlg) != QDialog::Accepted || OpenFrameDlg->selectedFiles().isEmpty())
      break;
    const std::string file = OpenFrameDlg->selectedFiles().first().toStdString();
    std::string error;
    {
      TBusyCursor busy;
      OpenFrameDlg->setDirectory(QString::fromStdString(FolderOf(file)));
      try {
        // The frame's own transparency settings are passed back in, so the new picture keeps them.
        Sprite->ReplaceFramePicture(index, file, frame->TransparentColor, frame->Transparent);
      } catch (const std::exception& x) {
        error = x.what();
      }
      PicturesGrid->viewport()->update();
      PicturesGridClick();
    }
    ApplySprite();
    if (!error.empty())
      ShowErrorBox(error);
    break;
  }
  case fkText:
    EditTextFrame(index);
    break;
  case fkText3D:
    Edit3DTextFrame(index);
    break;
  default:
    break;
  }
  PageControl1->setCurrentIndex(0);
}

// --- Deleting and moving ---

void TEditPictureFrm::DelFrameClick()
{
  CheckSprite();
  if (!Sprite)
    return;
  {
    TBusyCursor busy;
    const int row = PicturesGrid->currentRow();
    // Valid rows run from 1 to the frame count. Anything else, such as row 0 or the -1 of an empty
    // selection, deletes nothing.
    if (row >= 1 && row <= Sprite->Frames().Count()) {
      Sprite->DeleteFrame(row - 1);
      UpdateFrameRows();
      PicturesGrid->viewport()->update();
      UpdateCommands();
      PicturesGridClick();
      // With the last frame gone there is nothing to play or show, so the preview is stopped
      // before it is cleared.
      if (Sprite->Frames().Count() == 0) {
        StopBtnClick();
        ClearPreview();
      }
    }
  }
  PageControl1->setCurrentIndex(0);
  ApplySprite();
}

void TEditPictureFrm::UpBtnClick()
{
  CheckSprite();
  const int row = PicturesGrid->currentRow();
  // Row 1 is already the first frame, so moving up starts at row 2.
  if (!Sprite || row < 2 || row > Sprite->Frames().Count())
    return;
  TBusyCursor busy;
  TFrame& frame = *Sprite->Frames()[row - 1];
  // The old index is recorded before the move. For row 3 that is index 2; the frame then goes to
  // index 1 and the selection follows it to row 2.
  AddUndoRecord(1, "Move Up", 1, row - 1, frame.Id, uaMoveFrame);
  Sprite->Frames().Move(row - 1, row - 2);
  PicturesGrid->setCurrentCell(row - 1, 0);
  PicturesGridClick();
  PicturesGrid->viewport()->update();
  PageControl1->setCurrentIndex(0);
}

void TEditPictureFrm::DownBtnClick()
{
  CheckSprite();
  const int row = PicturesGrid->currentRow();
  // The last row has nowhere to go. With 4 frames, row 4 is refused, while row 3 moves index 2 to
  // index 3 and selects row 4.
  if (!Sprite || row < 1 || row >= Sprite->Frames().Count())
    return;
  TBusyCursor busy;
  TFrame& frame = *Sprite->Frames()[row - 1];
  AddUndoRecord(1, "Move Down", 1, row - 1, frame.Id, uaMoveFrame);
  Sprite->Frames().Move(row - 1, row);
  PicturesGrid->setCurrentCell(row + 1, 0);
  PicturesGridClick();
  PicturesGrid->viewport()->update();
  PageControl1->setCurrentIndex(0);
}

// --- Clipboard ---

void TEditPictureFrm::Copy1Click()
{
  Form.EditTarget = 2;
  Form.CopyBtnClick();
}

void TEditPictureFrm::Paste1Click()
{
  Form.EditTarget = 2;
  Form.PasteBtnClick();
}

// Adds the clipboard's picture as a frame. Returns true only when a frame was added: an absent
// picture gives a silent false, a too large or unreadable one gives a message first. No frame is
// created until the picture has been read.
bool TEditPictureFrm::PasteBitmapFrame()
{
  CheckSprite();
  if (!Sprite)
    return false;
  const QMimeData* data = QApplication::clipboard()->mimeData();
  if (!data)
    return false;
  // The clipboard is outside bytes: a picture past the limits comes in as no frame.
  TBitmap picture;
  std::string error;
  switch (ReadMimePicture(*data, picture, error)) {
  case TMimePictureResult::None:
    return false;
  case TMimePictureResult::TooLarge:
    MessageBox("The picture on the clipboard is too large to be added as a frame.", "Error",
               MB_OK | MB_ICONERROR);
    return false;
  case TMimePictureResult::Unreadable:
    MessageBox(error, "Error", MB_OK | MB_ICONERROR);
    return false;
  case TMimePictureResult::Read:
    break;
  }
  const bool isNew = SpriteIndex < 0;
  TBusyCursor busy;
  TFrame* frame = nullptr;
  {
    // This covers the creation of the frame; PlacePastedFrame opens a scope of its own for the
    // rest, and lets it end before the sprite is applied.
    std::optional<TRecordingOff> off;
    if (isNew)
      off.emplace();
    frame = Sprite->AddFrame();
    frame->SetPicture(picture, 0, clWhite, -1, -1);
    // Picture and mask are both stored and released once set; code that needs the pixels again,
    // such as CopyBitmap1Click, calls RestoreImage first.
    frame->Image->StoreAndRelease();
    frame->Mask->StoreAndRelease();
    // The picture came from no file, so the name is empty. The kind makes EditFrameClick offer the
    // file dialog for it.
    frame->FileName.clear();
    frame->Kind = fkPicture;
  }
  PlacePastedFrame(*frame, isNew);
  return true;
}

// Moves a just added frame to its place and makes it current. The frame must be the last in the
// list when this is called, as the move takes index Count - 1.
void TEditPictureFrm::PlacePastedFrame(TFrame& frame, bool isNew)
{
  {
    std::optional<TRecordingOff> off;
    if (isNew)
      off.emplace();
    const int row = PicturesGrid->currentRow();
    // With 5 frames including the new one and row 2 current, index 4 moves to index 2 and the
    // frame shows at row 3. With no frame row current it stays at the end.
    if (row > 0 && row < Sprite->Frames().Count())
      Sprite->Frames().Move(Sprite->Frames().Count() - 1, row);
    // The rows are brought up to date before the selection, because the pasted frame may need a
    // row that did not exist yet.
    UpdateFrameRows();
    PicturesGrid->setCurrentCell(Sprite->Frames().IndexOf(&frame) + 1, 0);
    PicturesGrid->viewport()->update();
    UpdateCommands();
    PicturesGridClick();
  }
  // A new sprite joins the scene here, so what was pasted into it is seen and undone whole.
  if (isNew)
    ApplySprite();
  else
    AddUndoRecord(1, "Add Frame", 0, 0, frame.Id, uaRemoveFrame);
}

void TEditPictureFrm::CopyBitmap1Click()
{
  TFrame* frame = RowFrame();
  if (!frame)
    return;
  TBusyCursor busy;
  // The pixels are restored for the copy and released again after it. Format_RGB32 has no alpha,
  // so the clipboard gets an opaque picture.
  frame->Image->RestoreImage();
  QApplication::clipboard()->setImage(
      frame->Image->ToImage().convertToFormat(QImage::Format_RGB32));
  frame->Image->StoreAndRelease();
}

void TEditPictureFrm::AddText2Click()
{
  AddTextPopupMenu->popup(QCursor::pos());
}

bool TEditPictureFrm::ChooseAviInterval(const std::string& fileName, int32_t n, int32_t& first,
                                        int32_t& count)
{
  int32_t from = 1;
  if (!AskAviFrameRange(fileName, n, from, count, this, ExecDialog))
    return false;
  // A range starting at frame 5 in the dialog gives first = 4.
  first = from - 1; // the AVI reader counts frames from 0
  return true;
}

// The frame's picture as a BMP file, through the export window's bitmap save dialog.
void TEditPictureFrm::CopyTo1Click()
{
  TFrame* frame = RowFrame();
  if (!frame)
    return;
  // The save dialog belongs to the export window, which is created here if nothing has needed it
  // so far.
  if (!Form.ExportFrm)
    Form.CreateExportWindow();
  TSaveFileDialog& dialog = *Form.ExportFrm->SaveBmpDialog;
  // The chosen name's extension becomes ".bmp".
  const QString path = dialog.Execute([](const QString& chosen) {
    return QString::fromStdString(StripExtension(chosen.toStdString()) + ".bmp");
  });
  if (path.isEmpty())
    return;
  std::string error;
  {
    TBusyCursor busy;
    dialog.setDirectory(QFileInfo(path).absolutePath());
    frame->Image->RestoreImage();
    // A failure comes back as text, empty on success, so the image is released either way and the
    // message waits until the busy cursor is gone.
    error = SaveBmpFile(*frame->Image, path.toStdString());
    frame->Image->StoreAndRelease();
  }
  if (!error.empty())
    ShowErrorBox(error);
}

// --- The main window's Insert items ---

void TMainForm::CreateFrameCommands()
{
  QMenu* insertFrame = InsertMenu->addMenu(QStringLiteral("Insert Frame"));
  InsertPicture1 = insertFrame->addAction(QStringLiteral("&Picture..."));
  connect(InsertPicture1, &QAction::triggered, this, [this] { InsertPicture1Click(); });
  InsertText1 = insertFrame->addAction(QStringLiteral("Simple &Text..."), this,
                                       [this] { InsertText1Click(); });
  N3DText1 =
      insertFrame->addAction(QStringLiteral("&3D Text..."), this, [this] { N3DText1Click(); });
  New3DTextItems.push_back(N3DText1);
}

void TMainForm::InsertPicture1Click()
{
  if (!EditPictureFrm)
    return;
  // show() leaves a minimized window minimized, so that state bit is cleared separately. Showing a
  // hidden editor also runs FormShow, which makes a new sprite when the scene has none being
  // edited, and AddPicture1Click needs one.
  if (!PanelSpriteVisible) {
    EditPictureFrm->show();
    EditPictureFrm->setWindowState(EditPictureFrm->windowState() & ~Qt::WindowMinimized);
  }
  EditPictureFrm->AddPicture1Click();
}

} // namespace vm
