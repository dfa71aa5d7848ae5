/*
 * Shows a modal window in which 3D text is designed, and turns the confirmed design into a BMP
 * image and two updated records. The constructor builds the pages and binds their controls to
 * Scene, then FormCreate gives both their starting values. Control changes write into Scene and
 * call Redraw, which only marks the view as stale; the next paint renders the scene once.
 * LoadRecords, and DrivenByCaller with it, must be set before the window is first shown, because
 * FormShow takes the window's size and place from the records. OkBtnClick renders without axes,
 * lets the user select a part, crops it, stores both records, passes the image to OnResultImage
 * and accepts.
 */
#include "glyphon/LightModule.h"

#include "controls/BitmapButton.h"
#include "controls/BusyCursor.h"
#include "controls/Cursors.h"
#include "controls/DigitalDisplay.h"
#include "controls/OpenGraphicDialog.h"
#include "controls/WPopOutFntCBox.h"
#include "engine/utils/Utils.h"
#include "glyphon/RectangleChoose.h"
#include "glyphon/TextureLoading.h"
#include "platform/Graphics.h"
#include "platform/Help.h"
#include "platform/MessageBox.h"
#include "platform/Streams.h"
#include "platform/widgets/WindowPlacement.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QFileInfo>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <charconv>
#include <cmath>
#include <optional>

namespace vm {

namespace {

constexpr int TopBarHeight = 26;
constexpr int BottomBarHeight = 30;
constexpr int PageControlWidth = 226;
constexpr int PreviewSize = 96;
// Milliseconds between two zoom steps while a mouse button is held.
constexpr int ZoomInterval = 100;
// In steps of the camera's Z bar, which holds hundredths: 10 moves the camera by 0.1.
constexpr int ZoomStep = 10;
// Used by LoadRecords when the stored depth is no number; a finite depth is clamped to the limits
// below instead.
constexpr double DefaultDepth = 0.15;
constexpr double MinDepth = 0.01, MaxDepth = 3.0;

const char* const TextureFilter =
    "All Supported Formats|*.bmp;*.gif;*.jpg;*.avi|Windows Bitmap (*.bmp)|*.bmp|CompuServe "
    "Bitmap (*.gif)|*.gif|JPEG Bitmap (*.jpg)|*.jpg|Video for Windows (*.avi)|*.avi|All "
    "Files|*.*";

// A picture control that reports clicks.
class TClickLabel : public QLabel {
public:
  using QLabel::QLabel;
  std::function<void()> OnClick;

protected:
  void mousePressEvent(QMouseEvent* event) override
  {
    if (event->button() == Qt::LeftButton && OnClick)
      OnClick();
  }
};

// The enlarged texture: any key closes it.
class TPreviewForm : public QDialog {
public:
  explicit TPreviewForm(QWidget* parent) : QDialog(parent, Qt::Tool) {}

protected:
  void keyPressEvent(QKeyEvent*) override { accept(); }
};

// A scroll bar's position for a stored value: a value that is no number keeps the bar where it
// is (its default on a new window), any other is clamped to the bar's range before rounding.
void LoadPosition(QScrollBar* bar, double position)
{
  if (!std::isfinite(position))
    return;
  // Clamping comes before the cast because converting a double outside the range of int is
  // undefined. On a bar from -1200 to 1200 a stored 5000.4 becomes 1200, and 123.45 becomes 123.
  position = std::clamp(position, static_cast<double>(bar->minimum()),
                        static_cast<double>(bar->maximum()));
  bar->setValue(static_cast<int>(std::nearbyint(position)));
}

// The red, green and blue bytes of a stored colour (0x00BBGGRR as a double); nullopt when it is
// no number.
std::optional<std::array<int, 3>> StoredColor(double value)
{
  if (!std::isfinite(value))
    return std::nullopt;
  // The clamp keeps the cast to 32 bits defined: a negative value gives black. 16711680 is
  // 0xFF0000, so red and green are 0 and blue is 255. The top byte is ignored.
  const auto c = static_cast<uint32_t>(std::nearbyint(std::clamp(value, 0.0, 4294967295.0)));
  return std::array<int, 3>{static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                            static_cast<int>((c >> 16) & 0xFF)};
}

// The depth box's text as a number, '.' and ',' both taken as the decimal separator.
std::optional<double> DepthOf(const QString& text)
{
  // The parse must use up the whole text. "0,15" becomes 0.15, while "1,234.5" turns into
  // "1.234.5", stops at the second point and gives nullopt.
  std::string s = text.trimmed().toStdString();
  for (char& c : s)
    if (c == ',')
      c = '.';
  // from_chars takes a leading minus but no plus, so one plus is removed here.
  if (!s.empty() && s[0] == '+')
    s.erase(0, 1);
  double v = 0.0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  // The finite test is needed as well, because from_chars also accepts words such as "inf" and
  // "nan".
  if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(v))
    return std::nullopt;
  return v;
}

// Drops the zeros at the end, so that "0.10" shows as "0.1". The result goes into the depth box,
// whose change handler parses it again with DepthOf.
QString DepthText(double depth)
{
  std::string text = FloatToShort(10, 2, depth);
  while (!text.empty() && text.back() == '0')
    text.pop_back();
  return QString::fromStdString(text);
}

// The kind is the tab's index in the constructor's list of pages, so both must be reordered
// together. Any index past 4 gets the ticks of the options page.
QIcon TabIcon(int kind)
{
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::black);
  switch (kind) {
  case 0: // lights: a bulb
    p.setBrush(QColor(255, 230, 80));
    p.drawEllipse(QRectF(3, 1, 10, 10));
    p.setBrush(Qt::gray);
    p.drawRect(QRectF(5.5, 11, 5, 4));
    break;
  case 1: // text
    p.setFont(QFont("Liberation Serif", 12, QFont::Bold));
    p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, "T");
    break;
  case 2: // camera
    p.setBrush(Qt::darkGray);
    p.drawRect(QRectF(1, 5, 11, 8));
    p.drawPolygon(QPolygonF({QPointF(12, 9), QPointF(15, 6), QPointF(15, 12)}));
    break;
  case 3: { // material: a shaded ball
    QRadialGradient g(QPointF(6, 6), 8);
    g.setColorAt(0, Qt::white);
    g.setColorAt(1, QColor(60, 90, 200));
    p.setBrush(g);
    p.drawEllipse(QRectF(1, 1, 14, 14));
    break;
  }
  case 4: // texture: a checker
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x)
        p.fillRect(QRectF(x * 4, y * 4, 4, 4), (x + y) % 2 ? QColor(150, 90, 40) : Qt::yellow);
    break;
  default: // options: ticks
    p.drawRect(QRectF(1.5, 1.5, 13, 13));
    p.drawLine(QPointF(4, 8), QPointF(7, 11));
    p.drawLine(QPointF(7, 11), QPointF(12, 4));
    break;
  }
  return QIcon(pm);
}

// The scroll area takes ownership of the page. The page follows the area's width and there is no
// horizontal bar, so its contents must fit the fixed width of the page control; only extra height
// can be scrolled to.
QWidget* Scrolled(QWidget* page)
{
  auto* area = new QScrollArea;
  area->setWidget(page);
  area->setWidgetResizable(true);
  area->setFrameShape(QFrame::NoFrame);
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  return area;
}

} // namespace

// --- the view

TVisView::TVisView(QWidget* parent) : QWidget(parent)
{
  // Qt no longer clears the background before painting, so paintEvent has to cover the widget
  // itself: with the picture, or with black when there is none.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(1, 1);
}

// Nothing is rendered here. Several calls before the next paint lead to one render, which is why
// handlers may call this freely, even three times for one chosen colour.
void TVisView::Redraw()
{
  Pending = true;
  update();
}

// Renders only when something changed or the widget's size differs from the last picture, so plain
// repaints, as after being uncovered, reuse the image.
const QImage& TVisView::Picture()
{
  if (Pending || Shown.size() != size()) {
    // Cleared before rendering, so that a Redraw made while OnRender runs is kept for the next
    // paint instead of being wiped out afterwards.
    Pending = false;
    if (OnRender)
      Shown = OnRender(width(), height());
  }
  return Shown;
}

void TVisView::paintEvent(QPaintEvent*)
{
  QPainter p(this);
  const QImage& picture = Picture();
  if (picture.isNull())
    p.fillRect(rect(), Qt::black);
  else
    p.drawImage(0, 0, picture);
}

void TVisView::resizeEvent(QResizeEvent*)
{
  // No update call is needed here, as Qt follows the resize with a paint.
  Pending = true;
}

void TVisView::mousePressEvent(QMouseEvent* event)
{
  if (OnMouseDown)
    OnMouseDown(event);
}

void TVisView::mouseMoveEvent(QMouseEvent* event)
{
  if (OnMouseMove)
    OnMouseMove(event);
}

void TVisView::mouseReleaseEvent(QMouseEvent* event)
{
  if (OnMouseUp)
    OnMouseUp(event);
}

// --- building the window

namespace {

// The bar has no parent yet; the layout it is added to gives it one. Its range is set before
// anything is connected, so a start value pushed up to the minimum, as 1 for the texture scales,
// reaches no handler.
QScrollBar* MakeBar(const QString& name, int min, int max, int large = 10, int small = 1)
{
  auto* bar = new QScrollBar(Qt::Horizontal);
  bar->setObjectName(name);
  bar->setRange(min, max);
  bar->setPageStep(large);
  bar->setSingleStep(small);
  bar->setMinimumWidth(100);
  return bar;
}

QLineEdit* MakeEdit(const QString& name)
{
  auto* edit = new QLineEdit;
  edit->setObjectName(name);
  edit->setFixedWidth(48);
  return edit;
}

// The bar's change puts the property and the position into the box; the box's change (and its
// exit, where asked) puts its number into the bar, which keeps it in range.
void Bind(QScrollBar* bar, QLineEdit* edit, std::function<void(int)> apply, bool onExit = false)
{
  // Bar and box set each other, and the loop ends because both signal only real changes. Typing
  // 300 into a box for 0 to 255 moves the bar to 3, 30 and then 255; that last change rewrites the
  // box as "255", which sets the bar to the value it already has, and nothing more is sent.
  QObject::connect(bar, &QScrollBar::valueChanged, bar, [edit, apply](int position) {
    apply(position);
    edit->setText(QString::number(position));
  });
  const auto fromBox = [bar, edit] { bar->setValue(ShortToInt(edit->text().toStdString())); };
  // The bar is the context object of these connections, so they end with it. Both controls belong
  // to the same row and live equally long.
  QObject::connect(edit, &QLineEdit::textChanged, bar, fromBox);
  if (onExit)
    QObject::connect(edit, &QLineEdit::editingFinished, bar, fromBox);
  // The box gets the bar's starting value without apply being called: the bar does not move, so
  // the scene keeps its own value until FormCreate or LoadRecords sets the bar.
  edit->setText(QString::number(bar->value()));
}

// One "X:" row of a group: label, bar, box.
void AddRow(QGridLayout* grid, const QString& caption, QScrollBar* bar, QLineEdit* edit)
{
  // Appends below the rows already there, so the order of the calls is the order on the page.
  const int row = grid->rowCount();
  auto* label = new QLabel(caption);
  label->setBuddy(edit);
  grid->addWidget(label, row, 0);
  grid->addWidget(bar, row, 1);
  grid->addWidget(edit, row, 2);
}

// Rows "X:", "Y:", "Z:" of bars "ScrollBar<mid>X<tail>" with boxes "Edit<mid>X<tail>" (or rows
// "R:", "G:", "B:" of "ScrollBar<mid>Red<tail>" and so on).
struct TAxisRows {
  // Index 0, 1 and 2 stand for X, Y and Z, or for red, green and blue. The same index reaches
  // apply as the axis, and there it indexes the scene's arrays.
  std::array<QScrollBar*, 3> Bars{};
  std::array<QLineEdit*, 3> Edits{};

  // Copies the pointers into the form's named fields. It owns nothing: the rows object is a local
  // of the page builder, while the widgets stay with their layout.
  void Unpack(QScrollBar*& x, QScrollBar*& y, QScrollBar*& z, QLineEdit*& ex, QLineEdit*& ey,
              QLineEdit*& ez) const
  {
    x = Bars[0], y = Bars[1], z = Bars[2];
    ex = Edits[0], ey = Edits[1], ez = Edits[2];
  }
  // Binds each row to apply(axis, position), the boxes also on exit where asked.
  void Bind(const std::function<void(std::size_t, int)>& apply, bool onExit = false) const
  {
    // The free Bind needs its namespace here because the member of the same name hides it. The
    // axis is captured by value, since the loop variable is gone when the bars move.
    for (std::size_t k = 0; k < 3; ++k)
      vm::Bind(
          Bars[k], Edits[k], [apply, k](int p) { apply(k, p); }, onExit);
  }
};

const std::array<const char*, 3> Axes{"X", "Y", "Z"};
const std::array<const char*, 3> Channels{"Red", "Green", "Blue"};

// The object names are put together from the parts: "1", "X" and "Pos" give ScrollBar1XPos and
// Edit1XPos. The label takes only the first letter, so "Red" shows as "R:".
TAxisRows AddAxisRows(QGridLayout* grid, const QString& mid, const QString& tail, int min, int max,
                      const std::array<const char*, 3>& names = Axes)
{
  TAxisRows rows;
  for (std::size_t k = 0; k < 3; ++k) {
    const QString name = QString::fromLatin1(names[k]);
    rows.Bars[k] = MakeBar("ScrollBar" + mid + name + tail, min, max);
    rows.Edits[k] = MakeEdit("Edit" + mid + name + tail);
    AddRow(grid, name.left(1) + ":", rows.Bars[k], rows.Edits[k]);
  }
  return rows;
}

// The grid is handed back through the reference, so one variable can serve for several groups in
// turn. The middle column stretches: the bar takes the spare width, label and box keep theirs.
QGroupBox* Group(const QString& caption, QGridLayout*& grid)
{
  auto* box = new QGroupBox(caption);
  grid = new QGridLayout(box);
  grid->setContentsMargins(4, 2, 4, 2);
  grid->setVerticalSpacing(2);
  grid->setColumnStretch(1, 1);
  return box;
}

TBitmapButton* MakeColorButton(const QString& name)
{
  auto* button = new TBitmapButton;
  button->setObjectName(name);
  button->setFixedSize(40, 20);
  return button;
}

} // namespace

TLightForm1::TLightForm1(QWidget* parent) : QDialog(parent)
{
  setObjectName("LightForm1");
  setWindowTitle("3D Text");
  // Modal over the builder, whose floating tool windows stay on top: so must the designer, or
  // they would cover it.
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint |
                 Qt::WindowStaysOnTopHint);
  setMinimumSize(500, 440);
  resize(T3DTextOptionsRecord::DefaultWindowWidth, T3DTextOptionsRecord::DefaultWindowHeight);

  auto* top = new QWidget;
  top->setFixedHeight(TopBarHeight);
  // The view does not exist yet at this point, and the top bar's handlers call Redraw on it. So
  // nothing in BuildTopBar may change a control after its signal has been connected.
  BuildTopBar(top);

  VisView1 = new TVisView;
  VisView1->setObjectName("VisView1");
  VisView1->OnRender = [this](int w, int h) { return VisView1Render(w, h); };
  VisView1->OnMouseDown = [this](QMouseEvent* e) { VisView1MouseDown(e); };
  VisView1->OnMouseMove = [this](QMouseEvent* e) { VisView1MouseMove(e); };
  VisView1->OnMouseUp = [this](QMouseEvent* e) { VisView1MouseUp(e); };

  MainPageControl = new QTabWidget;
  MainPageControl->setObjectName("MainPageControl");
  MainPageControl->setFixedWidth(PageControlWidth);
  MainPageControl->setIconSize(QSize(16, 16));
  // Icon tabs 26 pixels wide; the light pages' own tabs keep their captions.
  MainPageControl->tabBar()->setStyleSheet("QTabBar::tab { min-width: 18px; max-width: 26px; }");
  // A second row of tabs inside the first page, one per light. The page index is also the index
  // into Scene.Lights and Lights.
  LightsPageControl = new QTabWidget;
  LightsPageControl->setObjectName("LightsPageControl");
  for (int i = 0; i < 3; ++i)
    LightsPageControl->addTab(Scrolled(BuildLightPage(i)), QStringList{"1-st", "2-nd", "3-rd"}[i]);
  // The position in this list picks the icon from TabIcon. The tabs have no caption, so the name
  // here appears only as the tool tip.
  const std::pair<QWidget*, QString> pages[] = {{LightsPageControl, "Lights"},
                                                {Scrolled(BuildTextPage()), "Text"},
                                                {Scrolled(BuildCameraPage()), "Camera"},
                                                {Scrolled(BuildMaterialPage()), "Material"},
                                                {Scrolled(BuildTexturePage()), "Texture"},
                                                {Scrolled(BuildOptionsPage()), "Options"}};
  for (int i = 0; i < 6; ++i) {
    MainPageControl->addTab(pages[i].first, TabIcon(i), QString());
    MainPageControl->setTabToolTip(i, pages[i].second);
  }

  auto* middle = new QHBoxLayout;
  middle->setContentsMargins(0, 0, 0, 0);
  middle->setSpacing(2);
  middle->addWidget(VisView1, 1);
  middle->addWidget(MainPageControl);

  auto* bottom = new QWidget;
  bottom->setFixedHeight(BottomBarHeight);
  auto* buttons = new QHBoxLayout(bottom);
  buttons->setContentsMargins(4, 2, 4, 2);
  OkBtn = new QPushButton("&Ok");
  OkBtn->setObjectName("OkBtn");
  // Enter presses this button, unless the control with the focus takes the key itself.
  OkBtn->setDefault(true);
  CancelBtn = new QPushButton("&Cancel");
  CancelBtn->setObjectName("CancelBtn");
  HelpBtn = new QPushButton("&Help");
  HelpBtn->setObjectName("HelpBtn");
  buttons->addStretch(1);
  buttons->addWidget(OkBtn);
  buttons->addWidget(CancelBtn);
  buttons->addWidget(HelpBtn);
  connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  connect(HelpBtn, &QPushButton::clicked, this, [this] { HelpBtnClick(); });

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->setSpacing(2);
  layout->addWidget(top);
  layout->addLayout(middle, 1);
  layout->addWidget(bottom);

  ZoomTimer = new QTimer(this);
  ZoomTimer->setInterval(ZoomInterval);
  connect(ZoomTimer, &QTimer::timeout, this, [this] { ZoomTimerTimer(); });

  // A replaceable function, so the colour buttons do not depend on this dialog. It must return
  // false and leave the colour untouched when nothing was chosen; the callers then change nothing.
  ChooseColor = [this](QColor& color) {
    const QColor chosen = QColorDialog::getColor(color, this);
    if (!chosen.isValid())
      return false;
    color = chosen;
    return true;
  };
  // Last, because it writes to controls on every page and redraws the view, all of which must
  // exist by now.
  FormCreate();
}

TLightForm1::~TLightForm1()
{
  // Also covers a window that is destroyed without a close event. If closeEvent has already
  // disconnected the clipboard, a second disconnect finds nothing to do.
  FormClose();
}

void TLightForm1::BuildTopBar(QWidget* bar)
{
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(2, 0, 2, 0);
  row->setSpacing(4);
  const auto label = [&](const QString& text, QWidget* buddy) {
    auto* l = new QLabel(text);
    l->setBuddy(buddy);
    row->addWidget(l);
    row->addWidget(buddy);
  };
  EditNewText = new QLineEdit;
  EditNewText->setObjectName("EditNewText");
  // The same limit as First255 applies when the text goes into the record, so what was typed here
  // is not cut later.
  EditNewText->setMaxLength(255);
  label("Text:", EditNewText);
  row->setStretchFactor(EditNewText, 1);
  ComboBoxDepth = new QComboBox;
  ComboBoxDepth->setObjectName("ComboBoxDepth");
  ComboBoxDepth->setEditable(true);
  // A typed depth is used but does not become a new entry of the list when Enter is pressed.
  ComboBoxDepth->setInsertPolicy(QComboBox::NoInsert);
  ComboBoxDepth->setFixedWidth(64);
  label("Depth:", ComboBoxDepth);
  FontsList = new TWPopOutFntCBox;
  FontsList->setObjectName("FontsList");
  FontsList->setToolTip("Font");
  FontsList->TrueTypeOnly = true;
  FontsList->MoveUsedToTop = true;
  FontsList->SetPopUpHeight(75);
  FontsList->setMinimumWidth(120);
  label("Font:", FontsList);
  const auto tool = [&](const QString& name, const QString& hint, const QString& text) {
    auto* b = new QToolButton;
    b->setObjectName(name);
    b->setToolTip(hint);
    b->setText(text);
    b->setFixedSize(22, 22);
    row->addWidget(b);
    return b;
  };
  Bold_TextButton = tool("Bold_TextButton", "Bold", "B");
  Bold_TextButton->setCheckable(true);
  Bold_TextButton->setFont(QFont(font().family(), font().pointSize(), QFont::Bold));
  Italic_Font_Button = tool("Italic_Font_Button", "Italic", "I");
  Italic_Font_Button->setCheckable(true);
  QFont italic = font();
  italic.setItalic(true);
  Italic_Font_Button->setFont(italic);
  SpeedButtonFontSelect =
      tool("SpeedButtonFontSelect", "Font Pitch, Family and Language Script", "F");
  CameraZoomButton = tool("CameraZoomButton", "Camera Zoom", "Z");
  CameraZoomButton->setCheckable(true);
  // The button shows the same picture that the pointer takes on over the view while zooming is
  // switched on.
  CameraZoomButton->setIcon(QIcon(ControlCursor(crZoom).pixmap()));

  // The signals are connected after the controls have been set up, so that none of the settings
  // above runs a handler.
  connect(EditNewText, &QLineEdit::textChanged, this, [this] { EditNewTextChange(); });
  connect(ComboBoxDepth, &QComboBox::editTextChanged, this, [this] { ComboBoxDepthChange(); });
  FontsList->OnChange = [this](TWPopOutFntCBox*) { FontsListChange(); };
  connect(Bold_TextButton, &QToolButton::clicked, this, [this] { Bold_TextButtonClick(); });
  connect(Italic_Font_Button, &QToolButton::clicked, this, [this] { Italic_Font_ButtonClick(); });
  connect(SpeedButtonFontSelect, &QToolButton::clicked, this,
          [this] { SpeedButtonFontSelectClick(); });
  connect(CameraZoomButton, &QToolButton::clicked, this, [this] { CameraZoomButtonClick(); });
}

QWidget* TLightForm1::BuildLightPage(int i)
{
  TLightControls& c = Lights[static_cast<std::size_t>(i)];
  // The functions bound below keep this reference, so the light must stay at the same address for
  // as long as the form lives.
  TVisLight& light = Scene.Lights[static_cast<std::size_t>(i)];
  const QString n = QString::number(i + 1);
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(2, 2, 2, 2);
  column->setSpacing(2);

  auto* kinds = new QWidget;
  // Two kinds a row, so that the four of lights 2 and 3 fit the page's width.
  auto* kindGrid = new QGridLayout(kinds);
  kindGrid->setContentsMargins(0, 0, 0, 0);
  int kindCount = 0;
  const auto kind = [&](const QString& name, const QString& caption) {
    auto* b = new QRadioButton(caption);
    b->setObjectName("Light" + n + name);
    // Filled from left to right: the third button, count 2, goes to row 1, column 0, and the
    // fourth to row 1, column 1.
    kindGrid->addWidget(b, kindCount / 2, kindCount % 2);
    ++kindCount;
    connect(b, &QRadioButton::clicked, this, [this, i] { LightTypeClick(i); });
    return b;
  };
  c.TypePointButton = kind("TypePointButton", "&Omni");
  c.TypeDirectButton = kind("TypeDirectButton", "&Direct");
  c.TypeSpotButton = kind("TypeSpotButton", "&Spot");
  // The first light has no such button and cannot be switched off here. LightKindShown tests the
  // pointer, and code that checks this button must first make sure that i is above 0.
  if (i > 0)
    c.TypeOffButton = kind("TypeOffButton", "&Off");
  // The buttons are connected to clicked, which setChecked does not send, so LightTypeClick does
  // not run while the page is still being built.
  c.TypePointButton->setChecked(true);
  column->addWidget(kinds);

  auto* colorRow = new QHBoxLayout;
  c.ColorLabel = new QLabel("Color:");
  c.ColorButton = MakeColorButton("Light" + n + "ColorButton");
  colorRow->addWidget(c.ColorLabel);
  colorRow->addWidget(c.ColorButton);
  colorRow->addStretch(1);
  column->addLayout(colorRow);
  connect(c.ColorButton, &TBitmapButton::clicked, this, [this, i] { LightColorButtonClick(i); });
  QGridLayout* grid = nullptr;
  auto* colors = Group(QString(), grid);
  colors->setFlat(true);
  const TAxisRows channels = AddAxisRows(grid, n, "", 0, 255, Channels);
  channels.Unpack(c.Red, c.Green, c.Blue, c.EditRed, c.EditGreen, c.EditBlue);
  column->addWidget(colors);

  QGridLayout* dirGrid = nullptr;
  auto* direction = Group(QString(), dirGrid);
  direction->setFlat(true);
  c.DirectionLabel = new QLabel("Direction:");
  column->addWidget(c.DirectionLabel);
  // Hundredths again: -100 to 100 stands for components from -1 to 1. The positions below reach
  // from -12 to 12 in the same way.
  const TAxisRows directions = AddAxisRows(dirGrid, n, "", -100, 100);
  directions.Unpack(c.X, c.Y, c.Z, c.EditX, c.EditY, c.EditZ);
  column->addWidget(direction);

  c.SpreadLabel = new QLabel("Spread Angle:");
  column->addWidget(c.SpreadLabel);
  QGridLayout* spreadGrid = nullptr;
  auto* spread = Group(QString(), spreadGrid);
  spread->setFlat(true);
  c.C = MakeBar("ScrollBar" + n + "C", 0, 90);
  c.EditC = MakeEdit("Edit" + n + "C");
  AddRow(spreadGrid, "", c.C, c.EditC);
  column->addWidget(spread);

  c.PositionLabel = new QLabel("Position:");
  column->addWidget(c.PositionLabel);
  QGridLayout* posGrid = nullptr;
  auto* position = Group(QString(), posGrid);
  position->setFlat(true);
  const TAxisRows positions = AddAxisRows(posGrid, n, "Pos", -1200, 1200);
  positions.Unpack(c.XPos, c.YPos, c.ZPos, c.EditXPos, c.EditYPos, c.EditZPos);
  column->addWidget(position);
  column->addStretch(1);

  // Bound after Unpack, because ApplyLightColor reads all three bars through the form's fields. It
  // needs no axis: whichever bar moved, the whole colour is put together again.
  channels.Bind([this, i](std::size_t, int) { ApplyLightColor(i); }, true);
  directions.Bind(
      [this, &light](std::size_t k, int p) {
        light.Direction[k] = p / PositionScale;
        Redraw();
      },
      true);
  positions.Bind(
      [this, &light](std::size_t k, int p) {
        light.Position[k] = p / PositionScale;
        Redraw();
      },
      true);
  Bind(
      c.C, c.EditC,
      [this, &light](int p) {
        // The angle goes over as it is, without the scale that directions and positions use.
        light.SpreadAngle = p;
        Redraw();
      },
      true);
  return page;
}

QWidget* TLightForm1::BuildTextPage()
{
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(2, 2, 2, 2);
  QGridLayout* grid = nullptr;
  column->addWidget(Group("Position:", grid));
  const TAxisRows position = AddAxisRows(grid, "Text", "", -1200, 1200);
  position.Unpack(ScrollBarTextX, ScrollBarTextY, ScrollBarTextZ, EditTextX, EditTextY, EditTextZ);
  column->addWidget(Group("Rotation:", grid));
  const TAxisRows rotation = AddAxisRows(grid, "TextRot", "", -180, 180);
  rotation.Unpack(ScrollBarTextRotX, ScrollBarTextRotY, ScrollBarTextRotZ, EditTextRotX,
                  EditTextRotY, EditTextRotZ);
  column->addStretch(1);
  // Bars hold whole numbers, so positions are kept in hundredths: bar position 150 is 1.5 in the
  // scene. Rotations are taken one to one.
  position.Bind([this](std::size_t k, int p) {
    Scene.Text.Position[k] = p / PositionScale;
    Redraw();
  });
  rotation.Bind([this](std::size_t k, int p) {
    Scene.Text.Rotation[k] = p;
    Redraw();
  });
  return page;
}

QWidget* TLightForm1::BuildCameraPage()
{
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(2, 2, 2, 2);
  QGridLayout* grid = nullptr;
  column->addWidget(Group("Position:", grid));
  const TAxisRows position = AddAxisRows(grid, "Camera", "", -1200, 1200);
  position.Unpack(ScrollBarCameraX, ScrollBarCameraY, ScrollBarCameraZ, EditCameraX, EditCameraY,
                  EditCameraZ);
  // The distance needs far more room than the sideways position: -20000 to 20000 gives -200 to
  // 200. The range is widened before Bind connects the bar.
  ScrollBarCameraZ->setRange(-20000, 20000);
  ScrollBarCameraZ->setPageStep(100);
  column->addWidget(Group("Rotation:", grid));
  const TAxisRows rotation = AddAxisRows(grid, "CameraRot", "", -180, 180);
  rotation.Unpack(ScrollBarCameraRotX, ScrollBarCameraRotY, ScrollBarCameraRotZ, EditCameraRotX,
                  EditCameraRotY, EditCameraRotZ);
  auto* angleRow = new QHBoxLayout;
  CameraFOVSpin = new QSpinBox;
  CameraFOVSpin->setObjectName("CameraFOVSpin");
  // Raises the spin box from 0 to 1 before its signal is connected, so the scene's own view angle
  // is not overwritten and FormCreate can still read it.
  CameraFOVSpin->setRange(1, 180);
  auto* angleLabel = new QLabel("View Angle:");
  angleLabel->setBuddy(CameraFOVSpin);
  angleRow->addWidget(angleLabel);
  angleRow->addWidget(CameraFOVSpin);
  angleRow->addStretch(1);
  column->addLayout(angleRow);
  column->addStretch(1);

  position.Bind([this](std::size_t k, int p) {
    Scene.Camera.Position[k] = p / PositionScale;
    // Far from the text the small step grows, so that the arrows still move the camera.
    if (k == 2)
      ScrollBarCameraZ->setSingleStep(p >= 50 || p <= -50 ? 10 : 1);
    Redraw();
  });
  rotation.Bind([this](std::size_t k, int p) {
    Scene.Camera.Rotation[k] = p;
    Redraw();
  });
  connect(CameraFOVSpin, &QSpinBox::valueChanged, this, [this](int angle) {
    Scene.Camera.ViewAngle = angle;
    Redraw();
  });
  return page;
}

QWidget* TLightForm1::BuildMaterialPage()
{
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(2, 2, 2, 2);
  CheckBoxMaterial = new QCheckBox("Material");
  CheckBoxMaterial->setObjectName("CheckBoxMaterial");
  column->addWidget(CheckBoxMaterial);
  auto* colorRow = new QHBoxLayout;
  colorRow->addWidget(new QLabel("Emission Color:"));
  LightMaterialColorButton = MakeColorButton("LightMaterialColorButton");
  colorRow->addWidget(LightMaterialColorButton);
  colorRow->addStretch(1);
  column->addLayout(colorRow);
  QGridLayout* grid = nullptr;
  auto* colors = Group(QString(), grid);
  colors->setFlat(true);
  const TAxisRows channels = AddAxisRows(grid, "Material", "", 0, 255, Channels);
  channels.Unpack(ScrollBarMaterialRed, ScrollBarMaterialGreen, ScrollBarMaterialBlue,
                  EditMaterialRed, EditMaterialGreen, EditMaterialBlue);
  column->addWidget(colors);
  QGridLayout* shineGrid = nullptr;
  auto* shine = Group("Shininess:", shineGrid);
  ScrollBarMaterialShininess = MakeBar("ScrollBarMaterialShininess", 0, 100);
  EditMaterialShininess = MakeEdit("EditMaterialShininess");
  AddRow(shineGrid, "", ScrollBarMaterialShininess, EditMaterialShininess);
  column->addWidget(shine);
  column->addStretch(1);

  // The handler rebuilds the colour from the three bars, so they must already be unpacked into the
  // form's fields.
  channels.Bind([this](std::size_t, int) { ApplyMaterialColor(); });
  Bind(ScrollBarMaterialShininess, EditMaterialShininess, [this](int p) {
    // The scale runs backwards: bar 0 gives 128, bar 100 gives 0, and bar 25 gives 0.75 * 128 =
    // 96. FormCreate and LoadRecords use the inverse, (128 - value) / 128 * 100.
    Scene.Material.Shininess = std::nearbyint((100 - p) / 100.0 * 128);
    Redraw();
  });
  connect(CheckBoxMaterial, &QCheckBox::clicked, this, [this] { CheckBoxMaterialClick(); });
  connect(LightMaterialColorButton, &TBitmapButton::clicked, this,
          [this] { MaterialColorButtonClick(); });
  return page;
}

QWidget* TLightForm1::BuildTexturePage()
{
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(2, 2, 2, 2);
  CheckBoxTexture = new QCheckBox("Texture");
  CheckBoxTexture->setObjectName("CheckBoxTexture");
  column->addWidget(CheckBoxTexture);

  TexturePreviewPanel = new QFrame;
  TexturePreviewPanel->setObjectName("TexturePreviewPanel");
  static_cast<QFrame*>(TexturePreviewPanel)->setFrameShape(QFrame::StyledPanel);
  auto* previewRow = new QHBoxLayout(TexturePreviewPanel);
  auto* image = new TClickLabel;
  ImageTexture = image;
  ImageTexture->setObjectName("ImageTexture");
  ImageTexture->setFixedSize(PreviewSize, PreviewSize);
  ImageTexture->setAlignment(Qt::AlignCenter);
  image->OnClick = [this] { ImageTextureClick(); };
  previewRow->addWidget(ImageTexture);
  auto* buttons = new QVBoxLayout;
  SpeedButtonTextureLoad = new QToolButton;
  SpeedButtonTextureLoad->setObjectName("SpeedButtonTextureLoad");
  SpeedButtonTextureLoad->setToolTip("Load Texture from File");
  SpeedButtonTextureLoad->setText("...");
  PasteBtn = new QToolButton;
  PasteBtn->setObjectName("PasteBtn");
  PasteBtn->setToolTip("Paste Texture from Clipboard");
  PasteBtn->setText("Paste");
  buttons->addWidget(SpeedButtonTextureLoad);
  buttons->addWidget(PasteBtn);
  buttons->addStretch(1);
  previewRow->addLayout(buttons);
  column->addWidget(TexturePreviewPanel);
  EditTextureFileName = new QLineEdit;
  EditTextureFileName->setObjectName("EditTextureFileName");
  // The user cannot type here; the text comes from the file dialog, from LoadRecords or from
  // clearing after a paste. Its change is what loads the picture, so code loads a texture by
  // setting this text.
  EditTextureFileName->setReadOnly(true);
  column->addWidget(EditTextureFileName);
  LabelTextureLoadResult = new QLabel;
  LabelTextureLoadResult->setObjectName("LabelTextureLoadResult");
  LabelTextureLoadResult->setWordWrap(true);
  column->addWidget(LabelTextureLoadResult);

  QGridLayout* grid = nullptr;
  auto* rotation = Group("Rotation:", grid);
  ScrollBarTextureRotZ = MakeBar("ScrollBarTextureRotZ", -180, 180);
  EditTextureRotZ = MakeEdit("EditTextureRotZ");
  AddRow(grid, "Z:", ScrollBarTextureRotZ, EditTextureRotZ);
  column->addWidget(rotation);
  auto* scale = Group("Scale:", grid);
  // The range starts at 1, so the scale never becomes 0: it runs from 0.01 to 20. An arrow click
  // moves by 10, that is by 0.1.
  ScrollBarTextureScaleX = MakeBar("ScrollBarTextureScaleX", 1, 2000, 10, 10);
  ScrollBarTextureScaleY = MakeBar("ScrollBarTextureScaleY", 1, 2000, 10, 10);
  EditTextureScaleX = MakeEdit("EditTextureScaleX");
  EditTextureScaleY = MakeEdit("EditTextureScaleY");
  AddRow(grid, "X:", ScrollBarTextureScaleX, EditTextureScaleX);
  AddRow(grid, "Y:", ScrollBarTextureScaleY, EditTextureScaleY);
  column->addWidget(scale);
  column->addStretch(1);

  Bind(ScrollBarTextureRotZ, EditTextureRotZ, [this](int p) {
    // The scene holds 0 to 360 where the bar shows -180 to 180, so the bar's middle means 180.
    // LoadRecords takes the 180 off again.
    Scene.Texture.Rotation[2] = p + 180;
    Redraw();
  });
  Bind(ScrollBarTextureScaleX, EditTextureScaleX, [this](int p) {
    Scene.Texture.ScaleX = p / PositionScale;
    Redraw();
  });
  Bind(ScrollBarTextureScaleY, EditTextureScaleY, [this](int p) {
    Scene.Texture.ScaleY = p / PositionScale;
    Redraw();
  });
  connect(CheckBoxTexture, &QCheckBox::clicked, this, [this] { CheckBoxTextureClick(); });
  connect(SpeedButtonTextureLoad, &QToolButton::clicked, this,
          [this] { SpeedButtonTextureLoadClick(); });
  connect(PasteBtn, &QToolButton::clicked, this, [this] { PasteBtnClick(); });
  connect(EditTextureFileName, &QLineEdit::textChanged, this,
          [this] { EditTextureFileNameChange(); });
  return page;
}

QWidget* TLightForm1::BuildOptionsPage()
{
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(2, 2, 2, 2);
  QualityRadioGroup = new QGroupBox(" Quality: ");
  QualityRadioGroup->setObjectName("QualityRadioGroup");
  auto* items = new QVBoxLayout(QualityRadioGroup);
  // The index of a button is also the quality number in the options record, so the order here must
  // stay that of the TQuality values.
  const QString captions[3] = {"Lines (worst)", "Flat shading (better)", "Smooth shading (best)"};
  for (int i = 0; i < 3; ++i) {
    QualityButtons[static_cast<std::size_t>(i)] = new QRadioButton(captions[i]);
    items->addWidget(QualityButtons[static_cast<std::size_t>(i)]);
    connect(QualityButtons[static_cast<std::size_t>(i)], &QRadioButton::clicked, this,
            [this] { QualityRadioGroupClick(); });
  }
  // Sends no clicked signal; FormCreate calls QualityRadioGroupClick itself to bring the choice
  // into the scene.
  QualityButtons[2]->setChecked(true);
  column->addWidget(QualityRadioGroup);
  CoordinatesCheckBox = new QCheckBox("&Coordinates");
  CoordinatesCheckBox->setObjectName("CoordinatesCheckBox");
  CoordinatesCheckBox->setChecked(true);
  column->addWidget(CoordinatesCheckBox);
  auto* backgroundRow = new QHBoxLayout;
  backgroundRow->addWidget(new QLabel("Background:"));
  BackgroundColorButton = MakeColorButton("BackgroundColorButton");
  backgroundRow->addWidget(BackgroundColorButton);
  backgroundRow->addStretch(1);
  column->addLayout(backgroundRow);
  column->addStretch(1);
  connect(CoordinatesCheckBox, &QCheckBox::clicked, this, [this] { CoordinatesCheckBoxClick(); });
  connect(BackgroundColorButton, &TBitmapButton::clicked, this,
          [this] { BackgroundColorButtonClick(); });
  return page;
}

// --- handlers

void TLightForm1::FormCreate()
{
  // Must be set before any bar moves, since the bound functions divide by it.
  PositionScale = 100.0;
  // Offers 0.01 to 3 in steps of 0.01, written with the decimal separator of the user's locale.
  // DepthOf accepts a comma as well as a point, so either form can be read back.
  for (int i = 1; i <= 300; ++i)
    ComboBoxDepth->addItem(QLocale().toString(i / 100.0, 'g', 3));
  MainPageControl->setCurrentIndex(0);
  LightsPageControl->setCurrentIndex(0);
  PictureDlg = new TOpenGraphicDialog(this);
  PictureDlg->setObjectName("PictureDlg");
  PictureDlg->SetFilter(TextureFilter);

  // The controls start from the objects' fixed settings.
  Scene.Texture.SetPicture(DefaultTexturePicture());
  Scene.Text.Text = "Vistamor";
  Scene.View.ShowAxes = true;
  EditNewText->setText(QString::fromStdString(Scene.Text.Text));
  ComboBoxDepth->setEditText(DepthText(Scene.Text.Depth));
  FontsList->SetFontName(QString::fromStdString(Scene.Text.FontName));
  LoadPosition(ScrollBarCameraZ, Scene.Camera.Position[2] * PositionScale);
  CameraFOVSpin->setValue(static_cast<int>(Scene.Camera.ViewAngle));
  for (std::size_t i = 0; i < 3; ++i) {
    // A copy, not a reference. Moving the red bar runs ApplyLightColor, which writes the colour
    // back from all three bars: with (200, 150, 100) the scene would hold (200, 0, 0) before green
    // was read, and green and blue would be lost.
    const TVisLight light = Scene.Lights[i];
    TLightControls& c = Lights[i];
    c.Red->setValue(light.Specular.red());
    c.Green->setValue(light.Specular.green());
    c.Blue->setValue(light.Specular.blue());
    LoadPosition(c.X, light.Direction[0] * PositionScale);
    LoadPosition(c.Y, light.Direction[1] * PositionScale);
    LoadPosition(c.Z, light.Direction[2] * PositionScale);
    LoadPosition(c.C, light.SpreadAngle);
    LoadPosition(c.XPos, light.Position[0] * PositionScale);
    LoadPosition(c.YPos, light.Position[1] * PositionScale);
    LoadPosition(c.ZPos, light.Position[2] * PositionScale);
    // Kind 0 matches the Omni button checked by BuildLightPage: colour and position can be set,
    // direction and spread angle are greyed.
    EnableLightControls(static_cast<int>(i), 0);
  }
  // Each bar's change writes the colour back: take all three before the first moves.
  const QColor emission = Scene.Material.Emission;
  ScrollBarMaterialRed->setValue(emission.red());
  ScrollBarMaterialGreen->setValue(emission.green());
  ScrollBarMaterialBlue->setValue(emission.blue());
  LoadPosition(ScrollBarMaterialShininess, (128 - Scene.Material.Shininess) / 128 * 100);
  // Written directly because a bar that already stands at the right place sends no change. The
  // value is also rounded to what the bar can show: 10 gives position 92, and (100 - 92) / 100 *
  // 128 = 10.24 becomes 10 again.
  Scene.Material.Shininess =
      std::nearbyint((100 - ScrollBarMaterialShininess->value()) / 100.0 * 128);
  // Position 100 is a scale of 1.
  ScrollBarTextureScaleX->setValue(100);
  ScrollBarTextureScaleY->setValue(100);
  SetSwatch(BackgroundColorButton, Scene.View.Background);
  // The click handlers are called by hand to enable or grey the controls and to carry the start
  // state into the scene.
  CheckBoxMaterialClick();
  CheckBoxTextureClick();
  QualityRadioGroupClick();
  ShowTexturePreview();
}

void TLightForm1::LoadRecords(const T3DTextSettingsRecord& s, const T3DTextOptionsRecord& o)
{
  // The whole records are kept, so that fields without a control here can be written back
  // unchanged by SettingsFromObjects and OkBtnClick.
  Settings = s;
  Options = o;
  const double k = PositionScale;
  // Text and font.
  EditNewText->setText(QString::fromStdString(s.Text));
  // Bit 1 is bold and bit 2 italic. setChecked does not run the click handlers, so the two flags
  // are copied to the scene below.
  Bold_TextButton->setChecked((s.FontStyle & 1) != 0);
  Italic_Font_Button->setChecked((s.FontStyle & 2) != 0);
  Scene.Text.Bold = Bold_TextButton->isChecked();
  Scene.Text.Italic = Italic_Font_Button->isChecked();
  FontsList->SetFontName(QString::fromStdString(s.FontName.empty() ? "Arial" : s.FontName));
  // Depth.
  const double depth =
      std::isfinite(s.Depth) ? std::clamp(s.Depth, MinDepth, MaxDepth) : DefaultDepth;
  // Changing the text runs ComboBoxDepthChange, which gives the scene its depth. A stored 7.5
  // arrives here as 3, and a value that is no number as 0.15.
  ComboBoxDepth->setEditText(DepthText(depth));
  // Text position and rotation, camera position and rotation, view angle.
  const std::array<QScrollBar*, 3> textPos{ScrollBarTextX, ScrollBarTextY, ScrollBarTextZ};
  const std::array<QScrollBar*, 3> textRot{ScrollBarTextRotX, ScrollBarTextRotY, ScrollBarTextRotZ};
  const std::array<QScrollBar*, 3> camPos{ScrollBarCameraX, ScrollBarCameraY, ScrollBarCameraZ};
  const std::array<QScrollBar*, 3> camRot{ScrollBarCameraRotX, ScrollBarCameraRotY,
                                          ScrollBarCameraRotZ};
  // The values pass through the bars, whose changes write them into the scene, so they land on the
  // bars' steps: a stored 1.2345 is position 123 and becomes 1.23.
  for (std::size_t i = 0; i < 3; ++i)
    LoadPosition(textPos[i], s.TextPosition[i] * k);
  for (std::size_t i = 0; i < 3; ++i)
    LoadPosition(textRot[i], s.TextRotation[i]);
  for (std::size_t i = 0; i < 3; ++i)
    LoadPosition(camPos[i], s.CameraPosition[i] * k);
  for (std::size_t i = 0; i < 3; ++i)
    LoadPosition(camRot[i], s.CameraRotation[i]);
  if (std::isfinite(s.ViewAngle))
    CameraFOVSpin->setValue(static_cast<int>(std::nearbyint(std::clamp(s.ViewAngle, 1.0, 180.0))));
  // The three lights: kind, colour, direction, spread angle, position.
  for (std::size_t i = 0; i < 3; ++i) {
    const T3DLightBlock& b = s.Lights[i];
    TLightControls& c = Lights[i];
    // Only the low byte tells the kind. A value other than 1 or 2 falls through to Omni below, so
    // an unknown kind still leaves one button checked.
    const int kind = b.Kind & 0xFF;
    if (i > 0 && b.Enabled == 0)
      c.TypeOffButton->setChecked(true);
    else if (kind == 1)
      c.TypeDirectButton->setChecked(true);
    else if (kind == 2)
      c.TypeSpotButton->setChecked(true);
    else
      c.TypePointButton->setChecked(true);
    // Needed because setChecked sends no clicked signal. It switches the light and its controls;
    // the direction and angle it reads from the bars at this moment are still the old ones, and
    // the lines below replace them.
    LightTypeClick(static_cast<int>(i));
    // A colour that is no number leaves the bars alone, and the light keeps the colour it had.
    if (const auto rgb = StoredColor(b.Color)) {
      c.Red->setValue((*rgb)[0]);
      c.Green->setValue((*rgb)[1]);
      c.Blue->setValue((*rgb)[2]);
    }
    LoadPosition(c.X, b.Direction[0] * k);
    LoadPosition(c.Y, b.Direction[1] * k);
    LoadPosition(c.Z, b.Direction[2] * k);
    LoadPosition(c.C, b.SpreadAngle);
    LoadPosition(c.XPos, b.Position[0] * k);
    LoadPosition(c.YPos, b.Position[1] * k);
    LoadPosition(c.ZPos, b.Position[2] * k);
  }
  // Material and shininess.
  CheckBoxMaterial->setChecked(Text3DFlag(s.MaterialEnabled));
  CheckBoxMaterialClick();
  if (const auto rgb = StoredColor(s.MaterialEmission)) {
    ScrollBarMaterialRed->setValue((*rgb)[0]);
    ScrollBarMaterialGreen->setValue((*rgb)[1]);
    ScrollBarMaterialBlue->setValue((*rgb)[2]);
  }
  // Only the bar is set; when it moves, its bound function computes the shininess back from the
  // position.
  LoadPosition(ScrollBarMaterialShininess, (128 - s.MaterialShininess) / 128 * 100);
  // Texture.
  CheckBoxTexture->setChecked(Text3DFlag(s.TextureEnabled));
  CheckBoxTextureClick();
  // Setting the text loads the picture through EditTextureFileNameChange. An empty path loads
  // nothing, and the present picture stays.
  EditTextureFileName->setText(QString::fromStdString(s.TexturePath));
  // These go straight to the scene. Axis 1 has no bar, and for axis 2 the bar may stay silent: a
  // stored 180 is position 0, where a new bar already stands, so only this line brings 180 into
  // the scene.
  for (const std::size_t axis : {std::size_t{1}, std::size_t{2}})
    if (std::isfinite(s.TextureRotation[axis]))
      Scene.Texture.Rotation[axis] = std::clamp(s.TextureRotation[axis], -360.0, 360.0);
  LoadPosition(ScrollBarTextureRotZ, s.TextureRotation[2] - 180);
  // Written directly for the same reason: a stored 1 is position 100, where FormCreate has left
  // the bar, and no change would be sent. The limits are those of the bars.
  if (std::isfinite(s.TextureScaleX))
    Scene.Texture.ScaleX = std::clamp(s.TextureScaleX, 0.01, 20.0);
  if (std::isfinite(s.TextureScaleY))
    Scene.Texture.ScaleY = std::clamp(s.TextureScaleY, 0.01, 20.0);
  LoadPosition(ScrollBarTextureScaleX, s.TextureScaleX * k);
  LoadPosition(ScrollBarTextureScaleY, s.TextureScaleY * k);
  // Background, axes, quality, texture folder.
  if (const auto rgb = StoredColor(s.BackgroundColor)) {
    Scene.View.Background = QColor((*rgb)[0], (*rgb)[1], (*rgb)[2]);
    SetSwatch(BackgroundColorButton, Scene.View.Background);
  }
  CoordinatesCheckBox->setChecked(o.ShowAxes != 0);
  CoordinatesCheckBoxClick();
  // A quality outside 0 to 2 is moved to the nearest end, which keeps the index inside the array.
  QualityButtons[static_cast<std::size_t>(std::clamp(o.Quality, 0, 2))]->setChecked(true);
  QualityRadioGroupClick();
  if (!o.TextureFolder.empty())
    PictureDlg->setDirectory(QString::fromStdString(o.TextureFolder));
  Redraw();
}

void TLightForm1::Redraw()
{
  VisView1->Redraw();
}

QImage TLightForm1::VisView1Render(int width, int height)
{
  // Busy is set by changes that call for a wait cursor, such as a new font or depth, and holds for
  // one render. The local copy makes sure that a cursor is restored exactly when one was set.
  const bool wasBusy = Busy;
  if (wasBusy)
    QApplication::setOverrideCursor(Qt::WaitCursor);
  QImage picture = Renderer.Render(Scene, width, height);
  if (wasBusy) {
    QApplication::restoreOverrideCursor();
    Busy = false;
  }
  return picture;
}

void TLightForm1::FormShow()
{
  // The unique flag stops a second connection to the same slot if this ever runs again while
  // connected.
  connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this,
          &TLightForm1::ClipboardChanged, Qt::UniqueConnection);
  ClipboardChanged();
  Busy = true;
  Redraw();
  // Reported before the early return below, so the owner learns of the window whether or not a
  // caller drives it.
  if (OnFormActivate)
    OnFormActivate(this);
  // Without a caller there are no stored sizes to apply, and the window keeps the size from the
  // constructor.
  if (!DrivenByCaller)
    return;
  const QRect desk = AvailableArea(this);
  QRect wanted(Options.WindowLeft, Options.WindowTop, Options.WindowWidth, Options.WindowHeight);
  if (Settings.ViewWidth > 0) {
    // The window grows until its view has the stored size, as far as the desktop allows.
    layout()->activate();
    // What the window needs around its view. With a window 700 wide and a view of 470 this is 230,
    // so a stored view of 640 asks for a window of 870. The sums are 64 bits wide so that a huge
    // stored size cannot overflow before it is clamped.
    const int64_t chromeWidth = width() - VisView1->width();
    const int64_t chromeHeight = height() - VisView1->height();
    const int64_t w = chromeWidth + Settings.ViewWidth;
    const int64_t h = chromeHeight + std::max(0, Settings.ViewHeight);
    wanted.setWidth(static_cast<int>(std::clamp<int64_t>(w, minimumWidth(), desk.width())));
    wanted.setHeight(static_cast<int>(std::clamp<int64_t>(h, minimumHeight(), desk.height())));
  } else {
    wanted.setWidth(std::clamp(Options.WindowWidth, minimumWidth(), std::max(desk.width(), 1)));
    wanted.setHeight(std::clamp(Options.WindowHeight, minimumHeight(), std::max(desk.height(), 1)));
  }
  PlaceWindow(this, wanted);
  if (Settings.ViewWidth > 0) {
    // The frame around the view is known for sure only once the layout has placed it: grow by
    // what the view still lacks, within the desktop.
    for (int pass = 0; pass < 3; ++pass) {
      layout()->activate();
      // A view stored as 640 that came out 632 wide lacks 8, and the window grows by 8. A view
      // that is too large counts as lacking nothing, so this loop never shrinks the window.
      const int lackW = std::max(0, Settings.ViewWidth - VisView1->width());
      const int lackH = std::max(0, Settings.ViewHeight - VisView1->height());
      const QSize grown(
          static_cast<int>(std::min<int64_t>(int64_t{width()} + lackW, desk.width())),
          static_cast<int>(std::min<int64_t>(int64_t{height()} + lackH, desk.height())));
      // Nothing is missing, or the desktop allows no more: further passes would change nothing.
      if (grown == size())
        break;
      // The rectangle includes the window's frame, so the difference between frame and client size
      // is added to the client size wanted.
      PlaceWindow(this, QRect(frameGeometry().topLeft(), grown + frameGeometry().size() - size()));
    }
  }
  // A stored view size wins over the maximized state, since maximizing would undo the size just
  // set.
  if (Settings.ViewWidth <= 0 && Options.WindowMaximized != 0)
    setWindowState(windowState() | Qt::WindowMaximized);
}

void TLightForm1::FormActivate()
{
  // Forgets a drag that was under way before another window was active. With DragArmed off, the
  // next left-button move only sets its anchor, and the text does not jump by the distance the
  // pointer has travelled meanwhile.
  MoveAnchor = {};
  RotateAnchor = {};
  DragArmed = false;
  if (OnFormActivate)
    OnFormActivate(this);
}

void TLightForm1::FormClose()
{
  disconnect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this,
             &TLightForm1::ClipboardChanged);
}

void TLightForm1::ClipboardChanged()
{
  // The clipboard may have no data object at all, so the pointer is tested before it is asked for
  // an image.
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  PasteBtn->setEnabled(data != nullptr && data->hasImage());
}

void TLightForm1::EditNewTextChange()
{
  Scene.Text.Text = EditNewText->text().toStdString();
  FontsList->SetPreviewText(EditNewText->text());
  Redraw();
}

void TLightForm1::ComboBoxDepthChange()
{
  Busy = true;
  // The depth is part of the text's shape, so the built shape is dropped and made anew by the next
  // render.
  Scene.Text.Rebuild();
  // A text that is no number, as can happen halfway through typing, gives 0.1 in the scene; the
  // box keeps what was typed.
  Scene.Text.Depth = DepthOf(ComboBoxDepth->currentText()).value_or(0.1);
  Redraw();
}

void TLightForm1::FontsListChange()
{
  Scene.Text.FontName = FontsList->FontName().toStdString();
  Busy = true;
  Redraw();
}

void TLightForm1::Bold_TextButtonClick()
{
  Scene.Text.Bold = Bold_TextButton->isChecked();
  Busy = true;
  Redraw();
}

void TLightForm1::Italic_Font_ButtonClick()
{
  Scene.Text.Italic = Italic_Font_Button->isChecked();
  Busy = true;
  Redraw();
}

void TLightForm1::SpeedButtonFontSelectClick()
{
  QFont current(QString::fromStdString(Scene.Text.FontName));
  current.setBold(Scene.Text.Bold);
  current.setItalic(Scene.Text.Italic);
  bool ok = false;
  const QFont chosen =
      QFontDialog::getFont(&ok, current, this, QString(), QFontDialog::ScalableFonts);
  // Cancelling returns before anything is written, so the font and both styles stay.
  if (!ok)
    return;
  // The scene is set directly because checking the two buttons below does not run their click
  // handlers.
  Scene.Text.FontName = chosen.family().toStdString();
  Scene.Text.Bold = chosen.bold();
  Scene.Text.Italic = chosen.italic();
  FontsList->SetFontName(chosen.family());
  Bold_TextButton->setChecked(chosen.bold());
  Italic_Font_Button->setChecked(chosen.italic());
  Busy = true;
  Redraw();
}

// Gives -1 for off, 0 for Omni, 1 for Direct and 2 for Spot. From 0 up these are the kind numbers
// used in the record and cast to TLightKind, so they must agree with both.
int TLightForm1::LightKindShown(int light) const
{
  const TLightControls& c = Lights[static_cast<std::size_t>(light)];
  if (c.TypeOffButton != nullptr && c.TypeOffButton->isChecked())
    return -1;
  if (c.TypeDirectButton->isChecked())
    return 1;
  if (c.TypeSpotButton->isChecked())
    return 2;
  return 0;
}

// Greys what the kind does not use: a direct light has no position, an Omni light no direction,
// and only a spot has a spread angle. The colour is open for every kind except off, where kind is
// -1 and all groups are greyed.
void TLightForm1::EnableLightControls(int light, int kind)
{
  TLightControls& c = Lights[static_cast<std::size_t>(light)];
  const bool on = kind >= 0;
  const bool direction = kind == 1 || kind == 2;
  const bool spread = kind == 2;
  const bool position = kind == 0 || kind == 2;
  for (QWidget* w :
       std::initializer_list<QWidget*>{c.DirectionLabel, c.X, c.Y, c.Z, c.EditX, c.EditY, c.EditZ})
    w->setEnabled(direction);
  for (QWidget* w : std::initializer_list<QWidget*>{c.SpreadLabel, c.C, c.EditC})
    w->setEnabled(spread);
  for (QWidget* w : std::initializer_list<QWidget*>{c.PositionLabel, c.XPos, c.YPos, c.ZPos,
                                                    c.EditXPos, c.EditYPos, c.EditZPos})
    w->setEnabled(position);
  for (QWidget* w : std::initializer_list<QWidget*>{c.ColorLabel, c.ColorButton, c.Red, c.Green,
                                                    c.Blue, c.EditRed, c.EditGreen, c.EditBlue})
    w->setEnabled(on);
}

void TLightForm1::LightTypeClick(int i)
{
  TVisLight& light = Scene.Lights[static_cast<std::size_t>(i)];
  const TLightControls& c = Lights[static_cast<std::size_t>(i)];
  const int kind = LightKindShown(i);
  light.Enabled = kind >= 0;
  // A light that is switched off keeps its last kind in the scene, and SettingsFromObjects stores
  // that kind along with the cleared Enabled field.
  if (kind >= 0)
    light.Kind = static_cast<TLightKind>(kind);
  // Taken from the bars again, so that the light matches what the controls show once they are
  // enabled.
  if (kind == 1 || kind == 2)
    light.Direction = {c.X->value() / PositionScale, c.Y->value() / PositionScale,
                       c.Z->value() / PositionScale};
  if (kind == 2)
    light.SpreadAngle = c.C->value();
  EnableLightControls(i, kind);
  Redraw();
}

void TLightForm1::SetSwatch(TBitmapButton* button, const QColor& color)
{
  // A glyph's bottom-left colour is drawn as the button's face: the swatch's outer ring is that
  // colour, so that the colour inside shows whatever it is.
  QImage swatch(26, 14, QImage::Format_RGB32);
  swatch.fill(ToQColor(button->ButtonColor()));
  QPainter p(&swatch);
  p.fillRect(1, 1, 24, 12, color);
  p.setPen(Qt::black);
  // With a pen one pixel wide this outlines exactly the 24 by 12 pixels filled above, which is why
  // its numbers are one smaller.
  p.drawRect(1, 1, 23, 11);
  // The painter must let go of the image before the image is handed to the button.
  p.end();
  button->SetGlyph(swatch);
  // Keeps the exact colour readable on the button itself, apart from the drawn glyph.
  button->setProperty("SwatchColor", color);
}

void TLightForm1::ApplyLightColor(int i)
{
  TVisLight& light = Scene.Lights[static_cast<std::size_t>(i)];
  const TLightControls& c = Lights[static_cast<std::size_t>(i)];
  const QColor color(c.Red->value(), c.Green->value(), c.Blue->value());
  // Both parts of the light always get the same colour, so the record needs just one:
  // SettingsFromObjects stores the specular one.
  light.Specular = color;
  light.Diffuse = color;
  SetSwatch(c.ColorButton, color);
  Redraw();
}

void TLightForm1::ApplyMaterialColor()
{
  const QColor color(ScrollBarMaterialRed->value(), ScrollBarMaterialGreen->value(),
                     ScrollBarMaterialBlue->value());
  Scene.Material.Emission = color;
  SetSwatch(LightMaterialColorButton, color);
  Redraw();
}

void TLightForm1::LightColorButtonClick(int i)
{
  TLightControls& c = Lights[static_cast<std::size_t>(i)];
  // A local copy, which stays whole while the three bars are set below and each rewrites the
  // light's colour from a mix of old and new values.
  QColor color(c.Red->value(), c.Green->value(), c.Blue->value());
  if (!ChooseColor(color))
    return;
  c.Red->setValue(color.red());
  c.Green->setValue(color.green());
  c.Blue->setValue(color.blue());
}

void TLightForm1::MaterialColorButtonClick()
{
  // Must be a copy too: the first bar set below changes the scene's emission through
  // ApplyMaterialColor.
  QColor color = Scene.Material.Emission;
  if (!ChooseColor(color))
    return;
  ScrollBarMaterialRed->setValue(color.red());
  ScrollBarMaterialGreen->setValue(color.green());
  ScrollBarMaterialBlue->setValue(color.blue());
}

void TLightForm1::CheckBoxMaterialClick()
{
  const bool on = CheckBoxMaterial->isChecked();
  Scene.Material.Enabled = on;
  for (QWidget* w : std::initializer_list<QWidget*>{
           LightMaterialColorButton, ScrollBarMaterialRed, ScrollBarMaterialGreen,
           ScrollBarMaterialBlue, EditMaterialRed, EditMaterialGreen, EditMaterialBlue,
           ScrollBarMaterialShininess, EditMaterialShininess})
    w->setEnabled(on);
  Redraw();
}

void TLightForm1::CheckBoxTextureClick()
{
  const bool on = CheckBoxTexture->isChecked();
  Scene.Texture.Enabled = on;
  TexturePreviewPanel->setVisible(on);
  for (QWidget* w : std::initializer_list<QWidget*>{
           ScrollBarTextureRotZ, EditTextureRotZ, ScrollBarTextureScaleX, EditTextureScaleX,
           ScrollBarTextureScaleY, EditTextureScaleY, EditTextureFileName, SpeedButtonTextureLoad})
    w->setEnabled(on);
  // The paste button is not in the list above because its state depends on the clipboard; it sits
  // in the preview panel, so it is hidden when the texture is off.
  ClipboardChanged();
  Redraw();
}

void TLightForm1::SpeedButtonTextureLoadClick()
{
  if (PictureDlg->exec() != QDialog::Accepted || PictureDlg->selectedFiles().isEmpty())
    return;
  const QString path = PictureDlg->selectedFiles().constFirst();
  // Loads the texture through the change handler. The folder is kept on the next line so that the
  // dialog opens there the next time.
  EditTextureFileName->setText(path);
  PictureDlg->setDirectory(QFileInfo(path).absolutePath());
}

void TLightForm1::EditTextureFileNameChange()
{
  const QString path = EditTextureFileName->text();
  // PasteBtnClick clears the box after it has set its picture. Without this return the clearing
  // would try to load an empty path and replace the pasted picture.
  if (path.isEmpty())
    return;
  QString label;
  // ShrinkTexture also fills the label, which is shown beside the preview to tell how loading
  // went.
  TexturePicture = ShrinkTexture(LoadTexturePicture(path.toStdString()), label);
  LabelTextureLoadResult->setText(label);
  Scene.Texture.SetPicture(TexturePicture);
  ShowTexturePreview();
  Scene.Texture.FileName = path.toStdString();
  Redraw();
}

void TLightForm1::PasteBtnClick()
{
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  if (data == nullptr || !data->hasImage())
    return;
  QString label;
  TexturePicture = ShrinkTexture(qvariant_cast<QImage>(data->imageData()), label);
  LabelTextureLoadResult->setText(label);
  Scene.Texture.SetPicture(TexturePicture);
  // A pasted picture has no file, so the name in the scene and the text in the box are both
  // emptied, and the settings record gets an empty path.
  Scene.Texture.FileName.clear();
  EditTextureFileName->clear();
  ShowTexturePreview();
  Redraw();
}

void TLightForm1::ShowTexturePreview()
{
  const QImage& picture = Scene.Texture.Picture;
  // One side over 96 is enough: a picture of 200 by 50 is squeezed to 96 by 96 without regard to
  // its proportions, and a click shows it undistorted. Smaller pictures are shown as they are.
  const bool large = picture.width() > PreviewSize || picture.height() > PreviewSize;
  if (picture.isNull())
    ImageTexture->clear();
  else if (large)
    ImageTexture->setPixmap(QPixmap::fromImage(
        picture.scaled(PreviewSize, PreviewSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
  else
    ImageTexture->setPixmap(QPixmap::fromImage(picture));
  ImageTexture->setCursor(large ? ControlCursor(crZoom) : QCursor(Qt::ArrowCursor));
  // ImageTextureClick reads this property, so it has to be set on each change of picture.
  ImageTexture->setProperty("Enlargeable", large);
}

void TLightForm1::ImageTextureClick()
{
  if (!ImageTexture->property("Enlargeable").toBool())
    return;
  const QImage& picture = Scene.Texture.Picture;
  TPreviewForm preview(this);
  preview.setObjectName("PreviewForm");
  preview.setWindowTitle(EditTextureFileName->text());
  auto* panel = new QLabel(&preview);
  panel->setScaledContents(true);
  panel->setPixmap(QPixmap::fromImage(picture));
  auto* frame = new QVBoxLayout(&preview);
  frame->setContentsMargins(5, 5, 5, 5);
  frame->addWidget(panel);
  // A picture larger than the screen is shown as large as the screen allows.
  const QSize room = AvailableArea(this).size() - QSize(10, 10);
  QSize shown = picture.size();
  // Ten pixels of the screen go to the margins, five on each side. With room for 1910 by 1070, a
  // picture of 2000 by 1000 is reduced to 1910 by 955, and the window becomes 1920 by 965.
  if (shown.width() > room.width() || shown.height() > room.height())
    shown.scale(room, Qt::KeepAspectRatio);
  preview.setFixedSize(shown + QSize(10, 10));
  CentreWindow(&preview);
  preview.exec();
}

void TLightForm1::CameraZoomButtonClick()
{
  VisView1->setCursor(CameraZoomButton->isChecked() ? ControlCursor(crZoom)
                                                    : QCursor(Qt::ArrowCursor));
}

void TLightForm1::VisView1MouseDown(QMouseEvent* event)
{
  // The zoom timer has no mouse event of its own, so the buttons are remembered here for
  // ZoomTimerTimer.
  Held = event->buttons();
  if (CameraZoomButton->isChecked()) {
    ZoomTimer->start();
    // With the mouse grabbed the release reaches the view even when the pointer has left it;
    // otherwise the timer could go on running.
    VisView1->grabMouse();
    return;
  }
  MoveAnchor = event->position();
  RotateAnchor = event->position();
}

void TLightForm1::VisView1MouseMove(QMouseEvent* event)
{
  if (CameraZoomButton->isChecked())
    return;
  const QPointF p = event->position();
  // Exactly one button and no modifier key: a drag with both buttons, or with Shift held, moves
  // nothing.
  if (event->buttons() == Qt::LeftButton && event->modifiers() == Qt::NoModifier) {
    if (!DragArmed) {
      MoveAnchor = p;
      DragArmed = true;
      return;
    }
    // 120 pixels are one unit, so 60 pixels to the right add 0.5. The second line subtracts
    // because screen coordinates grow downwards and the scene's Y grows upwards.
    Scene.Text.Position[0] += (p.x() - MoveAnchor.x()) / 120;
    Scene.Text.Position[1] -= (p.y() - MoveAnchor.y()) / 120;
    MoveAnchor = p;
    // The bars must not answer here: they would write their rounded value back into the scene. One
    // pixel is about 0.0083, which a bar would turn into 0.01, and a slow drag would drift away
    // from the pointer.
    const QSignalBlocker bx(ScrollBarTextX), by(ScrollBarTextY);
    LoadPosition(ScrollBarTextX, Scene.Text.Position[0] * PositionScale);
    LoadPosition(ScrollBarTextY, Scene.Text.Position[1] * PositionScale);
    // The blocked bars do not update their boxes, so it is done here. The boxes set the bars to
    // the value they already have, which changes nothing.
    EditTextX->setText(QString::number(ScrollBarTextX->value()));
    EditTextY->setText(QString::number(ScrollBarTextY->value()));
    Redraw();
  } else if (event->buttons() == Qt::RightButton && event->modifiers() == Qt::NoModifier) {
    // One degree a pixel: up and down turns about X, left and right about Y. The bar carries the
    // value into the scene and stops the rotation at -180 and 180.
    ScrollBarTextRotX->setValue(ScrollBarTextRotX->value() +
                                static_cast<int>(std::nearbyint(p.y() - RotateAnchor.y())));
    ScrollBarTextRotY->setValue(ScrollBarTextRotY->value() +
                                static_cast<int>(std::nearbyint(p.x() - RotateAnchor.x())));
    RotateAnchor = p;
  }
}

void TLightForm1::VisView1MouseUp(QMouseEvent* event)
{
  Held = event->buttons();
  // Asks the timer, not the zoom button, so a zoom that has started is ended and the mouse
  // released whatever state the button is in by then.
  if (ZoomTimer->isActive()) {
    ZoomTimer->stop();
    VisView1->releaseMouse();
  }
}

void TLightForm1::ZoomTimerTimer()
{
  // The left button lowers Z and any other raises it, by 10 steps every 100 milliseconds: about
  // one unit a second, until the bar reaches its end.
  const int step = Held.testFlag(Qt::LeftButton) ? -ZoomStep : ZoomStep;
  ScrollBarCameraZ->setValue(ScrollBarCameraZ->value() + step);
}

void TLightForm1::QualityRadioGroupClick()
{
  if (QualityButtons[0]->isChecked()) {
    Scene.View.Quality = TQuality::Lines;
  } else if (QualityButtons[1]->isChecked()) {
    Scene.View.Quality = TQuality::Flat;
    // Flat and smooth shading each set their own outline tolerance, while Lines keeps the one in
    // force. The rebuild below makes the text's outlines follow the new value.
    Scene.Text.OutlineTolerance = 1.0;
  } else {
    Scene.View.Quality = TQuality::Smooth;
    Scene.Text.OutlineTolerance = 0.0;
  }
  Scene.Text.Rebuild();
  Redraw();
}

void TLightForm1::CoordinatesCheckBoxClick()
{
  Scene.View.ShowAxes = CoordinatesCheckBox->isChecked();
  Redraw();
}

void TLightForm1::BackgroundColorButtonClick()
{
  QColor color = Scene.View.Background;
  if (!ChooseColor(color))
    return;
  Scene.View.Background = color;
  SetSwatch(BackgroundColorButton, color);
  Redraw();
}

void TLightForm1::HelpBtnClick()
{
  Help::ShowTopic("Make3Dtext");
}

void TLightForm1::showEvent(QShowEvent* event)
{
  QDialog::showEvent(event);
  // FormShow sizes and places the window, so it runs for the first show only; a later show must
  // not undo what the user has changed.
  if (!Shown) {
    Shown = true;
    FormShow();
  }
}

void TLightForm1::closeEvent(QCloseEvent* event)
{
  FormClose();
  QDialog::closeEvent(event);
}

void TLightForm1::keyPressEvent(QKeyEvent* event)
{
  if (event->key() == Qt::Key_Escape) {
    reject();
    return;
  }
  if (event->key() == Qt::Key_F1) {
    HelpBtnClick();
    return;
  }
  QDialog::keyPressEvent(event);
}

bool TLightForm1::event(QEvent* event)
{
  // The anchors are reset before the dialog handles the event, and the event is still passed on,
  // so activation works as usual.
  if (event->type() == QEvent::WindowActivate)
    FormActivate();
  return QDialog::event(event);
}

} // namespace vm

namespace vm {

namespace {

// The inverse of StoredColor: pure red becomes 255, pure blue 16711680.
double ColorValue(const QColor& c)
{
  return static_cast<double>(RGB(c.red(), c.green(), c.blue()));
}

std::string First255(const QString& text)
{
  return text.left(255).toStdString();
}

} // namespace

T3DTextSettingsRecord TLightForm1::SettingsFromObjects() const
{
  // Starting from the loaded record lets fields without a control here pass through. For example,
  // a stored FontStyle of 5 with bold now off and italic on becomes 4 | 2 = 6: the bit worth 4 is
  // kept.
  T3DTextSettingsRecord s = Settings;
  s.Text = First255(QString::fromStdString(Scene.Text.Text));
  s.FontName = First255(QString::fromStdString(Scene.Text.FontName));
  s.Charset = Settings.Charset & 0xFF;
  // The designer sets bold and italic; the other style bits travel unchanged.
  s.FontStyle = static_cast<uint8_t>((Settings.FontStyle & ~3) | (Scene.Text.Bold ? 1 : 0) |
                                     (Scene.Text.Italic ? 2 : 0));
  // Read from the box and not from the scene, unlike the values around it.
  s.Depth = ShortToFloat(ComboBoxDepth->currentText().toStdString());
  s.TextPosition = Scene.Text.Position;
  s.TextRotation = Scene.Text.Rotation;
  s.CameraPosition = Scene.Camera.Position;
  s.CameraRotation = Scene.Camera.Rotation;
  s.ViewAngle = Scene.Camera.ViewAngle;
  for (std::size_t i = 0; i < 3; ++i) {
    const TVisLight& light = Scene.Lights[i];
    T3DLightBlock& b = s.Lights[i];
    b.Kind = static_cast<int32_t>(light.Kind);
    b.Color = ColorValue(light.Specular);
    b.Direction = light.Direction;
    b.SpreadAngle = light.SpreadAngle;
    b.Position = light.Position;
    // The first light has no off state, so its Enabled field stays as it was loaded.
    if (i > 0)
      b.Enabled = light.Enabled ? 1 : 0;
  }
  s.MaterialEnabled = Text3DFlagValue(Scene.Material.Enabled);
  s.MaterialEmission = ColorValue(Scene.Material.Emission);
  s.MaterialShininess = Scene.Material.Shininess;
  s.TextureEnabled = Text3DFlagValue(Scene.Texture.Enabled);
  s.TextureRotation = Scene.Texture.Rotation;
  s.TextureScaleX = Scene.Texture.ScaleX;
  s.TextureScaleY = Scene.Texture.ScaleY;
  s.TexturePath = First255(EditTextureFileName->text());
  s.BackgroundColor = ColorValue(Scene.View.Background);
  // The size of the view, not of the window: FormShow grows the window around it when the design
  // is opened again.
  s.ViewWidth = VisView1->width();
  s.ViewHeight = VisView1->height();
  return s;
}

// Each early return leaves Settings, Options and the window as they were, so the user can correct
// the design and press the button again. The records are replaced only when nothing is left that
// can be cancelled.
void TLightForm1::OkBtnClick()
{
  QImage rendered;
  {
    // The axes never belong in the picture; the text's outlines are built afresh for it.
    TBusyCursor busy;
    const bool axesShown = Scene.View.ShowAxes;
    Scene.View.ShowAxes = false;
    Scene.Text.CacheOn = false;
    Scene.Text.Rebuild();
    rendered = Renderer.Render(Scene, VisView1->width(), VisView1->height());
    // The cache and the axes are put back before the result is tested, so a failed render leaves
    // the view as it was.
    Scene.Text.CacheOn = true;
    Scene.View.ShowAxes = axesShown;
    if (rendered.isNull()) {
      ShowErrorBox(Renderer.ErrorText().empty() ? "The picture could not be rendered."
                                                : Renderer.ErrorText());
      return;
    }
  }
  TmpImage1 = rendered;

  TFormRectangle dialog(this);
  // Points to a local object, so it is valid only while the dialog runs and is cleared right after
  // exec.
  FormRectangle = &dialog;
  dialog.SetPicture(TmpImage1);
  // A design that already has a selection opens with it; otherwise the selection used last is
  // offered.
  if (Settings.HasSelection()) {
    dialog.SelLeft = Settings.SelectionLeft;
    dialog.SelTop = Settings.SelectionTop;
    dialog.SelWidth = Settings.SelectionWidth;
    dialog.SelHeight = Settings.SelectionHeight;
  } else {
    dialog.SelLeft = Options.LastSelectionLeft;
    dialog.SelTop = Options.LastSelectionTop;
    dialog.SelWidth = Options.LastSelectionWidth;
    dialog.SelHeight = Options.LastSelectionHeight;
  }
  for (TDigitalDisplay* d : {dialog.DigitalDisplayX, dialog.DigitalDisplayY,
                             dialog.DigitalDisplayWidth, dialog.DigitalDisplayHeight})
    d->SetColorOfText(static_cast<TColor>(Options.DigitColor));
  // The selection window reports itself through the same callback, so the owner's handle follows
  // it. The call after exec makes this window the current one again.
  dialog.OnFormShow = OnFormActivate;
  const bool confirmed = dialog.exec() == QDialog::Accepted;
  FormRectangle = nullptr;
  VisView1->Redraw();
  raise();
  activateWindow();
  if (OnFormActivate)
    OnFormActivate(this);
  if (!confirmed)
    return;

  // Outside the picture the crop takes the design's background.
  const QRect box = dialog.CropRect();
  TmpImage1 = CropPicture(dialog.Picture(), box, Scene.View.Background);
  TBitmap bitmap(TmpImage1.width(), TmpImage1.height(), pf24bit);
  bitmap.FromImage(TmpImage1);
  auto image = std::make_unique<TMemoryStream>();
  bitmap.SaveToStream(*image);

  const QRect selection = dialog.Selection();
  T3DTextOptionsRecord o = Options;
  // The size in bytes of the whole BMP stream, taken while the image is still owned here; further
  // down it is moved away.
  o.ImageSize = static_cast<int32_t>(image->Size());
  o.ShowAxes = CoordinatesCheckBox->isChecked() ? 1 : 0;
  o.Quality = static_cast<int32_t>(Scene.View.Quality);
  o.WindowMaximized = isMaximized() ? 1 : 0;
  const QRect frame = frameGeometry();
  // A maximized frame says nothing about the normal window, so a fixed corner at 20, 20 and the
  // default size are stored instead, to be used if the window is later opened unmaximized.
  o.WindowLeft = o.WindowMaximized ? 20 : frame.left();
  o.WindowTop = o.WindowMaximized ? 20 : frame.top();
  o.WindowWidth = o.WindowMaximized ? T3DTextOptionsRecord::DefaultWindowWidth : frame.width();
  o.WindowHeight = o.WindowMaximized ? T3DTextOptionsRecord::DefaultWindowHeight : frame.height();
  // The selection goes into both records: here as the one used last, for designs that have none,
  // and below as this design's own.
  o.LastSelectionLeft = selection.left();
  o.LastSelectionTop = selection.top();
  o.LastSelectionWidth = selection.width();
  o.LastSelectionHeight = selection.height();

  T3DTextSettingsRecord s = SettingsFromObjects();
  s.SelectionLeft = selection.left();
  s.SelectionTop = selection.top();
  s.SelectionWidth = selection.width();
  s.SelectionHeight = selection.height();

  // Both must be in place before accept, because the caller reads them from the form as soon as
  // exec returns.
  Options = o;
  Settings = s;
  if (OnResultImage)
    OnResultImage(std::move(image));
  accept();
}

} // namespace vm
