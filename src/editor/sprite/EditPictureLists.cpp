// The motion and appearance lists, the relative-point labels, and the frame grid as loading
// shows them.

#include "editor/sprite/EditPictureFrm.h"

#include "controls/DigitalDisplay.h"
#include "dialogs/EffectsForm.h"
#include "engine/Sprite.h"
#include "engine/utils/Utils.h"

#include <QCheckBox>
#include <QLabel>
#include <QPixmap>
#include <QSpinBox>
#include <QTableWidget>
#include <QTreeWidget>

namespace vm {

namespace {

// Marks a column that has no meaning for the step's kind.
const char* const NoValue = "-----";

QString Position(double v)
{
  return QString::fromStdString(FloatToShort(5, 2, v));
}

QString Speed(double v)
{
  return QString::fromStdString(FloatToShort(4, 0, v));
}

// Takes the stored scale factor and not the percentage of the size controls: 150 % in those
// controls is 1.5 here.
QString Size(double v)
{
  return QString::fromStdString(FloatToShort(5, 3, v));
}

// Adds rows up to count and removes those beyond it.
void MatchRowCount(QTreeWidget* list, int count)
{
  // Existing items are kept and reused, so their text must be rewritten by the caller.
  // takeTopLevelItem hands over ownership, which is why the removed item is deleted.
  while (list->topLevelItemCount() < count)
    list->addTopLevelItem(new QTreeWidgetItem);
  while (list->topLevelItemCount() > count)
    delete list->takeTopLevelItem(list->topLevelItemCount() - 1);
}

} // namespace

// Rewrites one row of the list from its step. The row must exist already, else nothing happens.
// The switch gathers the texts for columns 1 onwards, and the loop at the end puts them in place.
void TEditPictureFrm::FillMotionRow(const TMovingStep& step, int row)
{
  QTreeWidgetItem* item = MovingList->topLevelItem(row);
  if (!item || !Sprite)
    return;
  // The unit comes from the motion as a whole and not from the step, so all rows share it.
  const QString u =
      Sprite->Motion->PositionUnits != 0 ? QStringLiteral(" pxs ") : QStringLiteral("% ");
  auto point = [&](double x, double y) {
    return QStringLiteral("X:") + Position(x) + u + QStringLiteral(", Y:") + Position(y) + u;
  };
  auto bounds = [&](const QString& prefix) {
    return prefix + Position(step.X1) + u + QStringLiteral(", Right:") + Position(step.X2) + u +
           QStringLiteral(", Top:") + Position(step.Y1) + u + QStringLiteral(", Bottom:") +
           Position(step.Y2) + u;
  };
  const QString d = QString::fromLatin1(NoValue);
  // Each known kind supplies eight texts in the same order: kind, start, end or bounds, start
  // speed, finish speed, start size, finish size and angle. A kind that leaves one out would shift
  // the rest to the left.
  QStringList columns;
  switch (step.Kind) {
  case mkBounce:
    columns = {QStringLiteral("Bounce"),
               step.RandomStart ? QStringLiteral("Random first point")
                                : point(step.StartX, step.StartY),
               bounds(QStringLiteral("Moving bounds: Left:")),
               Speed(step.StartSpeed),
               Speed(step.FinishSpeed),
               Size(step.StartScaleX),
               Size(step.FinishScaleX),
               QString::number(step.Angle) + QChar(0x00B0)};
    break;
  case mkLinear: {
    // The corner of the stored rectangle opposite the start point.
    const double fx = step.StartX <= step.X1 ? step.X2 : step.X1;
    // The same test for Y. With Y1 = 0 and Y2 = 80, a start at 0 gives 80 as the end, and a start
    // at 80 gives 0.
    const double fy = step.StartY <= step.Y1 ? step.Y2 : step.Y1;
    columns = {QStringLiteral("Linear"),
               point(step.StartX, step.StartY),
               point(fx, fy),
               Speed(step.StartSpeed),
               Speed(step.FinishSpeed),
               Size(step.StartScaleX),
               Size(step.FinishScaleY),
               d};
    break;
  }
  case mkFixed:
    columns = {QStringLiteral("Fixed Position"),
               point(step.StartX, step.StartY),
               d,
               d,
               d,
               Size(step.StartScaleX),
               d,
               d};
    break;
  case mkRandom:
    columns = {QStringLiteral("Random"),
               d,
               bounds(QStringLiteral("Bounds: Left:")),
               d,
               d,
               Size(step.StartScaleX),
               d,
               d};
    break;
  case mkRain:
  case mkStars:
    columns = {step.Kind == mkRain ? QStringLiteral("Rain") : QStringLiteral("Stars"),
               d,
               bounds(QStringLiteral("Bounds: Left:")),
               Speed(step.StartSpeed),
               Speed(step.FinishSpeed),
               Size(step.StartScaleX),
               Size(step.FinishScaleX),
               d};
    break;
  default:
    break;
  }
  item->setText(0, QStringLiteral(" "));
  // Column 0 holds only a blank, so column c takes text c - 1. Columns past the last text are
  // cleared, which also empties the row of an unknown kind.
  for (int c = 1; c < MovingList->columnCount(); ++c)
    item->setText(c, c - 1 < columns.size() ? columns[c - 1] : QString());
  UpdateCommands();
}

// Brings the whole list in line with the steps. Row i always stands for step i, and the other
// methods use a row number directly as a step index.
void TEditPictureFrm::FillMotionList()
{
  if (!Sprite)
    return;
  const TCollection<TMovingStep>& steps = Sprite->Motion->Steps;
  MatchRowCount(MovingList, steps.Count());
  for (int i = 0; i < steps.Count(); ++i)
    FillMotionRow(*steps[i], i);
}

// Shows the selected step in the controls. Other methods call it too after selecting a row in
// code, because itemClicked comes only from the mouse.
void TEditPictureFrm::MovingListClick()
{
  if (!Sprite)
    return;
  const int rows = MovingList->topLevelItemCount();
  if (rows == 0) {
    StretchToScreen->setEnabled(true);
    return;
  }
  const TCollection<TMovingStep>& steps = Sprite->Motion->Steps;
  // With nothing selected, the remembered row is used, or row 0 if that row no longer exists.
  if (SelectedRow(MovingList) < 0) {
    if (SavedMotionRow < 0 || SavedMotionRow >= rows)
      SavedMotionRow = 0;
    if (SavedMotionRow < steps.Count())
      MotionKind = steps[SavedMotionRow]->Kind;
    SelectRow(MovingList, SavedMotionRow);
  }
  const int row = SelectedRow(MovingList);
  if (row < 0 || row >= steps.Count())
    return;
  // Filling the controls raises their change signals. With ReadyToApply at 0, MovingLineChanged
  // calls TimerRedrawTimer at once instead of starting the timer, and that call returns because
  // Loading is set. The step is therefore not written back while it is being read.
  ReadyToApply = 0;
  const TMovingStep& step = *steps[row];
  // Kinds from mkRandom upwards, which are Random, Rain and Stars, cannot be stretched to the
  // screen, so the box is also cleared for them.
  StretchToScreen->setEnabled(step.Kind < mkRandom);
  if (!StretchToScreen->isEnabled())
    StretchToScreen->setChecked(false);
  Loading = 1;
  EditsPending = 0;
  // Puts the flags back in the destructor, so that the controls accept edits again however the
  // method ends.
  struct TRestore {
    TEditPictureFrm& F;
    ~TRestore()
    {
      F.Loading = 0;
      F.EditsPending = 1;
      F.ReadyToApply = 1;
    }
  } restore{*this};
  // Must be set before ReadMotionStep, which ends in ShowMotionPages, and that picks the pages by
  // MotionKind.
  MotionKind = step.Kind;
  ReadMotionStep(step);
}

void TEditPictureFrm::FillAppearanceRow(const TStartAndFinish& interval, int row)
{
  QTreeWidgetItem* item = AppearanceList->topLevelItem(row);
  if (!item)
    return;
  item->setText(0, QStringLiteral(" "));
  item->setText(1, QString::number(interval.StartStep));
  item->setText(2, QString::number(interval.EndStep));
  UpdateCommands();
}

void TEditPictureFrm::FillAppearanceList()
{
  if (!Sprite)
    return;
  const TCollection<TStartAndFinish>& intervals = Sprite->Appearances();
  MatchRowCount(AppearanceList, intervals.Count());
  for (int i = 0; i < intervals.Count(); ++i)
    FillAppearanceRow(*intervals[i], i);
}

// Shows the selected interval in the two spin boxes, selecting the first row if none is selected.
void TEditPictureFrm::AppearanceListClick()
{
  if (!Sprite)
    return;
  // Comes before the test for an empty list, so the timeline is updated after the last interval
  // has gone too.
  ShowIntervalsOnTimeline();
  if (AppearanceList->topLevelItemCount() == 0)
    return;
  if (SelectedRow(AppearanceList) < 0)
    SelectRow(AppearanceList, 0);
  const int row = SelectedRow(AppearanceList);
  if (row < 0 || row >= Sprite->Appearances().Count())
    return;
  const TStartAndFinish& interval = *Sprite->Appearances()[row];
  // Setting the spin boxes raises their change handlers. The flag is up only during these two
  // calls, so that a fill can be told from an edit.
  FillingAppearance = 1;
  StartSpin->setValue(interval.StartStep);
  FinishSpin->setValue(interval.EndStep);
  FillingAppearance = 0;
}

// Shows the unit of the relative point and, for pixels, the frame size the numbers relate to.
void TEditPictureFrm::RelativePointUnitsClick()
{
  const bool pixels = RelativePointUnits->ItemIndex() == 1;
  const QString unit = pixels ? QStringLiteral("pxs") : QStringLiteral("%");
  PercentLabel1->setText(unit);
  PercentLabel2->setText(unit);
  const bool hasFrames = Sprite && Sprite->Frames().Count() > 0;
  const int row = PicturesGrid->currentRow();
  // Row 1 is frame 0, so the valid rows run from 1 to the frame count. On another row the labels
  // keep their earlier text.
  if (pixels && hasFrames && row >= 1 && row <= Sprite->Frames().Count()) {
    const TFrame& frame = *Sprite->Frames()[row - 1];
    WidthLabel->setText(QStringLiteral("(W = %1)").arg(frame.Width));
    HeightLabel->setText(QStringLiteral("(H = %1)").arg(frame.Height));
  }
  WidthLabel->setVisible(pixels && hasFrames);
  HeightLabel->setVisible(pixels && hasFrames);
  // Loading shows the model's units; only the user's choice is written back.
  if (Sprite && !Loading)
    Sprite->Motion->SetRelativeUnits(pixels ? 0 : 1);
}

} // namespace vm
