// The appearance tab's intervals, and the Misc. tab: looping, relative point and stretch.

#include "editor/sprite/EditPictureFrm.h"

#include "editor/dialogs/EffectsForm.h"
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

void TEditPictureFrm::NumberOfRepeatsChange()
{
  CheckSprite();
  if (!Sprite || Loading)
    return;
  const QString text = NumberOfRepeats->currentText();
  const bool isForever = text.compare(NumberOfRepeats->itemText(0), Qt::CaseInsensitive) == 0;
  // Written directly: the looping count has no undo entry.
  Sprite->Motion->RepeatCount = isForever ? -1 : ShortToInt(text.toStdString());
  MovingLineChanged();
}

namespace {

// The current frame, or null without frames.
const TFrame* CurrentFrame(TSprite& sprite)
{
  const int n = sprite.Frames().Count();
  if (n == 0)
    return nullptr;
  return sprite.Frames()[std::clamp(sprite.GetCurrentFrame(), 0, n - 1)];
}

} // namespace

void TEditPictureFrm::RelativePointXChange()
{
  CheckSprite();
  if (!Sprite || Loading)
    return;
  const int x = RelativePointX->value();
  Sprite->Motion->SetRelativeX(x);
  if (MaintainRatio->isChecked() && !FollowingRelativePoint && x != RelativePointY->value()) {
    FollowingRelativePoint = true;
    if (RelativePointUnits->ItemIndex() == 0) {
      RelativePointY->setValue(x);
    } else if (const TFrame* f = CurrentFrame(*Sprite); f && f->Width > 0) {
      RelativePointY->setValue(static_cast<int>(std::nearbyint(double(f->Height) * x / f->Width)));
    }
    FollowingRelativePoint = false;
  }
  RequestRelativeRedraw();
}

void TEditPictureFrm::RelativePointYChange()
{
  CheckSprite();
  if (!Sprite || Loading)
    return;
  const int y = RelativePointY->value();
  Sprite->Motion->SetRelativeY(y);
  if (MaintainRatio->isChecked() && !FollowingRelativePoint && y != RelativePointX->value()) {
    FollowingRelativePoint = true;
    if (RelativePointUnits->ItemIndex() == 0) {
      RelativePointX->setValue(y);
    } else if (const TFrame* f = CurrentFrame(*Sprite); f && f->Height > 0) {
      RelativePointX->setValue(static_cast<int>(std::nearbyint(double(f->Width) * y / f->Height)));
    }
    FollowingRelativePoint = false;
  }
  RequestRelativeRedraw();
}

void TEditPictureFrm::StretchToScreenClick()
{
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
  Sprite->SetMoveWhileHidden(RadioBeginMoving->ItemIndex() == 0 ? 1 : 0);
}

void TEditPictureFrm::AddStartStopClick()
{
  CheckSprite();
  if (!Sprite)
    return;
  TStartAndFinish* interval = Sprite->AddAppearance();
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
  delete AppearanceList->takeTopLevelItem(row);
  UpdateCommands();
}

void TEditPictureFrm::StartSpinChange()
{
  if (StartTrack->value() != StartSpin->value())
    StartTrack->setValue(StartSpin->value());
  StoreCurrentAppearance();
  RequestRelativeRedraw();
  MarkCurrentAppearance();
}

void TEditPictureFrm::FinishSpinChange()
{
  if (FinishTrack->value() != FinishSpin->value())
    FinishTrack->setValue(FinishSpin->value());
  StoreCurrentAppearance();
  RequestRelativeRedraw();
  MarkCurrentAppearance();
}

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
  if (AppearanceList->topLevelItemCount() == 0)
    AddStartStopClick();
  const int row = SelectedRow(AppearanceList);
  if (row < 0 || FillingAppearance == 1 || row >= Sprite->Appearances().Count())
    return;
  TStartAndFinish& interval = *Sprite->Appearances()[row];
  StoreAppearance(interval);
  FillAppearanceRow(interval, row);
}

} // namespace vm
