// Commands of the main window that drive the sprite editor in one step: a new sprite with a
// picture or a text, the five auto effects, the selected sprite's motion and appearance, and
// the step timeline's drags recorded as one undo step.

#include "editor/MainForm.h"

#include "controls/BusyCursor.h"
#include "controls/TimelineSlider.h"
#include "editor/RecordingOff.h"
#include "editor/sprite/EditPictureFrm.h"
#include "engine/Moving.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/Undo.h"
#include "platform/DataFolders.h"
#include "platform/MessageBox.h"

#include <QAction>
#include <QActionGroup>
#include <QDoubleSpinBox>
#include <QMenu>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <exception>
#include <optional>

namespace vm {

// Not set: -1.
const TMainForm::TAutoEffect TMainForm::AutoEffects[5] = {
    {"sparkles.gif", mkRandom, -1, -1, 5, 150, -1, -1, -1},
    {"bubbles.gif", mkRain, 3, 5, 5, 150, 90, 100, 100},
    {"cloud.gif", mkRain, 3, 5, 5, 150, 0, 50, 100},
    {"drop.gif", mkRain, 5, 10, 5, 150, 270, 100, 100},
    {"snow.gif", mkRain, 2, 5, 10, 300, 270, 100, 100},
};

// Needs the results of other creation methods: the greeting menu takes CustomizeAboutwindow2 and
// ShowAboutwindow1 from CreateScreensaverWindowCommands, and the sprite list's pop-up gets its
// extra item if CreateSpriteListCommands has already made that menu.
void TMainForm::CreateSpriteCreationCommands()
{
  // The handler pointer is captured by value, because the connection outlives this call.
  const auto item = [this](QMenu* menu, const char* caption, void (TMainForm::*handler)()) {
    return menu->addAction(QString::fromLatin1(caption), this,
                           [this, handler] { (this->*handler)(); });
  };
  // The 3D text items of the three menus are gathered in one list, so they can be handled
  // together.
  const auto add3D = [this](QAction* a) { New3DTextItems.push_back(a); };

  // Insert.
  InsertMenu->addSeparator();
  item(InsertMenu, "Sprite with &Picture...", &TMainForm::InsertPictureButtonClick);
  item(InsertMenu, "Sprite with simple &Text...", &TMainForm::InsertTextButtonClick);
  add3D(item(InsertMenu, "Sprite with &3D Text...", &TMainForm::NewSpritewith3DText1Click));
  AutoEffect1 = InsertMenu->addMenu(QStringLiteral("Auto Effect"));
  item(AutoEffect1, "Sparkles", &TMainForm::Sparcles1Click);
  item(AutoEffect1, "Bubbles", &TMainForm::Bubbles1Click);
  item(AutoEffect1, "Clouds", &TMainForm::Clouds1Click);
  item(AutoEffect1, "Drops", &TMainForm::Drops1Click);
  item(AutoEffect1, "Snow", &TMainForm::Snow2Click);
  AutoEffect1->addAction(QStringLiteral("Smoke"))->setVisible(false);
  SpriteAppearance1 = item(InsertMenu, "Sprite Appearance",
                           &TMainForm::AddAppearanceStartandFinishStep1Click);

  // Edit.
  PasteBitmapFrom1 = item(EditMenu, "Paste Bitmap From...", &TMainForm::InsertPictureButtonClick);

  // Sprite.
  SpriteMenu->addSeparator();
  item(SpriteMenu, "New Sprite with &Picture...", &TMainForm::InsertPictureButtonClick);
  item(SpriteMenu, "New Sprite with Simple &Text...", &TMainForm::InsertTextButtonClick);
  add3D(item(SpriteMenu, "New Sprite with &3D Text...", &TMainForm::NewSpritewith3DText1Click));
  SpriteMenu->addSeparator();
  SpriteMotion1 = SpriteMenu->addMenu(QStringLiteral("Sprite Motion"));
  // An action group is exclusive by default: checking one kind clears the others, which
  // CheckSpriteMotionItem relies on.
  auto* kinds = new QActionGroup(SpriteMotion1);
  const char* const kindCaptions[] = {"&Bounce", "&Linear", "&Fixed", "&Random", "R&ain", "&Stars"};
  // Tags run from 1 to 6 and go to SetMotionKind as they are, while the arrays count from 0:
  // "R&ain" has tag 5 and sits in slot 4. A new kind needs a caption, a slot and the range test in
  // CheckSpriteMotionItem.
  for (int tag = 1; tag <= 6; ++tag) {
    QAction* a = SpriteMotion1->addAction(QString::fromLatin1(kindCaptions[tag - 1]), this,
                                          [this, tag] { SpriteMotionClick(tag); });
    a->setCheckable(true);
    kinds->addAction(a);
    MotionKindItems[static_cast<std::size_t>(tag - 1)] = a;
  }
  AddMotion2 = item(SpriteMenu, "New Motion", &TMainForm::AddMotion2Click);
  DeleteMotion1 = item(SpriteMenu, "Delete Motion", &TMainForm::DeleteMotion1Click);
  SpriteMenu->addSeparator();
  item(SpriteMenu, "Add Start / End Appearance Step",
       &TMainForm::AddAppearanceStartandFinishStep1Click);
  item(SpriteMenu, "Delete current Appearance", &TMainForm::Deletecurrentappearance1Click);
  if (SpriteListPopupMenu) {
    SpriteListPopupMenu->addSeparator();
    item(SpriteListPopupMenu, "Delete Appearance", &TMainForm::Deletecurrentappearance1Click);
  }

  // The animation area's pop-up.
  if (!AnimationPopupMenu)
    AnimationPopupMenu = new QMenu(this);
  AnimationPopupMenu->addSeparator();
  item(AnimationPopupMenu, "Insert Picture...", &TMainForm::InsertPictureButtonClick);
  item(AnimationPopupMenu, "Insert Simple Text...", &TMainForm::InsertTextButtonClick);
  add3D(item(AnimationPopupMenu, "Insert 3D Text...", &TMainForm::NewSpritewith3DText1Click));

  // Tool buttons.
  InsertPictureButton = AddToolButton(QStringLiteral("Add new Sprite with Image"),
                                      QStyle::SP_DirOpenIcon, [this] { InsertPictureButtonClick(); });
  InsertTextButton = AddToolButton(QStringLiteral("Add new Sprite with Text"),
                                   QStyle::SP_FileDialogListView,
                                   [this] { InsertTextButtonClick(); });
  Insert3DTextButton = AddToolButton(QStringLiteral("Add new Sprite with 3D Text"),
                                     QStyle::SP_DesktopIcon, [this] { NewSpritewith3DText1Click(); });
  // In MenuButtonPopup mode Qt opens the menu from the arrow part alone. The button therefore gets
  // an empty command, and its clicked signal goes to MyToolButtonClick, which opens the same menu
  // from the main part.
  const auto dropDown = [this](const QString& hint, QStyle::StandardPixmap icon, QMenu* menu) {
    QToolButton* b = AddToolButton(hint, icon, {});
    b->setMenu(menu);
    b->setPopupMode(QToolButton::MenuButtonPopup);
    connect(b, &QToolButton::clicked, this, [this, b] { MyToolButtonClick(b); });
    return b;
  };
  InsertAutoEffectButton =
      dropDown(QStringLiteral("Auto Effect"), QStyle::SP_MediaSeekForward, AutoEffect1);
  auto* saverMenu = new QMenu(this);
  saverMenu->addAction(QStringLiteral("Create Screen Saver..."), this, [this] { CreateBtnClick(); });
  saverMenu->addAction(QStringLiteral("Create screensaver distributive..."), this,
                       [this] { Createscreensaverdistributive1Click(); });
  saverMenu->addAction(QStringLiteral("Preview"), this, [this] { Screensaverpreview1Click(); });
  CreateSSBtn = dropDown(QStringLiteral("Create Screen Saver"), QStyle::SP_ComputerIcon, saverMenu);
  auto* greetingMenu = new QMenu(this);
  greetingMenu->addAction(QStringLiteral("Create Greeting..."), this, [this] { CreateExe(); });
  greetingMenu->addAction(QStringLiteral("Create Free &Gift..."), this,
                          [this] { CreateFreeGiftClick(); });
  greetingMenu->addAction(QStringLiteral("&Preview EXE greeting"), this, [this] { Pre1Click(); });
  greetingMenu->addSeparator();
  greetingMenu->addAction(CustomizeAboutwindow2);
  greetingMenu->addAction(ShowAboutwindow1);
  CreateExeBtn = dropDown(QStringLiteral("Create Greeting"), QStyle::SP_DriveNetIcon, greetingMenu);

  // The timeline's drags of appearance intervals.
  StepsTrackBar->OnMouseDown = [this](TTimelineSlider*) { StepsTrackBarMouseDown(); };
  StepsTrackBar->OnMouseUp = [this](TTimelineSlider*) { StepsTrackBarMouseUp(); };
  StepsTrackBar->OnChanged = [this](TTimelineSlider*) { StepsTrackBarChanged(); };
  StepsTrackBar->OnTimelineListChanged = [this](TTimelineSlider*, int index) {
    StepsTrackBarTimelineListChanged(index);
  };
}

void TMainForm::MyToolButtonClick(QToolButton* button)
{
  if (button && button->menu())
    button->showMenu();
}

void TMainForm::ShowSpriteEditorWindow()
{
  // When the pages are docked in the panel there is no window to bring up, so the callers can use
  // this in both layouts.
  if (!EditPictureFrm || PanelSpriteVisible)
    return;
  EditPictureFrm->show();
  // show() alone leaves a minimized window minimized, so that state bit is cleared as well.
  EditPictureFrm->setWindowState(EditPictureFrm->windowState() & ~Qt::WindowMinimized);
  EditPictureFrm->raise();
}

// --- One-step sprites ---

void TMainForm::InsertPictureButtonClick()
{
  // The blank sprite comes first, so that the picture goes into it and not into the sprite the
  // editor was holding.
  AddSpriteBtnClick();
  if (EditPictureFrm)
    EditPictureFrm->AddPicture1Click();
}

void TMainForm::InsertTextButtonClick()
{
  AddSpriteBtnClick();
  if (EditPictureFrm)
    EditPictureFrm->AddTextClick();
}

void TMainForm::NewSpritewith3DText1Click()
{
  if (!EditPictureFrm)
    return;
  AddSpriteBtnClick();
  EditPictureFrm->AddText3D2->trigger();
}

void TMainForm::N3DText1Click()
{
  // Unlike NewSpritewith3DText1Click, this makes no blank sprite: the text goes to the sprite
  // already in the editor.
  if (!EditPictureFrm)
    return;
  ShowSpriteEditorWindow();
  EditPictureFrm->AddText3D2->trigger();
}

void TMainForm::InsertText1Click()
{
  // The counterpart of InsertTextButtonClick for the sprite already in the editor, without a blank
  // one first.
  if (!EditPictureFrm)
    return;
  ShowSpriteEditorWindow();
  EditPictureFrm->AddTextClick();
}

// --- Auto effects ---

void TMainForm::AddAutoEffect(const TAutoEffect& effect)
{
  // Builds a whole sprite from one row of AutoEffects: a blank sprite, its frames from the file,
  // the row's values put into the editor's controls, the controls stored into the motion step, and
  // last the sprite joined to the scene. The values pass through the controls so that the editor
  // shows what the sprite holds.
  if (!EditPictureFrm)
    return;
  AddSpriteBtnClick();
  TEditPictureFrm& e = *EditPictureFrm;
  e.CheckSprite();
  if (!e.Sprite)
    return;
  // A slash is added if it is missing: "/opt/vm" becomes "/opt/vm/". An empty folder stays empty,
  // which keeps the file name relative instead of pointing it at the root.
  std::string folder = AutoEffectFolder.empty() ? ProgramFolder() : AutoEffectFolder;
  if (!folder.empty() && folder.back() != '/')
    folder += '/';
  // Declared outside the block so that the message is shown after the busy cursor and the
  // recording pause have ended.
  std::string error;
  {
    TBusyCursor busy;
    // A negative SpriteIndex means the sprite is not in the scene yet, so undo entries for its
    // frames and values would have nothing to act on. The optional makes the pause conditional and
    // still lets it last to the end of the block.
    std::optional<TRecordingOff> off;
    if (UndoJournal && e.SpriteIndex < 0)
      off.emplace();
    try {
      e.Sprite->AddFramesFromFile(folder + effect.File, 0, false, -1, -1, clWhite);
    } catch (const std::exception& x) {
      error = x.what();
    }
    // Runs after a failed load too, so the rows show the frames the sprite really has.
    e.UpdateFrameRows();
    if (error.empty() && e.Sprite->Frames().Count() > 0) {
      e.SetMotionKind(effect.Kind);
      // Values of -1 leave the control as it is. The sparkles.gif row has five of them, so its
      // speeds, angle and sizes stay untouched, while amount and delay are set without a test.
      if (effect.StartSpeed >= 0)
        e.StartSpeedEdit->setValue(effect.StartSpeed);
      if (effect.FinishSpeed >= 0)
        e.FinishSpeedEdit->setValue(effect.FinishSpeed);
      e.AmountOfObj->setValue(effect.Amount);
      e.AppearanceDelaySpin->setValue(effect.Delay);
      // The test is >= 0 because zero is a real angle: the cloud.gif row uses it.
      if (effect.DropsAngle >= 0)
        e.EditDropsAngle->setValue(effect.DropsAngle);
      if (effect.StartSize >= 0)
        e.StartSize->setValue(effect.StartSize);
      if (effect.FinishSize >= 0)
        e.FinishSize->setValue(effect.FinishSize);
      e.RectLeft->setValue(10);
      e.RectTop->setValue(10);
      e.RectRight->setValue(90);
      e.RectBottom->setValue(90);
      // The controls go into the selected step now; the editor's own delayed apply is not
      // wanted after this (it would record the same values again).
      e.TimerRedraw.SetEnabled(false);
      // With no current item the first step is taken. The row is then checked against the steps
      // themselves, since the list's row need not have a step behind it.
      QTreeWidgetItem* current = e.MovingList->currentItem();
      const int row = current ? e.MovingList->indexOfTopLevelItem(current) : 0;
      TMoving& motion = *e.Sprite->Motion;
      if (row >= 0 && row < motion.Steps.Count()) {
        // The step is stored first, as FillMotionRow writes the list row from the step's values.
        e.StoreMotionStep(motion, row, *e.Sprite);
        e.FillMotionRow(*motion.Steps[row], row);
      }
    }
    // The refresh fills the controls again, which would store the step once more.
    e.UpdateCommands();
    e.PicturesGridClick();
    e.TimerRedraw.SetEnabled(false);
  }
  if (!error.empty()) {
    // Nothing joins the scene without its picture.
    ShowErrorBox(error);
    return;
  }
  // A sprite with an index is already in the scene. This runs after the block, so that joining the
  // scene happens with the recording pause over.
  if (e.SpriteIndex < 0)
    e.ApplySprite();
}

// --- Motion and appearance of the edited sprite ---

void TMainForm::SpriteMotionClick(int tag)
{
  if (!EditPictureFrm)
    return;
  // CheckSprite brings the editor's Sprite pointer up to date, so the null test has to come after
  // it.
  EditPictureFrm->CheckSprite();
  if (!EditPictureFrm->Sprite)
    return;
  EditPictureFrm->SetMotionKind(tag);
  EditPictureFrm->PageControl1->setCurrentIndex(1);
}

void TMainForm::CheckSpriteMotionItem(int kind)
{
  // A kind outside 1 to 6 leaves the marks alone. Setting the mark from code does not emit
  // triggered, so SpriteMotionClick is not called back and the sprite does not change.
  if (kind >= 1 && kind <= 6 && MotionKindItems[static_cast<std::size_t>(kind - 1)])
    MotionKindItems[static_cast<std::size_t>(kind - 1)]->setChecked(true);
}

void TMainForm::AddMotion2Click()
{
  if (!EditPictureFrm)
    return;
  TEditPictureFrm& e = *EditPictureFrm;
  e.CheckSprite();
  if (!e.Sprite)
    return;
  // The step is added before recording is paused; the pause below covers just the work on the
  // list. The returned index doubles as the row in MovingList.
  const int index = e.Sprite->Motion->AddStep();
  {
    // Adding and selecting the row can run the list's own handlers, and what they do must not
    // leave undo entries beside the new step.
    TRecordingOff off;
    e.MovingList->addTopLevelItem(new QTreeWidgetItem);
    e.MovingList->clearSelection();
    if (QTreeWidgetItem* row = e.MovingList->topLevelItem(index)) {
      e.MovingList->setCurrentItem(row);
      row->setSelected(true);
    }
  }
  e.PageControl1->setCurrentIndex(1);
  // Edits noted while the temporary row was being selected are dropped before the list is filled
  // from the real steps.
  e.EditsPending = 0;
  e.FillMotionList();
  // The row is looked up again, since an item pointer taken before FillMotionList may no longer be
  // valid.
  if (QTreeWidgetItem* row = e.MovingList->topLevelItem(index)) {
    e.MovingList->setCurrentItem(row);
    row->setSelected(true);
  }
  e.MovingListClick();
}

void TMainForm::DeleteMotion1Click()
{
  if (EditPictureFrm)
    EditPictureFrm->DelMovingClick();
}

// The editor's appearance page, shown, runs one of its commands.
static void OnAppearancePage(TMainForm& form, void (TEditPictureFrm::*command)())
{
  if (!form.EditPictureFrm)
    return;
  // The window and page come first, so the command runs with its controls in view. If the pages
  // are docked, switching the page is enough.
  form.ShowSpriteEditorWindow();
  form.EditPictureFrm->PageControl1->setCurrentIndex(2);
  (form.EditPictureFrm->*command)();
}

void TMainForm::AddAppearanceStartandFinishStep1Click()
{
  OnAppearancePage(*this, &TEditPictureFrm::AddStartStopClick);
}

void TMainForm::Deletecurrentappearance1Click()
{
  OnAppearancePage(*this, &TEditPictureFrm::DelStartStopClick);
}

// --- The timeline: a drag of an interval is one undo step ---

void TMainForm::StepsTrackBarMouseDown()
{
  // Starts a drag: the appearance state is saved once and recording then stops. A drag through
  // twenty positions thus leaves one entry, which leads back to the state before the mouse went
  // down.
  if (!EditPictureFrm)
    return;
  EditPictureFrm->CheckSprite();
  TSprite* sprite = EditPictureFrm->Sprite;
  // A new sprite is not in the scene yet: an entry for it would undo nothing.
  if (!sprite || EditPictureFrm->SpriteIndex < 0)
    return;
  // Must come before SetRecording(false). The entry names the sprite by its id, which stays the
  // same when the sprite's index changes.
  AddUndoRecord(1, "Change Appearance", 1, 0, sprite->Id, uaRestoreAppearance,
                [sprite](TStream& s) { sprite->WriteAppearanceState(s); });
  if (UndoJournal)
    UndoJournal->SetRecording(false);
}

void TMainForm::StepsTrackBarMouseUp()
{
  // Needs no check that a drag was recorded: switching recording on when it is already on changes
  // nothing.
  if (UndoJournal)
    UndoJournal->SetRecording(true);
}

void TMainForm::StepsTrackBarChanged()
{
  // Does the same as mouse up, so a change reported without one cannot leave the journal paused.
  if (UndoJournal)
    UndoJournal->SetRecording(true);
}

void TMainForm::StepsTrackBarTimelineListChanged(int index)
{
  if (EditPictureFrm) {
    TEditPictureFrm& e = *EditPictureFrm;
    e.CheckSprite();
    // An empty list has no row to bring back, so it is not filled here.
    if (e.Sprite && e.AppearanceList->topLevelItemCount() > 0) {
      e.FillAppearanceList();
      e.AppearanceList->clearSelection();
      // The index is the interval's row in the list. Out of range, topLevelItem gives null and no
      // row is selected.
      if (QTreeWidgetItem* row = e.AppearanceList->topLevelItem(index)) {
        e.AppearanceList->setCurrentItem(row);
        row->setSelected(true);
      }
      e.AppearanceListClick();
      e.MarkCurrentAppearance();
    }
  }
  // Stands outside the editor test so that recording resumes without an editor too, and after the
  // refill so that filling the controls is still unrecorded.
  if (UndoJournal)
    UndoJournal->SetRecording(true);
}

} // namespace vm
