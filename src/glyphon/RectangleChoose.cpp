// The image-size dialog of the 3D text designer.
#include "glyphon/RectangleChoose.h"

#include "controls/DigitalDisplay.h"
#include "controls/SelectionBox.h"
#include "engine/utils/Utils.h"
#include "platform/Help.h"
#include "platform/widgets/WindowPlacement.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdlib>

namespace vm {

namespace {

constexpr int HintHeight = 73;
constexpr int ButtonsHeight = 38;
// A window frame's width and a small caption's height as the dialog's size counts them; the
// window manager's real frame is only known once the window is mapped.
constexpr int FrameSize = 4;
constexpr int SmallCaption = 18;
// The smallest outer width and height: a box of 1 x 1 pixel.
constexpr int MinOuter = 2 * TFormRectangle::BoxInset + 1;
// The largest stored bounds taken as they are: twice the largest rendered picture.
constexpr int64_t MaxStored = 8192;

QString Padded(int value)
{
  return QString::fromStdString(PadLeftWith(' ', 3, std::to_string(value)));
}

// The widgets are made without a parent; adding them to a layout that already belongs to a widget
// gives them one, so Qt deletes them and the caller must not.
TDigitalDisplay* AddDisplay(QHBoxLayout* row, const QString& caption, const char* name)
{
  row->addWidget(new QLabel(caption));
  auto* panel = new QFrame;
  panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  panel->setStyleSheet("background: black");
  auto* inner = new QHBoxLayout(panel);
  inner->setContentsMargins(2, 2, 2, 2);
  auto* display = new TDigitalDisplay;
  display->setObjectName(name);
  display->SetCaption("000");
  display->setFixedSize(3 * TDigitalDisplay::CellWidth + 2, TDigitalDisplay::CellHeight);
  inner->addWidget(display);
  row->addWidget(panel);
  return display;
}

} // namespace

// Works on a copy: the first writable scanLine call detaches the image, so the source keeps its
// pixels even when it is RGB32 already.
QImage DarkenOutside(const QImage& picture, const QRect& box)
{
  QImage shown = picture.convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < shown.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(shown.scanLine(y));
    for (int x = 0; x < shown.width(); ++x) {
      if (box.contains(x, y))
        continue;
      const QRgb v = row[x];
      // The OR lifts each channel to at least 128, so its inverse is at most 127 and the outside
      // comes out dark: 200 gives 55, 100 becomes 228 and gives 27, and 0 gives 127.
      row[x] = qRgb(255 - (qRed(v) | 128), 255 - (qGreen(v) | 128), 255 - (qBlue(v) | 128));
    }
  }
  return shown;
}

QImage CropPicture(const QImage& picture, const QRect& box, const QColor& fill)
{
  QImage crop(std::max(1, box.width()), std::max(1, box.height()), QImage::Format_RGB32);
  crop.fill(fill);
  QPainter p(&crop);
  p.setCompositionMode(QPainter::CompositionMode_Source);
  // With a box that starts at -5, picture column 0 lands in crop column 5 and columns 0 to 4 keep
  // the fill.
  p.drawImage(QPoint(0, 0), picture, box);
  return crop;
}

TFormRectangle::TFormRectangle(QWidget* parent) : QDialog(parent)
{
  setWindowTitle("Image Size");
  setObjectName("FormRectangle");
  // Above the designer, and like it above the builder's tool windows.
  setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                 Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
  setMinimumSize(400, 200);
  resize(412, 380);

  PanelHint = new QWidget;
  PanelHint->setObjectName("PanelHint");
  PanelHint->setFixedHeight(HintHeight);
  auto* hintLayout = new QVBoxLayout(PanelHint);
  hintLayout->setContentsMargins(8, 8, 8, 8);
  HintLabel = new QLabel(
      "The clipping area reduces blank area and reduces size of animation file as result. Use "
      "mouse to move and resize clipping area. Also you can use arrow keys to move clipping "
      "area, and use arrow keys with Shift key to resize clipping area.");
  HintLabel->setWordWrap(true);
  hintLayout->addWidget(HintLabel);

  ScrollBox1 = new QScrollArea;
  ScrollBox1->setObjectName("ScrollBox1");
  // The canvas has no layout: SetPicture gives it the picture's size and the children are placed
  // by hand, so a position on it is a position in picture pixels. Selection relies on this
  // one-to-one mapping.
  auto* canvas = new QWidget;
  VisualImage = new QLabel(canvas);
  VisualImage->setObjectName("VisualImage");
  Image1 = new QLabel(canvas);
  Image1->setObjectName("Image1");
  Image1->hide();
  SelectionBox1 = new TSelectionBox(canvas);
  SelectionBox1->setObjectName("SelectionBox1");
  SelectionBox1->SetRotateable(false);
  SelectionBox1->Moveable = true;
  SelectionBox1->SetHasProportionalResize(true);
  SelectionBox1->SetHasVertHorResize(true);
  SelectionBox1->SetColorOfProportionalResizeBox(clWhite);
  SelectionBox1->SetColorOfHorizontalResizeBox(RGB(255, 255, 0));
  SelectionBox1->SetBoxShift(3);
  SelectionBox1->setFocusPolicy(Qt::StrongFocus);
  // OnMoved and OnResized redraw the darkened picture as well as the digits; OnResize updates just
  // the digits, which spares a pass over the whole picture.
  SelectionBox1->OnMoved = [this] { SelectionBox1Moved(); };
  SelectionBox1->OnResized = [this] { SelectionBox1Moved(); };
  SelectionBox1->OnResize = [this] { SelectionBox1Resize(); };
  ScrollBox1->setWidget(canvas);
  ScrollBox1->setWidgetResizable(false);
  // The arrows belong to the selection, not to the scroll bars.
  ScrollBox1->installEventFilter(this);
  ScrollBox1->viewport()->installEventFilter(this);

  PanelButtons = new QWidget;
  PanelButtons->setObjectName("PanelButtons");
  PanelButtons->setFixedHeight(ButtonsHeight);
  auto* row = new QHBoxLayout(PanelButtons);
  row->setContentsMargins(4, 2, 4, 2);
  DigitalDisplayX = AddDisplay(row, "Left:", "DigitalDisplayX");
  DigitalDisplayY = AddDisplay(row, "Top:", "DigitalDisplayY");
  DigitalDisplayWidth = AddDisplay(row, "Width:", "DigitalDisplayWidth");
  DigitalDisplayHeight = AddDisplay(row, "Height:", "DigitalDisplayHeight");
  row->addStretch(1);
  OkBtn = new QPushButton("&Ok");
  OkBtn->setObjectName("OkBtn");
  OkBtn->setDefault(true);
  CancelBtn = new QPushButton("&Cancel");
  CancelBtn->setObjectName("CancelBtn");
  HelpBtn = new QPushButton("&Help");
  HelpBtn->setObjectName("HelpBtn");
  row->addWidget(OkBtn);
  row->addWidget(CancelBtn);
  row->addWidget(HelpBtn);
  // With Tab focus alone, a mouse click on a button leaves the keyboard focus on the selection
  // box.
  for (QPushButton* b : {OkBtn, CancelBtn, HelpBtn})
    b->setFocusPolicy(Qt::TabFocus);
  connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  connect(HelpBtn, &QPushButton::clicked, this, [this] { HelpBtnClick(); });

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(PanelHint);
  layout->addWidget(ScrollBox1, 1);
  layout->addWidget(PanelButtons);
  // Every caption of the bottom panel whole in the platform's font.
  KeepWindowWhole(this, QSize(400, 200));
}

// VisualImage is not touched here but in SelectionBox1Moved, so a picture set while the dialog is
// open appears at the next refresh.
void TFormRectangle::SetPicture(const QImage& picture)
{
  Picture1 = picture.convertToFormat(QImage::Format_RGB32);
  Image1->setPixmap(QPixmap::fromImage(Picture1));
  Image1->resize(Picture1.size());
  ScrollBox1->widget()->resize(Picture1.size());
}

QRect TFormRectangle::Selection() const
{
  return SelectionBox1->geometry();
}

QRect TFormRectangle::CropRect() const
{
  // Outer bounds of 100 x 50 at 0, 0 give a crop of 86 x 36 at 7, 7; the smallest outer size, 15 x
  // 15, leaves 1 x 1.
  const QRect s = Selection();
  return {s.left() + BoxInset, s.top() + BoxInset, s.width() - 2 * BoxInset,
          s.height() - 2 * BoxInset};
}

// Limits the size but not the position, so the box may reach beyond the picture. It does not
// redraw; both callers go on to SelectionBox1Moved for that.
void TFormRectangle::SetSelection(const QRect& outer)
{
  SelectionBox1->setGeometry(outer.x(), outer.y(), std::max(MinOuter, outer.width()),
                             std::max(MinOuter, outer.height()));
}

// The order matters: the window is sized from Picture1, the selection is set, the refresh draws
// from both, and OnFormShow comes last so that its receiver finds a finished dialog.
void TFormRectangle::FormShow()
{
  const QRect area = AvailableArea(this);
  const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  // Never below the size at which every caption is whole.
  int w =
      std::max(2 * FrameSize + Picture1.width() + scrollBar + 8, minimumWidth() + 2 * FrameSize);
  if (area.width() < w)
    w = area.width() - 2 * FrameSize;
  const int left = area.left() + (area.width() - w) / 2;
  // A 400 x 300 picture with a scroll bar of 16 asks for 18 + 300 + 73 + 38 + 16 + 8 + 8 = 461
  // pixels. A minimum height of 200 would ask for 226, so the picture decides.
  int h = std::max(SmallCaption + Picture1.height() + HintHeight + ButtonsHeight + scrollBar +
                       2 * FrameSize + 8,
                   minimumHeight() + SmallCaption + 2 * FrameSize);
  if (area.height() < h)
    h = area.height() - 2 * FrameSize;
  const int top = area.top() + (area.height() - h) / 2;
  // The sizes above are the outer ones; the window is given its inside.
  setGeometry(left + FrameSize, top + SmallCaption + FrameSize, std::max(1, w - 2 * FrameSize),
              std::max(1, h - SmallCaption - 2 * FrameSize));

  // A stored selection comes from a scene file: one that could not be a crop of a rendered
  // picture selects the whole picture instead of sizing a huge crop.
  const auto usable = [](int64_t v, int64_t least) { return v >= least && v <= MaxStored; };
  // A width of -1 marks that nothing is stored. Widening to 64 bits before abs matters for the
  // smallest int32_t, whose magnitude does not fit in 32 bits. One bad value rejects all four: a
  // width of 14 is refused, 15 is taken.
  const bool stored = SelWidth != -1 && usable(SelWidth, MinOuter) && usable(SelHeight, MinOuter) &&
                      usable(std::abs(int64_t{SelLeft}), 0) && usable(std::abs(int64_t{SelTop}), 0);
  if (!stored)
    SetSelection(QRect(0, 0, Picture1.width(), Picture1.height()));
  else
    SetSelection(QRect(SelLeft, SelTop, SelWidth, SelHeight));
  SelectionBox1->raise();
  SelectionBox1Moved();
  SelectionBox1->setFocus();
  if (OnFormShow)
    OnFormShow(this);
}

// Darkens afresh from Picture1 and not from the last ShownPicture; otherwise each move would
// darken what was dark already and the old box would never clear.
void TFormRectangle::SelectionBox1Moved()
{
  VisualImage->move(0, 0);
  VisualImage->resize(Picture1.size());
  // Inverse of (picture OR grey 128) outside, the picture itself inside the box.
  ShownPicture = DarkenOutside(Picture1, CropRect());
  VisualImage->setPixmap(QPixmap::fromImage(ShownPicture));
  SelectionBox1Resize();
}

void TFormRectangle::SelectionBox1Resize()
{
  const QRect box = CropRect();
  DigitalDisplayX->SetCaption(Padded(box.left()));
  DigitalDisplayY->SetCaption(Padded(box.top()));
  DigitalDisplayWidth->SetCaption(Padded(box.width()));
  DigitalDisplayHeight->SetCaption(Padded(box.height()));
}

// Moves the frame by one pixel per key release, or with Shift moves its right or bottom edge while
// the top left corner stays.
void TFormRectangle::FormKeyUp(QKeyEvent* event)
{
  QRect s = Selection();
  const bool shift = (event->modifiers() & Qt::ShiftModifier) != 0;
  bool arrow = true;
  switch (event->key()) {
  case Qt::Key_Left:
    // The width may drop below the least here; SetSelection raises it again, so at 15 a further
    // Shift+Left changes nothing.
    shift ? s.setWidth(s.width() - 1) : s.translate(-1, 0);
    break;
  case Qt::Key_Right:
    shift ? s.setWidth(s.width() + 1) : s.translate(1, 0);
    break;
  case Qt::Key_Up:
    shift ? s.setHeight(s.height() - 1) : s.translate(0, -1);
    break;
  case Qt::Key_Down:
    shift ? s.setHeight(s.height() + 1) : s.translate(0, 1);
    break;
  default:
    arrow = false;
  }
  if (arrow) {
    SetSelection(s);
    event->accept();
  }
  SelectionBox1Moved();
}

void TFormRectangle::HelpBtnClick()
{
  Help::ShowTopic("Make3Dtext");
}

// Spontaneous show events come from the window system, for example when a minimized window
// returns. Running FormShow then would throw away the user's selection and window size.
void TFormRectangle::showEvent(QShowEvent* event)
{
  QDialog::showEvent(event);
  if (!event->spontaneous())
    FormShow();
}

void TFormRectangle::keyReleaseEvent(QKeyEvent* event)
{
  FormKeyUp(event);
}

// Only presses are stopped; the release can still travel up to keyReleaseEvent, where the box
// moves. Without the filter the scroll area would also scroll on the press.
bool TFormRectangle::eventFilter(QObject* watched, QEvent* event)
{
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down)
      return true; // acted on at the release
  }
  return QDialog::eventFilter(watched, event);
}

} // namespace vm
