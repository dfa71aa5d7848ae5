#pragma once

// The document commands under test: a main window whose dialogs answer from the test, scenes
// whose body writer can be made to fail, and real files in the fixture's temporary folder.

#include "editor/MainForm.h"
#include "editor/MainFormFixture_support.h"
#include "engine/Frame.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/Undo.h"
#include "engine/utils/Checksum.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"

#include <QDir>
#include <filesystem>
#include <memory>
#include <set>

namespace vm {

// A scene whose body writer raises while Throw is set.
class TSwitchScene : public TVistamorScene_VM {
public:
  using TVistamorScene_VM::TVistamorScene_VM;
  void WriteBody(TStream& stream) override
  {
    if (Throw)
      throw EWriteError("the body cannot be written");
    TVistamorScene_VM::WriteBody(stream);
  }
  bool Throw = false;
};

class TDocForm : public TMainForm {
public:
  using TMainForm::TMainForm;
  bool AppendChecksumTrailer(const std::string& fileName) override
  {
    return !FailTrailer && TMainForm::AppendChecksumTrailer(fileName);
  }
  bool AskAviRange(const std::string& file, int32_t& first, int32_t& count) override
  {
    AviAsked.push_back(count);
    return !CancelAvi && TMainForm::AskAviRange(file, first, count);
  }
  bool FailTrailer = false;
  bool CancelAvi = false;
  std::vector<int32_t> AviAsked;
};

// Answers the file dialogs: records what each was given, then OK with Answer (and Index) or
// Cancel when Answer is empty.
struct TRecordingFileDialog {
  std::vector<TMainForm::TFileDialogRun> Runs;
  std::string Answer;
  int32_t Index = 1;
  TMainForm::TFileDialogRunner Runner()
  {
    return [this](TMainForm::TFileDialogRun& run) {
      Runs.push_back(run);
      if (Answer.empty())
        return false;
      run.FileName = Answer;
      run.FilterIndex = Index;
      return true;
    };
  }
};

class MainDocumentTest : public MainFormTest {
protected:
  // A shown window with both dialog runners recorded and a packing dialog that starts at once.
  std::unique_ptr<TDocForm> MakeForm()
  {
    auto form = std::make_unique<TDocForm>();
    form->SaveDialogRunner = SaveDialog.Runner();
    form->ImportDialogRunner = ImportDialog.Runner();
    form->ProgressDialogRunner = [](TProgressFrm& dialog) { StartAtOnce(dialog); };
    Show(*form);
    Boxes.Shown.clear();
    return form;
  }
  static void StartAtOnce(TProgressFrm& dialog);

  std::string Folder(const std::string& sub)
  {
    const std::string path = Path(sub);
    QDir().mkpath(QString::fromStdString(path));
    return path;
  }
  static std::vector<uint8_t> Bytes(const std::string& path)
  {
    return FileExists(path) ? ReadWholeFile(path) : std::vector<uint8_t>{};
  }
  static std::set<std::string> Listing(const std::string& folder)
  {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      names.insert(entry.path().filename().string());
    return names;
  }
  // A sprite with a noisy picture, so that the scene's body spans many packed blocks.
  static void AddSprite(TVistamorScene& scene, int seed)
  {
    int32_t index = 0;
    TSprite* sprite = scene.AddSprite(index);
    TBitmap picture(48, 40, pf24bit);
    uint32_t v = static_cast<uint32_t>(seed) * 2654435761u + 1;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 48; ++x) {
        v = v * 1103515245u + 12345u;
        picture.SetPixel(x, y, static_cast<TColor>(v >> 8 & 0xFFFFFF));
      }
    sprite->AddFrame()->SetPicture(picture, 0, clWhite, -1, -1);
  }
  // The scene in a file whose trailer is good; null when either is not.
  static std::unique_ptr<TVistamorScene_VM> ReadBack(const std::string& path)
  {
    if (!CheckFileChecksum(path, 0))
      return nullptr;
    auto scene = std::make_unique<TVistamorScene_VM>();
    TFileStream file(path, fmOpenRead);
    scene->LoadFromStream(file);
    return scene->Failed ? nullptr : std::move(scene);
  }
  // A scene file of its own with the given number of sprites.
  static void WriteScene(const std::string& path, int sprites)
  {
    // Not an edit of the window's document.
    TUndo* journal = UndoJournal;
    UndoJournal = nullptr;
    TVistamorScene_VM scene;
    scene.Width = 60;
    scene.Height = 50;
    for (int i = 0; i < sprites; ++i)
      AddSprite(scene, i);
    {
      TFileStream f(path, fmCreate);
      scene.SaveToStream(f, 0, 65000);
    }
    UndoJournal = journal;
    ASSERT_TRUE(vm::AppendChecksumTrailer(path));
  }

  TRecordingFileDialog SaveDialog;
  TRecordingFileDialog ImportDialog;
};

} // namespace vm
