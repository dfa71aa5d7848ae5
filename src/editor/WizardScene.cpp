// The creation wizard's scene: loading a predefined scene, its text editors, the full-screen
// preview and the hand-over to the main window.

#include "controls/BusyCursor.h"
#include "editor/FullScreenPreview.h"
#include "editor/MainForm.h"
#include "editor/PictureBackground.h"
#include "editor/SceneRead.h"
#include "editor/TextFramePicture.h"
#include "editor/WizardFrm.h"
#include "engine/Frame.h"
#include "engine/Scene.h"
#include "engine/utils/Checksum.h"
#include "engine/utils/Utils.h"
#include "platform/MediaPlayer.h"
#include "platform/MessageBox.h"
#include "platform/Streams.h"

#include <QLineEdit>
#include <QListWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <filesystem>

namespace vm {

namespace {

// The edit box's hint: sprite index and frame index.
bool ParseHint(const QString& hint, int& sprite, int& frame)
{
  // RebuildTextEditors writes the hint as "3,0" for sprite 3, frame 0; anything that does not
  // split into exactly two parts is refused.
  const QStringList parts = hint.split(QLatin1Char(','));
  if (parts.size() != 2)
    return false;
  bool a = false, b = false;
  // A part that is no number leaves 0 in its output, so a caller must test the result before using
  // the indexes.
  sprite = parts[0].toInt(&a);
  frame = parts[1].toInt(&b);
  return a && b;
}

} // namespace

// Reads the chosen file into a separate scene and replaces Scene only once the read has succeeded.
// After a failed read the earlier scene is therefore still whole and plays on.
void TWizardFrm::DataListClick()
{
  const int row = DataList->currentRow();
  if (row < 0 || row >= static_cast<int>(DataFiles.size()))
    return;
  TextsChanged = 0;
  SceneFileName = DataFiles[static_cast<std::size_t>(row)];
  if (Scene)
    Scene->Stop();
  {
    const TBusyCursor busy;
    if (!CheckFileChecksum(SceneFileName, 1))
      return;
    auto scene = NewScene();
    scene->AnimationName = UpperCaseShort(std::filesystem::path(SceneFileName).stem().string());
    if (!ReadSceneFile(*scene, SceneFileName)) {
      ShowSceneReadError(*scene);
      if (Scene)
        Scene->Play();
      return;
    }
    Scene = std::move(scene);
    Scene->SoundOn = Muted() ? 0 : 1;
    const int pw = PanelAnimation->width(), ph = PanelAnimation->height();
    // The scene shrinks only when it exceeds the panel both ways. In a 400 by 300 panel a 640 by
    // 480 scene becomes 400 by 300, while a 468 by 60 one keeps its size and is centred below at x
    // = (400 - 468) / 2 = -34.
    if (pw < Scene->Width && ph < Scene->Height) {
      Scene->Width = pw;
      Scene->Height = ph;
    }
    Scene->SetBackground(true, Scene->BackgroundKind, nullptr, Scene->PicturePlacement,
                         Scene->FillColor2, Scene->FillColor1, Scene->BackgroundFile);
    PictureBackground->Picture.Assign(Scene->BackgroundBitmap);
    // The scene keeps a plain pointer to the panel's picture, so it must not outlive the panel
    // with this set; LabelEditClick clears it before giving the scene away.
    Scene->OutputBitmap = &PictureBackground->Picture;
    PictureBackground->PictureChanged();
    PictureBackground->setGeometry((pw - Scene->Width) / 2, (ph - Scene->Height) / 2, Scene->Width,
                                   Scene->Height);
    // The edit boxes refer to sprites and frames by index, so those of the previous scene mean
    // nothing here and are made anew.
    RebuildTextEditors();
    // A scene of the first format had no texts of its own for these windows.
    if (Scene->FileVersion == 1) {
      Form.StoreSettingsWindow(*Scene);
      Form.StoreAboutWindow(*Scene);
    }
    if (Notebook1->currentIndex() != PageListOfAnimations)
      Notebook1->setCurrentIndex(PageListOfAnimations);
  }
  Scene->Play();
}

// Each box carries its target in its tool tip, which ApplyTexts parses back, so the tip is data
// and its format must match ParseHint. The indexes hold only while no sprite or frame is added,
// removed or moved.
void TWizardFrm::RebuildTextEditors()
{
  for (QLineEdit* edit : TextEdits)
    delete edit;
  TextEdits.clear();
  if (!Scene)
    return;
  // Room for the vertical scroll bar is set aside whether it shows or not: a 300 wide viewport
  // with a 16 wide bar gives 272, and a very narrow one still gives 40.
  const int width =
      std::max(40, StringsScrollBox->viewport()->width() -
                       StringsScrollBox->verticalScrollBar()->sizeHint().width() - 12);
  for (int s = Scene->Sprites.Count() - 1; s >= 0; --s) {
    const TSprite& sprite = *Scene->Sprites[s];
    for (int f = 0; f < sprite.Frames().Count(); ++f) {
      const TFrame& frame = *sprite.Frames()[f];
      if (frame.Kind != fkText)
        continue;
      auto* edit = new QLineEdit(QString::fromStdString(frame.Text), StringsBox);
      // Rows are 30 apart, so the third box starts at 1 + 60 = 61. TextEdits still lacks the new
      // box here, which makes its size the row number.
      edit->setGeometry(4, 1 + 30 * static_cast<int>(TextEdits.size()), width, 21);
      edit->setToolTip(QStringLiteral("%1,%2").arg(s).arg(f));
      edit->setModified(false);
      edit->show();
      TextEdits.push_back(edit);
    }
  }
  StringsBox->resize(width + 8, 1 + 30 * static_cast<int>(TextEdits.size()) + 4);
}

// Works from the boxes' modified flags, which typing sets. Clearing the flag first means that a
// preview followed by the hand-over draws each edit once.
void TWizardFrm::ApplyTexts()
{
  if (!Scene)
    return;
  for (QLineEdit* edit : TextEdits) {
    if (!edit->isModified())
      continue;
    edit->setModified(false);
    TextsChanged = 1;
    int s = 0, f = 0;
    if (!ParseHint(edit->toolTip(), s, f) || s < 0 || s >= Scene->Sprites.Count())
      continue;
    TSprite& sprite = *Scene->Sprites[s];
    if (f < 0 || f >= sprite.Frames().Count() || sprite.Frames()[f]->Kind != fkText)
      continue;
    RedrawTextFrame(sprite, f, edit->text().toStdString(), this);
  }
}

void TWizardFrm::LabelPreviewClick()
{
  if (!Scene)
    return;
  // Taken before Stop, so that a scene that stood still before the preview is not started after
  // it.
  const bool playing = Scene->Timer.Enabled();
  Scene->Stop();
  try {
    ApplyTexts();
    const TBusyCursor busy;
    TFullScreenPreviewRun run;
    run.Scene = Scene.get();
    run.Parent = this;
    run.TempFolder = Form.SoundDirectory;
    run.MediaPlayer = MediaPlayer.get();
    run.Mute = Muted();
    run.CopyFailedText = "Error write to streem for preview from wizard";
    RunFullScreenPreview(run);
  } catch (const std::exception& e) {
    MessageBox(e.what(), "Error", MB_OK | MB_ICONERROR);
  }
  // An exception from the texts or the preview ends in the box above, so playing resumes after a
  // failure too.
  if (Scene && playing)
    Scene->Play();
}

// Hands over either a copy or the scene itself. Declining the save question or a failed copy
// returns before accept(), which keeps the wizard open with its scene; with no scene loaded the
// dialog just closes.
void TWizardFrm::LabelEditClick()
{
  if (!Form.AskToSave())
    return;
  if (Scene) {
    const TBusyCursor busy;
    Scene->Stop();
    ApplyTexts();
    std::unique_ptr<TVistamorScene_VM> handed;
    if (PaletteDisplay) {
      // The main window plays a copy; the wizard frees its own with itself.
      handed = Form.MakeScene();
      TMemoryStream stream;
      try {
        // Cleared first, so that the test after saving tells of this save alone.
        Scene->Failed = 0;
        Scene->SaveToStream(stream, 0, 1024);
        if (Scene->Failed)
          return; // the writer showed its error; the document stays
        // Writing leaves the position at the end; reading has to start from the beginning.
        stream.SetPosition(0);
      } catch (const std::exception& e) {
        MessageBox(e.what(), "Error", MB_OK | MB_ICONERROR);
        return;
      }
      if (!ReadSceneStream(*handed, stream)) {
        ShowSceneReadError(*handed);
        return;
      }
    } else {
      // From here Scene is null. The moved scene still points at the wizard's panel picture,
      // window and player, which go away with the wizard, so each is redirected to the main window
      // or cleared.
      handed = std::move(Scene);
      handed->OutputBitmap = nullptr;
      handed->NotifyWindow = &Form;
      handed->OwnerWindow = &Form;
      handed->TempFolder = Form.SoundDirectory;
      handed->MediaPlayer = Form.MediaPlayer1.get();
      if (MediaPlayer)
        MediaPlayer->Stop();
      handed->SetBackground(true, handed->BackgroundKind, nullptr, handed->PicturePlacement,
                            handed->FillColor2, handed->FillColor1, handed->BackgroundFile);
    }
    // The scene is a new document: unnamed and modified, so that Save asks for a name and
    // closing asks to save it; a predefined scene's file is the template, never its name.
    Form.AdoptScene(std::move(handed));
  }
  accept();
}

} // namespace vm
