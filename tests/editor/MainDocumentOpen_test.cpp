/*
 * Drives the main window through the ways a document gets into it (importing a GIF or AVI, opening
 * a scene file, picking a recent file) and checks autosave and the File menu alongside. Small
 * helpers write real media files into the fixture's folder; a test then calls the form's handlers
 * or sends real key and mouse input, and reads the outcome from the form's state, the recorded
 * dialogs and boxes, and the bytes on disk. Dialog answers must be set before the call that opens
 * the dialog, because that call returns only once the dialog is answered.
 */
#include "editor/MainDocumentFixture_support.h"

#include "dialogs/FramesIntervalForm.h"
#include "dialogs/Modal_support.h"
#include "editor/SoundFrm.h"
#include "engine/codecs/AviAccess.h"
#include "engine/codecs/GifFile.h"
#include "output/ProgressFrm.h"
#include "platform/AviFile.h"
#include "platform/SolidBitmap_support.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

namespace vm {
namespace {

// Writes three solid pictures of 6 by 4, which is why the imports below expect three sprites. A
// failed ASSERT here marks the test as failed but returns only from this helper.
void WriteGif(const std::string& path)
{
  TGifFile gif;
  for (TColor c : {clRed, clLime, clBlue}) {
    TBitmap b = SolidBitmap(6, 4, c);
    gif.AddGraphic(b);
  }
  ASSERT_TRUE(gif.SaveToFile(path));
}

void WriteAvi(const std::string& path, int frames)
{
  TRecordingAviSaveOptions raw;
  IAviSaveOptionsHandler* previous = GetAviSaveOptionsHandler();
  SetAviSaveOptionsHandler(&raw);
  TAVIObject avi;
  const PAVIFILE file = avi.CreateFile(path, 10);
  ASSERT_NE(file, 0);
  const PAVISTREAM stream = avi.CreateVideoStream(file, SolidBitmap(8, 6, clRed));
  ASSERT_NE(stream, 0);
  // Red grows by 9 a frame, so four frames carry 0, 9, 18 and 27 and no two neighbours are alike.
  // Index 28 gives 252, the last value that fits in a colour byte.
  for (int i = 0; i < frames; ++i)
    ASSERT_TRUE(
        avi.WriteFrame(file, stream, AVIIF_KEYFRAME, i, SolidBitmap(8, 6, RGB(9 * i, 0, 0))));
  // The stream belongs to the open file, so it is released before the file is closed.
  avi.ReleaseStream(stream);
  avi.CloseFile(file);
  SetAviSaveOptionsHandler(previous);
}

// Replaces the sound window's file dialog: each request is counted and answered with false,
// leaving the name untouched, so no real dialog blocks the test.
class TCountingSoundFrm : public TSoundFrm {
public:
  using TSoundFrm::TSoundFrm;
  int DialogRuns = 0;

protected:
  bool RunOpenDialog(std::string&) override
  {
    ++DialogRuns;
    return false;
  }
};

// An imported file's new name is no file of the document's own: the first Save asks, and an
// existing file of that name stays as it was until the user agrees to replace it.
TEST_F(MainDocumentTest, ImportedGifIsANewUnsavedScene)
{
  auto form = MakeForm();
  const std::string folder = Folder("import");
  const std::string gif = folder + "/clip.gif";
  WriteGif(gif);
  const std::string existing = folder + "/clip.vmd";
  WriteScene(existing, 1);
  const std::vector<uint8_t> before = Bytes(existing);
  // Set beforehand so that the check for an empty name after the import proves it was cleared.
  form->LastGreetingFile = "g.exe";
  form->SetModified(false);

  ImportDialog.Answer = gif;
  form->Import1Click();
  ASSERT_EQ(ImportDialog.Runs.size(), 1u);
  EXPECT_EQ(ImportDialog.Runs[0].Folder, form->PicturesDirectory);
  EXPECT_EQ(ImportDialog.Runs[0].Filter,
            "All Supported Formats|*.gif;*.avi|CompuServe Bitmap (*.gif)|*.gif|Video for Windows "
            "(*.avi)|*.avi|All Files|*.*");
  EXPECT_EQ(form->Scene->Sprites.Count(), 3);
  EXPECT_EQ(form->Scene->AnimationName, "CLIP");
  // The proposed name is the GIF's path with the scene extension, here that of a file already on
  // disk. That makes the byte comparison below meaningful.
  EXPECT_EQ(form->DocumentFileName, existing);
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Vistamor - clip.vmd"));
  EXPECT_FALSE(form->Modified);
  EXPECT_TRUE(form->LastGreetingFile.empty());

  // Autosave leaves it alone; Save asks, starting at clip.vmd in that folder.
  form->SetModified(true);
  // Calling the handler directly avoids waiting for the timer. The byte comparison further down
  // covers this call as well as the Save.
  form->AutosaveTimerTimer();
  EXPECT_TRUE(SaveDialog.Runs.empty());
  // SaveDialog.Answer is still empty, so the dialog is answered with Cancel; the scene therefore
  // stays modified and clip.vmd keeps its bytes.
  form->WriteBtnClick();
  ASSERT_EQ(SaveDialog.Runs.size(), 1u);
  EXPECT_EQ(SaveDialog.Runs[0].Folder, folder);
  EXPECT_EQ(SaveDialog.Runs[0].FileName, "clip.vmd");
  EXPECT_EQ(Bytes(existing), before);
  EXPECT_TRUE(form->Modified);
  EXPECT_TRUE(Boxes.Shown.empty());
  // Clears the flag so that closing has no unsaved edit to ask about.
  form->SetModified(false);
  form->close();
}

// The program's own Import dialog opens in the pictures folder, where the file typed into it is
// found and imported.
TEST_F(MainDocumentTest, TheImportDialogOpensInThePicturesFolder)
{
  // MakeForm is not used here, since it would replace the import dialog with the recording one.
  auto form = std::make_unique<TDocForm>();
  Show(*form);
  const std::string folder = Folder("pictures");
  WriteGif(folder + "/clip.gif");
  form->PicturesDirectory = folder + "/";
  form->SetModified(false);
  QString openedIn;
  // Queued before Import1Click because that call blocks in the modal dialog; the timer fires
  // inside the dialog's own event loop.
  QTimer::singleShot(0, form.get(), [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    openedIn = dialog->directory().absolutePath();
    // Elsewhere the name would not be found (and the dialog would say so in a box of its own).
    if (openedIn != QDir(QString::fromStdString(folder)).absolutePath()) {
      dialog->reject();
      return;
    }
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    QTest::keyClicks(name, QStringLiteral("clip.gif"));
    QTest::keyClick(dialog->windowHandle(), Qt::Key_Return);
    // A dialog that did not accept the name is dismissed, otherwise Import1Click would never
    // return.
    if (dialog->isVisible())
      dialog->reject();
  });
  form->Import1Click();
  EXPECT_EQ(openedIn, QDir(QString::fromStdString(folder)).absolutePath());
  EXPECT_EQ(form->DocumentFileName, folder + "/clip.vmd");
  EXPECT_EQ(form->Scene->Sprites.Count(), 3);
  form->close();
}

TEST_F(MainDocumentTest, ImportOfAnAviAndWhatIsNotImported)
{
  auto form = MakeForm();
  const std::string folder = Folder("avi");
  const std::string avi = folder + "/movie.avi";
  WriteAvi(avi, 4);
  // Kept only to compare addresses: the same pointer afterwards means the import did not replace
  // the scene.
  TVistamorScene_VM* first = form->Scene.get();

  form->CancelAvi = true; // the range question cancelled
  form->ImportAnimationFile(avi);
  // AskAviRange records the count before it looks at CancelAvi, so the four frames show up
  // although the question was cancelled.
  EXPECT_EQ(form->AviAsked, std::vector<int32_t>{4});
  EXPECT_EQ(form->Scene.get(), first);

  const std::string other = folder + "/picture.bmp";
  WriteWholeFileAtomic(other, "BM", 2);
  form->ImportAnimationFile(other);
  EXPECT_EQ(form->Scene.get(), first);
  EXPECT_TRUE(form->DocumentFileName.empty());
  EXPECT_TRUE(Boxes.Shown.empty());

  form->CancelAvi = false;
  // The images-interval dialog offers the whole file; OK takes it.
  vmtest::OnNextModal<TFramesIntervalForm>([](TFramesIntervalForm& d) { d.OkBtn->click(); });
  form->ImportAnimationFile(avi);
  ASSERT_NE(form->Scene.get(), first);
  // Unlike the GIF, whose pictures became one sprite each, the AVI becomes a single sprite holding
  // all four frames.
  ASSERT_EQ(form->Scene->Sprites.Count(), 1);
  EXPECT_EQ(form->Scene->Sprites[0]->Frames().Count(), 4);
  EXPECT_EQ(form->DocumentFileName, folder + "/movie.vmd");
  // The name is only a proposal until the user saves under it.
  EXPECT_FALSE(form->DocumentNamed);
  EXPECT_FALSE(form->Modified);
  form->close();
}

// A file that fails its trailer leaves the whole document as it was, unsaved edit included.
TEST_F(MainDocumentTest, BrokenTrailerOnOpenKeepsTheDocument)
{
  auto form = MakeForm();
  const std::string folder = Folder("open");
  const std::string broken = folder + "/broken.vmd";
  WriteScene(broken, 2);
  std::vector<uint8_t> bytes = Bytes(broken);
  // The checksum trailer sits at the end of the file, so this changes the trailer and leaves the
  // scene data intact. XOR with a nonzero value is certain to alter the byte.
  bytes[bytes.size() - 1] ^= 0x5A;
  WriteWholeFileAtomic(broken, bytes.data(), static_cast<int64_t>(bytes.size()));
  SaveDialog.Answer = folder + "/mine.vmd";
  // Gives the document a name and its one recent entry; the sprite added next is the unsaved edit
  // that must survive.
  form->WriteBtnClick();
  AddSprite(*form->Scene, 7);
  TVistamorScene_VM* scene = form->Scene.get();
  ASSERT_TRUE(form->Modified);
  ASSERT_TRUE(form->Undo1->isEnabled());

  // No to the save question lets the open go on as far as the damaged file.
  Boxes.Answers = {IDNO};
  form->OpenScene(broken);
  EXPECT_EQ(form->Scene.get(), scene);
  EXPECT_EQ(form->DocumentFileName, folder + "/mine.vmd");
  EXPECT_TRUE(form->Modified);
  EXPECT_TRUE(form->Undo1->isEnabled());
  EXPECT_EQ(form->RecentFiles, std::vector<std::string>{folder + "/mine.vmd"});
  ASSERT_EQ(Boxes.Shown.size(), 2u); // the save question, then the damaged file
  // rfind with position 0 can match only at the start, so this tests the beginning of the message
  // and leaves the rest free.
  EXPECT_EQ(Boxes.Shown[1].Text.rfind("File broken.vmd is corrupted.", 0), 0u);
  form->SetModified(false);
  form->close();
}

// Follows the list through repeats, overflow, reopening and switching off. The newest file comes
// first, and the menu items mirror the list by index.
TEST_F(MainDocumentTest, RecentFilesInTheFileMenu)
{
  auto form = MakeForm();
  const std::string folder = Folder("recent");
  std::vector<std::string> files;
  for (int i = 1; i <= 5; ++i) {
    files.push_back(folder + "/f" + std::to_string(i) + ".vmd");
    WriteScene(files.back(), i % 2);
  }
  form->MaxLastOpened = 4;
  form->OpenScene(files[0]);
  // Opening the same file again must not add a second entry.
  form->OpenScene(files[0]);
  EXPECT_EQ(form->RecentFiles, std::vector<std::string>{files[0]});
  EXPECT_TRUE(form->RecentSeparator->isVisible());
  EXPECT_EQ(form->LastOpened[0]->text(), QStringLiteral("&1 f1.vmd"));
  EXPECT_TRUE(form->LastOpened[0]->isVisible());
  EXPECT_FALSE(form->LastOpened[1]->isVisible());
  for (int i = 1; i < 5; ++i)
    form->OpenScene(files[static_cast<std::size_t>(i)]);
  // Five files went into a list of four, so f1, the oldest, dropped out.
  EXPECT_EQ(form->RecentFiles, (std::vector<std::string>{files[4], files[3], files[2], files[1]}));
  EXPECT_EQ(form->LastOpened[3]->text(), QStringLiteral("&4 f2.vmd"));
  EXPECT_FALSE(form->LastOpened[4]->isVisible());

  // The third item opens the third entry.
  form->LastOpened[2]->trigger();
  // The list was f5, f4, f3, f2, so the third item is f3, which is files[2]. Opening it moves it
  // to the front: f3, f5, f4, f2.
  EXPECT_EQ(form->DocumentFileName, files[2]);
  EXPECT_EQ(form->RecentFiles.front(), files[2]);

  // Switched off: no items, the list is still cut and nothing new goes in.
  form->LastOpenedEnabled = 0;
  form->MaxLastOpened = 2;
  form->AddRecentFile(files[0]);
  // Cutting f3, f5, f4, f2 to two entries leaves f3 and f5; f1 was not added.
  EXPECT_EQ(form->RecentFiles, (std::vector<std::string>{files[2], files[4]}));
  EXPECT_FALSE(form->RecentSeparator->isVisible());
  for (QAction* item : form->LastOpened)
    EXPECT_FALSE(item->isVisible());
  form->close();
}

// Autosave must never open a dialog, so it skips unnamed documents, and it must not start while
// another save is running.
TEST_F(MainDocumentTest, AutosaveWritesOnlyNamedModifiedDocuments)
{
  auto form = MakeForm();
  const std::string doc = Folder("auto") + "/a.vmd";
  form->AutosaveTimer.SetInterval(5);
  form->AutosaveTimer.SetEnabled(true);
  AddSprite(*form->Scene, 1); // unnamed and modified
  // Long enough for several 5 ms ticks, so an autosave that wrongly asked for a name would be
  // recorded.
  QTest::qWait(60);
  EXPECT_TRUE(SaveDialog.Runs.empty());
  EXPECT_TRUE(form->Modified);

  SaveDialog.Answer = doc;
  form->WriteBtnClick();
  const std::vector<uint8_t> first = Bytes(doc);
  AddSprite(*form->Scene, 2);
  // Nothing but the timer saves here, so the flag going down shows that autosave wrote the file.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !form->Modified; }, 5000));
  EXPECT_NE(Bytes(doc), first);
  EXPECT_EQ(ReadBack(doc)->Sprites.Count(), 2);
  EXPECT_EQ(SaveDialog.Runs.size(), 1u);
  EXPECT_TRUE(Boxes.Shown.empty());

  // A timer that fires inside a packed save does not start a second one.
  form->AutosaveTimer.SetEnabled(false);
  form->WritePacking = 1;
  int dialogs = 0;
  form->ProgressDialogRunner = [&](TProgressFrm& dialog) {
    // Runs autosave while the outer save waits in its progress dialog. A nested packed save would
    // come back to this runner and raise the count to 2; testing for the first call keeps that
    // from recursing.
    if (++dialogs == 1)
      form->AutosaveTimerTimer();
    StartAtOnce(dialog);
  };
  AddSprite(*form->Scene, 3);
  form->WriteBtnClick();
  EXPECT_EQ(dialogs, 1);
  EXPECT_FALSE(form->Modified);
  EXPECT_EQ(ReadBack(doc)->Sprites.Count(), 3);
  form->close();
}

TEST_F(MainDocumentTest, FileMenuAndToolBar)
{
  auto form = MakeForm();
  // The recent-file items exist but are hidden while the list is empty, so only visible actions
  // are compared.
  QStringList all;
  for (QAction* a : form->FileMenu->actions())
    if (!a->isSeparator() && a->isVisible())
      all << a->text();
  EXPECT_EQ(all,
            (QStringList{"&New", "&Open...", "&Save", "Save &As...", "I&mport...",
                         "Export to .&GIF, .JPG or .BMP...", "Export to .&AVI file...", "&Exit"}));
  EXPECT_EQ(form->Save1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
  EXPECT_EQ(form->InsertSound1->text(), QStringLiteral("&Sound or Audio file..."));
  QStringList buttons;
  for (QAction* a : form->ToolBar->actions())
    if (auto* b = qobject_cast<QToolButton*>(form->ToolBar->widgetForAction(a)))
      buttons << b->text();
  ASSERT_GE(buttons.size(), 4);
  EXPECT_EQ(buttons.mid(0, 4), (QStringList{"New", "Open", "Save", "Save As"}));

  // "&Save" follows the modified flag.
  EXPECT_FALSE(form->Save1->isEnabled());
  EXPECT_FALSE(form->WriteBtn->isEnabled());
  AddSprite(*form->Scene, 1);
  EXPECT_TRUE(form->Save1->isEnabled());
  EXPECT_TRUE(form->WriteBtn->isEnabled());

  // Ctrl+S saves through the dialog; the recent item opens its file.
  const std::string doc = Folder("menu") + "/m.vmd";
  SaveDialog.Answer = doc;
  form->activateWindow();
  // Qt delivers a shortcut only to the active window, so the key must wait for activation.
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  QTest::keyClick(form.get(), Qt::Key_S, Qt::ControlModifier);
  EXPECT_TRUE(FileExists(doc));
  EXPECT_FALSE(form->Save1->isEnabled());
  EXPECT_FALSE(form->WriteBtn->isEnabled());
  const std::string other = Folder("menu") + "/other.vmd";
  WriteScene(other, 2);
  form->RecentFiles.push_back(other);
  // An empty name adds no entry but rebuilds the menu items from the list, which was changed
  // directly the line before. The new file is then the second item, after m.vmd.
  form->AddRecentFile({});
  form->FileMenu->popup(form->mapToGlobal(QPoint(0, 0)));
  // The click is aimed by the item's geometry, so the menu has to be on screen first.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form->FileMenu));
  QTest::mouseClick(form->FileMenu, Qt::LeftButton, {},
                    form->FileMenu->actionGeometry(form->LastOpened[1]).center());
  EXPECT_EQ(form->DocumentFileName, other);
  EXPECT_EQ(form->Scene->Sprites.Count(), 2);

  // Insert Audio shows the sound list and its add-file command.
  auto sounds = std::make_unique<TCountingSoundFrm>(*form);
  form->SoundFrm = sounds.get();
  form->InsertAudioBtn->click();
  EXPECT_TRUE(sounds->isVisible());
  EXPECT_EQ(sounds->DialogRuns, 1);
  // The test owns the sound window, which is destroyed before the form, so the form must not keep
  // pointing to it.
  form->SoundFrm = nullptr;
  form->close();
}

} // namespace
} // namespace vm
