// The motion tab: the step controls and their pages, reading and writing a step, the debounced
// apply, adding, choosing, deleting and moving steps, and the units.

#include "editor/sprite/EditPictureFrm.h"

#include "controls/BusyCursor.h"
#include "controls/Knob.h"
#include "dialogs/EffectsForm.h"
#include "editor/MainForm.h"
#include "editor/sprite/FormMoving.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/Undo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>
#include <optional>

namespace vm {

namespace {

// Tags of the unit labels. UnitLabel stores them and SetUnitLabels looks for them, so that a
// change of unit reaches every matching label without a list of pointers.
constexpr int PositionUnitTag = 501;
constexpr int SpeedUnitTag = 502;

QDoubleSpinBox* NumberEdit(double minimum, double maximum, double value)
{
  auto* s = new QDoubleSpinBox;
  // The range must come before the value, because Qt clamps a value to the range in force when it
  // is set.
  s->setRange(minimum, maximum);
  s->setDecimals(2);
  s->setValue(value);
  return s;
}

QSpinBox* IntEdit(int minimum, int maximum, int value)
{
  auto* s = new QSpinBox;
  // The range is set first for a reason: a new QSpinBox ends at 99, so a starting size of 100
  // would become 99.
  s->setRange(minimum, maximum);
  s->setValue(value);
  return s;
}

QSlider* TrackBar(int minimum, int maximum, int position)
{
  auto* t = new QSlider(Qt::Horizontal);
  // As with the spin boxes, the range comes first. A new slider also ends at 99 and would cut a
  // position of 100.
  t->setRange(minimum, maximum);
  t->setValue(position);
  return t;
}

// A unit label the unit handlers find by its tag.
QLabel* UnitLabel(const char* text, int tag)
{
  auto* label = new QLabel(QString::fromLatin1(text));
  label->setProperty("Tag", tag);
  return label;
}

// Makes a page that owns its layout, and through it the widgets placed there. The order in which
// pages are added is what counts later, as they are chosen by index.
QWidget* Page(const char* name, QLayout* layout)
{
  auto* page = new QWidget;
  page->setObjectName(QString::fromLatin1(name));
  page->setLayout(layout);
  return page;
}

QWidget* EmptyPage(const char* name)
{
  return Page(name, new QVBoxLayout);
}

// Rows of "caption: edit unit" in a grid.
void EditRow(QGridLayout* grid, int row, const char* caption, QWidget* edit, QWidget* unit)
{
  // Column 0 takes the caption, column 1 the edit and column 2 the unit. A null unit leaves column
  // 2 empty.
  grid->addWidget(new QLabel(QString::fromLatin1(caption)), row, 0);
  grid->addWidget(edit, row, 1);
  if (unit)
    grid->addWidget(unit, row, 2);
}

QGroupBox* Group(const char* title, QLayout* layout)
{
  auto* box = new QGroupBox(QString::fromLatin1(title));
  box->setLayout(layout);
  return box;
}

// Mouse releases on the motion list, after its own handling.
class TReleaseWatch : public QObject {
public:
  // The owner becomes the QObject parent and deletes the watch along with itself, so the caller
  // does not keep a pointer.
  TReleaseWatch(QObject* owner, std::function<void()> onRelease)
      : QObject(owner), OnRelease(std::move(onRelease))
  {
  }

protected:
  // The callback is queued and runs from the event loop after the list has handled the release,
  // when the selection is up to date. The event itself is passed on and not swallowed.
  bool eventFilter(QObject* watched, QEvent* event) override
  {
    if (event->type() == QEvent::MouseButtonRelease)
      QMetaObject::invokeMethod(
          this, [this] { OnRelease(); }, Qt::QueuedConnection);
    return QObject::eventFilter(watched, event);
  }

private:
  std::function<void()> OnRelease;
};

} // namespace

// Builds the controls of the four motion tabs. PageControlMoving must already have its four pages.
// The order of addWidget calls fixes the page indexes that the table in ShowMotionPages refers to,
// so a page inserted in the middle means changing that table.
void TEditPictureFrm::BuildMotionPages()
{
  // "Position".
  NotebookTop = new QStackedWidget;
  // These four edits serve Bounce, Random, Rain and Stars alike, which all show this first page.
  RectLeft = NumberEdit(-50000, 50000, 10);
  RectTop = NumberEdit(-50000, 50000, 10);
  RectRight = NumberEdit(-50000, 50000, 90);
  RectBottom = NumberEdit(-50000, 50000, 90);
  auto* rect = new QGridLayout;
  EditRow(rect, 0, "Left:", RectLeft, UnitLabel(" %", PositionUnitTag));
  EditRow(rect, 1, "Top:", RectTop, UnitLabel(" %", PositionUnitTag));
  EditRow(rect, 2, "Right:", RectRight, UnitLabel(" %", PositionUnitTag));
  EditRow(rect, 3, "Bottom:", RectBottom, UnitLabel(" %", PositionUnitTag));
  auto* bounce = new QVBoxLayout;
  bounce->addWidget(Group(" Rectangle ", rect));
  bounce->addStretch(1);
  NotebookTop->addWidget(Page("Bounce", bounce));

  FirstX = NumberEdit(-50000, 50000, 0);
  FirstY = NumberEdit(-50000, 50000, 0);
  LastX = NumberEdit(-50000, 50000, 80);
  LastY = NumberEdit(-50000, 50000, 80);
  auto* points = new QGridLayout;
  points->addWidget(new QLabel("First point:"), 0, 0, 1, 3);
  EditRow(points, 1, "X:", FirstX, UnitLabel(" %", PositionUnitTag));
  EditRow(points, 2, "Y:", FirstY, UnitLabel(" %", PositionUnitTag));
  points->addWidget(new QLabel("Last point:"), 3, 0, 1, 3);
  EditRow(points, 4, "X:", LastX, UnitLabel(" %", PositionUnitTag));
  EditRow(points, 5, "Y:", LastY, UnitLabel(" %", PositionUnitTag));
  auto* line = new QVBoxLayout;
  line->addWidget(Group(" First and last points ", points));
  line->addStretch(1);
  NotebookTop->addWidget(Page("Line", line));

  FixPosX = NumberEdit(-50000, 50000, 0);
  FixPosY = NumberEdit(-50000, 50000, 0);
  CheckBoxHiddenFixPos = new QCheckBox("Hidden");
  StayFixForever = new QCheckBox("Stay as fixed forever");
  StayFixForever->setChecked(true);
  // 0 is what a step that stays for ever shows.
  NumbOfFixedSteps = IntEdit(0, 1000, 1);
  // The bar begins at 1 while the spin edit begins at 0, so the value shown for "for ever" has no
  // position on the bar.
  FixedPosTrack = TrackBar(1, 1000, 100);
  auto* fixed = new QGridLayout;
  EditRow(fixed, 0, "X:", FixPosX, UnitLabel(" %", PositionUnitTag));
  EditRow(fixed, 1, "Y:", FixPosY, UnitLabel(" %", PositionUnitTag));
  fixed->addWidget(CheckBoxHiddenFixPos, 2, 0, 1, 3);
  fixed->addWidget(StayFixForever, 3, 0, 1, 3);
  EditRow(fixed, 4, "Stay as fixed:", NumbOfFixedSteps, new QLabel("steps"));
  fixed->addWidget(FixedPosTrack, 5, 0, 1, 3);
  auto* fixedPage = new QVBoxLayout;
  fixedPage->addWidget(Group(" Fixed point coordinates ", fixed));
  fixedPage->addStretch(1);
  NotebookTop->addWidget(Page("Fixed", fixedPage));
  NotebookTop->addWidget(EmptyPage("Random"));

  // "Size".
  NotebookSizeAndSpeed = new QStackedWidget;
  StartSize = IntEdit(0, 100000, 100);
  FinishSize = IntEdit(0, 100000, 100);
  // One size for kinds that do not grow or shrink. Fixed and Random use it for both the start and
  // the finish scale.
  FixSize = IntEdit(0, 100000, 100);
  auto* sizes = new QGridLayout;
  EditRow(sizes, 0, "At Start:", StartSize, new QLabel("%"));
  EditRow(sizes, 1, "At Finish:", FinishSize, new QLabel("%"));
  sizes->setRowStretch(2, 1);
  NotebookSizeAndSpeed->addWidget(Page("SizeSpeed", sizes));
  auto* fixSize = new QGridLayout;
  EditRow(fixSize, 0, "Size:", FixSize, new QLabel("%"));
  fixSize->setRowStretch(1, 1);
  NotebookSizeAndSpeed->addWidget(Page("FixedPoint", fixSize));
  NotebookSizeAndSpeed->addWidget(EmptyPage("Random"));

  // "Speed".
  NotebookSpeed = new QStackedWidget;
  StartSpeedEdit = NumberEdit(0, 2000, 1);
  FinishSpeedEdit = NumberEdit(0, 2000, 1);
  auto* speeds = new QGridLayout;
  EditRow(speeds, 0, "At Start:", StartSpeedEdit, UnitLabel(" % /step", SpeedUnitTag));
  EditRow(speeds, 1, "At Finish:", FinishSpeedEdit, UnitLabel(" % /step", SpeedUnitTag));
  speeds->setRowStretch(2, 1);
  NotebookSpeed->addWidget(Page("Default", speeds));
  NotebookSpeed->addWidget(EmptyPage("Blank"));

  // "Misc.".
  NotebookMiscellaneous = new QStackedWidget;
  Random = new QRadioButton("Random");
  LeftBtn = new QRadioButton("Left");
  RightBtn = new QRadioButton("Right");
  TopBtn = new QRadioButton("Top");
  BottomBtn = new QRadioButton("Bottom");
  Random->setChecked(true);
  auto* first = new QGridLayout;
  first->addWidget(Random, 0, 0);
  first->addWidget(LeftBtn, 1, 0);
  first->addWidget(RightBtn, 1, 1);
  first->addWidget(TopBtn, 2, 0);
  first->addWidget(BottomBtn, 2, 1);
  Angle = IntEdit(0, 90, 30);
  auto* angle = new QHBoxLayout;
  angle->addWidget(Angle);
  angle->addWidget(new QLabel(QString::fromUtf8("\u00B0")));
  angle->addStretch(1);
  auto* bounceMisc = new QVBoxLayout;
  bounceMisc->addWidget(Group(" First Point ", first));
  bounceMisc->addWidget(Group(" Angle of reflection ", angle));
  bounceMisc->addStretch(1);
  NotebookMiscellaneous->addWidget(Page("Bounce", bounceMisc));

  AmountOfObj = IntEdit(0, 100, 1);
  AppearanceDelaySpin = IntEdit(1, 65000, 1);
  EditDropsAngle = IntEdit(0, 360, 270);
  // The knob has the same range of 0 to 360 as the spin edit, so either can show whatever the
  // other holds.
  mKnob_Angle = new TmKnob;
  mKnob_Angle->SetMin(0);
  mKnob_Angle->SetMax(360);
  mKnob_Angle->SetPosition(270);
  mKnob_Angle->setFixedSize(40, 40);
  // This panel and the one for steps per fixed position share a page with the object count.
  // ShowMotionPages shows the first for Rain and the second for Random.
  PanelDrops = new QWidget;
  auto* drops = new QGridLayout(PanelDrops);
  drops->setContentsMargins(0, 0, 0, 0);
  EditRow(drops, 0, "Angle:", EditDropsAngle, new QLabel(QString::fromUtf8("\u00B0")));
  drops->addWidget(mKnob_Angle, 0, 3);
  RandomSteps = IntEdit(0, 1000, 10);
  RandomStepsTrack = TrackBar(0, 1000, 100);
  PanelStepsPerFixPosition = new QWidget;
  auto* perFix = new QGridLayout(PanelStepsPerFixPosition);
  perFix->setContentsMargins(0, 0, 0, 0);
  EditRow(perFix, 0, "Steps per fixed position:", RandomSteps, nullptr);
  perFix->addWidget(RandomStepsTrack, 1, 0, 1, 2);
  PanelStepsPerFixPosition->hide();
  auto* objects = new QGridLayout;
  EditRow(objects, 0, "Number of objects:", AmountOfObj, nullptr);
  EditRow(objects, 1, "Appearance delay:", AppearanceDelaySpin, nullptr);
  objects->addWidget(PanelDrops, 2, 0, 1, 3);
  objects->addWidget(PanelStepsPerFixPosition, 3, 0, 1, 3);
  objects->setRowStretch(4, 1);
  NotebookMiscellaneous->addWidget(Page("NumberOfObjects", objects));
  NotebookMiscellaneous->addWidget(EmptyPage("Blank"));

  // Listed in the order of the tabs: position, size, speed, miscellaneous. Each stack goes into
  // the tab with the same index.
  QStackedWidget* notebooks[] = {NotebookTop, NotebookSizeAndSpeed, NotebookSpeed,
                                 NotebookMiscellaneous};
  for (int i = 0; i < 4; ++i) {
    auto* holder = new QVBoxLayout(PageControlMoving->widget(i));
    holder->setContentsMargins(2, 2, 2, 2);
    holder->addWidget(notebooks[i]);
  }
  // The pages of a Fixed step, the kind a new editor starts with.
  NotebookTop->setCurrentIndex(2);
  NotebookSizeAndSpeed->setCurrentIndex(1);
  NotebookMiscellaneous->setCurrentIndex(0);
  NotebookSpeed->setCurrentIndex(1);

  for (QWidget* w : std::initializer_list<QWidget*>{StartSize, FinishSize, FixSize})
    Tag(w, 7);
  for (QWidget* w : std::initializer_list<QWidget*>{StartSpeedEdit, FinishSpeedEdit})
    Tag(w, 8);
  for (QWidget* w : std::initializer_list<QWidget*>{RectLeft, RectTop, RectRight, RectBottom,
                                                    FirstX, FirstY, LastX, LastY, FixPosX, FixPosY})
    Tag(w, 9);
  Tag(CheckBoxHiddenFixPos, 10);
  Tag(AmountOfObj, 11);
  Tag(AppearanceDelaySpin, 12);
  for (QWidget* w :
       std::initializer_list<QWidget*>{StayFixForever, NumbOfFixedSteps, FixedPosTrack})
    Tag(w, 13);
  Tag(RandomSteps, 14);
  Tag(EditDropsAngle, 25);

  // The timer delays the apply while the user is still changing values. MovingLineChanged starts
  // it again on each change.
  TimerRedraw.SetInterval(300);
  TimerRedraw.OnTimer = [this] { TimerRedrawTimer(); };
  // Connected last, so the starting values set above do not reach the handlers and cannot create a
  // step.
  ConnectMotionHandlers();
}

// Wires the controls to their handlers. Most step controls go straight to MovingLineChanged. Those
// with a slider or knob as partner have a handler of their own that first brings the partner into
// line.
void TEditPictureFrm::ConnectMotionHandlers()
{
  auto changed = [this] { MovingLineChanged(); };
  for (QDoubleSpinBox* s : {RectLeft, RectTop, RectRight, RectBottom, FirstX, FirstY, LastX, LastY,
                            FixPosX, FixPosY, StartSpeedEdit, FinishSpeedEdit})
    connect(s, &QDoubleSpinBox::valueChanged, this, changed);
  for (QSpinBox* s : {StartSize, FinishSize, FixSize, Angle, AmountOfObj, AppearanceDelaySpin})
    connect(s, &QSpinBox::valueChanged, this, changed);
  for (QCheckBox* c : {CheckBoxHiddenFixPos, StayFixForever})
    connect(c, &QCheckBox::toggled, this, changed);
  // Choosing one button toggles two, the old one off and the new one on. Only the one switched on
  // counts, so a choice is handled once.
  for (QRadioButton* r : {Random, LeftBtn, RightBtn, TopBtn, BottomBtn})
    connect(r, &QRadioButton::toggled, this, [this](bool on) {
      if (on)
        MovingLineChanged();
    });
  connect(NumbOfFixedSteps, &QSpinBox::valueChanged, this, [this] { NumbOfFixedStepsChange(); });
  connect(FixedPosTrack, &QSlider::valueChanged, this, [this] { FixedPosTrackChange(); });
  connect(RandomSteps, &QSpinBox::valueChanged, this, [this] { RandomStepsChange(); });
  connect(RandomStepsTrack, &QSlider::valueChanged, this, [this] { RandomStepsTrackChange(); });
  connect(EditDropsAngle, &QSpinBox::valueChanged, this, [this] { EditDropsAngleChange(); });
  mKnob_Angle->OnChange = [this](TmKnob*, int) { mKnob_AngleChange(); };

  connect(AddMoving, &QToolButton::clicked, this, [this] { AddMovingClick(); });
  connect(EditCurMovingBtn, &QToolButton::clicked, this, [this] { EditCurMovingBtnClick(); });
  connect(DelMoving, &QToolButton::clicked, this, [this] { DelMovingClick(); });
  connect(UpMovingBtn, &QToolButton::clicked, this, [this] { UpMovingBtnClick(); });
  connect(DownMovingBtn, &QToolButton::clicked, this, [this] { DownMovingBtnClick(); });
  connect(MovingList, &QTreeWidget::itemClicked, this, [this] { MovingListClick(); });
  connect(MovingList, &QTreeWidget::itemDoubleClicked, this, [this] { EditCurMovingBtnClick(); });
  // The filter sits on the viewport because that is the widget which receives the mouse events of
  // an item view.
  MovingList->viewport()->installEventFilter(
      new TReleaseWatch(MovingList, [this] { MovingListMouseUp(); }));
  RadioGroupUnits->OnClick = [this](TEffectsRadioGroup*) { RadioPercentsClick(); };
  RadioGroupSpeed->OnClick = [this](TEffectsRadioGroup*) { RadioSpeedPixelsClick(); };

  // The Appearance and Misc. tabs.
  connect(AppearanceList, &QTreeWidget::itemClicked, this, [this] { AppearanceListClick(); });
  connect(AddStartStop, &QToolButton::clicked, this, [this] { AddStartStopClick(); });
  connect(DelStartStop, &QToolButton::clicked, this, [this] { DelStartStopClick(); });
  connect(StartSpin, &QSpinBox::valueChanged, this, [this] { StartSpinChange(); });
  connect(FinishSpin, &QSpinBox::valueChanged, this, [this] { FinishSpinChange(); });
  connect(StartTrack, &QSlider::valueChanged, this, [this] { StartTrackChange(); });
  connect(FinishTrack, &QSlider::valueChanged, this, [this] { FinishTrackChange(); });
  RadioBeginMoving->OnClick = [this](TEffectsRadioGroup*) { RadioBeginMovingClick(); };
  connect(NumberOfRepeats, &QComboBox::currentTextChanged, this,
          [this] { NumberOfRepeatsChange(); });
  connect(RelativePointX, &QSpinBox::valueChanged, this, [this] { RelativePointXChange(); });
  connect(RelativePointY, &QSpinBox::valueChanged, this, [this] { RelativePointYChange(); });
  connect(StretchToScreen, &QCheckBox::toggled, this, [this] { StretchToScreenClick(); });
  connect(ProportionalStretchCheck, &QCheckBox::toggled, this,
          [this] { ProportionalStretchCheckClick(); });
}

// Writes the controls into one step, the reverse of ReadMotionStep. It works on a copy of the
// step's parameters and hands that over in one ChangeStep call. An index outside the list is
// ignored.
void TEditPictureFrm::StoreMotionStep(TMoving& motion, int index, TSprite& sprite)
{
  if (index < 0 || index >= motion.Steps.Count())
    return;
  // What the kind does not use keeps the step's own value.
  TMovingStepParams p = *motion.Steps[index];
  // The kind comes from the editor and not from the step, which is how a newly chosen kind reaches
  // an existing step.
  const int k = MotionKind;
  // The controls hold percentages and the step holds factors, so 150 becomes 1.5.
  double s1 = StartSize->value() / 100.0;
  double s2 = FinishSize->value() / 100.0;
  auto rectangle = [&] {
    p.X1 = RectLeft->value();
    p.Y1 = RectTop->value();
    p.X2 = RectRight->value();
    p.Y2 = RectBottom->value();
  };
  switch (k) {
  case mkBounce:
    rectangle();
    if (Random->isChecked()) {
      // A start X of -1 stands for a random first point. ReadMotionStep tests for the same value.
      p.StartX = -1.0;
    } else if (TopBtn->isChecked()) {
      // The start lies in the middle of the chosen side. With left 10, right 90 and top 10, Top
      // gives the point 50, 10.
      p.StartX = (p.X1 + p.X2) / 2;
      p.StartY = p.Y1;
    } else if (BottomBtn->isChecked()) {
      p.StartX = (p.X1 + p.X2) / 2;
      p.StartY = p.Y2;
    } else if (LeftBtn->isChecked()) {
      p.StartX = p.X1;
      p.StartY = (p.Y1 + p.Y2) / 2;
    } else if (RightBtn->isChecked()) {
      p.StartX = p.X2;
      p.StartY = (p.Y1 + p.Y2) / 2;
    }
    break;
  case mkLinear:
    p.X1 = FirstX->value();
    p.Y1 = FirstY->value();
    p.X2 = LastX->value();
    p.Y2 = LastY->value();
    // The motion starts at the first point, so the start is kept equal to the first corner.
    p.StartX = p.X1;
    p.StartY = p.Y1;
    break;
  case mkFixed:
    // A fixed step has no extent: both corners and the start are the same point.
    p.X1 = p.X2 = p.StartX = FixPosX->value();
    p.Y1 = p.Y2 = p.StartY = FixPosY->value();
    s1 = s2 = FixSize->value() / 100.0;
    // -1 means that the step stays for ever, and the number in the spin edit is then ignored.
    p.StaySteps = StayFixForever->isChecked() ? -1 : NumbOfFixedSteps->value();
    break;
  case mkRandom:
    rectangle();
    p.StartX = p.X1;
    p.StartY = p.Y1;
    s1 = s2 = FixSize->value() / 100.0;
    // For Random, StaySteps is the number of steps spent at each position.
    p.StaySteps = RandomSteps->value();
    break;
  case mkRain:
  case mkStars:
    rectangle();
    p.StartX = p.X1;
    p.StartY = p.Y1;
    break;
  default:
    break;
  }
  // From here on the values are taken from the controls whatever the kind. The branches above
  // settle only the rectangle, the start point, the sizes and the stay steps.
  p.Kind = k;
  p.Angle = Angle->value();
  p.StartSpeed = StartSpeedEdit->value();
  p.FinishSpeed = FinishSpeedEdit->value();
  p.StartScaleX = p.StartScaleY = s1;
  p.FinishScaleX = p.FinishScaleY = s2;
  p.ObjectCount = AmountOfObj->value();
  p.Level = 100.0;
  p.DropAngle = EditDropsAngle->value();
  p.Hidden = CheckBoxHiddenFixPos->isChecked() ? 1 : 0;
  p.AppearanceDelay = std::max(0, AppearanceDelaySpin->value());
  p.StartLevel = 100;
  p.FinishLevel = 100;
  motion.ChangeStep(index, p, &sprite);

  // The same rule as in MovingListClick, applied again because the kind may just have changed.
  StretchToScreen->setEnabled(k < mkRandom || motion.Steps.Count() == 0);
  if (!StretchToScreen->isEnabled())
    StretchToScreen->setChecked(false);
}

// Puts a step into the controls. Call it with Loading set and MotionKind already equal to the
// step's kind: the first keeps the handlers from treating the values as edits, and the second
// decides which pages are shown at the end.
void TEditPictureFrm::ReadMotionStep(const TMovingStep& s)
{
  auto rectangle = [&] {
    RectLeft->setValue(s.X1);
    RectTop->setValue(s.Y1);
    RectRight->setValue(s.X2);
    RectBottom->setValue(s.Y2);
  };
  // Rounded, not cut off. A size of 29 is stored as 0.29, and 0.29 * 100 in doubles comes out just
  // under 29, which a bare cast would turn into 28.
  const int scale = static_cast<int>(std::nearbyint(s.StartScaleX * 100));
  switch (s.Kind) {
  case mkBounce:
    rectangle();
    // Each test that matches overrides the earlier ones.
    if (s.StartX == -1.0)
      Random->setChecked(true);
    if (s.StartX == s.X1)
      LeftBtn->setChecked(true);
    if (s.StartX == s.X2)
      RightBtn->setChecked(true);
    if (s.StartY == s.Y1)
      TopBtn->setChecked(true);
    if (s.StartY == s.Y2)
      BottomBtn->setChecked(true);
    break;
  case mkLinear:
    // The first point is read from the start and the last from the second corner, matching what
    // StoreMotionStep writes for this kind.
    FirstX->setValue(s.StartX);
    FirstY->setValue(s.StartY);
    LastX->setValue(s.X2);
    LastY->setValue(s.Y2);
    break;
  case mkFixed:
    FixPosX->setValue(s.StartX);
    FixPosY->setValue(s.StartY);
    FixSize->setValue(scale);
    // For a step that stays for ever the spin edit shows 0. Its handler then moves the bar, which
    // stops at 1, and the bar's handler returns because Loading is set, so the 0 stays and the box
    // remains checked.
    if (s.StaySteps == -1) {
      StayFixForever->setChecked(true);
      NumbOfFixedSteps->setValue(0);
    } else {
      StayFixForever->setChecked(false);
      NumbOfFixedSteps->setValue(s.StaySteps);
    }
    break;
  case mkRandom:
    rectangle();
    AmountOfObj->setValue(s.ObjectCount);
    FixSize->setValue(scale);
    RandomSteps->setValue(s.StaySteps);
    break;
  case mkRain:
    rectangle();
    AmountOfObj->setValue(s.ObjectCount);
    EditDropsAngle->setValue(s.DropAngle);
    break;
  case mkStars:
    rectangle();
    AmountOfObj->setValue(s.ObjectCount);
    break;
  default:
    break;
  }
  // These controls are filled for every kind, including those whose pages hide them, because
  // StoreMotionStep reads them for every kind.
  Angle->setValue(s.Angle);
  StartSpeedEdit->setValue(s.StartSpeed);
  FinishSpeedEdit->setValue(s.FinishSpeed);
  StartSize->setValue(scale);
  FinishSize->setValue(static_cast<int>(std::nearbyint(s.FinishScaleX * 100)));
  CheckBoxHiddenFixPos->setChecked(s.Hidden != 0);
  AppearanceDelaySpin->setValue(s.AppearanceDelay);
  ShowMotionPages();
}

// Switches the four stacks to the pages for MotionKind. A kind outside the known range leaves the
// pages as they are, with both optional panels hidden.
void TEditPictureFrm::ShowMotionPages()
{
  PanelDrops->hide();
  PanelStepsPerFixPosition->hide();
  struct TPages {
    // Here Miscellaneous comes before Speed, unlike the order of the tabs. The rows of the table
    // must follow this order.
    int Top, SizeAndSpeed, Miscellaneous, Speed;
  };
  static const TPages pages[] = {
      {0, 0, 0, 0}, // Bounce
      {1, 0, 2, 0}, // Linear
      {2, 1, 2, 1}, // Fixed
      {0, 1, 1, 0}, // Random
      {0, 0, 1, 0}, // Rain
      {0, 0, 1, 0}, // Stars
  };
  if (MotionKind < mkBounce || MotionKind > mkStars)
    return;
  Form.CheckSpriteMotionItem(MotionKind);
  // Kinds count from 1 and the table from 0. Fixed is the third kind and takes row 2, that is top
  // page 2, size page 1, miscellaneous page 2 and speed page 1.
  const TPages& p = pages[MotionKind - 1];
  NotebookTop->setCurrentIndex(p.Top);
  NotebookSizeAndSpeed->setCurrentIndex(p.SizeAndSpeed);
  NotebookMiscellaneous->setCurrentIndex(p.Miscellaneous);
  NotebookSpeed->setCurrentIndex(p.Speed);
  if (MotionKind == mkRandom)
    PanelStepsPerFixPosition->show();
  if (MotionKind == mkRain)
    PanelDrops->show();
}

// Called after each change of a step control. Normally it only starts the timer, and
// TimerRedrawTimer does the work when the timer fires.
void TEditPictureFrm::MovingLineChanged()
{
  RedrawMode = 1;
  // While a step is being read into the controls, the handler is called directly. It stops the
  // timer and returns on Loading, so no delayed apply is left waiting.
  if (ReadyToApply == 0) {
    TimerRedrawTimer();
    return;
  }
  // Switching the timer off and on starts the wait afresh, so a quick series of changes is applied
  // once, after the last of them.
  TimerRedraw.SetEnabled(false);
  TimerRedraw.SetEnabled(true);
}

// Asks for a delayed apply that leaves the motion steps alone. Mode 2 makes TimerRedrawTimer skip
// the storing of a step. It shares the timer with mode 1, and the latest request decides the mode.
void TEditPictureFrm::RequestRelativeRedraw()
{
  RedrawMode = 2;
  TimerRedraw.SetEnabled(false);
  TimerRedraw.SetEnabled(true);
}

void TEditPictureFrm::TimerRedrawTimer()
{
  // Stopping the timer first makes it fire once per request. It also cancels a waiting run when
  // this method is called directly.
  TimerRedraw.SetEnabled(false);
  CheckSprite();
  if (!Sprite || Shown != 1)
    return;
  // Mode 2 sets both flags itself and applies the sprite without touching the motion list.
  if (RedrawMode == 2) {
    EditsPending = 1;
    ReadyToApply = 1;
    ApplySprite();
    return;
  }
  // Mode 1 reads the controls, so it must not run while they are being filled.
  if (RedrawMode != 1 || Loading != 0)
    return;
  TMoving& motion = *Sprite->Motion;
  if (MovingList->topLevelItemCount() > 0) {
    EditsPending = 1;
    // The controls always belong to some step. If no row is selected, the first one receives the
    // change.
    if (SelectedRow(MovingList) < 0)
      SelectRow(MovingList, 0);
    const int row = SelectedRow(MovingList);
    StoreMotionStep(motion, row, *Sprite);
    if (row >= 0 && row < motion.Steps.Count())
      FillMotionRow(*motion.Steps[row], row);
    ApplySprite();
    return;
  }
  // The first change of any step control on a sprite without motion makes its first step.
  const int index = motion.AddStep();
  // Declared after AddStep on purpose: only the filling of the new step goes unrecorded, until the
  // method returns.
  TUndoRecordingOff quiet;
  MovingList->addTopLevelItem(new QTreeWidgetItem);
  SelectRow(MovingList, MovingList->topLevelItemCount() - 1);
  StoreMotionStep(motion, index, *Sprite);
  FillMotionRow(*motion.Steps[index], index);
}

// Adds a step in two stages. It is first filled from the controls as they stand, then the user
// picks a kind. If the chooser is cancelled, the step remains with those first values.
void TEditPictureFrm::AddMovingClick()
{
  CheckSprite();
  if (!Sprite)
    return;
  TMoving& motion = *Sprite->Motion;
  const int index = motion.AddStep();
  TUndoRecordingOff quiet;
  MovingList->addTopLevelItem(new QTreeWidgetItem);
  // The new item is at the end, so the step's index is also its row as long as the list matched
  // the steps before.
  SelectRow(MovingList, index);
  StoreMotionStep(motion, index, *Sprite);
  FillMotionRow(*motion.Steps[index], index);
  // Reads the stored step back into the controls and leaves ReadyToApply at 1. A kind chosen next
  // therefore starts the timer, which the test at the end relies on.
  MovingListClick();
  ChooseMotionKind();
  // The chosen kind goes into the new step now, unrecorded: one Undo takes the step away.
  if (TimerRedraw.Enabled())
    TimerRedrawTimer();
}

// Opens the chooser at the mouse pointer. Cancelling, or closing it with kind 0, changes nothing.
void TEditPictureFrm::ChooseMotionKind()
{
  TFormMoving chooser(this);
  chooser.move(QCursor::pos());
  if (chooser.exec() != QDialog::Accepted || chooser.ChosenKind == 0)
    return;
  SetMotionKind(chooser.ChosenKind);
}

void TEditPictureFrm::SetMotionKind(int kind)
{
  CheckSprite();
  if (!Sprite)
    return;
  // Stays empty if a step exists already. If one is added here, recording is switched off after
  // AddStep and comes back on when the method returns.
  std::optional<TUndoRecordingOff> quiet;
  if (MovingList->topLevelItemCount() == 0) {
    Sprite->Motion->AddStep();
    quiet.emplace();
    MovingList->addTopLevelItem(new QTreeWidgetItem);
    SelectRow(MovingList, MovingList->topLevelItemCount() - 1);
  } else if (SelectedRow(MovingList) < 0) {
    SelectRow(MovingList, 0);
  }
  // Set before the two calls below, because the pages are picked by it and StoreMotionStep later
  // writes it into the selected step.
  MotionKind = kind;
  ShowMotionPages();
  MovingLineChanged();
}

void TEditPictureFrm::EditCurMovingBtnClick()
{
  ChooseMotionKind();
}

// Removes the step and its row together, which keeps row numbers equal to step indexes.
void TEditPictureFrm::DelMovingClick()
{
  CheckSprite();
  const int row = SelectedRow(MovingList);
  if (!Sprite || row < 0 || row >= Sprite->Motion->Steps.Count())
    return;
  Sprite->Motion->DeleteStep(row);
  // Taking the item out of the list passes ownership to the caller, so it has to be deleted here.
  delete MovingList->takeTopLevelItem(row);
  UpdateCommands();
  Form.PlaceEditHandles();
}

// Moves the selected step by delta places. Moving the first step up gives a target of -1, and
// moving the last one down gives the step count. Both return before anything is recorded.
void TEditPictureFrm::MoveMotionStep(int delta, const char* caption)
{
  CheckSprite();
  const int row = SelectedRow(MovingList);
  if (!Sprite || row < 0)
    return;
  TMoving& motion = *Sprite->Motion;
  const int to = row + delta;
  if (to < 0 || to >= motion.Steps.Count() || row >= motion.Steps.Count())
    return;
  Loading = 1;
  // Saves the motion with all its steps before the move, since a change of order concerns more
  // than one step.
  AddUndoRecord(1, caption, 1, 0, motion.Id, uaRestoreMotion,
                [&motion](TStream& s) { motion.WriteToStream(s); });
  motion.Steps.Move(row, to);
  // All rows are rewritten in place instead of moving an item. The selection does not follow the
  // step by itself, so it is cleared and set on the new row.
  FillMotionList();
  MovingList->clearSelection();
  SelectRow(MovingList, to);
  MovingListClick();
  ApplySprite();
  Loading = 0;
}

void TEditPictureFrm::UpMovingBtnClick()
{
  MoveMotionStep(-1, "Move Up");
}

void TEditPictureFrm::DownMovingBtnClick()
{
  MoveMotionStep(1, "Move Down");
}

// Runs the scene to the point where the selected step is active, so that the user sees it. It does
// nothing during playback or when a pass has eight steps or fewer.
void TEditPictureFrm::MovingListMouseUp()
{
  CheckSprite();
  TVistamorScene* scene = Scene();
  const int row = SelectedRow(MovingList);
  if (!Sprite || !scene || row < 0 || row >= Sprite->Motion->Steps.Count())
    return;
  if (Form.PlayButtonDown() || scene->StepsPerPass <= 8)
    return;
  TBusyCursor busy;
  TMoving& motion = *Sprite->Motion;
  const TCollection<TStartAndFinish>& intervals = Sprite->Appearances();
  // The search begins where the sprite first appears, or at step 4 if it has no intervals.
  scene->SeekStep(intervals.Count() > 0 ? intervals[0]->StartStep : 4);
  // The step before the starting one ends the search. If the seek stops at step 4, a is 3, and the
  // loop gives up when the count has come round to 3.
  int32_t a = scene->CurrentStep - 1;
  // There is no step 0 to come round to. From step 1 the scene therefore moves on once and step 1
  // itself becomes the end mark, which the loop would otherwise meet at once.
  if (a <= 0) {
    scene->SkipStep();
    a = 1;
  }
  // One full pass at most: the step may never become current.
  while (motion.GetCurrentStep() != row && scene->CurrentStep != a)
    scene->SkipStep();
  const TMovingStep& step = *motion.Steps[row];
  // The loop may also have ended without finding the step, so this is tested again. A fixed step
  // that stays for 0 steps is not shown.
  if (motion.GetCurrentStep() == row && !(step.Kind == mkFixed && step.StaySteps == 0)) {
    scene->SeekStep(scene->CurrentStep + 3);
    PostMessage(&Form, WM_CLEARSCREEN, 0, 0);
  }
}

void TEditPictureFrm::NumbOfFixedStepsChange()
{
  // The comparison ends the exchange between spin edit and bar: each sets the other only when the
  // values differ.
  if (FixedPosTrack->value() != NumbOfFixedSteps->value())
    FixedPosTrack->setValue(NumbOfFixedSteps->value());
  // Reading a step into the controls is no choice of the user's.
  if (Loading == 0)
    StayFixForever->setChecked(false);
  MovingLineChanged();
}

void TEditPictureFrm::FixedPosTrackChange()
{
  if (Loading != 0)
    return; // the spin edit keeps the step's value (0 for ever), which the bar cannot show
  if (NumbOfFixedSteps->value() != FixedPosTrack->value())
    NumbOfFixedSteps->setValue(FixedPosTrack->value());
  // Dragging the bar means a limited stay. This line is needed for the case where the numbers
  // already agree and the spin edit's handler does not run.
  StayFixForever->setChecked(false);
}

void TEditPictureFrm::RandomStepsChange()
{
  // Both controls run from 0 to 1000, so each value of one can be shown by the other.
  if (RandomStepsTrack->value() != RandomSteps->value())
    RandomStepsTrack->setValue(RandomSteps->value());
  MovingLineChanged();
}

void TEditPictureFrm::RandomStepsTrackChange()
{
  // MovingLineChanged is not called here, because setting the spin edit runs RandomStepsChange,
  // which calls it.
  if (RandomSteps->value() != RandomStepsTrack->value())
    RandomSteps->setValue(RandomStepsTrack->value());
}

void TEditPictureFrm::EditDropsAngleChange()
{
  // If the knob reports this as a change, its handler finds the two values equal and stops there.
  mKnob_Angle->SetPosition(EditDropsAngle->value());
  MovingLineChanged();
}

void TEditPictureFrm::mKnob_AngleChange()
{
  if (EditDropsAngle->value() != mKnob_Angle->Position())
    EditDropsAngle->setValue(mKnob_Angle->Position());
}

namespace {

// Every label of that tag among the pages, however deep.
void SetUnitLabels(QWidget* pages, int tag, const char* caption)
{
  // findChildren searches all levels. A label without the property reads as 0, so captions and
  // plain labels such as "steps" are passed over.
  for (QLabel* label : pages->findChildren<QLabel*>())
    if (label->property("Tag").toInt() == tag)
      label->setText(QString::fromLatin1(caption));
}

} // namespace

void TEditPictureFrm::RadioPercentsClick()
{
  CheckSprite();
  if (!Sprite)
    return;
  // The numbers stay as they are: they are read in the new unit.
  Sprite->Motion->SetPositionUnits(RadioGroupUnits->ItemIndex() == 1 ? 1 : 0);
  // The caption is taken from the motion after the change and not from the radio group, so the
  // labels show what was actually stored.
  SetUnitLabels(PageControl1, PositionUnitTag, Sprite->Motion->PositionUnits != 0 ? "pxs" : " %");
  MovingLineChanged();
}

void TEditPictureFrm::RadioSpeedPixelsClick()
{
  CheckSprite();
  if (!Sprite)
    return;
  // Speed has a unit of its own, independent of the position unit, with index 1 for pixels per
  // step.
  Sprite->Motion->SetSpeedUnits(RadioGroupSpeed->ItemIndex() == 1 ? 1 : 0);
  SetUnitLabels(PageControl1, SpeedUnitTag,
                Sprite->Motion->SpeedUnits != 0 ? "pxs/step" : " % /step");
  MovingLineChanged();
}

} // namespace vm
