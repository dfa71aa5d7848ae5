// The appearance tab's intervals, and the Misc. tab: looping, relative point and stretch.

#include "editor/sprite/EditPictureFrm.h"

#include "editor/MainForm.h"

#include "dialogs/EffectsForm.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/utils/Utils.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSlider>
#include <QSpinBox>
#include <QTreeWidget>

#include <cmath>

namespace vm {

// The handler stores a repeat count that LoadSprite can turn back into the same entry or text.
void TEditPictureFrm::NumberOfRepeatsChange()
{
  // CheckSprite comes before the test because it may replace Sprite, or leave it null when there
  // is no scene.
  CheckSprite();
  if (!Sprite || Loading)
    return;
  const QString text = NumberOfRepeats->currentText();
  // Entry 0 of the list stands for endless looping and is stored as -1. The comparison ignores
  // letter case, so the entry may also be typed.
  const bool isForever = text.compare(NumberOfRepeats->itemText(0), Qt::CaseInsensitive) == 0;
  // Written directly: the looping count has no undo entry.
  Sprite->Motion->RepeatCount = isForever ? -1 : ShortToInt(text.toStdString());
  MovingLineChanged();
}

namespace {

// With MaintainRatio the other coordinate follows a changed one: the same percentage, or in
// pixels by the current frame's ratio. The follower's own change does not couple back.
void FollowRelativePoint(TEditPictureFrm& e, bool fromX)
{
  QSpinBox* from = fromX ? e.RelativePointX : e.RelativePointY;
  QSpinBox* to = fromX ? e.RelativePointY : e.RelativePointX;
  const int v = from->value();
  if (!e.MaintainRatio->isChecked() || e.FollowingRelativePoint || v == to->value())
    return;
  e.FollowingRelativePoint = true;
  if (e.RelativePointUnits->ItemIndex() == 0) {
    to->setValue(v);
  } else if (const int n = e.Sprite->Frames().Count(); n > 0) {
    // The clamp needs n > 0, which the branch has just tested; an index outside the list picks the
    // nearest frame.
    const TFrame& f = *e.Sprite->Frames()[std::clamp(e.Sprite->GetCurrentFrame(), 0, n - 1)];
    const int num = fromX ? f.Height : f.Width;
    const int den = fromX ? f.Width : f.Height;
    // For a 300 by 200 frame, X = 100 gives Y = 200 * 100 / 300 = 66.7, rounded to 67. A zero
    // divisor leaves the follower as it is.
    if (den > 0)
      to->setValue(static_cast<int>(std::nearbyint(double(num) * v / den)));
  }
  e.FollowingRelativePoint = false;
}

} // namespace

void TEditPictureFrm::RelativePointXChange()
{
  CheckSprite();
  if (!Sprite || Loading)
    return;
  Sprite->Motion->SetRelativeX(RelativePointX->value());
  FollowRelativePoint(*this, true);
  RequestRelativeRedraw();
}

void TEditPictureFrm::RelativePointYChange()
{
  CheckSprite();
  if (!Sprite || Loading)
    return;
  Sprite->Motion->SetRelativeY(RelativePointY->value());
  FollowRelativePoint(*this, false);
  RequestRelativeRedraw();
}

void TEditPictureFrm::StretchToScreenClick()
{
  // This stands before the guard, so the dependent check box follows even while a sprite is
  // loading.
  ProportionalStretchCheck->setEnabled(StretchToScreen->isChecked());
  CheckSprite();
  if (!Sprite || Loading)
    return;
  Sprite->Motion->SetStretchToScreen(StretchToScreen->isChecked() ? 1 : 0);
  RequestRelativeRedraw();
}

void TEditPictureFrm::ProportionalStretchCheckClick()
{
  CheckSprite();
  if (!Sprite || Loading)
    return;
  Sprite->Motion->SetProportionalStretch(ProportionalStretchCheck->isChecked() ? 1 : 0);
  RequestRelativeRedraw();
}

void TEditPictureFrm::RadioBeginMovingClick()
{
  CheckSprite();
  if (!Sprite || Loading)
    return;
  // Entry 0 stores 1 and the other entry 0; LoadSprite applies the reverse mapping.
  Sprite->SetMoveWhileHidden(RadioBeginMoving->ItemIndex() == 0 ? 1 : 0);
}

void TEditPictureFrm::AddStartStopClick()
{
  CheckSprite();
  if (!Sprite)
    return;
  TStartAndFinish* interval = Sprite->AddAppearance();
  // The row count before the addition is the new row's index. List rows and Appearances() are
  // matched by index alone, so both must grow and shrink together.
  const int row = AppearanceList->topLevelItemCount();
  AppearanceList->addTopLevelItem(new QTreeWidgetItem);
  FillAppearanceRow(*interval, row);
  AppearanceList->clearSelection();
  SelectRow(AppearanceList, row);
  AppearanceListClick();
  // From the current step to the end of the pass; the spin edits' handlers store it.
  if (TVistamorScene* scene = Scene()) {
    FinishSpin->setValue(scene->StepsPerPass);
    StartSpin->setValue(scene->CurrentStep);
  }
}

void TEditPictureFrm::DelStartStopClick()
{
  CheckSprite();
  const int row = SelectedRow(AppearanceList);
  if (!Sprite || row < 0 || row >= Sprite->Appearances().Count())
    return;
  Sprite->DeleteAppearance(row);
  // The row goes at the same index as its interval. takeTopLevelItem hands the item over to the
  // caller, so it has to be deleted here.
  delete AppearanceList->takeTopLevelItem(row);
  UpdateCommands();
  ShowIntervalsOnTimeline();
  Form.PlaceEditHandles();
}

void TEditPictureFrm::StartSpinChange()
{
  // When the start is typed, the track catches up with a spin edit that already has the new value,
  // so StartTrackChange computes a shift of zero and the end stays put.
  if (StartTrack->value() != StartSpin->value())
    StartTrack->setValue(StartSpin->value());
  StoreCurrentAppearance();
  ShowIntervalsOnTimeline();
  RequestRelativeRedraw();
  MarkCurrentAppearance();
}

void TEditPictureFrm::FinishSpinChange()
{
  if (FinishTrack->value() != FinishSpin->value())
    FinishTrack->setValue(FinishSpin->value());
  StoreCurrentAppearance();
  ShowIntervalsOnTimeline();
  RequestRelativeRedraw();
  MarkCurrentAppearance();
}

// The shift is measured against StartSpin, which still holds the old start, so StartSpin must be
// set last. Dragging the start from 10 to 15 with the end at 30 gives 30 + 15 - 10 = 35.
void TEditPictureFrm::StartTrackChange()
{
  // The end moves with the start.
  FinishTrack->setValue(FinishTrack->value() + StartTrack->value() - StartSpin->value());
  FinishSpin->setValue(FinishTrack->value());
  StartSpin->setValue(StartTrack->value());
}

void TEditPictureFrm::FinishTrackChange()
{
  FinishSpin->setValue(FinishTrack->value());
}

void TEditPictureFrm::StoreAppearance(TStartAndFinish& interval)
{
  interval.SetStartStep(ShortToInt(StartSpin->text().toStdString()));
  interval.SetEndStep(ShortToInt(FinishSpin->text().toStdString()));
}

void TEditPictureFrm::StoreCurrentAppearance()
{
  CheckSprite();
  if (!Sprite)
    return;
  // AddStartStopClick adds its row before it sets the spin edits, so when their handlers come back
  // here the list is no longer empty and no second row is added.
  if (AppearanceList->topLevelItemCount() == 0)
    AddStartStopClick();
  const int row = SelectedRow(AppearanceList);
  // Nothing is stored without a selected row that has an interval, or while FillingAppearance is
  // 1.
  if (row < 0 || FillingAppearance == 1 || row >= Sprite->Appearances().Count())
    return;
  TStartAndFinish& interval = *Sprite->Appearances()[row];
  StoreAppearance(interval);
  FillAppearanceRow(interval, row);
}

} // namespace vm
