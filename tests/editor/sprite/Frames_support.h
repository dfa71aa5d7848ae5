/*
 * Builds the main window with its sprite editor open and gives tests short ways to load a sprite,
 * select a frame row and read back hints, pixels and undo captions. SetUp replaces the editor's
 * dialog call with a hook that counts each dialog and hands it to Answer; with no Answer set the
 * dialog is rejected. Progress messages pass through the main form, which records them and lets a
 * test act in the middle of a long job. The global cancel flag outlives the form, so it is cleared
 * before and after each test.
 */
#pragma once

// The main window with its sprite editor showing a scene sprite, for the frame tab's tests.

#include "editor/MainForm.h"
#include "editor/MainFormFixture_support.h"
#include "editor/MainFormUndo.h"
#include "editor/PicturesGrid.h"
#include "editor/sprite/EditPictureFrm.h"
#include "engine/Scene.h"
#include "engine/SceneFixtures_support.h"
#include "engine/Sprite.h"
#include "engine/codecs/Cancel.h"
#include "engine/utils/Utils.h"
#include "platform/Messages.h"

#include <QApplication>
#include <QDialog>
#include <QTableWidget>
#include <functional>
#include <vector>

namespace vm {

class TFramesMainForm : public TTestMainForm {
public:
  TFramesMainForm()
  {
    EditPictureFrm = new TEditPictureFrm(*this);
    SpritePanelWidth = EditPictureFrm->width();
  }
  intptr_t HandleMessage(uint32_t msg, intptr_t wParam, intptr_t lParam) override
  {
    // The user's cancel comes while the main window shows the progress.
    const intptr_t result = TTestMainForm::HandleMessage(msg, wParam, lParam);
    // The base handler has already run here. OnProgress is called before the message returns, so a
    // cancel flag it sets is in place when the job that sent the message goes on.
    if (msg == WM_SHOWPROGRESS) {
      Progress.emplace_back(static_cast<int>(wParam), static_cast<int>(lParam));
      if (OnProgress)
        OnProgress(static_cast<int>(wParam));
    }
    return result;
  }
  std::vector<std::pair<int, int>> Progress;
  std::function<void(int index)> OnProgress;
};

class FramesTest : public MainFormTest {
protected:
  void SetUp() override
  {
    MainFormTest::SetUp();
    CancelRequested = 0;
    Form = std::make_unique<TFramesMainForm>();
    Show(*Form);
    Editor = Form->EditPictureFrm;
    Editor->show();
    // Modal dialogs are answered by the test through Answer.
    Editor->ExecDialog = [this](QDialog& d) {
      ++Dialogs;
      return Answer ? Answer(d) : int(QDialog::Rejected);
    };
  }
  void TearDown() override
  {
    Form.reset();
    CancelRequested = 0;
    MainFormTest::TearDown();
  }
  TVistamorScene& Scene() { return *Form->Scene; }
  // A scene sprite with frames of the given pictures, loaded into the editor.
  TSprite* SpriteWith(const std::vector<TBitmap>& pictures)
  {
    int32_t index = 0;
    TSprite* s = Scene().AddSprite(index);
    for (const TBitmap& p : pictures) {
      TBitmap copy(p);
      s->AddFrame()->SetPicture(copy, 0, clWhite, -1, -1);
    }
    Form->RefreshSpriteRows();
    Editor->LoadSprite(s, index);
    return s;
  }
  void SelectRow(int row)
  {
    // Row 0 is the grid's header, so frame i sits in row i + 1. Setting the cell sends no click,
    // hence the direct call of the click handler.
    Editor->PicturesGrid->setCurrentCell(row, 0);
    Editor->PicturesGridClick();
  }
  std::string Hint() const { return Editor->PicturesGrid->toolTip().toStdString(); }
  std::string LastUndoCaption() const
  {
    return Form->Undo->IsEmpty() ? "" : Form->Undo->Current.Caption;
  }
  static TColor PixelOf(const TFrame& f, int x, int y)
  {
    // The image is restored before its pixel is read. The mask drops the top byte, so the result
    // compares equal to plain RGB values.
    f.Image->RestoreImage();
    return f.Image->Pixel(x, y) & 0xFFFFFF;
  }

  std::unique_ptr<TFramesMainForm> Form;
  TEditPictureFrm* Editor = nullptr;
  std::function<int(QDialog&)> Answer;
  int Dialogs = 0;
};

} // namespace vm
