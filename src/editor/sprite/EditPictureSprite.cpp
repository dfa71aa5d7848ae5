// Loading, applying and following the edited sprite; the command states.

#include "editor/RecordingOff.h"
#include "editor/sprite/EditPictureFrm.h"

#include "controls/BitmapButton.h"
#include "controls/BusyCursor.h"
#include "controls/TimelineSlider.h"
#include "dialogs/EffectsForm.h"
#include "editor/MainForm.h"
#include "editor/PicturesGrid.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/Undo.h"
#include "engine/utils/Utils.h"
#include "platform/MessageBox.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QSlider>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>

namespace vm {

namespace {

// Finds a sprite by id and gives -1 when the scene has none. Callers use it to avoid following a
// sprite pointer that may be stale.
int SpriteIndexOfId(const TVistamorScene& scene, int32_t id)
{
  for (int i = 0; i < scene.Sprites.Count(); ++i)
    if (scene.Sprites[i]->Id == id)
      return i;
  return -1;
}

// Before the timeline paints or takes the mouse, its intervals are those of a sprite that
// still exists.
class TTimelineWatch : public QObject {
public:
  // Being a child of the editor, the watch is deleted with it. QPointer turns null if the timeline
  // is destroyed first.
  TTimelineWatch(TEditPictureFrm& editor, TTimelineSlider* timeline)
      : QObject(&editor), Editor(editor), Timeline(timeline)
  {
    timeline->installEventFilter(this);
  }
  // Only Timeline may be used here: when the watch is deleted as a child, the editor's own members
  // are already gone.
  ~TTimelineWatch() override
  {
    // The edited sprite goes with the editor.
    if (Timeline)
      Timeline->SetTimeLineCollection(nullptr);
  }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override
  {
    switch (event->type()) {
    case QEvent::Paint:
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
      if (Timeline && watched == Timeline) {
        TCollection<TStartAndFinish>* live = Editor.LiveIntervals();
        // Setting the collection redraws the bars, so it is done only on a difference; otherwise
        // each paint could ask for another one.
        if (Timeline->TimeLineCollection() != live)
          Timeline->SetTimeLineCollection(live);
      }
      break;
    default:
      break;
    }
    // The event is passed on, so the timeline still handles it, now with the current intervals.
    return QObject::eventFilter(watched, event);
  }

private:
  TEditPictureFrm& Editor;
  QPointer<TTimelineSlider> Timeline;
};

} // namespace

// Works out the intervals without following Sprite, which may point to a freed object. Unlike
// CheckSprite it loads nothing and changes no state, so it can be called in the middle of a paint.
TCollection<TStartAndFinish>* TEditPictureFrm::LiveIntervals() const
{
  if (!Sprite)
    return nullptr;
  // An owned sprite is not in the scene yet, so it is compared by address and not looked up by id.
  if (OwnedSprite)
    return OwnedSprite.get() == Sprite ? &OwnedSprite->Appearances() : nullptr;
  const TVistamorScene* scene = Scene();
  const int i = scene ? SpriteIndexOfId(*scene, EditedSpriteId) : -1;
  return i >= 0 ? &scene->Sprites[i]->Appearances() : nullptr;
}

void TEditPictureFrm::ShowIntervalsOnTimeline()
{
  TTimelineSlider* timeline = Form.StepsTrackBar;
  if (!timeline)
    return;
  // The watch is made once, on the first call that finds a timeline.
  if (!TimelineWatch)
    TimelineWatch = new TTimelineWatch(*this, timeline);
  // Set again also when unchanged: the bars are redrawn from the intervals.
  timeline->SetTimeLineCollection(LiveIntervals());
}

TVistamorScene* TEditPictureFrm::Scene() const
{
  return Form.Scene.get();
}

int TEditPictureFrm::SelectedRow(const QTreeWidget* list)
{
  QTreeWidgetItem* item = list->currentItem();
  // After clearSelection an item can still be current, so it counts only when it is selected too;
  // otherwise the result is -1.
  return item && item->isSelected() ? list->indexOfTopLevelItem(item) : -1;
}

void TEditPictureFrm::SelectRow(QTreeWidget* list, int row)
{
  // A row outside the list gives a null item, and the selection then stays as it was.
  if (QTreeWidgetItem* item = list->topLevelItem(row)) {
    list->setCurrentItem(item);
    item->setSelected(true);
  }
}

void TEditPictureFrm::ShowOutOfResources()
{
  MessageBox(OutOfResourcesText, "Error", MB_OK | MB_ICONERROR);
}

// Brings Sprite and SpriteIndex back in line with the scene, and is called before Sprite is used.
// An owned sprite needs no check, since the editor alone controls its lifetime.
void TEditPictureFrm::CheckSprite()
{
  if (!Sprite || OwnedSprite)
    return;
  // A scene sprite: it may have been freed since; only its id is trusted.
  TVistamorScene* scene = Scene();
  const int i = scene ? SpriteIndexOfId(*scene, EditedSpriteId) : -1;
  if (i < 0) {
    // The stale pointer is dropped first, so nothing that NewSprite calls can follow it.
    Sprite = nullptr;
    NewSprite();
    return;
  }
  // Additions and removals shift positions in the list, so the index is refreshed even if the
  // sprite is unchanged.
  SpriteIndex = i;
  // The addresses are only compared, never followed. The same id at another address means the
  // object was replaced, and the controls must be filled again.
  if (scene->Sprites[i] != Sprite)
    LoadSprite(scene->Sprites[i], i);
}

void TEditPictureFrm::ReleaseSceneSprite()
{
  // A new sprite looks at its scene when it is freed, so it goes before the scene does.
  OwnedSprite.reset();
  Sprite = nullptr;
  SpriteIndex = -1;
  EditedSpriteId = 0;
  // With Sprite null, LiveIntervals gives null, so this call detaches the timeline from the
  // intervals.
  ShowIntervalsOnTimeline();
}

// Makes the given sprite the edited one and fills the controls from it. A null sprite creates a
// new one owned by the editor, or releases everything when there is no scene. Sprite and
// EditedSpriteId are set before the controls, because the calls below run CheckSprite, which would
// otherwise start another load.
void TEditPictureFrm::LoadSprite(TSprite* sprite, int32_t index)
{
  TVistamorScene* scene = Scene();
  if (!sprite && !scene) {
    ReleaseSceneSprite();
    return;
  }
  TBusyCursor busy;
  Loading = 1;
  ReadyToApply = 0;
  // Resets both flags on every way out, an exception included. Until then handlers that test
  // Loading store nothing, and ApplySprite turns back on ReadyToApply.
  struct TRestore {
    TEditPictureFrm& F;
    ~TRestore()
    {
      F.Loading = 0;
      F.ReadyToApply = 1;
    }
  } restore{*this};

  // Holds the former owned sprite until the function ends, so it stays alive while the controls
  // are being refilled.
  std::unique_ptr<TSprite> previous;
  if (!sprite) {
    previous = std::move(OwnedSprite);
    OwnedSprite = std::make_unique<TSprite>(scene);
    sprite = OwnedSprite.get();
    index = -1;
  } else if (sprite != OwnedSprite.get()) {
    // A sprite that never joined the scene goes when the editor moves on.
    previous = std::move(OwnedSprite);
  }
  Sprite = sprite;
  EditedSpriteId = sprite->Id;

  // Read before the list is refilled, which would lose the selection. No selection gives -1, which
  // becomes row 0.
  SavedMotionRow = std::max(0, SelectedRow(MovingList));
  SpriteIndex = index;
  UpdateFrameRows();

  TMoving& motion = *Sprite->Motion;
  if (motion.RepeatCount == -1) {
    NumberOfRepeats->setCurrentIndex(0);
    NumberOfRepeats->setEditText(NumberOfRepeats->itemText(0));
  } else {
    const QString text = QString::number(motion.RepeatCount);
    const int item = NumberOfRepeats->findText(text);
    if (item >= 0)
      NumberOfRepeats->setCurrentIndex(item);
    // The text is set even when no entry matches, so a count that is not in the list is still
    // shown.
    NumberOfRepeats->setEditText(text);
  }
  RadioGroupUnits->SetItemIndex(motion.PositionUnits != 0 ? 1 : 0);
  RadioGroupSpeed->SetItemIndex(motion.SpeedUnits != 0 ? 1 : 0);
  RadioBeginMoving->SetItemIndex(Sprite->MoveWhileHidden != 0 ? 0 : 1);
  // Non-zero units mean percent of the picture, as the player reads them.
  RelativePointUnits->SetItemIndex(motion.RelativeUnits != 0 ? 0 : 1);

  // The two values must not be coupled while they are loaded.
  const bool keepRatio = MaintainRatio->isChecked();
  MaintainRatio->setChecked(false);
  RelativePointX->setValue(motion.RelativeX);
  RelativePointY->setValue(motion.RelativeY);
  MaintainRatio->setChecked(keepRatio);

  StretchToScreen->setChecked(motion.StretchToScreen != 0);
  ProportionalStretchCheck->setChecked(motion.ProportionalStretch != 0);
  ProportionalStretchCheck->setEnabled(StretchToScreen->isChecked());

  FillMotionList();
  // Loading is lifted for the next two calls only, so handlers that test it are active during them
  // and quiet again afterwards.
  Loading = 0;
  MovingListClick();
  FillAppearanceList();
  Loading = 1;
  AppearanceListClick();

  PicturesGridClick();
  PicturesGrid->viewport()->update();
  StopBtnClick();
  UpdateCommands();
  Loading = 0;
}

void TEditPictureFrm::NewSprite()
{
  SpriteIndex = -1;
  LoadSprite(nullptr, -1);
  StopBtnClick();
  ClearPreview();
}

// Puts a new sprite into the scene, or just refreshes the views for one that is already there,
// since that one is edited in place.
void TEditPictureFrm::ApplySprite()
{
  CheckSprite();
  TVistamorScene* scene = Scene();
  if (!Sprite || !scene)
    return;
  // Low resources only bring up a message here; applying goes on.
  if (FreeResourcesPercent() < 11)
    ShowOutOfResources();
  TBusyCursor busy;
  if (Sprite->Frames().Count() == 0 || ReadyToApply != 1)
    return;
  // All early returns lie above this line, so each stop is matched by the ResumePlayback at the
  // end.
  Form.StopPlayback();
  if (SpriteIndex < 0 && OwnedSprite) {
    {
      // Recording is off only inside this block. The AddUndoRecord below must stay outside it, so
      // that the addition is recorded as a single entry.
      TUndoRecordingOff off;
      int32_t index = 0;
      scene->AddSprite(index);
      // The placeholder's entry takes the edited sprite, which keeps its own name.
      scene->Sprites.Extract(index);
      // From here the scene owns the sprite and OwnedSprite is null. Sprite still points to the
      // same object, and CheckSprite now verifies it by id.
      scene->Sprites.Insert(index, std::move(OwnedSprite));
      SpriteIndex = index;
      if (Form.PicturesGrid) {
        Form.PicturesGrid->SetSpriteCount(scene->Sprites.Count());
        Form.PicturesGrid->setCurrentCell(1, 0);
      }
    }
    AddUndoRecord(2, "Add Sprite", 0, 0, Sprite->Id, uaRemoveSprite);
  }
  Form.RefreshSpriteList();
  Form.RefreshCommands();
  if (PaletteDisplay && scene->BackgroundFile.empty())
    scene->ApplySpritePalette(scene->BackgroundBitmap);
  // The message is posted, not sent, so it is handled only after this function has returned to the
  // event loop.
  PostMessage(&Form, WM_CLEARSCREEN, 0, 0);
  Form.ResumePlayback();
}

void TEditPictureFrm::SyncWithScene()
{
  CheckSprite();
  TVistamorScene* scene = Scene();
  const int i = Form.CurrentSpriteIndex;
  if (!scene || i < 0 || i >= scene->Sprites.Count())
    return;
  // Pending edits keep the editor on its own sprite; without them it follows the scene's current
  // one.
  if (EditsPending == 0)
    LoadSprite(scene->Sprites[i], i);
  if (!Sprite)
    return;
  const int rows = MovingList->topLevelItemCount();
  // An empty list gives -1, which leads past the marking to the clean-up at the end.
  const int current = rows > 0 ? Sprite->Motion->GetCurrentStep() : -1;
  if (rows > 0 && current >= 0 && current < rows) {
    QTreeWidgetItem* item = MovingList->topLevelItem(current);
    if (item->text(0) != QStringLiteral("->")) {
      for (int r = 0; r < rows; ++r)
        MovingList->topLevelItem(r)->setText(0, QStringLiteral(" "));
      item->setText(0, QStringLiteral("->"));
      // With edits pending only the arrow moves, so the row being edited stays selected.
      if (EditsPending == 0) {
        SelectRow(MovingList, current);
        MovingListClick();
      }
    }
    return;
  }
  for (int r = 0; r < rows; ++r) {
    if (MovingList->topLevelItem(r)->text(0) == QStringLiteral("->")) {
      MovingList->topLevelItem(r)->setText(0, QStringLiteral(" "));
      // Setting an arrow clears the other rows first, so there is at most one to remove.
      break;
    }
  }
}

void TEditPictureFrm::MarkCurrentAppearance()
{
  CheckSprite();
  const int rows = AppearanceList->topLevelItemCount();
  TVistamorScene* scene = Scene();
  if (rows == 0 || !Sprite || !scene)
    return;
  const int32_t step = scene->CurrentStep;
  const TCollection<TStartAndFinish>& intervals = Sprite->Appearances();
  // The first interval that contains the step wins, both ends included. With 1 to 20 and 15 to 40,
  // step 20 marks the first row and step 21 the second.
  for (int i = 0; i < intervals.Count() && i < rows; ++i) {
    if (intervals[i]->StartStep <= step && step <= intervals[i]->EndStep) {
      QTreeWidgetItem* item = AppearanceList->topLevelItem(i);
      if (item->text(0) != QStringLiteral("->")) {
        for (int r = 0; r < rows; ++r)
          AppearanceList->topLevelItem(r)->setText(0, QStringLiteral(" "));
        item->setText(0, QStringLiteral("->"));
      }
      return;
    }
  }
  for (int r = 0; r < rows; ++r) {
    if (AppearanceList->topLevelItem(r)->text(0) == QStringLiteral("->")) {
      AppearanceList->topLevelItem(r)->setText(0, QStringLiteral(" "));
      break;
    }
  }
}

void TEditPictureFrm::UpdateStepLimits()
{
  TVistamorScene* scene = Scene();
  if (!scene)
    return;
  const int s = scene->StepsPerPass;
  // Qt cuts a value down to a lowered maximum and signals the change. The spin edits go first: if
  // StartTrack were cut before StartSpin, StartTrackChange would see a drag and shift the end as
  // well.
  for (QSpinBox* spin : {StartSpin, FinishSpin, NumbOfFixedSteps})
    spin->setMaximum(s);
  for (QSlider* track : {StartTrack, FinishTrack, FixedPosTrack})
    track->setMaximum(s);
  StartStepMaxLabel->setText(QString::number(s));
  FinishStepMaxLabel->setText(QString::number(s));
}

void TEditPictureFrm::UpdateCommands()
{
  CheckSprite();
  if (!Sprite)
    return;
  const int r = FreeResourcesPercent();
  const int f = Sprite->Frames().Count();
  const int m = Sprite->Motion->Steps.Count();
  const int a = Sprite->Appearances().Count();
  if (r < 15)
    ShowOutOfResources();
  // Takes widgets and menu actions in one list; an object of another type is passed over.
  auto enable = [](std::initializer_list<QObject*> commands, bool on) {
    for (QObject* c : commands) {
      if (auto* w = qobject_cast<QWidget*>(c))
        w->setEnabled(on);
      else if (auto* action = qobject_cast<QAction*>(c))
        action->setEnabled(on);
    }
  };
  enable({EditcurrentFrame1, EditFrame, FlipAllFrames1, RotateFrames1,
          Convertto256colorspalettedimage1, ConvertFrametoRGBcolor1},
         f > 0 && r >= 15);
  enable({DelMoving, EditCurMovingBtn}, m > 0);
  // Reordering needs at least two steps.
  enable({UpMovingBtn, DownMovingBtn}, m > 1);
  enable({ButtonSetAlColor}, f > 1);
  // The last remaining frame cannot be deleted.
  enable({DeletecurrentFrame1, DelFrame}, f > 1);
  enable({Copy1, CopyTo1, CopyBitmap1, AddEffectButton, AddTransitionEffect1, TransparencyCheckBox,
          ImageColorPanel},
         f > 0);
  enable({MoveUp1, UpBtn, StepsPerFrameEdit}, f >= 2 && r >= 15);
  if (f > 0) {
    // A frame that keeps a GIF or AVI source takes its timing from it.
    const TFrame* frame = Sprite->Frames()[std::clamp(Sprite->GetCurrentFrame(), 0, f - 1)];
    // This can only switch the edit off, so it must follow the general rule above, which would
    // enable it again.
    if (frame->HasSource && (frame->SourceKind == 2 || frame->SourceKind == 3))
      StepsPerFrameEdit->setEnabled(false);
  }
  // Copies the final state of the edit, so it comes after both rules for it.
  enable({ButtonSetAllDuration, DurationLabel}, StepsPerFrameEdit->isEnabled());
  enable({MoveDown1, DownBtn}, f >= 2 && r >= 15);
  enable({Stretchframes1}, f > 0);
  enable({AddText, AddText2, AddFrame, AddPicture2, PastePictureFrom1}, r > 14);
  enable({DelStartStop}, a > 0);
  RelativePointUnitsClick();
}

} // namespace vm
