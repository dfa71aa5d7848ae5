// The animation area of the main window and editing on it: the scene's frame that the user
// sizes by its handles, the handles over the selected sprite and its current step, the hit
// test, the keys and the pointer read-out. The arithmetic is CanvasGeometry's.

#include "controls/BusyCursor.h"
#include "controls/MotionPath.h"
#include "controls/MotionPoint.h"
#include "controls/SelectionBox.h"
#include "dialogs/EffectsForm.h"
#include "dialogs/SizeRules.h"
#include "editor/CanvasGeometry.h"
#include "editor/CanvasGlyphs.h"
#include "editor/MainForm.h"
#include "editor/MainFormUndo.h"
#include "editor/PictureBackground.h"
#include "editor/PicturesGrid.h"
#include "editor/sprite/EditPictureFrm.h"
#include "engine/Moving.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "platform/MessageBox.h"
#include "platform/PictureBudget.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace vm {

namespace {

// The two unit codes run opposite ways: a PositionUnits of 0 means percent, while for
// RelativeUnits it is any value other than 0. Code that needs either flag should follow the same
// reading.
TMotionUnits UnitsOf(const TMoving& m)
{
  TMotionUnits u;
  u.PercentPositions = m.PositionUnits == 0;
  u.PercentRelative = m.RelativeUnits != 0;
  u.RelativeX = m.RelativeX;
  u.RelativeY = m.RelativeY;
  u.ScaleX = m.ScaleX;
  u.ScaleY = m.ScaleY;
  return u;
}

// The box proper, which can be smaller than the widget around it. Handles are placed and compared
// by this rectangle, in the coordinates of ScrollBoxAnimation; the scene's own coordinates start
// at the top-left corner of PanelAnimation's box.
QRect BoxRect(const TSelectionBox& b)
{
  return {b.BoxLeft(), b.BoxTop(), b.BoxWidth(), b.BoxHeight()};
}

void SetBoxRect(TSelectionBox& b, const QRect& r)
{
  b.SetBoxWidth(r.width());
  b.SetBoxHeight(r.height());
  b.SetBoxLeft(r.left());
  b.SetBoxTop(r.top());
}

} // namespace

// Builds the area once; the parents own the widgets. PanelAnimation's box stands for the scene,
// PictureBackground shows its picture, and the other handles are siblings above them, so that they
// share one coordinate system. Each handle reports through a callback to a method here. The last
// call places everything, so all widgets that PlaceAnimationArea touches must exist by then.
void TMainForm::CreateAnimationArea(QWidget* frame)
{
  auto* layout = new QVBoxLayout(frame);
  layout->setContentsMargins(2, 2, 2, 2); // the frame's lowered bevel
  ScrollBoxFrame = new QScrollArea(frame);
  ScrollBoxFrame->setFrameShape(QFrame::NoFrame);
  // PlaceAnimationArea computes the inner widget's size itself; a resizable scroll area would
  // override it with the viewport's.
  ScrollBoxFrame->setWidgetResizable(false);
  ScrollBoxFrame->setMinimumSize(1, 1);
  layout->addWidget(ScrollBoxFrame);
  ScrollBoxAnimation = new QWidget;
  ScrollBoxAnimation->setAutoFillBackground(true);
  ScrollBoxFrame->setWidget(ScrollBoxAnimation);
  // The viewport is watched for its size changes, the widget inside it for presses and moves
  // beside the scene; both end up in eventFilter.
  ScrollBoxFrame->viewport()->installEventFilter(this);
  ScrollBoxAnimation->installEventFilter(this);
  ScrollBoxAnimation->setMouseTracking(true);

  // The picture lies under the area's box; the box takes the pointer over it.
  PictureBackground = new TPictureBackground(ScrollBoxAnimation);
  PictureBackground->setAttribute(Qt::WA_TransparentForMouseEvents);

  PanelAnimation = new TSelectionBox(ScrollBoxAnimation);
  PanelAnimation->Moveable = false;
  PanelAnimation->SetRotateable(false);
  PanelAnimation->SetHasProportionalResize(true);
  PanelAnimation->SetHasVertHorResize(true);
  PanelAnimation->SetBoxShift(3);
  PanelAnimation->setCursor(Qt::CrossCursor);
  PanelAnimation->setMouseTracking(true);
  PanelAnimation->SetBoxWidth(400); // the first scene's size until one is made
  PanelAnimation->SetBoxHeight(300);
  PanelAnimation->OnResized = [this] { PanelAnimationResized(); };
  PanelAnimation->OnMouseDown = [this](Qt::MouseButton b, QPoint p) {
    PanelAnimationMouseDown(b, p);
  };
  PanelAnimation->OnMouseMove = [this](QPoint p) { PanelAnimationMouseMove(p); };

  EffectSelectionBox = new TSelectionBox(ScrollBoxAnimation);
  EffectSelectionBox->SetRotateable(false);
  EffectSelectionBox->SetHasProportionalResize(true);
  EffectSelectionBox->SetHasVertHorResize(true);
  EffectSelectionBox->SetColorOfProportionalResizeBox(clLime);
  EffectSelectionBox->SetColorOfHorizontalResizeBox(clLime);
  EffectSelectionBox->SetBoxShift(0);
  EffectSelectionBox->hide();
  EffectSelectionBox->OnMoved = [this] { EffectSelectionBoxMoved(); };
  // Resizing shares the handler of moving, because both rewrite the step's area from the whole
  // box.
  EffectSelectionBox->OnResized = [this] { EffectSelectionBoxMoved(); };
  EffectSelectionBox->OnMouseUp = [this](Qt::MouseButton, QPoint) { SpriteSelectionBoxClick(); };

  MotionPath1 = new TMotionPath(ScrollBoxAnimation);
  MotionPath1->SetCircleSize(14);
  MotionPath1->ColorOfBeginPoint = clRed;
  MotionPath1->ColorOfEndPoint = clLime;
  MotionPath1->ColorOfVector = clBlack;
  MotionPath1->BottomControl = PanelAnimation;
  MotionPath1->hide();
  MotionPath1->OnMoved = [this] { MotionPath1Moved(); };

  SpriteSelectionBox = new TSelectionBox(ScrollBoxAnimation);
  SpriteSelectionBox->SetRotateable(false);
  SpriteSelectionBox->SetHasProportionalResize(true);
  SpriteSelectionBox->SetHasVertHorResize(false);
  SpriteSelectionBox->SetColorOfProportionalResizeBox(clWhite);
  SpriteSelectionBox->SetBoxShift(0);
  SpriteSelectionBox->SetMotionPath(MotionPath1);
  SpriteSelectionBox->hide();
  SpriteSelectionBox->OnMoved = [this] { SpriteSelectionBoxMoved(); };
  SpriteSelectionBox->OnResized = [this] { SpriteSelectionBoxResized(); };
  SpriteSelectionBox->OnMouseUp = [this](Qt::MouseButton, QPoint) { SpriteSelectionBoxClick(); };
  // The double click is picked up by eventFilter and not by one of the callbacks.
  SpriteSelectionBox->installEventFilter(this);

  MotionPoint1 = new TMotionPoint(ScrollBoxAnimation);
  MotionPoint1->SetCircleSize(7);
  MotionPoint1->setCursor(Qt::CrossCursor);
  MotionPoint1->hide();
  MotionPoint1->OnMoved = [this] { MotionPoint1Moved(); };

  // Pointer moves over the area's parts restart the panel's auto-hide delay.
  for (QWidget* w : std::initializer_list<QWidget*>{SpriteSelectionBox, EffectSelectionBox})
    w->setMouseTracking(true);
  SpriteSelectionBox->OnMouseMove = [this](QPoint) { SpriteSelectionBoxMouseMove(); };
  EffectSelectionBox->OnMouseMove = [this](QPoint) { EffectSelectionBoxMouseMove(); };
  ImageBounce = BounceGlyph();
  ImageRain = RainGlyph();
  ImageRandom = RandomGlyph();
  ImageStars = StarsGlyph();

  // The pointer read-out at the right of the bottom bar.
  for (QLabel** label : {&XPos, &YPos}) {
    *label = new QLabel(this);
    (*label)->setMinimumWidth(45);
    (*label)->setFrameShape(QFrame::Panel);
    (*label)->setFrameShadow(QFrame::Sunken);
    statusBar()->addPermanentWidget(*label);
  }
  XPos->setToolTip(QStringLiteral("X cursor coordinate"));
  YPos->setToolTip(QStringLiteral("Y cursor coordinate"));

  ResizeTimer.SetInterval(200);
  ResizeTimer.SetEnabled(false);
  ResizeTimer.OnTimer = [this] { ResizeTimerTimer(); };
  PlaceAnimationArea();
}

void TMainForm::SetWorkspaceColor(const QColor& color)
{
  for (QWidget* w : std::initializer_list<QWidget*>{Workspace, ScrollBoxAnimation}) {
    if (!w)
      continue;
    // Works on a copy of the widget's palette, so that only the window colour changes and the
    // other roles stay.
    QPalette palette = w->palette();
    palette.setColor(QPalette::Window, color);
    w->setPalette(palette);
  }
}

void TMainForm::Workspace1Click()
{
  QColor color = ScrollBoxAnimation->palette().color(QPalette::Window);
  // ColorDialog1, when set, is asked in place of Qt's dialog. A cancelled Qt dialog returns an
  // invalid colour, which leaves ok false and the workspace as it was.
  const bool ok = ColorDialog1 ? ColorDialog1(color) : [&] {
    const QColor chosen = QColorDialog::getColor(color, this, QStringLiteral("Color"));
    if (chosen.isValid())
      color = chosen;
    return chosen.isValid();
  }();
  if (ok)
    SetWorkspaceColor(color);
}

// Centres the area in the viewport and makes the inner widget large enough to hold it. It only
// moves and sizes widgets; carrying a new size over to the scene is the work of
// LayoutAnimationArea.
void TMainForm::PlaceAnimationArea()
{
  if (!PanelAnimation)
    return;
  const QSize frame = ScrollBoxFrame->viewport()->size();
  // The lower bound of 0 keeps an area larger than the viewport at the corner, where scrolling can
  // reach all of it. A widget 406 wide in a viewport of 800 gets left = 197; in a viewport of 300
  // it gets 0, and the inner widget becomes 406 wide, so a scroll bar is needed.
  const int left = std::max(0, (frame.width() - PanelAnimation->width()) / 2);
  const int top = std::max(0, (frame.height() - PanelAnimation->height()) / 2);
  ScrollBoxAnimation->resize(std::max(frame.width(), left + PanelAnimation->width()),
                             std::max(frame.height(), top + PanelAnimation->height()));
  PanelAnimation->move(left, top);
  const QRect box = BoxRect(*PanelAnimation);
  // The picture takes the size of the box, not of the widget with its handles. LayoutAnimationArea
  // reads the scene's new size from here.
  PictureBackground->setFixedSize(box.size());
  PictureBackground->move(box.topLeft());
  PictureBackground->lower();
}

// Brings the scene in line with the box on the screen: the box's size goes to PictureBackground
// and from there to the scene. Playback is stopped before the scene is touched and resumed at the
// end, so a new way out in between has to resume it too.
void TMainForm::LayoutAnimationArea()
{
  if (!PanelAnimation)
    return;
  StopPlayback();
  ScrollBoxFrame->horizontalScrollBar()->setValue(0);
  ScrollBoxFrame->verticalScrollBar()->setValue(0);
  PlaceAnimationArea();
  // After a mere change of the window's size this is false, since the box keeps its size and only
  // its place differs. Without a scene it is false as well.
  const bool resized = Scene && (Scene->Width != PictureBackground->width() ||
                                 Scene->Height != PictureBackground->height());
  if (resized) {
    Scene->Width = PictureBackground->width();
    Scene->Height = PictureBackground->height();
    Scene->SetBackground(true, Scene->BackgroundKind, nullptr, Scene->PicturePlacement,
                         Scene->FillColor2, Scene->FillColor1, Scene->BackgroundFile);
    ResetPictureBackground();
    PostMessage(this, WM_CLEARSCREEN, 0, 0);
  }
  // Re-selecting the sprite reloads the editor, which would drop edits it has not applied yet:
  // only a new scene size needs it; otherwise the handles just follow the area.
  if (resized)
    PicturesGridClick();
  else
    PlaceEditHandles();
  ResumePlayback();
}

// Runs after the user has pulled a handle of the area. The size is brought within the limits
// first, because LayoutAnimationArea passes on whatever the box then holds.
void TMainForm::PanelAnimationResized()
{
  // The box stops at what a scene file can store.
  int w = std::clamp(PanelAnimation->BoxWidth(), 1, MaxSceneSide);
  int h = std::clamp(PanelAnimation->BoxHeight(), 1, MaxSceneSide);
  // The product is taken in 64 bits, so that two large sides cannot overflow. The width is kept
  // and the height gives way, rounded down so that the product stays within the limit: with a
  // limit of 1000 pixels and w = 30, h becomes 33, which makes 990.
  if (int64_t{w} * h > MaxPicturePixels)
    h = static_cast<int>(MaxPicturePixels / w);
  if (w != PanelAnimation->BoxWidth())
    PanelAnimation->SetBoxWidth(w);
  if (h != PanelAnimation->BoxHeight())
    PanelAnimation->SetBoxHeight(h);
  LayoutAnimationArea();
}

// Switching the timer off first makes it fire once for each pause in resizing, not over and over.
void TMainForm::ResizeTimerTimer()
{
  ResizeTimer.SetEnabled(false);
  LayoutAnimationArea();
}

void TMainForm::Fittoscreen1Click()
{
  // The margin on one side: half of what the widget has beyond its box, plus the 2 pixels of the
  // layout's margin. For a widget 406 wide around a box of 400 that is 3 + 2 = 5, so a workspace
  // 810 wide gives a scene 800 wide. The horizontal margin serves for the height too.
  const int m = (PanelAnimation->width() - PanelAnimation->BoxWidth()) / 2 + 2;
  const int w = std::clamp(Workspace->width() - 2 * m, 1, MaxSceneSide);
  const int h = std::clamp(Workspace->height() - 2 * m, 1, MaxSceneSide);
  SetSceneSize(w, h);
}

void TMainForm::PanelAnimationMouseDown(Qt::MouseButton, QPoint p)
{
  // Any button selects. The point is still in the widget's coordinates; SelectSpriteAt takes off
  // the distance to the box.
  SelectSpriteAt(p.x(), p.y());
}

void TMainForm::PanelAnimationMouseMove(QPoint p)
{
  ScrollBoxAnimationMouseMove();
  // Pixels are shown only when the sprite editor exists and its unit choice is not the first item;
  // without an editor the read-out is in percent.
  const bool pixels = EditPictureFrm && EditPictureFrm->RadioGroupUnits &&
                      EditPictureFrm->RadioGroupUnits->ItemIndex() != 0;
  const auto text = PointerReadout(p, pixels, PictureBackground->size());
  XPos->setText(text[0]);
  YPos->setText(text[1]);
  HintCountdown = 4;
  // The hint appears once and then clears its own flag, so further moves only renew the countdown
  // and the labels until HintRearmed is set again elsewhere.
  if (CoordinateHint && ShowCursorCoordinates && HintRearmed) {
    HintRearmed = false;
    const QString hint = text[0] + QStringLiteral(", ") + text[1];
    const QFontMetrics metrics(CoordinateHint->font());
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize screenSize = screen ? screen->size() : QSize(1024, 768);
    // The pointer's size is estimated as twice the small icon size, for example 32 for icons of
    // 16.
    const int cursor = QApplication::style()->pixelMetric(QStyle::PM_SmallIconSize) * 2;
    const QRect r = CoordinateHintRect(PanelAnimation->mapToGlobal(p), {cursor, cursor},
                                       metrics.size(0, hint), screenSize);
    CoordinateHint->setText(hint);
    CoordinateHint->setGeometry(r);
    CoordinateHint->show();
  }
}

// Hides the widgets only. The current sprite stays selected, and PlaceEditHandles can bring the
// handles back. The null test allows a call before the area has been built.
void TMainForm::HideEditHandles()
{
  for (QWidget* w : std::initializer_list<QWidget*>{SpriteSelectionBox, EffectSelectionBox,
                                                    MotionPath1, MotionPoint1})
    if (w)
      w->hide();
}

// The way from the scene to the handles: reads the current sprite and its current step and sets
// each handle from them. The drag handlers go the opposite way. Everything is first put into the
// state for a Fixed step, then the step's kind changes what differs, so nothing is left over from
// the sprite selected before.
void TMainForm::PlaceEditHandles()
{
  if (!SpriteSelectionBox)
    return;
  TSprite* sprite = Scene && CurrentSpriteIndex >= 0 && CurrentSpriteIndex < Scene->Sprites.Count()
                        ? Scene->Sprites[CurrentSpriteIndex]
                        : nullptr;
  if (PlayButtonDown() || !sprite || sprite->IsHiddenAtStep()) {
    HideEditHandles();
    return;
  }
  SpriteSelectionBox->show();
  SpriteSelectionBox->Moveable = true;
  SpriteSelectionBox->SetHasProportionalResize(true);
  MotionPath1->hide();
  // The path's ends are parked outside the visible area, so that they do not keep the places of an
  // earlier Linear step; the Linear case below sets them anew.
  MotionPath1->SetBeginPointX(-100);
  MotionPath1->SetBeginPointY(-100);
  MotionPath1->SetEndPointX(-100);
  MotionPath1->SetEndPointY(-100);
  EffectSelectionBox->hide();
  MotionPoint1->show();

  const TRect r = sprite->GetDrawnRect();
  // Drawn rectangles and step areas count from the scene's corner, the handles from the corner of
  // ScrollBoxAnimation. Adding origin leads from the first to the second; the drag handlers
  // subtract it again.
  const QPoint origin(PanelAnimation->BoxLeft(), PanelAnimation->BoxTop());
  SetBoxRect(*SpriteSelectionBox, QRect(r.Left + origin.x(), r.Top + origin.y(),
                                        std::abs(r.Right - r.Left), std::abs(r.Bottom - r.Top)));
  TMoving& motion = *sprite->Motion;
  const QRect box = BoxRect(*SpriteSelectionBox);
  const QPoint offset = RelativeOffset(box.size(), UnitsOf(motion));
  MotionPoint1->SetCenterX(box.left() + offset.x());
  MotionPoint1->SetCenterY(box.top() + offset.y());
  SetMotionPointHint(motion.RelativeX, motion.RelativeY, motion.RelativeUnits != 0);
  // A sprite drawn with no width or height has nothing to take hold of, so its box and marker go.
  // The path or effect box of its step can still appear below.
  if (r.Right - r.Left < 1 || r.Bottom - r.Top < 1) {
    SpriteSelectionBox->hide();
    MotionPoint1->hide();
  }
  DrawOtherMotionPaths();

  if (motion.Steps.Count() > 0) {
    const TMovingStep& s = *motion.Steps[motion.GetCurrentStep()];
    // Only a Fixed step takes its position from the sprite's box; the others are led by the path
    // or the effect box. FormKeyDown reads Moveable too, to decide whether the arrow keys may
    // shift the sprite.
    if (s.Kind != mkFixed) {
      SpriteSelectionBox->Moveable = false;
      SpriteSelectionBox->SetHasProportionalResize(false);
    }
    const QSize scene(PanelAnimation->BoxWidth(), PanelAnimation->BoxHeight());
    const bool percent = motion.PositionUnits == 0;
    switch (s.Kind) {
    // The Bounce box comes from the step's PixelArea, which is already in scene pixels, while
    // Random, Rain and Stars have theirs converted from the step's own area.
    case mkBounce:
      EffectSelectionBox->SetGliph(ImageBounce);
      SetBoxRect(*EffectSelectionBox,
                 QRect(s.PixelArea.X1 + origin.x(), s.PixelArea.Y1 + origin.y(),
                       std::abs(s.PixelArea.X2 - s.PixelArea.X1),
                       std::abs(s.PixelArea.Y2 - s.PixelArea.Y1)));
      EffectSelectionBox->show();
      break;
    case mkLinear:
      MotionPath1->SetBeginPointX(s.PixelArea.X1 + origin.x());
      MotionPath1->SetBeginPointY(s.PixelArea.Y1 + origin.y());
      MotionPath1->SetEndPointX(s.PixelArea.X2 + origin.x());
      MotionPath1->SetEndPointY(s.PixelArea.Y2 + origin.y());
      SetMotionPathHints(s.X1, s.Y1, s.X2, s.Y2, percent);
      MotionPath1->show();
      break;
    case mkRandom:
    case mkRain:
    case mkStars:
      // With a scene side of 0 there is no conversion, and the effect box stays hidden.
      if (const auto b = EffectBoxForArea({s.X1, s.Y1, s.X2, s.Y2}, scene, percent)) {
        EffectSelectionBox->SetGliph(s.Kind == mkRandom ? ImageRandom
                                     : s.Kind == mkRain ? ImageRain
                                                        : ImageStars);
        SetBoxRect(*EffectSelectionBox, b->translated(origin));
        EffectSelectionBox->show();
      }
      break;
    default:
      break;
    }
  }
  // The last one raised lies on top, so the order runs from the large handles to the small. The
  // marker and the path's ends would otherwise be covered by the sprite's box and could not be
  // grasped.
  EffectSelectionBox->raise();
  SpriteSelectionBox->raise();
  MotionPath1->raise();
  MotionPoint1->raise();
  // Read back from the handles after the last of them has been set. The drag handlers compare with
  // these values and leave at once when nothing differs, so a click without a move does not
  // rewrite the step with rounded values.
  PlacedHandles = {BoxRect(*SpriteSelectionBox), BoxRect(*EffectSelectionBox),
                   QPoint(MotionPoint1->CenterX(), MotionPoint1->CenterY()),
                   QPoint(MotionPath1->BeginPointX(), MotionPath1->BeginPointY()),
                   QPoint(MotionPath1->EndPointX(), MotionPath1->EndPointY())};
  // The editor's motion list marks the current step through the playback's own follow-up.
}

// Draws the paths of the sprite's other steps straight into the background's picture, not as
// widgets. They stay there until that picture is drawn anew, and they cannot be dragged.
void TMainForm::DrawOtherMotionPaths()
{
  if (PlayButtonDown() || !Scene || CurrentSpriteIndex < 0 ||
      CurrentSpriteIndex >= Scene->Sprites.Count() || PanelAnimation->BoxWidth() < 1 ||
      PanelAnimation->BoxHeight() < 1)
    return;
  TMoving& motion = *Scene->Sprites[CurrentSpriteIndex]->Motion;
  if (motion.Steps.Count() == 0 || PictureBackground->Picture.Empty())
    return;
  const int current = motion.GetCurrentStep();
  TCanvas& c = PictureBackground->Picture.Canvas();
  for (int i = 0; i < motion.Steps.Count(); ++i) {
    // The current step is left to the handles.
    if (i == current)
      continue;
    const TPixelArea& a = motion.Steps[i]->PixelArea;
    c.Brush.Color = clSilver;
    c.Pen.Color = clGray;
    c.Pen.Style = psDash;
    // No origin is added here: the picture's own corner is the scene's corner.
    c.MoveTo(a.X1, a.Y1);
    c.LineTo(a.X2, a.Y2);
    c.Pen.Style = psSolid;
    c.Brush.Color = clMaroon;
    // A circle 8 pixels across around the start, so for X1 = 50 it runs from 46 to 54. Maroon for
    // the start and green for the end are the darker counterparts of the red and lime on the path
    // that can be dragged.
    c.Ellipse(a.X1 - 4, a.Y1 - 4, a.X1 + 4, a.Y1 + 4);
    c.Brush.Color = clGreen;
    c.Ellipse(a.X2 - 4, a.Y2 - 4, a.X2 + 4, a.Y2 + 4);
  }
  PictureBackground->update();
}

void TMainForm::SetMotionPathHints(double x1, double y1, double x2, double y2, bool percent)
{
  const auto hints = MotionPathHints({x1, y1, x2, y2}, percent);
  MotionPath1->HintAtBeginPoint = hints[0];
  MotionPath1->HintAtEndPoint = hints[1];
}

void TMainForm::SetMotionPointHint(int32_t x, int32_t y, bool percent)
{
  MotionPoint1->setToolTip(MotionPointHint(x, y, percent));
}

// Selects the frontmost sprite under a point given in PanelAnimation's coordinates. A point that
// hits no sprite changes nothing, so the present selection and its handles stay.
void TMainForm::SelectSpriteAt(int x, int y)
{
  if (PlayButtonDown() || !Scene)
    return;
  std::vector<THitCandidate> sprites;
  for (int i = 0; i < Scene->Sprites.Count(); ++i) {
    TSprite& s = *Scene->Sprites[i];
    const TRect r = s.GetDrawnRect();
    // Hidden sprites are passed along as well, so that an index in this list is also the index in
    // the scene.
    sprites.push_back({r.Left, r.Top, r.Right, r.Bottom, s.IsHiddenAtStep()});
  }
  const int hit =
      HitTestSprites(sprites, {x - PanelAnimation->BoxDeltaX(), y - PanelAnimation->BoxDeltaY()});
  if (hit < 0)
    return;
  const bool handlesShown = SpriteSelectionBox->isVisible() || EffectSelectionBox->isVisible();
  // The grid lists the sprites from front to back, and its row 0 is not used for one. Of five
  // sprites the last, index 4, is in row 1 and the first, index 0, in row 5.
  PicturesGrid->setCurrentCell(Scene->Sprites.Count() - hit, 0);
  // A click on the sprite that is already selected skips the reload of the editor, which would
  // drop edits not yet applied there.
  if (!handlesShown || CurrentSpriteIndex != hit)
    PicturesGridClick();
  PlaceEditHandles();
}

namespace {

// The common prelude of the drag handlers: the motion and its step (one is added when the
// motion has none), or null when nothing may change.
struct TDragTarget {
  TSprite* Sprite = nullptr;
  TMoving* Motion = nullptr;
  // Meaningful only when Motion is set; the handlers test Motion before they use it.
  int Index = -1;
};

} // namespace

// Refuses during playback, without a scene or a valid selection, and while the area has no size,
// which would make the conversions impossible. An empty result has a null Motion. The step
// returned is the motion's current one.
static TDragTarget DragTarget(TMainForm& f, bool addStep)
{
  if (f.PlayButtonDown() || !f.Scene || f.CurrentSpriteIndex < 0 ||
      f.CurrentSpriteIndex >= f.Scene->Sprites.Count() || f.PanelAnimation->BoxWidth() < 1 ||
      f.PanelAnimation->BoxHeight() < 1)
    return {};
  TSprite* sprite = f.Scene->Sprites[f.CurrentSpriteIndex];
  TMoving& motion = *sprite->Motion;
  if (motion.Steps.Count() == 0) {
    if (!addStep)
      return {};
    motion.AddStep();
  }
  // This happens before the handler has looked at the step's kind, so the mark is cleared also
  // when the step is then left as it is.
  if (f.EditPictureFrm)
    f.EditPictureFrm->EditsPending = 0;
  return {sprite, &motion, motion.GetCurrentStep()};
}

// Expects a complete set of parameters. The callers start from a copy of the step and replace only
// what the handle governs, so everything else is carried over, apart from the two levels set here.
static void ChangeStepTo(TDragTarget& t, TMovingStepParams params)
{
  params.StartLevel = 100;
  params.FinishLevel = 100;
  t.Motion->ChangeStep(t.Index, params, t.Sprite);
}

// The step with a new area (Linear: its two ends), starting at the area's first corner.
static TMovingStepParams WithArea(const TMovingStepParams& s, const TStepArea& a)
{
  TMovingStepParams params = s;
  // StartX and StartY have to follow the first corner, or the step would keep its old start inside
  // a new area. The area {10, 20, 60, 80} gives a start of (10, 20).
  params.X1 = params.StartX = a[0];
  params.Y1 = params.StartY = a[1];
  params.X2 = a[2];
  params.Y2 = a[3];
  return params;
}

// Common end of the drag handlers. It also runs when the step's kind did not allow a change.
static void FinishDrag(TMainForm& f)
{
  PostMessage(&f, WM_CLEARSCREEN, 0, 0);
  if (f.EditPictureFrm && f.EditPictureFrm->Sprite)
    f.EditPictureFrm->FillMotionList();
}

// A plain drop changes the position of a Fixed step. With Alt held the step stays where it is and
// the relative point is moved instead, so that the picture lands on the dropped box.
void TMainForm::SpriteSelectionBoxMoved()
{
  if (BoxRect(*SpriteSelectionBox) == PlacedHandles.SpriteBox)
    return;
  // Asks for the state of the keyboard at this moment, not the one stored with the last event.
  // AltHeld, when set, answers in its place.
  const bool alt =
      AltHeld ? AltHeld() : QGuiApplication::queryKeyboardModifiers().testFlag(Qt::AltModifier);
  TDragTarget t = DragTarget(*this, true);
  if (!t.Motion)
    return;
  const TMovingStep& s = *t.Motion->Steps[t.Index];
  if (s.Kind == mkFixed) {
    const QPoint topLeft(SpriteSelectionBox->BoxLeft() - PanelAnimation->BoxLeft(),
                         SpriteSelectionBox->BoxTop() - PanelAnimation->BoxTop());
    const QSize scene(PanelAnimation->BoxWidth(), PanelAnimation->BoxHeight());
    const TFrame* frame = t.Sprite->ShownFrame();
    const QSize frameSize = frame ? QSize(frame->Width, frame->Height) : QSize();
    const TMotionUnits units = UnitsOf(*t.Motion);
    if (!alt) {
      if (const auto p = FixedPointForBox(topLeft, scene, frameSize, units)) {
        TMovingStepParams params = s;
        params.Kind = mkFixed;
        // A Fixed step has a single point, so both ends and the start get the same value.
        params.X1 = params.X2 = params.StartX = p->X;
        params.Y1 = params.Y2 = params.StartY = p->Y;
        ChangeStepTo(t, params);
      }
    } else {
      // The step's position is needed in scene pixels. With percent units it is taken from
      // PixelArea; otherwise X1 and Y1 are pixels already and are only rounded, a half to the even
      // side: 12.5 becomes 12 and 13.5 becomes 14.
      const QPoint step = units.PercentPositions ? QPoint(s.PixelArea.X1, s.PixelArea.Y1)
                                                 : QPoint(RoundEven(s.X1), RoundEven(s.Y1));
      const auto rel = RelativePointForAltDrop(step, topLeft, frameSize, units);
      if (rel && EditPictureFrm && EditPictureFrm->RelativePointX) {
        // Both coordinates come from the drop, so neither may be derived from the other. The ratio
        // option is off while the two fields are written and then gets its previous state back.
        // With an editor open the values go through its fields and not straight into the motion.
        const bool ratio = EditPictureFrm->MaintainRatio->isChecked();
        EditPictureFrm->MaintainRatio->setChecked(false);
        EditPictureFrm->RelativePointX->setValue(rel->x());
        EditPictureFrm->RelativePointY->setValue(rel->y());
        EditPictureFrm->MaintainRatio->setChecked(ratio);
      } else if (rel) {
        t.Motion->SetRelativeX(rel->x());
        t.Motion->SetRelativeY(rel->y());
      }
    }
  }
  FinishDrag(*this);
}

void TMainForm::SpriteSelectionBoxResized()
{
  if (BoxRect(*SpriteSelectionBox) == PlacedHandles.SpriteBox)
    return;
  TDragTarget t = DragTarget(*this, true);
  if (!t.Motion)
    return;
  const TMovingStep& s = *t.Motion->Steps[t.Index];
  const TFrame* frame = t.Sprite->ShownFrame();
  // Without a frame there is no width to compare with. The one factor, taken from the box's width
  // alone, is used for both axes and for both ends of the step, so the sprite keeps its
  // proportions and does not change size during the step.
  if ((s.Kind == mkFixed || s.Kind == mkRandom) && frame) {
    if (const auto k = ResizeFactor(SpriteSelectionBox->BoxWidth(), frame->Width)) {
      TMovingStepParams params = s;
      params.StartScaleX = params.FinishScaleX = params.StartScaleY = params.FinishScaleY = *k;
      ChangeStepTo(t, params);
    }
  }
  FinishDrag(*this);
}

// Turns the dragged ends of the path into the area of a Linear step; the first end is also the
// step's start.
void TMainForm::MotionPath1Moved()
{
  const QPoint begin(MotionPath1->BeginPointX(), MotionPath1->BeginPointY());
  const QPoint end(MotionPath1->EndPointX(), MotionPath1->EndPointY());
  if (begin == PlacedHandles.PathBegin && end == PlacedHandles.PathEnd)
    return;
  TDragTarget t = DragTarget(*this, true);
  if (!t.Motion)
    return;
  const TMovingStep& s = *t.Motion->Steps[t.Index];
  if (s.Kind == mkLinear) {
    const QPoint origin(PanelAnimation->BoxLeft(), PanelAnimation->BoxTop());
    const bool percent = t.Motion->PositionUnits == 0;
    // Taking origin off gives scene pixels: with the box's corner at (20, 10), an end at (120, 90)
    // becomes (100, 80).
    if (const auto a =
            PathEndsToArea(begin - origin, end - origin,
                           {PanelAnimation->BoxWidth(), PanelAnimation->BoxHeight()}, percent)) {
      const TMovingStepParams params = WithArea(s, *a);
      ChangeStepTo(t, params);
      // The hints are renewed here from the new values, since this handler does not place the
      // handles again.
      SetMotionPathHints(params.X1, params.Y1, params.X2, params.Y2, percent);
    }
  }
  FinishDrag(*this);
}

// Moves the relative point to where the marker was dropped, measured from the corner of the
// sprite's box. For a Fixed step the step's point changes along with it; for other kinds only the
// relative point does.
void TMainForm::MotionPoint1Moved()
{
  const QPoint centre(MotionPoint1->CenterX(), MotionPoint1->CenterY());
  if (centre == PlacedHandles.Marker)
    return;
  TDragTarget t = DragTarget(*this, true);
  if (!t.Motion)
    return;
  const TMovingStep& s = *t.Motion->Steps[t.Index];
  const QRect box = BoxRect(*SpriteSelectionBox);
  const TMotionUnits units = UnitsOf(*t.Motion);
  const auto move =
      MarkerMoved(centre - box.topLeft(), box.size(), s.Kind == mkFixed, {s.StartX, s.StartY},
                  {PanelAnimation->BoxWidth(), PanelAnimation->BoxHeight()}, units);
  if (move) {
    if (move->FixedPoint) {
      TMovingStepParams params = s;
      params.X1 = params.X2 = params.StartX = move->FixedPoint->X;
      params.Y1 = params.Y2 = params.StartY = move->FixedPoint->Y;
      ChangeStepTo(t, params);
    }
    t.Motion->SetRelativeX(move->Relative.x());
    t.Motion->SetRelativeY(move->Relative.y());
  }
  FinishDrag(*this);
  SetMotionPointHint(t.Motion->RelativeX, t.Motion->RelativeY, t.Motion->RelativeUnits != 0);
  if (EditPictureFrm && EditPictureFrm->Sprite == t.Sprite && EditPictureFrm->RelativePointX) {
    // The motion already has these values, and the fields merely follow. The previous state of
    // ReadyToApply is put back, not a fixed 1, so an editor that was not ready stays so.
    const uint8_t ready = EditPictureFrm->ReadyToApply;
    EditPictureFrm->ReadyToApply = 0;
    EditPictureFrm->RelativePointX->setValue(t.Motion->RelativeX);
    EditPictureFrm->RelativePointY->setValue(t.Motion->RelativeY);
    EditPictureFrm->ReadyToApply = ready;
  }
}

void TMainForm::EffectSelectionBoxMoved()
{
  if (BoxRect(*EffectSelectionBox) == PlacedHandles.EffectBox)
    return;
  // No step is added here: the effect box is shown only for a step that exists, so a motion
  // without steps has nothing to edit.
  TDragTarget t = DragTarget(*this, false);
  if (!t.Motion)
    return;
  const TMovingStep& s = *t.Motion->Steps[t.Index];
  // The same four kinds for which PlaceEditHandles shows the effect box. A new kind with such a
  // box has to be added in both places.
  if (s.Kind == mkBounce || s.Kind == mkRandom || s.Kind == mkRain || s.Kind == mkStars) {
    const QRect box = BoxRect(*EffectSelectionBox)
                          .translated(-PanelAnimation->BoxLeft(), -PanelAnimation->BoxTop());
    if (const auto a =
            EffectBoxToArea(box, {PanelAnimation->BoxWidth(), PanelAnimation->BoxHeight()},
                            t.Motion->PositionUnits == 0)) {
      const TMovingStepParams params = WithArea(s, *a);
      ChangeStepTo(t, params);
    }
  }
  FinishDrag(*this);
}

// Also called for the effect box. Taking the focus away matters for the keys: FormKeyDown leaves
// them to a focused edit field, so the arrows would go on changing that field and not the sprite
// just clicked.
void TMainForm::SpriteSelectionBoxClick()
{
  EditTarget = 1;
  if (QWidget* focus = QApplication::focusWidget(); focus && focus->window() == this)
    focus->clearFocus();
}

void TMainForm::SpriteSelectionBoxDblClick()
{
  PicturesGridDblClick();
}

// A press beside the scene only puts the handles away. The sprite stays current, and for that
// reason SelectSpriteAt also asks whether the handles are visible.
void TMainForm::ScrollBoxAnimationClick()
{
  HideEditHandles();
}

// Returns true when the key has been used and false when it should go on its usual way. Insert
// works without a selection, Return and Delete need a visible box of either sort, and the arrows
// need the sprite's box and a built editor.
bool TMainForm::FormKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
  // A focused edit of this window or of the sprite editor keeps its keys.
  if (QWidget* focus = QApplication::focusWidget()) {
    const bool editor =
        EditPictureFrm && (focus == EditPictureFrm || EditPictureFrm->isAncestorOf(focus));
    const bool mine = focus->window() == this;
    if ((editor || mine) &&
        (qobject_cast<QAbstractSpinBox*>(focus) || qobject_cast<QLineEdit*>(focus) ||
         focus->inherits("QTextEdit") || focus->inherits("QPlainTextEdit") ||
         focus->inherits("QAbstractItemView") || focus->inherits("QComboBox")))
      return false;
  }
  const bool boxShown = SpriteSelectionBox && SpriteSelectionBox->isVisible();
  const bool anyBox = boxShown || (EffectSelectionBox && EffectSelectionBox->isVisible());
  const bool shift = modifiers.testFlag(Qt::ShiftModifier);
  switch (key) {
  case Qt::Key_Return:
  case Qt::Key_Enter:
    if (!anyBox)
      return false;
    PicturesGridDblClick();
    return true;
  case Qt::Key_Insert:
    AddSpriteBtnClick();
    return true;
  case Qt::Key_Delete:
    if (!anyBox)
      return false;
    DelSpriteBtnClick();
    return true;
  case Qt::Key_Left:
  case Qt::Key_Right:
  case Qt::Key_Up:
  case Qt::Key_Down:
    break;
  default:
    return false;
  }
  if (!boxShown || !EditPictureFrm || !EditPictureFrm->FixPosX)
    return false;
  // Vertical positions grow downwards, so Up counts down just as Left does.
  const int delta = key == Qt::Key_Left || key == Qt::Key_Up ? -1 : 1;
  TEditPictureFrm& e = *EditPictureFrm;
  // With Shift, Right and Down raise the size values by one and Left and Up lower them. This does
  // not depend on Moveable, so it also works for steps whose box cannot be dragged.
  if (shift) {
    for (QSpinBox* spin : {e.StartSize, e.FinishSize, e.FixSize})
      if (spin)
        spin->setValue(spin->value() + delta);
  } else if (SpriteSelectionBox->Moveable) {
    QDoubleSpinBox* spin = key == Qt::Key_Left || key == Qt::Key_Right ? e.FixPosX : e.FixPosY;
    spin->setValue(spin->value() + delta);
  } else {
    // The step is not a Fixed one, so it has no single position to shift, and the key is passed
    // on.
    return false;
  }
  e.TimerRedrawTimer();
  if (QWidget* focus = QApplication::focusWidget(); focus && focus->window() == this)
    focus->clearFocus();
  return true;
}

} // namespace vm

namespace vm {

// Only listens: each event still goes to the base class, and the widgets receive it as usual.
bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
  if (ScrollBoxFrame && watched == ScrollBoxFrame->viewport() && event->type() == QEvent::Resize) {
    // The layout waits until the window has stopped changing size.
    ResizeTimer.SetEnabled(false);
    // Off and on again restarts the wait, so a run of size changes ends in a single layout.
    ResizeTimer.SetEnabled(true);
  } else if (watched == ScrollBoxAnimation && event->type() == QEvent::MouseButtonPress) {
    ScrollBoxAnimationClick();
  } else if (watched == ScrollBoxAnimation && event->type() == QEvent::MouseMove) {
    ScrollBoxAnimationMouseMove();
  } else if (watched == PanelEditPicture &&
             (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter)) {
    // Entering the panel counts, also where its pages cover it.
    PanelEditPictureMouseMove();
  } else if (watched == SpriteSelectionBox && event->type() == QEvent::MouseButtonDblClick) {
    SpriteSelectionBoxDblClick();
  }
  return QMainWindow::eventFilter(watched, event);
}

// Over the visible sprite panel all the files go to the editor. Elsewhere only the first one
// counts: a scene file is opened, and anything else is tried as the background picture of the
// present scene.
void TMainForm::DropFiles(const QStringList& files, QPoint at)
{
  if (files.isEmpty())
    return;
  if (PanelSpriteVisible && PanelEditPicture && EditPictureFrm) {
    // The drop point is in the window's coordinates and has to be mapped to the panel's; the
    // outermost pixel on each side of the panel does not count as inside.
    const QPoint local = PanelEditPicture->mapFrom(this, at);
    const QRect inside = PanelEditPicture->rect().adjusted(1, 1, -1, -1);
    if (inside.contains(local)) {
      EditPictureFrm->DropFiles(files);
      return;
    }
  }
  const TBusyCursor busy;
  const std::string file = files.first().toStdString();
  // The suffix is what follows the last dot, and upper case makes the comparison independent of
  // how the name is written: "a.b.vmd" gives VMD.
  const QString ext = QFileInfo(files.first()).suffix().toUpper();
  if (ext == QStringLiteral("VMD")) {
    OpenScene(file);
    return;
  }
  if (!Scene)
    return;
  // The picture is tried before anything is recorded: a file that is no picture leaves the
  // background and the undo list as they were.
  TBitmap probe;
  try {
    // There are two ways to fail, a result that is not loaded and an exception. Both show a
    // message and return before playback is stopped. The probe is dropped afterwards;
    // SetBackground gets the file's name and not this picture.
    if (!LoadPictureFile(file, probe).Loaded) {
      MessageBox("\"" + file + "\" is not a picture file.", "Error", MB_OK | MB_ICONERROR);
      return;
    }
  } catch (const std::exception& e) {
    MessageBox(e.what(), "Error", MB_OK | MB_ICONERROR);
    return;
  }
  // Has to come before SetBackground, so that the settings recorded are those from before the
  // change.
  RecordSceneSettings(*Scene, "Change Animation Properties", true);
  StopPlayback();
  try {
    Scene->SetBackground(false, Scene->BackgroundKind, nullptr, Scene->PicturePlacement,
                         Scene->FillColor2, Scene->FillColor1, file);
  } catch (const std::exception& e) {
    MessageBox(e.what(), "Error", MB_OK | MB_ICONERROR);
  }
  ResetPictureBackground();
  ResumePlayback();
  RefreshCommands();
  PostMessage(this, WM_CLEARSCREEN, 0, 0);
}

} // namespace vm
