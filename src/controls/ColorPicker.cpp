/*
 * Runs a pop-up for choosing a colour from swatches, three channel bars or a colour dialog, and
 * reports the choice through OnColorChange. ColorValue is the current colour: SetColor stores it
 * and moves the bars to match, while BarChanged goes the other way and composes it from the bars.
 * Bar moves are reported as they happen; a swatch, an accepted dialog, Ok, Escape and a lost
 * activation end in ClosePopup, which hides the window and reports. The window is built once, in
 * the constructor, and PopupAt places and shows it.
 */
#include "controls/ColorPicker.h"

#include "controls/ControlColors.h"

#include <QColorDialog>
#include <QFrame>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <algorithm>

namespace vm {

// Stored row by row: the cell at row, column is entry row * Columns + column, and the delegate,
// SwatchClicked, SelectedSwatch and SetColor count on this order.
const std::array<TColor, TColorPicker::Columns* TColorPicker::Rows> TColorPicker::Swatches = {
    RGB(0, 0, 0),       RGB(128, 0, 0),     RGB(128, 128, 0),   RGB(0, 128, 0),
    RGB(0, 0, 128),     RGB(128, 0, 128),   RGB(0, 128, 128),   RGB(128, 128, 128),
    RGB(255, 128, 0),   RGB(192, 192, 0),   RGB(0, 192, 0),     RGB(0, 0, 192),
    RGB(192, 0, 192),   RGB(0, 192, 192),   RGB(192, 192, 192), RGB(255, 0, 0),
    RGB(255, 255, 0),   RGB(0, 255, 0),     RGB(0, 0, 255),     RGB(255, 0, 255),
    RGB(0, 255, 255),   RGB(255, 255, 255), RGB(255, 128, 128), RGB(255, 255, 192),
    RGB(192, 255, 192), RGB(128, 128, 255), RGB(255, 192, 255), RGB(192, 255, 255),
};

namespace {

constexpr int CellSize = 16;

// A tool window of its owner's window: a modal owner does not block it, and it stays above it.
constexpr Qt::WindowFlags PopupFlags =
    Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;

// Paints a swatch cell: white ground, a sunken frame round the selected cell or a grey edge
// at the bottom and right of the others, then the colour.
class TSwatchDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;

  // The selected cell is taken from the grid's current index, as the grid's selection mode is
  // NoSelection and the option's state would not show it. The delegate must have the table as its
  // parent for the cast to hold.
  void paint(QPainter* p, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override
  {
    const QRect r = option.rect;
    p->fillRect(r, Qt::white);
    const auto* grid = static_cast<const QTableWidget*>(parent());
    const bool selected = grid->currentIndex() == index;
    const QColor grey = ControlColor(clGray);
    if (selected) {
      const QRect inner = r.adjusted(1, 1, -1, -1);
      p->fillRect(inner, ControlColor(clBtnFace));
      p->setPen(grey);
      p->drawLine(inner.topLeft(), inner.topRight());
      p->drawLine(inner.topLeft(), inner.bottomLeft());
      p->setPen(Qt::black);
      p->drawRect(r.adjusted(0, 0, -1, -1));
    } else {
      p->setPen(grey);
      p->drawLine(r.bottomLeft(), r.bottomRight());
      p->drawLine(r.topRight(), r.bottomRight());
    }
    const int i = index.row() * TColorPicker::Columns + index.column();
    p->fillRect(r.adjusted(2, 2, -2, -2),
                ControlColor(TColorPicker::Swatches[static_cast<size_t>(i)]));
  }
};

QSlider* MakeBar(QWidget* parent, int x, int y)
{
  auto* bar = new QSlider(Qt::Horizontal, parent);
  bar->setGeometry(x, y, 116, 21);
  bar->setRange(0, 255);
  bar->setTickInterval(64);
  bar->setPageStep(64);
  bar->setTickPosition(QSlider::TicksBelow);
  return bar;
}

void MakeMarker(QWidget* parent, int x, int y, Qt::GlobalColor color)
{
  auto* marker = new QWidget(parent);
  marker->setGeometry(x, y, 10, 10);
  // A plain child widget does not fill its own ground unless told to, and that ground is the whole
  // marker.
  marker->setAutoFillBackground(true);
  QPalette pal = marker->palette();
  pal.setColor(QPalette::Window, color);
  marker->setPalette(pal);
}

} // namespace

TColorPicker::TColorPicker(QObject* owner) : QObject(owner)
{
  // Made without a parent, as the control it will open at is not known yet; PopupAt gives it one.
  PopupWindow = new QWidget(nullptr, PopupFlags);
  QWidget* popup = PopupWindow;
  popup->resize(136, 163);

  Panel = new QFrame(popup);
  Panel->setGeometry(0, 0, 136, 163);
  Panel->setFrameStyle(QFrame::Box | QFrame::Plain);
  Panel->setLineWidth(1);

  GridWidget = new QTableWidget(Rows, Columns, Panel);
  GridWidget->setGeometry(20, 2, 112, 64);
  GridWidget->setFrameStyle(QFrame::NoFrame);
  GridWidget->horizontalHeader()->hide();
  GridWidget->verticalHeader()->hide();
  GridWidget->horizontalHeader()->setMinimumSectionSize(1);
  GridWidget->verticalHeader()->setMinimumSectionSize(1);
  GridWidget->horizontalHeader()->setDefaultSectionSize(CellSize);
  GridWidget->verticalHeader()->setDefaultSectionSize(CellSize);
  GridWidget->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  GridWidget->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  GridWidget->setEditTriggers(QAbstractItemView::NoEditTriggers);
  GridWidget->setSelectionMode(QAbstractItemView::NoSelection);
  GridWidget->setStyleSheet(
      QStringLiteral("QTableWidget { gridline-color: %1; }").arg(ControlColor(clBtnShadow).name()));
  GridWidget->setItemDelegate(new TSwatchDelegate(GridWidget));
  // No cell is current at the start, so SelectedSwatch gives -1 until one is chosen.
  GridWidget->setCurrentIndex({});
  connect(GridWidget, &QTableWidget::cellClicked, this, &TColorPicker::SwatchClicked);

  MakeMarker(Panel, 4, 71, Qt::red);
  MakeMarker(Panel, 4, 93, Qt::green);
  MakeMarker(Panel, 4, 115, Qt::blue);
  // Red, green, blue: SetColor and BarChanged address the bars by this order.
  Bars = {MakeBar(Panel, 15, 69), MakeBar(Panel, 15, 91), MakeBar(Panel, 15, 113)};
  for (QSlider* bar : Bars)
    connect(bar, &QSlider::valueChanged, this, &TColorPicker::BarChanged);

  MoreButton = new QPushButton(QStringLiteral("More Colors..."), Panel);
  // Wider to the left where the font needs more room for the caption; the popup keeps its size.
  const int moreWidth = std::clamp(MoreButton->sizeHint().width(), 80, 103);
  // The right edge stays at 105, two pixels short of Ok: width 80 starts at x = 25, width 103 at x
  // = 2.
  MoreButton->setGeometry(105 - moreWidth, 138, moreWidth, 20);
  MoreButton->setStatusTip(QStringLiteral("Click to get a Windows's \"Colors\" dialog box."));
  connect(MoreButton, &QPushButton::clicked, this, &TColorPicker::MoreColorsClick);
  OkBtn = new QPushButton(QStringLiteral("Ok"), Panel);
  OkBtn->setGeometry(107, 138, 24, 20);
  OkBtn->setStatusTip(QStringLiteral("Click to close the panel."));
  connect(OkBtn, &QPushButton::clicked, this, &TColorPicker::ClosePopup);

  // Comes after the parts exist and before the dialog does: WatchKeys takes in the child widgets
  // it finds, and Escape inside the dialog would otherwise close the pop-up as well.
  WatchKeys(popup);
  Dialog = new QColorDialog(popup); // a window of its own: its keys are its own
}

TColorPicker::~TColorPicker()
{
  // No report from a pop-up that goes away with its picker.
  OnColorChange = nullptr;
  delete PopupWindow.data();
}

QWidget* TColorPicker::Popup() const
{
  return PopupWindow;
}

int TColorPicker::SelectedSwatch() const
{
  const QModelIndex i = GridWidget->currentIndex();
  return i.isValid() ? i.row() * Columns + i.column() : -1;
}

// Key preview: the pop-up sees Escape before whichever part has the focus.
void TColorPicker::WatchKeys(QWidget* w)
{
  w->installEventFilter(this);
  for (QWidget* child : w->findChildren<QWidget*>())
    child->installEventFilter(this);
}

bool TColorPicker::eventFilter(QObject* watched, QEvent* event)
{
  if (event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    ClosePopup();
    return true;
  }
  // The colour dialog takes the activation away while it runs, and DialogOpen keeps that from
  // closing the pop-up.
  if (watched == PopupWindow && event->type() == QEvent::WindowDeactivate && !DialogOpen)
    ClosePopup();
  return QObject::eventFilter(watched, event);
}

void TColorPicker::SetColor(TColor c)
{
  ColorValue = c;
  const TColor rgb = ColorToRGB(c);
  // Each setValue that changes a bar calls BarChanged at once. Going from black to (255, 128, 0),
  // the first would otherwise store (255, 0, 0) and, with the pop-up visible, report it.
  Updating = true;
  Bars[0]->setValue(GetRValue(rgb));
  Bars[1]->setValue(GetGValue(rgb));
  Bars[2]->setValue(GetBValue(rgb));
  Updating = false;
  for (size_t i = 0; i < Swatches.size(); ++i)
    if (Swatches[i] == c) {
      GridWidget->setCurrentCell(static_cast<int>(i) / Columns, static_cast<int>(i) % Columns);
      break;
    }
}

void TColorPicker::BarChanged()
{
  if (Updating)
    return;
  ColorValue = RGB(static_cast<uint8_t>(Bars[0]->value()), static_cast<uint8_t>(Bars[1]->value()),
                   static_cast<uint8_t>(Bars[2]->value()));
  if (PopupWindow && PopupWindow->isVisible() && OnColorChange)
    OnColorChange(this, ColorValue);
}

void TColorPicker::SwatchClicked(int row, int column)
{
  SetColor(Swatches[static_cast<size_t>(row * Columns + column)]);
  ClosePopup();
}

void TColorPicker::MoreColorsClick()
{
  Dialog->setCurrentColor(ToQColor(ColorValue));
  DialogOpen = true;
  const bool ok = Dialog->exec() == QDialog::Accepted;
  DialogOpen = false;
  // A cancelled dialog leaves the colour as it was and does not close the pop-up.
  if (!ok)
    return;
  SetColor(FromQRgb(Dialog->currentColor().rgb()));
  ClosePopup();
}

void TColorPicker::ClosePopup()
{
  // Escape, Ok and a lost activation may follow one another; report the colour once.
  if (!PopupWindow || !PopupWindow->isVisible())
    return;
  // Hidden before the report, so a call back into ClosePopup from the handler or from the
  // deactivation stops at the test above.
  PopupWindow->hide();
  if (OnColorChange)
    OnColorChange(this, ColorValue);
}

// Puts the pop-up's top left corner at the middle of the control, moved left or up where it would
// leave the desktop. The flags are passed again with the new parent, as setParent without them
// would make the pop-up an ordinary child widget.
void TColorPicker::PopupAt(QWidget* control)
{
  QWidget* popup = PopupWindow;
  if (!popup)
    return;
  // A parentless window would be blocked by the owner's modal loop: clicks, drags and keys
  // would never reach it.
  if (QWidget* owner = control->window(); popup->parentWidget() != owner)
    popup->setParent(owner, PopupFlags);
  QPoint p = control->mapToGlobal(QPoint(control->width() / 2, control->height() / 2));
  const QScreen* screen = QGuiApplication::screenAt(p);
  // screenAt gives null for a point outside every screen, as when the control's middle is off the
  // desktop.
  if (!screen)
    screen = QGuiApplication::primaryScreen();
  const QRect desk = screen->virtualGeometry();
  // right() is the last pixel inside, hence the + 1. With right() at 1919 and a 136 wide pop-up, x
  // = 1850 becomes 1920 - 136 = 1784.
  if (p.x() + popup->width() > desk.right() + 1)
    p.setX(desk.right() + 1 - popup->width());
  if (p.y() + popup->height() > desk.bottom() + 1)
    p.setY(desk.bottom() + 1 - popup->height());
  popup->move(p);
  popup->show();
  // A window that was never active gets no WindowDeactivate, which is what closes the pop-up when
  // the user clicks elsewhere.
  popup->activateWindow();
}

} // namespace vm
