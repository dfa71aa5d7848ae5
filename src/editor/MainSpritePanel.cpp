// The main window's side of the sprite editor: selecting and opening a sprite from the sprite
// list, the blank-sprite command, and the dock at the right of the workspace that holds the
// editor's pages, with its automatic hiding.

#include "editor/MainForm.h"

#include "controls/BusyCursor.h"
#include "controls/DigitalDisplay.h"
#include "editor/CanvasGlyphs.h"
#include "editor/PicturesGrid.h"
#include "editor/sprite/EditPictureFrm.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/utils/Utils.h"
#include "platform/MessageBox.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace vm {

namespace {

// The three-step widening and narrowing of the dock is a short animation.
void LetPanelRepaint()
{
  // User input waits until the steps are done; otherwise a second click could start
  // HideIPAndTimeBtnClick again while it is still running.
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

// Puts the workspace and the dock side by side in a splitter, with the dock collapsed to its
// button. Workspace must exist by now; addWidget makes it a child of the splitter.
QWidget* TMainForm::CreateSpritePanel(QWidget* parent)
{
  SplitterSpritePanel = new QSplitter(Qt::Horizontal, parent);
  SplitterSpritePanel->setOpaqueResize(true);
  SplitterSpritePanel->setChildrenCollapsible(false);
  SplitterSpritePanel->addWidget(Workspace);
  PanelEditPicture = new QWidget(SplitterSpritePanel);
  // The small minimum lets the dock shrink to the button's width. HideIPAndTimeBtnClick raises it
  // while the pages are docked.
  PanelEditPicture->setMinimumSize(1, 1);
  PanelEditPicture->setMouseTracking(true);
  PanelEditPicture->installEventFilter(this);
  PanelEditPictureLayout = new QVBoxLayout(PanelEditPicture);
  PanelEditPictureLayout->setContentsMargins(0, 0, 0, 0);
  PanelEditPictureLayout->setSpacing(0);
  HideIPAndTimeBtn = new QToolButton(PanelEditPicture);
  HideIPAndTimeBtn->setFixedSize(24, 14);
  HideIPAndTimeBtn->setAutoRaise(true);
  HideIPAndTimeBtn->setToolTip(QStringLiteral("Show Panel"));
  Expand_LeftPic = ExpandLeftGlyph();
  Expand_RightPic = ExpandRightGlyph();
  HideIPAndTimeBtn->setIconSize(Expand_LeftPic.size());
  HideIPAndTimeBtn->setIcon(QPixmap::fromImage(Expand_LeftPic));
  PanelEditPictureLayout->addWidget(HideIPAndTimeBtn, 0, Qt::AlignLeft | Qt::AlignTop);
  SplitterSpritePanel->addWidget(PanelEditPicture);
  // Extra room from a wider window goes to the workspace, and the dock keeps its width.
  SplitterSpritePanel->setStretchFactor(0, 1);
  SplitterSpritePanel->setStretchFactor(1, 0);
  // Handle 1 is the one between the two widgets. It is hidden while the dock is collapsed, so the
  // strip cannot be dragged open without its pages.
  SplitterSpritePanel->handle(1)->setVisible(false);
  SetSpritePanelWidth(HideIPAndTimeBtn->width());
  connect(HideIPAndTimeBtn, &QToolButton::clicked, this, [this] { HideIPAndTimeBtnClick(); });
  connect(SplitterSpritePanel, &QSplitter::splitterMoved, this,
          [this] { SplitterSpritePanelMoved(); });
  return SplitterSpritePanel;
}

void TMainForm::CreateSpriteCommands()
{
  BlankSprite1 = InsertMenu->addAction(QStringLiteral("&Blank Sprite..."), this,
                                       [this] { AddSpriteBtnClick(); });
  EditcurrentSprite1 = SpriteMenu->addAction(QStringLiteral("&Edit current Sprite..."), this,
                                             [this] { PicturesGridDblClick(); });
  ShowHideSpritePanel1 = ViewMenu->addAction(QStringLiteral("Show/Hide Sprite &Properties Panel"),
                                             this, [this] { HideIPAndTimeBtnClick(); });
  ViewFloatPanel1 = ViewMenu->addAction(QStringLiteral("Sprite Properties as Floating &Window"),
                                        this, [this] { ButtonViewFloatPanelClick(); });
  AutoHide1 = ViewMenu->addAction(QStringLiteral("A&uto Hide Sprite Properties Panel"));
  AutoHide1->setCheckable(true);
  // A second action with the same mark, kept apart from the View menu. AutoHide1Click sets both,
  // so either one can be used.
  AutoHideSpritePropertiesPanel1 = new QAction(AutoHide1->text(), this);
  AutoHideSpritePropertiesPanel1->setCheckable(true);
  for (QAction* item : {AutoHide1, AutoHideSpritePropertiesPanel1})
    connect(item, &QAction::triggered, this, [this, item] {
      // The handler toggles the mark itself: the item's own toggle is taken back first.
      item->setChecked(!item->isChecked());
      AutoHide1Click();
    });
  TimerHidePropPanel.OnTimer = [this] { TimerHidePropPanelTimer(); };
  AddSpriteBtn = AddToolButton(QStringLiteral("Add Blank Sprite..."),
                               QStyle::SP_FileDialogNewFolder, [this] { AddSpriteBtnClick(); });
  EditCurSpriteBtn =
      AddToolButton(QStringLiteral("Edit current Sprite"), QStyle::SP_FileDialogInfoView,
                    [this] { PicturesGridDblClick(); });
  ButtonViewFloatPanel =
      AddToolButton(QStringLiteral("View the panel as Floating Window"),
                    QStyle::SP_TitleBarNormalButton, [this] { ButtonViewFloatPanelClick(); });
  ButtonViewFloatPanel->setCheckable(true);
  ButtonViewFloatPanel->setChecked(true);
  SpriteNumLabel = new TDigitalDisplay(ToolBar);
  SpriteNumLabel->setToolTip(QStringLiteral("Sprite number"));
  SpriteNumLabel->SetCaption(QStringLiteral("000"));
  // Three digit cells; a tool bar lays it out by this size.
  SpriteNumLabel->setFixedSize(3 * TDigitalDisplay::CellWidth, TDigitalDisplay::CellHeight);
  ToolBar->addWidget(SpriteNumLabel);

  // A click or a row chosen by key loads the sprite into the editor. A mere change of the current
  // cell, which code also causes, updates the index and loads nothing.
  connect(PicturesGrid, &QTableWidget::cellClicked, this, [this] { PicturesGridClick(); });
  connect(PicturesGrid, &TPicturesGrid::rowChosenByKey, this, [this] { PicturesGridClick(); });
  connect(PicturesGrid, &QTableWidget::cellDoubleClicked, this, [this] { PicturesGridDblClick(); });
  connect(PicturesGrid, &QTableWidget::currentCellChanged, this,
          [this] { UpdateCurrentSpriteIndex(); });
}

void TMainForm::UpdateCurrentSpriteIndex()
{
  const int n = Scene ? Scene->Sprites.Count() : 0;
  // Rows count from the front and indices from the back: with five sprites, row 1 gives index 4
  // and row 5 gives 0. Row 0 gives 5 and a missing current row, -1, gives 6; both are out of range
  // and become -1.
  const int i = n - PicturesGrid->currentRow();
  CurrentSpriteIndex = Scene && i >= 0 && i < n ? i : -1;
}

void TMainForm::RefreshSpriteCommands()
{
  // The commands depend on the number of sprites, not on the selection, so the handlers still
  // check CurrentSpriteIndex themselves.
  const bool anySprite = Scene && Scene->Sprites.Count() > 0;
  EditCurSpriteBtn->setEnabled(anySprite);
  EditcurrentSprite1->setEnabled(anySprite);
  // The null tests are for commands that other creation methods make and that may not exist yet.
  for (QWidget* w : std::initializer_list<QWidget*>{DelSpriteBtn, CopyBtn, CutBtn})
    if (w)
      w->setEnabled(anySprite);
  for (QAction* a : DeleteSpriteItems)
    a->setEnabled(anySprite);
  for (QAction* a : {Cut1, Copy3, CopySprite1, AddMotion2, SpriteAppearance1, PasteBitmapFrom1})
    if (a)
      a->setEnabled(anySprite);
  if (SpriteMotion1)
    SpriteMotion1->menuAction()->setEnabled(anySprite);
  // Changing the drawing order takes at least two sprites.
  const bool several = Scene && Scene->Sprites.Count() > 1;
  for (QWidget* w : std::initializer_list<QWidget*>{UpBtn, DownBtn})
    if (w)
      w->setEnabled(several);
  for (QAction* a : MoveSpriteItems)
    a->setEnabled(several);
  RefreshPasteCommands();
  if (EditPictureFrm)
    EditPictureFrm->UpdateCommands();
}

void TMainForm::PicturesGridClick()
{
  if (FreeResourcesPercent() <= 10)
    MessageBox(OutOfResourcesText, "Error", MB_OK | MB_ICONERROR);
  UpdateCurrentSpriteIndex();
  const int i = CurrentSpriteIndex;
  // Leaves before StopPlayback, so there is nothing to resume on this path.
  if (i < 0) {
    HideEditHandles();
    SpriteNumLabel->SetCaption(QStringLiteral("000"));
    return;
  }
  EditTarget = 1;
  StopPlayback();
  TSprite* sprite = Scene->Sprites[i];
  if (EditPictureFrm)
    EditPictureFrm->LoadSprite(sprite, i);
  // The number shown is the grid row, not the scene index: the front sprite shows "001".
  SpriteNumLabel->SetCaption(
      QString::fromStdString(PadLeftWith('0', 3, std::to_string(PicturesGrid->currentRow()))));

  if (Scene->StepsPerPass > 8 && sprite->IsHiddenAtStep()) {
    // Show a step at which the sprite is visible; one full pass at most, since a sprite may
    // never be visible.
    TBusyCursor busy;
    const TCollection<TStartAndFinish>& intervals = sprite->Appearances();
    // The search starts where the first appearance interval begins, or at step 4 if the sprite has
    // none.
    Scene->SeekStep(intervals.Count() > 0 ? intervals[0]->StartStep : 4);
    // The step just before the start marks the end of a full pass. From step 20, e is 19, and the
    // search stops when playback has wrapped round to it. The countdown in the loop ends it even
    // if CurrentStep never equals e.
    const int32_t e = Scene->CurrentStep - 1;
    bool hidden = true;
    for (int32_t left = Scene->StepsPerPass; left >= 0; --left) {
      hidden = sprite->IsHiddenAtStep();
      if (!hidden || Scene->CurrentStep == e)
        break;
      Scene->SkipStep();
    }
    // If a visible step was found, the scene goes three steps further on. Otherwise it stays where
    // the search ended.
    if (!hidden && Scene->CurrentStep != e)
      Scene->SeekStep(Scene->CurrentStep + 3);
  }
  PostMessage(this, WM_CLEARSCREEN, 0, 0);
  ResumePlayback();
  // Set once more so that the sprite list remains the target for copying, whatever loading the
  // sprite did to it.
  EditTarget = 1;
}

void TMainForm::PicturesGridDblClick()
{
  if (!EditPictureFrm)
    return;
  // With the editor on screen, docked or floating, the double click edits the frame. Otherwise it
  // loads the sprite and opens the window.
  if (PanelSpriteVisible || EditPictureFrm->isVisible()) {
    // The editor's frame-edit command.
    EditPictureFrm->EditFrame->click();
    return;
  }
  PicturesGridClick();
  EditPictureFrm->show();
  EditPictureFrm->setWindowState(EditPictureFrm->windowState() & ~Qt::WindowMinimized);
  EditPictureFrm->raise();
}

void TMainForm::AddSpriteBtnClick()
{
  if (!EditPictureFrm)
    return;
  StopPlayback();
  // Docked pages are already in view, so the window is shown in the floating layout alone.
  if (!PanelSpriteVisible) {
    EditPictureFrm->show();
    EditPictureFrm->setWindowState(EditPictureFrm->windowState() & ~Qt::WindowMinimized);
  }
  EditPictureFrm->NewSprite();
  EditPictureFrm->PageControl1->setCurrentIndex(0);
  ResumePlayback();
}

int TMainForm::SpritePanelCurrentWidth() const
{
  const QList<int> sizes = SplitterSpritePanel->sizes();
  // Before its first layout the splitter can report zero sizes, and then the widget's own width is
  // used.
  return sizes.size() > 1 && sizes[0] + sizes[1] > 0 ? sizes[1] : PanelEditPicture->width();
}

void TMainForm::SetSpritePanelWidth(int width)
{
  const QList<int> sizes = SplitterSpritePanel->sizes();
  // The sum stays the same: 700 and 24 with a new width of 300 become 424 and 300. If the sum is
  // too small, as before the first layout, the splitter's width is taken, but at least one pixel
  // more than the panel, so the workspace never gets a size of zero or less.
  int total = sizes.size() > 1 ? sizes[0] + sizes[1] : 0;
  if (total <= width)
    total = std::max(SplitterSpritePanel->width(), width + 1);
  SplitterSpritePanel->setSizes({total - width, width});
}

void TMainForm::HideIPAndTimeBtnClick()
{
  if (!EditPictureFrm)
    return;
  StopPlayback();
  // Flipped first, and the rest follows the new value. The panel then opens or closes in thirds: a
  // width of 300 goes through 100 and 200 on the way.
  PanelSpriteVisible = PanelSpriteVisible ? 0 : 1;
  QTabWidget* pages = EditPictureFrm->PageControl1;
  if (PanelSpriteVisible) {
    SplitterSpritePanel->handle(1)->setVisible(true);
    SetSpritePanelWidth(SpritePanelWidth / 3);
    LetPanelRepaint();
    HideIPAndTimeBtn->setIcon(QPixmap::fromImage(Expand_RightPic));
    HideIPAndTimeBtn->setToolTip(QStringLiteral("Hide Panel"));
    // The pages themselves move from the editor's window into the dock, below the button at
    // position 0, so there is one set of controls in both layouts.
    PanelEditPictureLayout->insertWidget(1, pages, 1);
    EditPictureFrm->hide();
    pages->show();
    SetSpritePanelWidth(SpritePanelWidth / 3 * 2);
    LetPanelRepaint();
    // Docked, the pages keep the width their captions need.
    PanelEditPicture->setMinimumWidth(DockedPanelMinWidth());
    SpritePanelWidth = std::max(SpritePanelWidth, DockedPanelMinWidth());
    SetSpritePanelWidth(SpritePanelWidth);
  } else {
    // The width is saved before the dock shrinks, so the next opening comes back to it. The
    // minimum then drops to 1, or the dock could not get narrow.
    SpritePanelWidth = std::max(SpritePanelCurrentWidth(), SplitterSpritePanelMinSize);
    PanelEditPicture->setMinimumWidth(1);
    SetSpritePanelWidth(SpritePanelWidth / 3 * 2);
    HideIPAndTimeBtn->setIcon(QPixmap::fromImage(Expand_LeftPic));
    LetPanelRepaint();
    SetSpritePanelWidth(SpritePanelWidth / 3);
    LetPanelRepaint();
    HideIPAndTimeBtn->setToolTip(QStringLiteral("Show Panel"));
    SetSpritePanelWidth(HideIPAndTimeBtn->width());
    // Gives the pages back to the editor's window, which would otherwise open without them.
    EditPictureFrm->TakeBackPages();
  }
  SplitterSpritePanel->handle(1)->setVisible(PanelSpriteVisible != 0);
  ResumePlayback();
}

void TMainForm::ButtonViewFloatPanelClick()
{
  // The pages must be back in their window first. PicturesGridDblClick would otherwise find the
  // panel open and edit the frame instead of showing the window.
  if (PanelSpriteVisible)
    HideIPAndTimeBtnClick();
  PicturesGridDblClick();
  // A click toggles a checkable button, so the mark is put back on each time.
  ButtonViewFloatPanel->setChecked(true);
}

int TMainForm::DockedPanelMinWidth() const
{
  // The larger of the fixed minimum and what the pages ask for; without an editor the fixed one
  // applies.
  return std::max(SplitterSpritePanelMinSize,
                  EditPictureFrm ? EditPictureFrm->PageControl1->minimumSizeHint().width() : 0);
}

void TMainForm::SplitterSpritePanelMoved()
{
  if (!PanelSpriteVisible)
    return;
  // A drag below the minimum is pushed back. setSizes does not emit splitterMoved, so this does
  // not recurse, and the width stored next is the corrected one.
  if (SpritePanelCurrentWidth() < DockedPanelMinWidth())
    SetSpritePanelWidth(DockedPanelMinWidth());
  SpritePanelWidth = SpritePanelCurrentWidth();
}

void TMainForm::AutoHide1Click()
{
  // The first action holds the state and the second copies it. setChecked does not emit triggered,
  // so neither line calls this handler again.
  AutoHide1->setChecked(!AutoHide1->isChecked());
  AutoHideSpritePropertiesPanel1->setChecked(AutoHide1->isChecked());
}

// While the editor floats in its own window there is no panel to hide or show.
static bool AutoHideApplies(const TMainForm& f)
{
  return f.EditPictureFrm && !f.EditPictureFrm->isVisible() && f.AutoHide1->isChecked();
}

void TMainForm::TimerHidePropPanelTimer()
{
  // Switched off first, so one wait hides the panel at most once.
  TimerHidePropPanel.SetEnabled(false);
  if (AutoHideApplies(*this) && PanelSpriteVisible)
    HideIPAndTimeBtnClick();
}

void TMainForm::ScrollBoxAnimationMouseMove()
{
  // Off and on again restarts the wait, so the panel is hidden after the pointer has stopped
  // moving over the animation, not while it moves.
  TimerHidePropPanel.SetEnabled(false);
  TimerHidePropPanel.SetEnabled(true);
}

void TMainForm::PanelEditPictureMouseMove()
{
  // Reaching the panel calls off a pending hide. If the dock is collapsed and automatic hiding
  // applies, it opens.
  TimerHidePropPanel.SetEnabled(false);
  if (AutoHideApplies(*this) && !PanelSpriteVisible)
    HideIPAndTimeBtnClick();
}

void TMainForm::ShowSpritePanelAtStart()
{
  // The dock starts collapsed; one toggle brings it into the stored state.
  if (PanelSpriteVisible && EditPictureFrm) {
    // HideIPAndTimeBtnClick flips this flag, so it is cleared first: 1 becomes 0 here and 1 again
    // there, and the panel opens. Left at 1, the call would collapse it.
    PanelSpriteVisible = 0;
    HideIPAndTimeBtnClick();
  }
}

} // namespace vm
