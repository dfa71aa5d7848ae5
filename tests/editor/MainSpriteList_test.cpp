// The sprite list's commands on the real main window and sprite editor, with the real
// clipboard: order, delete, cut, copy and paste of sprites and frames, and paste enabling.

#include "editor/SceneClip.h"
#include "editor/sprite/Frames_support.h"
#include "output/ExportFrm.h"

#include "TestSupport.h"

#include <QAction>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QTabWidget>
#include <QToolButton>
#include <string>
#include <vector>

namespace vm {
namespace {

using vmtest::Solid;

class SpriteListTest : public FramesTest {
protected:
  void SetUp() override
  {
    FramesTest::SetUp();
    QApplication::clipboard()->clear();
  }
  // n scene sprites named "S0".."Sn-1" (index order), one frame each.
  void MakeSprites(int n)
  {
    for (int i = 0; i < n; ++i) {
      TSprite* s = SpriteWith({Solid(4, 3, RGB(10 * i, 0, 0))});
      s->Name = "S" + std::to_string(i);
    }
    Form->Undo->Clear();
    Form->SetModified(false);
    Form->RefreshCommands();
  }
  void SelectSpriteRow(int row)
  {
    Form->PicturesGrid->setCurrentCell(row, 0);
    Form->PicturesGridClick();
  }
  std::string Order() const
  {
    std::string names;
    for (const auto& s : Form->Scene->Sprites)
      names += s->Name + " ";
    return names;
  }
  void PutBlock(const std::vector<uint8_t>& block)
  {
    auto* data = new QMimeData;
    data->setData(QString::fromStdString(Form->SceneClipFormat),
                  QByteArray(reinterpret_cast<const char*>(block.data()),
                             static_cast<qsizetype>(block.size())));
    QApplication::clipboard()->setMimeData(data);
  }
};

// Row r shows sprite n - r; the moves, their rows and their undo, with three and four sprites.
TEST_F(SpriteListTest, OrderCommandsMoveTheSelectedSpriteAndUndoMovesItBack)
{
  MakeSprites(3);
  SelectSpriteRow(1);
  ASSERT_EQ(Form->CurrentSpriteIndex, 2);
  Form->UpBtnClick(); // the front sprite cannot go further
  EXPECT_EQ(Order(), "S0 S1 S2 ");
  EXPECT_TRUE(Form->Undo->IsEmpty());

  Form->DownBtnClick();
  EXPECT_EQ(Order(), "S0 S2 S1 ");
  EXPECT_EQ(Form->CurrentSpriteIndex, 1);
  EXPECT_EQ(Form->PicturesGrid->currentRow(), 2);
  EXPECT_EQ(Editor->SpriteIndex, 1);
  EXPECT_EQ(LastUndoCaption(), "Move Down");
  Form->UndoButtonClick();
  EXPECT_EQ(Order(), "S0 S1 S2 ");

  // Four sprites: the back one to the front, then Undo restores the old order.
  SpriteWith({Solid(4, 3, clBlue)})->Name = "S3";
  Form->Undo->Clear();
  SelectSpriteRow(4);
  ASSERT_EQ(Form->CurrentSpriteIndex, 0);
  Form->DownBtnClick(); // already at the back
  Form->MovetoBackofallSprites1Click();
  EXPECT_TRUE(Form->Undo->IsEmpty());
  Form->Movetofrontofallsprites1Click();
  EXPECT_EQ(Order(), "S1 S2 S3 S0 ");
  EXPECT_EQ(Form->PicturesGrid->currentRow(), 1);
  EXPECT_EQ(LastUndoCaption(), "Move to Front of all Sprites");
  Form->UndoButtonClick();
  EXPECT_EQ(Order(), "S0 S1 S2 S3 ");

  // The front one to the back, and one step up from the middle.
  SelectSpriteRow(1);
  Form->MovetoBackofallSprites1Click();
  EXPECT_EQ(Order(), "S3 S0 S1 S2 ");
  EXPECT_EQ(Form->PicturesGrid->currentRow(), 4);
  Form->UpBtnClick();
  EXPECT_EQ(Order(), "S0 S3 S1 S2 ");
  EXPECT_EQ(Form->PicturesGrid->currentRow(), 3);
  Form->UndoButtonClick();
  Form->UndoButtonClick();
  EXPECT_EQ(Order(), "S0 S1 S2 S3 ");
}

TEST_F(SpriteListTest, CommandStatesFollowTheSpriteCount)
{
  Form->RefreshCommands();
  EXPECT_FALSE(Form->DelSpriteBtn->isEnabled());
  EXPECT_FALSE(Form->Copy3->isEnabled());
  EXPECT_FALSE(Form->SpriteMotion1->menuAction()->isEnabled());
  EXPECT_FALSE(Form->UpBtn->isEnabled());
  MakeSprites(1);
  Form->RefreshCommands();
  EXPECT_TRUE(Form->DelSpriteBtn->isEnabled());
  EXPECT_TRUE(Form->AddMotion2->isEnabled());
  EXPECT_TRUE(Form->SpriteMotion1->menuAction()->isEnabled());
  EXPECT_FALSE(Form->UpBtn->isEnabled());
  for (QAction* a : Form->MoveSpriteItems)
    EXPECT_FALSE(a->isEnabled());
  MakeSprites(1);
  Form->RefreshCommands();
  EXPECT_TRUE(Form->DownBtn->isEnabled());
  for (QAction* a : Form->MoveSpriteItems)
    EXPECT_TRUE(a->isEnabled());
}

TEST_F(SpriteListTest, DeleteEmptiesTheEditorHoldingTheSpriteAndUndoBringsItBack)
{
  MakeSprites(2);
  SelectSpriteRow(1);
  const int32_t id = Form->Scene->Sprites[1]->Id;
  ASSERT_EQ(Editor->SpriteIndex, 1);
  Form->DelSpriteBtnClick();
  EXPECT_EQ(Order(), "S0 ");
  EXPECT_EQ(Editor->SpriteIndex, -1);
  EXPECT_EQ(LastUndoCaption(), "Delete Sprite");
  Form->UndoButtonClick();
  EXPECT_EQ(Order(), "S0 S1 ");
  EXPECT_EQ(Form->Scene->Sprites[1]->Id, id);
}

TEST_F(SpriteListTest, CopiedSpritePastesAsAnEqualSpriteAtTheFrontWithANewId)
{
  MakeSprites(2);
  SelectSpriteRow(2); // S0
  Form->Scene->Sprites[0]->AddAppearanceRange(3, 9);
  Form->CopyBtn->click();
  const QByteArray block = Form->SceneClipBlock();
  ASSERT_GE(block.size(), 8);
  EXPECT_TRUE(Form->PasteBtn->isEnabled());
  EXPECT_EQ(Form->Scene->Sprites.Count(), 2); // Copy changes nothing

  Form->PasteBtn->click();
  ASSERT_EQ(Form->Scene->Sprites.Count(), 3);
  TSprite* copy = Form->Scene->Sprites[2];
  EXPECT_EQ(copy->Name, "S0");
  EXPECT_NE(copy->Id, Form->Scene->Sprites[0]->Id);
  EXPECT_EQ(copy->Appearances().Count(), 1);
  EXPECT_EQ(PixelOf(*copy->Frames()[0], 0, 0), RGB(0, 0, 0));
  EXPECT_EQ(Form->PicturesGrid->currentRow(), 1);
  EXPECT_EQ(Form->CurrentSpriteIndex, 2);
  EXPECT_EQ(Editor->SpriteIndex, 2);
  EXPECT_EQ(Editor->PageControl1->currentIndex(), 0);
  EXPECT_TRUE(Form->Modified);
  EXPECT_EQ(LastUndoCaption(), "Add Sprite");
  Form->UndoButtonClick();
  EXPECT_EQ(Order(), "S0 S1 ");
}

TEST_F(SpriteListTest, CutRemovesTheSpriteAndPasteBringsItBack)
{
  MakeSprites(2);
  SelectSpriteRow(1); // S1
  Form->EditTarget = 2; // the frame list was used last: Cut still takes the whole sprite
  Form->Cut1->trigger();
  EXPECT_EQ(Order(), "S0 ");
  Form->Paste1->trigger();
  EXPECT_EQ(Order(), "S0 S1 ");
}

TEST_F(SpriteListTest, CopiedFrameGoesAfterTheEditorsCurrentFrameAndUndoRemovesIt)
{
  TSprite* s = SpriteWith({Solid(4, 3, clRed), Solid(4, 3, clBlue), Solid(4, 3, clLime)});
  Form->Undo->Clear();
  SelectRow(3);
  Editor->Copy1->trigger(); // "Copy Frame"
  EXPECT_EQ(Form->EditTarget, 2);
  EXPECT_EQ(s->Frames().Count(), 3);
  SelectRow(1);
  Editor->Paste1->trigger();
  ASSERT_EQ(s->Frames().Count(), 4);
  EXPECT_EQ(PixelOf(*s->Frames()[1], 0, 0), clLime);
  EXPECT_EQ(PixelOf(*s->Frames()[2], 0, 0), clBlue);
  EXPECT_EQ(Editor->PicturesGrid->currentRow(), 2);
  EXPECT_EQ(LastUndoCaption(), "Add Frame");
  Form->UndoButtonClick();
  ASSERT_EQ(s->Frames().Count(), 3);
  EXPECT_EQ(PixelOf(*s->Frames()[1], 0, 0), clBlue);
}

// A frame pasted into a sprite that is not in the scene yet brings the sprite into the scene.
TEST_F(SpriteListTest, PasteAsNewSpriteWithAFrameAddsAVisibleSprite)
{
  TSprite* s = SpriteWith({Solid(4, 3, clRed)});
  Form->Undo->Clear();
  SelectRow(1);
  Editor->Copy1->trigger();
  Form->EditTarget = 1;
  Form->PasteasnewSprite1->trigger();
  ASSERT_EQ(Form->Scene->Sprites.Count(), 2);
  TSprite* added = Form->Scene->Sprites[1];
  EXPECT_NE(added, s);
  ASSERT_EQ(added->Frames().Count(), 1);
  EXPECT_EQ(PixelOf(*added->Frames()[0], 0, 0), clRed);
  EXPECT_EQ(Editor->Sprite, added);
  EXPECT_EQ(Editor->SpriteIndex, 1);
  EXPECT_EQ(LastUndoCaption(), "Add Sprite");
  Form->UndoButtonClick();
  EXPECT_EQ(Form->Scene->Sprites.Count(), 1);
  EXPECT_TRUE(Form->Undo->IsEmpty());
}

// Damaged blocks from another program paste nothing; only the block that holds nothing
// marks the document, as a copy without a sprite does; a record that cannot be read says so.
TEST_F(SpriteListTest, DamagedBlocksPasteNothing)
{
  MakeSprites(1);
  TSprite* s = Form->Scene->Sprites[0];
  std::vector<uint8_t> cut = SceneClipOfSprite(*s);
  cut.resize(cut.size() - 5);
  cut[0] = static_cast<uint8_t>(cut.size());
  cut[1] = static_cast<uint8_t>(cut.size() >> 8);
  cut[2] = static_cast<uint8_t>(cut.size() >> 16);
  struct TCase {
    const char* Name;
    std::vector<uint8_t> Block;
    bool Modified;
    bool Message;
  };
  const std::vector<TCase> cases = {
      {"0 bytes", {}, false, false},
      {"3 bytes", {4, 0, 0}, false, false},
      {"holds nothing", {4, 0, 0, 0}, true, false},
      {"7 bytes", {7, 0, 0, 0, 1, 0, 0}, false, false},
      {"TotalSize above the block", {20, 0, 0, 0, 1, 0, 0, 0}, false, false},
      {"Kind 3", {8, 0, 0, 0, 3, 0, 0, 0}, false, false},
      {"record cut short", cut, false, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Form->SetModified(false);
    Boxes.Shown.clear();
    PutBlock(c.Block);
    EXPECT_TRUE(Form->PasteBtn->isEnabled());
    Form->PasteBtnClick();
    EXPECT_EQ(Form->Scene->Sprites.Count(), 1);
    EXPECT_EQ(s->Frames().Count(), 1);
    EXPECT_TRUE(Form->Undo->IsEmpty());
    EXPECT_EQ(Form->Modified != 0, c.Modified);
    EXPECT_EQ(Boxes.Shown.size(), c.Message ? 1u : 0u);
    EXPECT_EQ(Editor->PageControl1->currentIndex(), 0);
  }
  // A copy without a sprite gives the block that holds nothing.
  Form->PicturesGrid->setCurrentCell(0, 0);
  Form->UpdateCurrentSpriteIndex();
  Form->EditTarget = 1;
  Form->CopyBtnClick();
  EXPECT_EQ(Form->SceneClipBlock(), QByteArray("\x04\x00\x00\x00", 4));
}

// The Paste commands of the main window, the sprite editor and the export window.
TEST_F(SpriteListTest, PasteCommandsFollowTheClipboard)
{
  Form->CreateExportWindow();
  TExportFrm& exportFrm = *Form->ExportFrm;
  const auto states = [&] {
    return std::vector<bool>{Form->PasteBtn->isEnabled(),         Form->Paste1->isEnabled(),
                             Form->Paste3->isEnabled(),           Form->PasteasnewSprite1->isEnabled(),
                             Editor->Paste1->isEnabled(),         exportFrm.PasteBtn->isEnabled(),
                             exportFrm.Paste1->isEnabled(),       exportFrm.Paste2->isEnabled()};
  };
  QApplication::clipboard()->clear();
  EXPECT_EQ(states(), std::vector<bool>(8, false));

  QApplication::clipboard()->setText(QStringLiteral("words"));
  EXPECT_EQ(states(), std::vector<bool>(8, false));

  PutBlock(EmptySceneClip());
  EXPECT_EQ(states(), (std::vector<bool>{true, true, true, true, true, false, false, false}));

  // A picture: the export window's "into current image" also needs an image to paste into.
  QApplication::clipboard()->setImage(QImage(4, 4, QImage::Format_RGB32));
  EXPECT_EQ(states(), (std::vector<bool>{true, true, true, true, true, true, true, false}));
  exportFrm.DelFrame->setEnabled(true); // as with an image in the list
  Form->RefreshPasteCommands();
  EXPECT_TRUE(exportFrm.Paste2->isEnabled());
}

} // namespace
} // namespace vm
