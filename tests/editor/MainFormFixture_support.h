#pragma once

// The main window under test: every outside thing it touches points into one temporary folder.

#include "editor/MainForm.h"
#include "platform/DataFolders.h"
#include "platform/Display.h"
#include "platform/MessageBox.h"
#include "platform/Registry.h"
#include "platform/Shell.h"
#include "platform/TempFolder.h"

#include <QDir>
#include <QTemporaryDir>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vm {

// Records the document commands that the start timer and the close question run.
class TTestMainForm : public TMainForm {
public:
  using TMainForm::TMainForm;
  void OpenScene(const std::string& fileName) override { Opened.push_back(fileName); }
  void Wizard1Click() override { ++WizardRuns; }
  void WriteBtnClick() override
  {
    ++Saves;
    if (SaveClears)
      SetModified(false);
  }
  std::vector<std::string> Opened;
  int WizardRuns = 0;
  int Saves = 0;
  bool SaveClears = true;
};

// Every outside thing the window touches points into one temporary folder.
class MainFormTest : public testing::Test {
protected:
  void SetUp() override
  {
    for (const char* v : {"XDG_DATA_HOME", "XDG_DATA_DIRS"}) {
      const char* old = std::getenv(v);
      Saved.emplace_back(v, old ? old : "");
      setenv(v, Path(v).c_str(), 1);
    }
    SetRegistryFolder(Path("registry"));
    SetProgramFolderForTests(Path("program"));
    QDir().mkpath(QString::fromStdString(Path("program")));
    TempFolder::SetRootForTests(Path("temp"));
    SetShellHandler(&Shell);
    SetMessageBoxHandler(&Boxes);
    Display::SetForTests(&DisplayInfo);
    // The start wizard is a modal window: only the tests that ask for it see it.
    Store("ShowWizardAtStartup", "0");
  }
  void TearDown() override
  {
    Display::SetForTests(nullptr);
    SetMessageBoxHandler(nullptr);
    SetShellHandler(nullptr);
    TempFolder::SetRootForTests("");
    SetProgramFolderForTests("");
    SetRegistryFolder("");
    for (const auto& [name, value] : Saved)
      value.empty() ? unsetenv(name.c_str()) : setenv(name.c_str(), value.c_str(), 1);
  }

  std::string Path(const std::string& sub) const { return Dir.path().toStdString() + "/" + sub; }
  static void Store(const std::string& name, const std::string& text)
  {
    TRegistry r;
    ASSERT_TRUE(r.OpenKey(BuilderSettingsKey, true));
    r.WriteString(name, text);
  }
  static std::string Stored(const std::string& name)
  {
    TRegistry r;
    return r.OpenKey(BuilderSettingsKey, false) && r.ValueExists(name) ? r.ReadString(name)
                                                                       : "<absent>";
  }
  // Shows the window with a start timer that fires at once.
  void Show(TMainForm& form)
  {
    form.TimerStart.SetInterval(1);
    form.show();
  }

  QTemporaryDir Dir;
  TRecordingShell Shell;
  TRecordingMessageBox Boxes;
  TDisplayInfo DisplayInfo;
  std::vector<std::pair<std::string, std::string>> Saved;
};

} // namespace vm
