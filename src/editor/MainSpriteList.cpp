// The sprite list's own commands: deleting a sprite, its place in the drawing order, and
// copying and pasting sprites and frames through the clipboard in the builder's block format.

#include "editor/MainForm.h"

#include "controls/BusyCursor.h"
#include "controls/DigitalDisplay.h"
#include "controls/ToolButton.h"
#include "editor/PicturesGrid.h"
#include "editor/SceneClip.h"
#include "editor/sprite/EditPictureFrm.h"
#include "engine/Frame.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/Undo.h"
#include "output/ExportFrm.h"
#include "platform/MessageBox.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

namespace vm {

QWidget* TMainForm::CreateSpriteListColumn(QWidget* parent)
{
  PanelForPicturesGrid = new QWidget(parent);
  auto* layout = new QVBoxLayout(PanelForPicturesGrid);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  PicturesGrid = new TPicturesGrid(PanelForPicturesGrid);
  // A minimum of one pixel leaves the narrowest width to Splitter1MinSize instead of the grid's
  // own size hint.
  PicturesGrid->setMinimumWidth(1);
  PicturesGrid->OnDrawCell = [this](QPainter& p, int row, const QRect& r, bool selected) {
    PicturesGridDrawCell(p, row, r, selected);
  };
  layout->addWidget(PicturesGrid, 1);

  // The buttons keep their size; a list narrowed below them hides the last ones.
  auto* bar = new QWidget(PanelForPicturesGrid);
  // The bar gets no layout, so this inner widget is not squeezed with it but cut off at the bar's
  // edge.
  auto* buttons = new QWidget(bar);
  auto* row = new QHBoxLayout(buttons);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  const auto add = [&](const char* hint, QStyle::StandardPixmap icon,
                       void (TMainForm::*handler)()) {
    QToolButton* b = ToolButton(buttons, QString::fromLatin1(hint), icon);
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    connect(b, &QToolButton::clicked, this, [this, handler] { (this->*handler)(); });
    row->addWidget(b);
    return b;
  };
  DelSpriteBtn = add("Delete current Sprite", QStyle::SP_TrashIcon, &TMainForm::DelSpriteBtnClick);
  UpBtn = add("Move Up (to Front)", QStyle::SP_ArrowUp, &TMainForm::UpBtnClick);
  DownBtn = add("Move Down (to Back)", QStyle::SP_ArrowDown, &TMainForm::DownBtnClick);
  CopyBtn = add("Copy", QStyle::SP_FileDialogContentsView, &TMainForm::CopyBtnClick);
  PasteBtn = add("Paste", QStyle::SP_DialogApplyButton, &TMainForm::PasteBtnClick);
  // Stays off until RefreshPasteCommands finds something on the clipboard that can be pasted.
  PasteBtn->setEnabled(false);
  // Nothing lays this widget out, so its size has to be set by hand once all the buttons are in.
  buttons->resize(buttons->sizeHint());
  bar->setFixedHeight(buttons->height());
  bar->setMinimumWidth(1);
  layout->addWidget(bar);
  PanelForPicturesGrid->setMinimumWidth(Splitter1MinSize);
  // The list starts wide enough for its buttons.
  PanelForPicturesGrid->resize(std::max(97, buttons->width()), PanelForPicturesGrid->height());
  return PanelForPicturesGrid;
}

void TMainForm::Splitter1Moved()
{
  // Keeps the sum of both parts: with a minimum of 60, sizes of 30 and 770 become 60 and 740.
  // setSizes does not emit splitterMoved, so this does not call itself.
  if (PanelForPicturesGrid->width() < Splitter1MinSize) {
    const QList<int> sizes = Splitter1->sizes();
    Splitter1->setSizes({Splitter1MinSize, sizes.value(0) + sizes.value(1) - Splitter1MinSize});
  }
  // Square thumbnails: the column fills the list, less room for its scroll bar.
  const int column = std::max(1, PicturesGrid->width() - 2 * PicturesGrid->frameWidth() -
                                     style()->pixelMetric(QStyle::PM_ScrollBarExtent));
  // The default size serves rows added later, and the loop resizes those already there. It starts
  // at 1 because row 0 stands for no sprite, as UpdateCurrentSpriteIndex shows. The lower bound of
  // 1 covers a grid narrower than its scroll bar.
  PicturesGrid->verticalHeader()->setDefaultSectionSize(column);
  for (int r = 1; r < PicturesGrid->rowCount(); ++r)
    PicturesGrid->setRowHeight(r, column);
}

// Fills the menus and gathers the delete and move items in two lists, so RefreshSpriteCommands can
// switch the copies in both menus together. It makes SpriteListPopupMenu, which
// CreateSpriteCreationCommands extends if it already exists.
void TMainForm::CreateSpriteListCommands()
{
  const auto item = [this](QMenu* menu, const char* caption, void (TMainForm::*handler)()) {
    return menu->addAction(QString::fromLatin1(caption), this, [this, handler] { (this->*handler)(); });
  };

  // Edit.
  EditMenu->addSeparator();
  Cut1 = item(EditMenu, "Cu&t", &TMainForm::Cut1Click);
  Cut1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));
  Copy1 = item(EditMenu, "&Copy", &TMainForm::CopyBtnClick);
  Copy1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
  Paste1 = item(EditMenu, "&Paste", &TMainForm::PasteBtnClick);
  Paste1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
  CutBtn = AddToolButton(QStringLiteral("Cut"), QStyle::SP_DialogDiscardButton,
                         [this] { Cut1Click(); });

  // Sprite.
  SpriteMenu->addSeparator();
  DeleteSpriteItems.push_back(
      item(SpriteMenu, "&Delete current Sprite", &TMainForm::DelSpriteBtnClick));
  MoveSpriteItems.push_back(item(SpriteMenu, "Move Sprite &Up (to Front)", &TMainForm::UpBtnClick));
  MoveSpriteItems.push_back(
      item(SpriteMenu, "Move Sprite Do&wn (to Back)", &TMainForm::DownBtnClick));
  MoveSpriteItems.push_back(
      item(SpriteMenu, "Move to &Front of all Sprites", &TMainForm::Movetofrontofallsprites1Click));
  MoveSpriteItems.push_back(
      item(SpriteMenu, "Move to &Back of all Sprites", &TMainForm::MovetoBackofallSprites1Click));
  SpriteMenu->addSeparator();
  CopySprite1 = item(SpriteMenu, "Copy Sprite", &TMainForm::Copy3Click);
  PasteSprite1 = item(SpriteMenu, "&Paste", &TMainForm::PasteBtnClick);

  // The sprite list's pop-up; a right click selects the row under the pointer first.
  SpriteListPopupMenu = new QMenu(this);
  item(SpriteListPopupMenu, "Edit current Sprite", &TMainForm::PicturesGridDblClick);
  DeleteSpriteItems.push_back(
      item(SpriteListPopupMenu, "Delete current Sprite", &TMainForm::DelSpriteBtnClick));
  SpriteListPopupMenu->addSeparator();
  Copy3 = item(SpriteListPopupMenu, "&Copy Sprite", &TMainForm::Copy3Click);
  Paste3 = item(SpriteListPopupMenu, "Paste", &TMainForm::PasteBtnClick);
  PasteasnewSprite1 =
      item(SpriteListPopupMenu, "Paste as new Sprite", &TMainForm::PasteasnewSprite1Click);
  SpriteListPopupMenu->addSeparator();
  MoveSpriteItems.push_back(item(SpriteListPopupMenu, "Move Up (to Front)", &TMainForm::UpBtnClick));
  MoveSpriteItems.push_back(
      item(SpriteListPopupMenu, "Move Down (to Back)", &TMainForm::DownBtnClick));
  MoveSpriteItems.push_back(item(SpriteListPopupMenu, "Move to Front of all Sprites",
                                 &TMainForm::Movetofrontofallsprites1Click));
  MoveSpriteItems.push_back(item(SpriteListPopupMenu, "Move to Back of all Sprites",
                                 &TMainForm::MovetoBackofallSprites1Click));
  PicturesGrid->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(PicturesGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    const int r = PicturesGrid->rowAt(at.y());
    // Below the last row rowAt gives -1, and row 0 is no sprite. Both leave the selection alone,
    // but the menu still opens.
    if (r > 0) {
      PicturesGrid->setCurrentCell(r, 0);
      PicturesGridClick();
    }
    SpriteListPopupMenu->popup(PicturesGrid->viewport()->mapToGlobal(at));
  });
  RefreshPasteCommands();
}

// Changing the cell from code does not emit cellClicked, so the click handler is called directly
// to load the sprite into the editor.
void TMainForm::SelectSpriteRow(int row)
{
  PicturesGrid->setCurrentCell(row, 0);
  PicturesGridClick();
}

void TMainForm::DelSpriteBtnClick()
{
  // The index is taken afresh from the grid and kept in a local, since the refreshes below may
  // change CurrentSpriteIndex.
  UpdateCurrentSpriteIndex();
  const int i = CurrentSpriteIndex;
  if (i < 0)
    return;
  StopPlayback();
  if (EditPictureFrm) {
    // The editor must let go of the sprite before the scene deletes it, or its pointer would be
    // left dangling. CheckSprite comes first so that SpriteIndex can be compared with the current
    // index.
    EditPictureFrm->CheckSprite();
    if (EditPictureFrm->SpriteIndex == i)
      EditPictureFrm->NewSprite();
  }
  Scene->DeleteSprite(i);
  RefreshSpriteRows();
  // Sprites behind the deleted one have moved down by one index, so the editor looks up its own
  // again.
  if (EditPictureFrm)
    EditPictureFrm->CheckSprite();
  RefreshSpriteList();
  RefreshCommands();
  ResumePlayback();
  PostMessage(this, WM_CLEARSCREEN, 0, 0);
}

// Moves the current sprite to index "to" in the scene. The caption, index, id and action describe
// the undo step that leads back, so each caller passes the inverse of its own move. The callers
// have checked that the sprite exists and that "to" is in range.
void TMainForm::MoveSprite(int to, const char* caption, int index, int id, int action)
{
  const int i = CurrentSpriteIndex;
  const int n = Scene->Sprites.Count();
  StopPlayback();
  AddUndoRecord(2, caption, 1, index, id, action);
  Scene->Sprites.Move(i, to);
  // The grid runs against the scene's order: of five sprites, index 4 is at the front in row 1 and
  // index 0 at the back in row 5.
  PicturesGrid->setCurrentCell(n - to, 0);
  UpdateCurrentSpriteIndex();
  // The row is padded to three digits, so row 7 shows as "007".
  SpriteNumLabel->SetCaption(QStringLiteral("%1").arg(n - to, 3, 10, QLatin1Char('0')));
  // The editor finds its sprite again by id, so it takes the new index whichever it holds.
  if (EditPictureFrm && EditPictureFrm->SpriteIndex != -1)
    EditPictureFrm->CheckSprite();
  RefreshSpriteList();
  RefreshCommands();
  ResumePlayback();
  PostMessage(this, WM_CLEARSCREEN, 0, 0);
}

void TMainForm::UpBtnClick()
{
  UpdateCurrentSpriteIndex();
  const int i = CurrentSpriteIndex;
  // Up means a higher index. The sprite at the last index is already in front, and the test also
  // stops -1, no selection. The undo step names the new place, i + 1, because that is where the
  // sprite will be.
  if (i >= 0 && i < Scene->Sprites.Count() - 1)
    MoveSprite(i + 1, "Move Up", i + 1, 0, uaSpriteToPrevious);
}

void TMainForm::DownBtnClick()
{
  UpdateCurrentSpriteIndex();
  const int i = CurrentSpriteIndex;
  // Starting at 1 leaves out both the sprite at the very back and the -1 of no selection.
  if (i >= 1)
    MoveSprite(i - 1, "Move Down", i - 1, 1, uaSpriteToNext);
}

void TMainForm::Movetofrontofallsprites1Click()
{
  UpdateCurrentSpriteIndex();
  const int i = CurrentSpriteIndex;
  // The undo step keeps the old index: with five sprites, one at index 1 goes to 4, and undoing
  // sends the last sprite back to 1.
  if (i >= 0 && i < Scene->Sprites.Count() - 1)
    MoveSprite(Scene->Sprites.Count() - 1, "Move to Front of all Sprites", i, 0, uaLastSpriteTo);
}

void TMainForm::MovetoBackofallSprites1Click()
{
  UpdateCurrentSpriteIndex();
  const int i = CurrentSpriteIndex;
  // Mirrors the move to the front: the sprite ends at index 0, and the undo step holds the index
  // it came from.
  if (i >= 1)
    MoveSprite(0, "Move to Back of all Sprites", i, 1, uaFirstSpriteTo);
}

// --- Clipboard ---

void TMainForm::CopyBtnClick()
{
  // EditTarget tells what was used last: 2 is the editor's frame list and 1 the sprite list.
  // Without a frame to copy, the method leaves here, before playback is stopped and with the
  // clipboard as it was.
  if (EditTarget == 2) {
    if (!EditPictureFrm)
      return;
    EditPictureFrm->CheckSprite();
    if (!EditPictureFrm->Sprite || EditPictureFrm->Sprite->Frames().Count() == 0)
      return;
  }
  StopPlayback();
  std::vector<uint8_t> block;
  std::string error;
  try {
    TBusyCursor busy;
    UpdateCurrentSpriteIndex();
    if (EditTarget == 2) {
      TFrame* frame = EditPictureFrm->RowFrame();
      block = frame ? SceneClipOfFrame(*frame) : EmptySceneClip();
    } else if (EditTarget == 1 && CurrentSpriteIndex >= 0) {
      block = SceneClipOfSprite(*Scene->Sprites[CurrentSpriteIndex]);
    } else {
      // With no sprite selected an empty clip is made, and it replaces what the clipboard held.
      block = EmptySceneClip();
    }
  } catch (const std::exception& x) {
    error = x.what();
  }
  // Only a whole block goes on the clipboard.
  if (error.empty() && !SceneClipFormat.empty()) {
    auto* data = new QMimeData;
    data->setData(QString::fromStdString(SceneClipFormat),
                  QByteArray(reinterpret_cast<const char*>(block.data()),
                             static_cast<qsizetype>(block.size())));
    // The clipboard takes ownership of the data object, so it must not be deleted here.
    QApplication::clipboard()->setMimeData(data);
  }
  ResumePlayback();
  if (!error.empty())
    ShowErrorBox(error);
}

void TMainForm::Copy3Click()
{
  // With a sprite selected this sets EditTarget to 1, so the sprite is copied even if the frame
  // list was used last.
  PicturesGridClick();
  CopyBtnClick();
}

void TMainForm::Cut1Click()
{
  // What goes on the clipboard is the sprite that is deleted, also when the editor's frame
  // list was used last.
  EditTarget = 1;
  // Copying has to come first: once deleted, the sprite can no longer be written to a block.
  CopyBtnClick();
  DelSpriteBtnClick();
}

QByteArray TMainForm::SceneClipBlock() const
{
  const QMimeData* data = QApplication::clipboard()->mimeData();
  const QString format = QString::fromStdString(SceneClipFormat);
  if (!data || format.isEmpty() || !data->hasFormat(format))
    return {};
  return data->data(format);
}

void TMainForm::PasteBtnClick()
{
  // The clipboard may hold an image, a block or both, and each is handled in turn: the image goes
  // to the editor as a frame, and the block is pasted by its kind.
  StopPlayback();
  const QMimeData* data = QApplication::clipboard()->mimeData();
  if (data && data->hasImage() && EditPictureFrm)
    EditPictureFrm->PasteBitmapFrame();
  // Asked for again, since the pointer from before may be stale once the bitmap has been pasted.
  data = QApplication::clipboard()->mimeData();
  const QString format = QString::fromStdString(SceneClipFormat);
  if (data && !format.isEmpty() && data->hasFormat(format)) {
    // A copy of the block: the clipboard's own data may change while the record is read.
    const QByteArray bytes = data->data(format);
    // The view is opened over the memory of bytes, which therefore has to live as long as clip is
    // used.
    const TSceneClipView clip =
        OpenSceneClip(reinterpret_cast<const uint8_t*>(bytes.constData()), bytes.size());
    std::string error;
    if (clip.Kind != sckDamaged) {
      try {
        TBusyCursor busy;
        if (clip.Kind == sckSprite) {
          int32_t index = 0;
          PasteClipSprite(*Scene, clip, index);
          // The rows must match the longer sprite list before row 1, the front sprite, can be
          // selected.
          RefreshSpriteRows();
          SelectSpriteRow(1);
          RefreshSpriteList();
          RefreshCommands();
        } else if (clip.Kind == sckFrame && EditPictureFrm) {
          EditPictureFrm->CheckSprite();
          if (TSprite* sprite = EditPictureFrm->Sprite) {
            // Read before the frame is pasted, so PlacePastedFrame learns whether the sprite was
            // still outside the scene at that point.
            const bool isNew = EditPictureFrm->SpriteIndex < 0;
            if (TFrame* frame = PasteClipFrame(*sprite, clip))
              EditPictureFrm->PlacePastedFrame(*frame, isNew);
          }
        }
        SetModified(true);
        RefreshCommands();
      } catch (const std::exception& x) {
        error = x.what();
      }
    }
    if (EditPictureFrm) {
      // Opens the window just when the editor is neither docked nor already on screen.
      if (!PanelSpriteVisible && !EditPictureFrm->isVisible())
        ShowSpriteEditorWindow();
      EditPictureFrm->PageControl1->setCurrentIndex(0);
    }
    if (!error.empty())
      ShowErrorBox(error);
  }
  ResumePlayback();
}

void TMainForm::PasteasnewSprite1Click()
{
  // With a blank sprite in the editor, a pasted image or frame goes into it instead of the sprite
  // being edited.
  AddSpriteBtnClick();
  PasteBtnClick();
}

// Paste is possible with an image or with the builder's own block. The null tests let this run
// before all the commands have been made. The export window is told about the image alone, as a
// block does not count there.
void TMainForm::RefreshPasteCommands()
{
  const QMimeData* data = QApplication::clipboard()->mimeData();
  const bool bitmap = data && data->hasImage();
  const QString format = QString::fromStdString(SceneClipFormat);
  const bool on = bitmap || (data && !format.isEmpty() && data->hasFormat(format));
  if (PasteBtn)
    PasteBtn->setEnabled(on);
  for (QAction* a : {Paste1, Paste3, PasteasnewSprite1, PasteSprite1})
    if (a)
      a->setEnabled(on);
  if (EditPictureFrm)
    EditPictureFrm->Paste1->setEnabled(on);
  if (ExportFrm)
    ExportFrm->ClipboardChanged(bitmap);
}

} // namespace vm
