/*
 * Builds and runs the export window: a thumbnail grid, editors for the current image's settings, a
 * preview, option pages and a progress display, all around the image list in Images. FormCreate
 * assembles the widgets, FormShow completes the set-up at a showing, and Refresh brings grid and
 * enabled states in line with the list. The grid and the image views report through function hooks
 * that the window sets. Tips follow a numeric tag on a widget, and progress goes to the window's
 * bar or to the dialog in ProgressTarget.
 */
#include "output/ExportFrm.h"

#include "controls/MsgDialog.h"
#include "engine/MotionMath.h"
#include "engine/codecs/Cancel.h"
#include "engine/codecs/GifFile.h"
#include "engine/utils/Utils.h"
#include "output/LongLoop.h"
#include "platform/Display.h"
#include "platform/Help.h"
#include "platform/MessageBox.h"
#include "platform/MimePicture.h"
#include "platform/widgets/WindowPlacement.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <cstdio>

namespace vm {

namespace {

// The dynamic property in which SetTag stores a widget's tip number and from which eventFilter
// reads it.
const char* const TagProperty = "exportTag";

QString Q(const std::string& s)
{
  return QString::fromStdString(s);
}

} // namespace

// ---- Texts ---------------------------------------------------------------------------------

TFormatTexts FormatTexts(TPixelFormat pf)
{
  // The first text is the number of colours, the second the depth. A format not listed gets "RGB"
  // and an empty depth, so the callers then print "RGB colors, ()".
  switch (pf) {
  case pf1bit:
    return {"2", "1 bit"};
  case pf4bit:
    return {"16", "4 bit"};
  case pf8bit:
    return {"256", "8 bit"};
  case pf15bit:
    return {"32K", "15 bit"};
  case pf16bit:
    return {"64K", "16 bit"};
  case pf24bit:
    return {"16 million", "24 bit"};
  case pf32bit:
    return {"4 billion", "32 bit"};
  default:
    return {"RGB", ""};
  }
}

// The delay is in hundredths of a second: 25 is shown as "0.25 sec."
std::string SelectionText(int count, const TBitmap& bitmap, int32_t delay)
{
  const TFormatTexts t = FormatTexts(bitmap.PixelFormat());
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.2f", delay / 100.0);
  return " Images count: " + std::to_string(count) + ", Image: " + std::to_string(bitmap.Width()) +
         "x" + std::to_string(bitmap.Height()) + ", " + t.Colors + " colors, (" + t.Depth +
         "), Duration " + seconds + " sec.";
}

std::string GridHintText(int count, const TBitmap& bitmap)
{
  const TFormatTexts t = FormatTexts(bitmap.PixelFormat());
  return "Image: " + std::to_string(bitmap.Width()) + "x" + std::to_string(bitmap.Height()) +
         " pxs,\rFormat: " + t.Colors + " colors, (" + t.Depth +
         ")\rTotal: " + std::to_string(count) + " Images.";
}

// Each tick stands for 5 hundredths of a second, the 50 ms of TimerMoving, and the current tick is
// counted in. A delay of 10 is due at the second tick (1 * 5 + 5 = 10), a delay of 12 at the third
// (15). The 64-bit product cannot overflow for any 32-bit tick count.
bool PlayerTickDue(int32_t ticksBefore, int32_t delay)
{
  return int64_t{ticksBefore} * 5 + 5 >= delay;
}

// Letter case does not matter, so "a.BMP" stays as it is; another extension is kept and added to,
// which turns "a.png" into "a.png.bmp".
std::string WithBmpExtension(const std::string& fileName)
{
  if (QString::fromStdString(fileName).endsWith(QStringLiteral(".bmp"), Qt::CaseInsensitive))
    return fileName;
  return fileName + ".bmp";
}

// An empty result means the file was written; otherwise it is the exception's text, so callers
// need no handler of their own.
std::string SaveBmpFile(const TBitmap& bitmap, const std::string& fileName)
{
  try {
    bitmap.SaveToFile(fileName);
  } catch (const std::exception& e) {
    return e.what();
  }
  return {};
}

// The numbers are the tags given out through SetTag. A number without a text gives an empty
// string, which ShowTip takes as a sign to leave the present tip alone.
std::string ExportTip(int tag)
{
  switch (tag) {
  case 1:
    return "Select desired transparency color by clicking appropriate color at image. (For "
           ".GIF files only!)";
  case 3:
    return "The image will be displayed for this time (in 1/100 of a second increments).";
  case 4:
    return "Specify the number of times you want your animation to repeat or click to select "
           "the \"Repeat forever\" check box. (For .GIF files only!)";
  case 5:
    return "Set this setting to all images";
  case 6:
    return "The single palette - most efficient. Separate palettes - high overhead but very "
           "good quality.";
  case 7:
    return "The comment is not displayed in Web Browser.";
  case 8:
    return "The X and Y allow you to specify the position of the top-left corner of the "
           "selected image. (For .GIF files only!)";
  case 9:
    return "The Restore Method allows you to specify how images display in the animation. "
           "(For .GIF files only!)";
  case 10:
    return "The Interlacing loads the image on the screen in entirety, but at low resolution. "
           "As the data loads, the image quality improves from unfocused to clear. (For .GIF "
           "files only!)";
  case 11:
    return "Specify create optimized or not optimized images from animation. Don't use the "
           "optimization when create .AVI file.";
  default:
    return {};
  }
}

// ---- The grid ------------------------------------------------------------------------------

TExportGrid::TExportGrid(QWidget* parent) : QAbstractScrollArea(parent)
{
  setFocusPolicy(Qt::StrongFocus);
  // The bar is always there because a cell is as wide as the viewport: a bar that came and went
  // would change the cell size, and with it the very height that decides whether a bar is needed.
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  connect(verticalScrollBar(), &QScrollBar::valueChanged, viewport(),
          [this] { viewport()->update(); });
}

// At least 1, since mousePressEvent divides by it and a viewport can be squeezed to no width.
int TExportGrid::CellSize() const
{
  return std::max(1, viewport()->width());
}

// In viewport coordinates, so the scroll position is taken off: with cells of 100 and a scroll
// value of 150, row 2 begins at 50.
QRect TExportGrid::CellRect(int row) const
{
  const int side = CellSize();
  return QRect(0, row * side - verticalScrollBar()->value(), side, side);
}

// Keeps the current row valid: it falls back to the last row when the list shrinks, becomes -1
// when the list is empty, and 0 when rows appear again. It does not call OnClick. Passing the same
// count is useful too, as the scroll range is worked out afresh.
void TExportGrid::SetRowCount(int count)
{
  Rows = std::max(0, count);
  if (CurRow >= Rows)
    CurRow = Rows - 1;
  if (CurRow < 0 && Rows > 0)
    CurRow = 0;
  UpdateScrollRange();
  viewport()->update();
}

// Selects without calling OnClick, clamping the row into range, and scrolls only as far as needed
// to show the whole cell. With cells of 100 and a viewport 250 high, moving down to row 4 sets the
// bar to 5 * 100 - 250 = 250.
void TExportGrid::SetRow(int row)
{
  CurRow = Rows > 0 ? std::clamp(row, 0, Rows - 1) : -1;
  if (CurRow >= 0) {
    const QRect r = CellRect(CurRow);
    if (r.top() < 0)
      verticalScrollBar()->setValue(CurRow * CellSize());
    else if (r.bottom() >= viewport()->height())
      verticalScrollBar()->setValue((CurRow + 1) * CellSize() - viewport()->height());
  }
  viewport()->update();
}

void TExportGrid::UpdateScrollRange()
{
  const int total = Rows * CellSize();
  verticalScrollBar()->setPageStep(viewport()->height());
  // One step of the bar is one whole cell.
  verticalScrollBar()->setSingleStep(CellSize());
  // The maximum is the content height less the visible height, and 0 when everything fits.
  verticalScrollBar()->setRange(0, std::max(0, total - viewport()->height()));
}

void TExportGrid::paintEvent(QPaintEvent*)
{
  QPainter p(viewport());
  p.fillRect(viewport()->rect(), palette().color(QPalette::Base));
  for (int row = 0; row < Rows; ++row) {
    const QRect r = CellRect(row);
    // Cells wholly outside the viewport are passed over, so that the hook does not convert
    // pictures nobody can see.
    if (r.bottom() < 0 || r.top() > viewport()->height())
      continue;
    if (OnDrawCell)
      OnDrawCell(p, row, r, row == CurRow);
  }
}

// The way in for the user's own choices: it selects through SetRow and then calls OnClick, even
// when clamping leaves the row where it was. Key Up on row 0 asks for -1 and ends on 0 again.
void TExportGrid::MoveTo(int row)
{
  if (Rows == 0)
    return;
  SetRow(row);
  if (OnClick)
    OnClick();
}

void TExportGrid::mousePressEvent(QMouseEvent* event)
{
  // Adding the scroll value turns the mouse position into one within the whole content: 30 + 250 =
  // 280 with cells of 100 is row 2. A click below the last cell is ignored.
  const int row =
      (static_cast<int>(event->position().y()) + verticalScrollBar()->value()) / CellSize();
  if (row >= 0 && row < Rows)
    MoveTo(row);
}

void TExportGrid::keyPressEvent(QKeyEvent* event)
{
  switch (event->key()) {
  case Qt::Key_Up:
    MoveTo(CurRow - 1);
    break;
  case Qt::Key_Down:
    MoveTo(CurRow + 1);
    break;
  case Qt::Key_Home:
    MoveTo(0);
    break;
  case Qt::Key_End:
    MoveTo(Rows - 1);
    break;
  case Qt::Key_Delete:
    if (OnDelete)
      OnDelete();
    break;
  default:
    // Keys not handled here go to the base class, which would otherwise never see them.
    QAbstractScrollArea::keyPressEvent(event);
  }
}

void TExportGrid::resizeEvent(QResizeEvent* event)
{
  QAbstractScrollArea::resizeEvent(event);
  // A new width means a new cell size, so the total height changes along with the visible one.
  UpdateScrollRange();
}

// ---- The image views -----------------------------------------------------------------------

void TExportImageView::paintEvent(QPaintEvent*)
{
  // Draws the picture unscaled from the top left corner. Picture is only borrowed and may be null
  // or empty, in which case nothing is drawn.
  QPainter p(this);
  if (Picture && !Picture->Empty())
    p.drawImage(0, 0, Picture->ToImage());
}

void TExportImageView::mousePressEvent(QMouseEvent* event)
{
  if (OnMouseDown)
    OnMouseDown(event);
}

void TExportImageView::mouseMoveEvent(QMouseEvent* event)
{
  if (OnMouseMove)
    OnMouseMove(event);
}

void TExportImageView::resizeEvent(QResizeEvent* event)
{
  QWidget::resizeEvent(event);
  if (OnResize)
    OnResize();
}

// ---- The window ----------------------------------------------------------------------------

TExportFrm::TExportFrm(IExportHost* host, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), SavedImage(new TBitmap(10, 10)),
      GifFile(new TGifFile), PaletteSettings(host ? host->PaletteChoice() : OwnPaletteSettings),
      Host(host)
{
  FormCreate();
}

TExportFrm::~TExportFrm()
{
  // The timers' callbacks hold this window's pointer, so they are switched off before the members
  // go.
  TimerMoving.SetEnabled(false);
  HideProgressTimer.SetEnabled(false);
  HideValueWindow.SetEnabled(false);
}

// Builds the whole window once. The order matters: the helpers create the widgets that the layout
// calls after them use, and Refresh comes last because it touches the grid, the labels, the
// buttons and the menu actions.
void TExportFrm::FormCreate()
{
  setWindowTitle(QStringLiteral("Export the Animation"));
  setObjectName(QStringLiteral("ExportFrm"));
  resize(620, 460);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->setSpacing(2);
  CreateToolBarAndMenu();
  layout->setMenuBar(MainMenu);
  layout->addWidget(ToolBar);
  PageControl = new QTabWidget(this);
  layout->addWidget(PageControl, 1);
  CreateImagesPage();
  CreateOptionPages();
  CreateBottomPanels();
  layout->addWidget(StatusLabel);
  layout->addWidget(TipsPanel);
  auto* progressRow = new QHBoxLayout;
  progressRow->addWidget(ProgressBar, 1);
  progressRow->addWidget(ProgressLabel);
  layout->addLayout(progressRow);

  // 50 ms is the tick that PlayerTickDue counts as 5 hundredths of a second, so the two must
  // change together.
  TimerMoving.SetInterval(50);
  TimerMoving.OnTimer = [this] { TimerMovingTimer(); };
  // Takes the progress bar away when no report has come for 10 seconds, for a job that ends
  // without reporting its last step.
  HideProgressTimer.SetInterval(10000);
  HideProgressTimer.OnTimer = [this] { HideProgressTimerTimer(); };
  HideValueWindow.SetInterval(1000);
  HideValueWindow.OnTimer = [this] { HideValueWindowTimer(); };

  SaveBmpDialog = new TSaveFileDialog(this, QStringLiteral("Copy Windows Bitmap to"));
  SaveBmpDialog->setNameFilters({QStringLiteral("Windows Bitmap (*.bmp)")});
  SaveBmpDialog->setDefaultSuffix(QStringLiteral("bmp"));

  ShowTip(1);
  Refresh();
}

// Both steps are needed for a tip: the property holds the number, and the event filter lets this
// window see the mouse enter the widget.
void TExportFrm::SetTag(QWidget* widget, int tag)
{
  widget->setProperty(TagProperty, tag);
  widget->installEventFilter(this);
}

// Nests three splitters: the grid beside the rest, the properties beside the previews, and the
// current image above the resulting animation. The editors get their starting values before their
// signals are connected, so no change handler runs during the set-up.
void TExportFrm::CreateImagesPage()
{
  ImagesPage = new QWidget;
  PageControl->addTab(ImagesPage, QStringLiteral("&Images"));
  auto* pageLayout = new QHBoxLayout(ImagesPage);
  pageLayout->setContentsMargins(2, 2, 2, 2);
  GridSplitter = new QSplitter(Qt::Horizontal, ImagesPage);
  pageLayout->addWidget(GridSplitter);

  GridPanel = new QWidget;
  auto* gridLayout = new QVBoxLayout(GridPanel);
  gridLayout->setContentsMargins(0, 0, 0, 0);
  FrameNumLabel = new QLabel(QStringLiteral("000"));
  FrameNumLabel->setAlignment(Qt::AlignCenter);
  FrameNumLabel->setFrameShape(QFrame::Panel);
  FrameNumLabel->setFrameShadow(QFrame::Sunken);
  auto* gridTop = new QHBoxLayout;
  gridTop->setSpacing(1);
  gridTop->addWidget(FrameNumLabel, 1);
  auto gridButton = [this, gridTop](QStyle::StandardPixmap icon, const QString& tip,
                                    void (TExportFrm::*handler)()) {
    auto* b = new QToolButton;
    b->setIcon(style()->standardIcon(icon));
    b->setToolTip(tip);
    b->setAutoRaise(true);
    // The lambda outlives this function, so it keeps the member pointer by value.
    connect(b, &QToolButton::clicked, this, [this, handler] { (this->*handler)(); });
    gridTop->addWidget(b);
    return b;
  };
  UpBtn = gridButton(QStyle::SP_ArrowUp, QStringLiteral("Move Up"), &TExportFrm::UpBtnClick);
  DownBtn =
      gridButton(QStyle::SP_ArrowDown, QStringLiteral("Move Down"), &TExportFrm::DownBtnClick);
  DelFrameBtn =
      gridButton(QStyle::SP_TrashIcon, QStringLiteral("Delete"), &TExportFrm::DelFrameClick);
  gridLayout->addLayout(gridTop);
  PicturesGrid = new TExportGrid;
  PicturesGrid->setMinimumWidth(60);
  gridLayout->addWidget(PicturesGrid, 1);
  // Keeps the panel wide enough for the frame number and the three buttons above the grid.
  GridPanel->setMinimumWidth(std::max(60, gridTop->sizeHint().width()));
  GridSplitter->addWidget(GridPanel);
  PicturesGrid->OnClick = [this] { PicturesGridClick(); };
  PicturesGrid->OnDelete = [this] { DelFrameClick(); };
  PicturesGrid->OnDrawCell = [this](QPainter& p, int row, const QRect& r, bool selected) {
    // The grid's row count is set separately and can be behind the list for a moment; a row past
    // the end is left blank.
    if (row >= Images.Count())
      return;
    TBitmap& b = *Images[row]->Bitmap;
    // The thumbnail is stretched to the cell less 2 pixels on each side, whatever its proportions.
    // Below 12 percent free resources the pictures are left out, while the selection frame is
    // still drawn.
    if (FreeResourcesPercent() >= 12 && !b.Empty())
      p.drawImage(r.adjusted(2, 2, -2, -2), b.ToImage());
    if (selected) {
      p.setPen(QPen(palette().color(QPalette::Highlight), 2));
      p.drawRect(r.adjusted(1, 1, -1, -1));
    }
  };

  PropertiesSplitter = new QSplitter(Qt::Horizontal);
  GridSplitter->addWidget(PropertiesSplitter);
  // Extra width goes to the right-hand side when the window grows.
  GridSplitter->setStretchFactor(1, 1);
  connect(GridSplitter, &QSplitter::splitterMoved, this, [this] { GridSplitterMoved(); });
  connect(PropertiesSplitter, &QSplitter::splitterMoved, this,
          [this] { PropertiesSplitterMoved(); });

  PropertiesPanel = new QWidget;
  auto* props = new QGridLayout(PropertiesPanel);
  props->setContentsMargins(2, 2, 2, 2);
  // Makes one of the "To all" buttons; they differ only in the handler connected further down.
  auto toAll = [this](int tag) {
    auto* b = new QPushButton(QStringLiteral("To all"));
    b->setToolTip(QStringLiteral("Set this setting to all images"));
    SetTag(b, tag);
    return b;
  };
  TransparencyCheckBox = new QCheckBox(QStringLiteral("Transparency"));
  SetTag(TransparencyCheckBox, 1);
  ImageColorPanel = new QPushButton(QStringLiteral("Color..."));
  SetTag(ImageColorPanel, 1);
  ButtonSetAlColor = toAll(5);
  props->addWidget(TransparencyCheckBox, 0, 0, 1, 2);
  props->addWidget(ImageColorPanel, 1, 0, 1, 2);
  props->addWidget(ButtonSetAlColor, 1, 2);
  DurationLabel = new QLabel(QStringLiteral("Duration (1/100s)"));
  SetTag(DurationLabel, 3);
  StepsPerFrameEdit = new QSpinBox;
  // In hundredths of a second, so from 0.01 to 100 seconds.
  StepsPerFrameEdit->setRange(1, 10000);
  StepsPerFrameEdit->setValue(10);
  SetTag(StepsPerFrameEdit, 3);
  ButtonSetAllDuration = toAll(5);
  props->addWidget(DurationLabel, 2, 0, 1, 3);
  props->addWidget(StepsPerFrameEdit, 3, 0, 1, 2);
  props->addWidget(ButtonSetAllDuration, 3, 2);
  auto* xLabel = new QLabel(QStringLiteral("X:"));
  XPosSpinEdit = new QSpinBox;
  // GIF stores an image's position in unsigned 16-bit fields, which sets the upper limit.
  XPosSpinEdit->setRange(0, 65535);
  SetTag(XPosSpinEdit, 8);
  SetXCoordinateButton = toAll(5);
  auto* yLabel = new QLabel(QStringLiteral("Y:"));
  YPosSpinEdit = new QSpinBox;
  YPosSpinEdit->setRange(0, 65535);
  SetTag(YPosSpinEdit, 8);
  SetYCoordinateButton = toAll(5);
  props->addWidget(xLabel, 4, 0);
  props->addWidget(XPosSpinEdit, 4, 1);
  props->addWidget(SetXCoordinateButton, 4, 2);
  props->addWidget(yLabel, 5, 0);
  props->addWidget(YPosSpinEdit, 5, 1);
  props->addWidget(SetYCoordinateButton, 5, 2);
  auto* restoreLabel = new QLabel(QStringLiteral("Restore method:"));
  RestoreMethodComboBox = new QComboBox;
  // The items stand in the order of GIF's disposal codes 0 to 3, so their order should not be
  // changed for looks.
  RestoreMethodComboBox->addItems({QStringLiteral("Undefined"), QStringLiteral("Leave Previous"),
                                   QStringLiteral("Restore Background"),
                                   QStringLiteral("Restore Previous")});
  SetTag(RestoreMethodComboBox, 9);
  SetToAllRestoreButton = toAll(5);
  props->addWidget(restoreLabel, 6, 0, 1, 3);
  props->addWidget(RestoreMethodComboBox, 7, 0, 1, 2);
  props->addWidget(SetToAllRestoreButton, 7, 2);
  InterlacedCheckBox = new QCheckBox(QStringLiteral("Interlaced"));
  SetTag(InterlacedCheckBox, 10);
  SetAllInterlacedButton = toAll(5);
  props->addWidget(InterlacedCheckBox, 8, 0, 1, 2);
  props->addWidget(SetAllInterlacedButton, 8, 2);
  props->setRowStretch(9, 1);
  PropertiesSplitter->addWidget(PropertiesPanel);

  // The check boxes use clicked, which comes only from the user. The spin boxes and the combo box
  // report changes of value, so their handlers also run when code fills them with an image's
  // settings.
  connect(TransparencyCheckBox, &QCheckBox::clicked, this, [this] { TransparencyCheckBoxClick(); });
  connect(ImageColorPanel, &QPushButton::clicked, this, [this] { ImageColorPanelClick(); });
  connect(StepsPerFrameEdit, &QSpinBox::valueChanged, this, [this] { StepsPerFrameEditChange(); });
  connect(XPosSpinEdit, &QSpinBox::valueChanged, this, [this] { XPosSpinEditChange(); });
  connect(YPosSpinEdit, &QSpinBox::valueChanged, this, [this] { YPosSpinEditChange(); });
  connect(RestoreMethodComboBox, &QComboBox::currentIndexChanged, this,
          [this] { RestoreMethodComboBoxChange(); });
  connect(InterlacedCheckBox, &QCheckBox::clicked, this, [this] { InterlacedCheckBoxClick(); });
  connect(ButtonSetAlColor, &QPushButton::clicked, this, [this] { ButtonSetAlColorClick(); });
  connect(ButtonSetAllDuration, &QPushButton::clicked, this,
          [this] { ButtonSetAllDurationClick(); });
  connect(SetXCoordinateButton, &QPushButton::clicked, this,
          [this] { SetXCoordinateButtonClick(); });
  connect(SetYCoordinateButton, &QPushButton::clicked, this,
          [this] { SetYCoordinateButtonClick(); });
  connect(SetToAllRestoreButton, &QPushButton::clicked, this,
          [this] { SetToAllRestoreButtonClick(); });
  connect(SetAllInterlacedButton, &QPushButton::clicked, this,
          [this] { SetAllInterlacedButtonClick(); });

  PreviewSplitter = new QSplitter(Qt::Vertical);
  PropertiesSplitter->addWidget(PreviewSplitter);
  PropertiesSplitter->setStretchFactor(1, 1);
  NativeScrollBox = new QScrollArea;
  NativeImage = new TExportImageView;
  // Without tracking, move events would come only while a button is held down.
  NativeImage->setMouseTracking(true);
  NativeImage->setCursor(Qt::CrossCursor);
  SetTag(NativeImage, 1);
  NativeImage->OnMouseDown = [this](QMouseEvent* e) { NativeImageMouseDown(e); };
  NativeImage->OnMouseMove = [this](QMouseEvent* e) { NativeImageMouseMove(e); };
  NativeScrollBox->setWidget(NativeImage);
  PreviewSplitter->addWidget(NativeScrollBox);

  ResultPanel = new QWidget;
  auto* result = new QVBoxLayout(ResultPanel);
  result->setContentsMargins(0, 0, 0, 0);
  auto* resultTop = new QHBoxLayout;
  resultTop->addWidget(new QLabel(QStringLiteral("Result Animation")));
  resultTop->addStretch(1);
  CurMovieFrame = new QLabel(QStringLiteral("000"));
  CurMovieFrame->setFrameShape(QFrame::Panel);
  CurMovieFrame->setFrameShadow(QFrame::Sunken);
  resultTop->addWidget(CurMovieFrame);
  auto transport = [this, resultTop](QStyle::StandardPixmap icon, const QString& tip,
                                     void (TExportFrm::*handler)()) {
    auto* b = new QToolButton;
    b->setIcon(style()->standardIcon(icon));
    b->setToolTip(tip);
    connect(b, &QToolButton::clicked, this, [this, handler] { (this->*handler)(); });
    resultTop->addWidget(b);
    return b;
  };
  BackBtn = transport(QStyle::SP_MediaSkipBackward, QStringLiteral("First image"),
                      &TExportFrm::BackBtnClick);
  PrevBtn = transport(QStyle::SP_MediaSeekBackward, QStringLiteral("Previous image"),
                      &TExportFrm::PrevBtnClick);
  PlayBtn = transport(QStyle::SP_MediaPlay, QStringLiteral("Play"), &TExportFrm::PlayBtnClick);
  StopBtn = transport(QStyle::SP_MediaStop, QStringLiteral("Stop"), &TExportFrm::StopBtnClick);
  NextBtn = transport(QStyle::SP_MediaSeekForward, QStringLiteral("Next image"),
                      &TExportFrm::NextBtnClick);
  result->addLayout(resultTop);
  ImageMoving = new TExportImageView;
  ImageMoving->setMinimumSize(40, 40);
  // The view keeps a pointer to this member, so a change to PreviewBitmap shows at the view's next
  // repaint without setting it again.
  ImageMoving->Picture = &PreviewBitmap;
  ImageMoving->OnResize = [this] { ResultPanelResize(); };
  result->addWidget(ImageMoving, 1);
  PreviewSplitter->addWidget(ResultPanel);
  PreviewSplitter->setStretchFactor(1, 1);
  // Every caption whole with the platform's font; the sizes above are the least.
  KeepWindowWhole(this, QSize(420, 320));
}

// Fills the GIF and miscellaneous pages and sets their defaults: looping forever, one merged
// global palette and no size optimisation. The controls hold the choices themselves; the signals
// connected here serve only the tips.
void TExportFrm::CreateOptionPages()
{
  GifOptionsPage = new QWidget;
  PageControl->addTab(GifOptionsPage, QStringLiteral("&GIF options"));
  auto* gif = new QVBoxLayout(GifOptionsPage);
  LoopingCheckBox = new QCheckBox(QStringLiteral("Looping"));
  LoopingCheckBox->setChecked(true);
  RepeatForeverCheckBox = new QCheckBox(QStringLiteral("Repeat forever"));
  RepeatForeverCheckBox->setChecked(true);
  RepeatSpinEdit = new QSpinBox;
  RepeatSpinEdit->setRange(1, 10000);
  RepeatSpinEdit->setValue(10);
  // All three looping controls share one tip.
  for (QWidget* w :
       std::initializer_list<QWidget*>{LoopingCheckBox, RepeatForeverCheckBox, RepeatSpinEdit})
    SetTag(w, 4);
  gif->addWidget(LoopingCheckBox);
  gif->addWidget(RepeatForeverCheckBox);
  auto* repeat = new QHBoxLayout;
  repeat->addWidget(new QLabel(QStringLiteral("Repeat:")));
  repeat->addWidget(RepeatSpinEdit);
  repeat->addWidget(new QLabel(QStringLiteral("times.")));
  repeat->addStretch(1);
  gif->addLayout(repeat);
  LocalPalettesGroup = new QGroupBox(QStringLiteral("Local Palettes"));
  SetTag(LocalPalettesGroup, 6);
  auto* pal = new QVBoxLayout(LocalPalettesGroup);
  GlobalPaletteRadio =
      new QRadioButton(QStringLiteral("Merge frame palettes into a single global palette"));
  LocalPaletteRadio = new QRadioButton(QStringLiteral("Create a local palette for each image"));
  GlobalPaletteRadio->setChecked(true);
  pal->addWidget(GlobalPaletteRadio);
  pal->addWidget(LocalPaletteRadio);
  gif->addWidget(LocalPalettesGroup);
  gif->addStretch(1);
  // The radio buttons carry no tag of their own, so a click on either one shows the tip of their
  // group.
  for (QRadioButton* r : {GlobalPaletteRadio, LocalPaletteRadio})
    connect(r, &QRadioButton::clicked, this, [this] { ShowTip(6); });

  MiscPage = new QWidget;
  PageControl->addTab(MiscPage, QStringLiteral("Mi&scellaneous"));
  auto* misc = new QVBoxLayout(MiscPage);
  OptimizeImagesGroup = new QGroupBox(QStringLiteral("Optimize Images"));
  SetTag(OptimizeImagesGroup, 11);
  auto* opt = new QVBoxLayout(OptimizeImagesGroup);
  OptimizeRadio = new QRadioButton(QStringLiteral("Optimize Size of Images"));
  NoOptimizeRadio = new QRadioButton(QStringLiteral("Don't Optimize (All Images have one Size)"));
  NoOptimizeRadio->setChecked(true);
  opt->addWidget(OptimizeRadio);
  opt->addWidget(NoOptimizeRadio);
  misc->addWidget(OptimizeImagesGroup);
  for (QRadioButton* r : {OptimizeRadio, NoOptimizeRadio})
    connect(r, &QRadioButton::clicked, this, [this] { ShowTip(11); });
  auto* comment = new QGroupBox(QStringLiteral("Trailing comment (for .GIF and .AVI files)"));
  auto* commentLayout = new QVBoxLayout(comment);
  GifCommentMemo = new QPlainTextEdit;
  SetTag(GifCommentMemo, 7);
  commentLayout->addWidget(GifCommentMemo);
  misc->addWidget(comment, 1);
}

// Creates the menus first and the tool bar after them. Where a command appears in both, the two
// call the same handler, so a change to the handler covers both ways in.
void TExportFrm::CreateToolBarAndMenu()
{
  MainMenu = new QMenuBar(this);
  ToolBar = new QToolBar(this);
  ToolBar->setIconSize(QSize(20, 20));
  auto action = [this](QMenu* menu, const QString& text, void (TExportFrm::*handler)(),
                       const QKeySequence& key = {}) {
    QAction* a = menu->addAction(text, this, [this, handler] { (this->*handler)(); });
    // Most actions pass no key and keep none; only a sequence that is not empty is set.
    if (!key.isEmpty())
      a->setShortcut(key);
    return a;
  };
  auto button = [this](QStyle::StandardPixmap icon, const QString& tip,
                       void (TExportFrm::*handler)()) {
    auto* b = new QToolButton(ToolBar);
    b->setIcon(style()->standardIcon(icon));
    b->setToolTip(tip);
    b->setAutoRaise(true);
    // A null handler is allowed and leaves the button without an action.
    if (handler)
      connect(b, &QToolButton::clicked, this, [this, handler] { (this->*handler)(); });
    ToolBar->addWidget(b);
    return b;
  };

  QMenu* file = MainMenu->addMenu(QStringLiteral("&File"));
  Open1 = action(file, QStringLiteral("&Open..."), &TExportFrm::ReadBtnClick);
  PasteFrom1 = action(file, QStringLiteral("&Add from File..."), &TExportFrm::PasteFrom1Click);
  Save1 = action(file, QStringLiteral("&Save"), &TExportFrm::WriteBtnClick);
  SaveAs1 = action(file, QStringLiteral("Save &As..."), &TExportFrm::SaveAsBtnClick);
  file->addSeparator();
  CopyTo1 = action(file, QStringLiteral("Copy Image &to..."), &TExportFrm::CopyTo1Click);
  CopyTo4 = action(file, QStringLiteral("Copy &Result Image to..."), &TExportFrm::CopyTo4Click);
  file->addSeparator();
  file->addAction(QStringLiteral("&Close"), this, [this] { close(); });
  QMenu* edit = MainMenu->addMenu(QStringLiteral("&Edit"));
  Cut1 = action(edit, QStringLiteral("Cu&t"), &TExportFrm::CutBtnClick);
  Copy1 = action(edit, QStringLiteral("&Copy"), &TExportFrm::CopyBtnClick);
  Paste1 = action(edit, QStringLiteral("&Paste"), &TExportFrm::PasteBtnClick);
  Paste2 = action(edit, QStringLiteral("Paste &into Current Image"), &TExportFrm::Paste2Click);
  CopyMovieFrame =
      action(edit, QStringLiteral("Copy R&esult Image"), &TExportFrm::CopyMovieFrameClick);
  edit->addSeparator();
  DelFrame = action(edit, QStringLiteral("&Delete"), &TExportFrm::DelFrameClick);
  Up1 = action(edit, QStringLiteral("Move &Up"), &TExportFrm::UpBtnClick);
  Down1 = action(edit, QStringLiteral("Move &Down"), &TExportFrm::DownBtnClick);
  QMenu* images = MainMenu->addMenu(QStringLiteral("&Images"));
  CreateFrames1 = action(images, QStringLiteral("&Create Images from Animation"),
                         &TExportFrm::CreateFramesButtonClick);
  NumberOfFrames1 = action(images, QStringLiteral("&Number of Images..."),
                           &TExportFrm::NumberOfFramesButtonClick);
  Resize1 = action(images, QStringLiteral("&Resize..."), &TExportFrm::ResizeButtonClick);
  images->addSeparator();
  ConvertToPaletted1 = action(images, QStringLiteral("Convert to &256 Colors..."),
                              &TExportFrm::ConvertToPalettedButtonClick);
  // One menu for two places: a submenu of Images, and the popup that ConvertToRGBButtonClick opens
  // at the mouse pointer.
  RGBMenu = new QMenu(QStringLiteral("Convert to &RGB"), this);
  const std::pair<const char*, TPixelFormat> formats[] = {
      {"15 bit", pf15bit}, {"16 bit", pf16bit}, {"24 bit", pf24bit}, {"32 bit", pf32bit}};
  for (const auto& [text, pf] : formats) {
    // Copied into a variable for the lambda, which lives on after the formats array is gone.
    const TPixelFormat format = pf;
    RGBMenu->addAction(QString::fromLatin1(text), this, [this, format] { ConvertToRGB(format); });
  }
  ConvertToRGB1 = images->addMenu(RGBMenu);
  EditPalette1 =
      action(images, QStringLiteral("Edit Image &Palette..."), &TExportFrm::EditPaletteButtonClick);
  images->addSeparator();
  Wizard1 = action(images, QStringLiteral("GIF &Optimization Wizard..."),
                   &TExportFrm::WizardSpeedButtonClick);
  QMenu* view = MainMenu->addMenu(QStringLiteral("&View"));
  BackgroundColor1 =
      action(view, QStringLiteral("&Background Color..."), &TExportFrm::BackgroundColor1Click);
  Tips1 = view->addAction(QStringLiteral("&Tips"));
  Tips1->setCheckable(true);
  Tips1->setChecked(true);
  // HideHelp is created further down, which works because the lambda runs only once the user picks
  // the item. The signal triggered does not fire on setChecked, so HideHelpClick can set this item
  // without starting a loop.
  connect(Tips1, &QAction::triggered, this, [this](bool on) {
    HideHelp->setChecked(on);
    HideHelpClick();
  });
  QMenu* help = MainMenu->addMenu(QStringLiteral("&Help"));
  Help1 =
      action(help, QStringLiteral("&Help"), &TExportFrm::HelpBtnClick, QKeySequence::HelpContents);

  CreateFramesButton = button(QStyle::SP_MediaPlay, QStringLiteral("&Create Images from Animation"),
                              &TExportFrm::CreateFramesButtonClick);
  ToolBar->addSeparator();
  ReadBtn = button(QStyle::SP_DialogOpenButton, QStringLiteral("Open"), &TExportFrm::ReadBtnClick);
  WriteBtn =
      button(QStyle::SP_DialogSaveButton, QStringLiteral("Save"), &TExportFrm::WriteBtnClick);
  SaveAsBtn =
      button(QStyle::SP_DriveFDIcon, QStringLiteral("Save As"), &TExportFrm::SaveAsBtnClick);
  ToolBar->addSeparator();
  CutBtn = button(QStyle::SP_DialogDiscardButton, QStringLiteral("Cut"), &TExportFrm::CutBtnClick);
  CopyBtn =
      button(QStyle::SP_FileDialogContentsView, QStringLiteral("Copy"), &TExportFrm::CopyBtnClick);
  PasteBtn =
      button(QStyle::SP_FileDialogNewFolder, QStringLiteral("Paste"), &TExportFrm::PasteBtnClick);
  ToolBar->addSeparator();
  ResizeButton = button(QStyle::SP_TitleBarMaxButton, QStringLiteral("Resize"),
                        &TExportFrm::ResizeButtonClick);
  NumberOfFramesButton = button(QStyle::SP_FileDialogListView, QStringLiteral("Number of Images"),
                                &TExportFrm::NumberOfFramesButtonClick);
  ConvertToPalettedButton = button(QStyle::SP_DesktopIcon, QStringLiteral("Convert to 256 Colors"),
                                   &TExportFrm::ConvertToPalettedButtonClick);
  EditPaletteButton =
      button(QStyle::SP_FileDialogDetailedView, QStringLiteral("Edit Image Palette"),
             &TExportFrm::EditPaletteButtonClick);
  ConvertToRGBButton = button(QStyle::SP_ComputerIcon, QStringLiteral("Convert to RGB"),
                              &TExportFrm::ConvertToRGBButtonClick);
  WizardSpeedButton = button(QStyle::SP_CommandLink, QStringLiteral("GIF Optimization Wizard"),
                             &TExportFrm::WizardSpeedButtonClick);
  ToolBar->addSeparator();
  HideShowMenu = button(QStyle::SP_TitleBarUnshadeButton, QStringLiteral("Show or Hide Menu"),
                        &TExportFrm::HideShowMenuClick);
  // A checkable button switches its state before clicked is sent, so the handlers read the new
  // state from isChecked.
  HideShowMenu->setCheckable(true);
  HideShowMenu->setChecked(true);
  HideHelp = button(QStyle::SP_MessageBoxInformation, QStringLiteral("Show or Hide Tips"),
                    &TExportFrm::HideHelpClick);
  HideHelp->setCheckable(true);
  HideHelp->setChecked(true);
  HelpBtn = button(QStyle::SP_DialogHelpButton, QStringLiteral("Help"), &TExportFrm::HelpBtnClick);
}

// Only creates these widgets as children of the window; FormCreate puts them into the layout. Bar
// and progress label start hidden and are shown by ShowProgress.
void TExportFrm::CreateBottomPanels()
{
  StatusLabel = new QLabel(QStringLiteral("  0 images"), this);
  StatusLabel->setFrameShape(QFrame::Panel);
  StatusLabel->setFrameShadow(QFrame::Sunken);
  TipsPanel = new QFrame(this);
  // Without this the panel would not paint the background colour set below.
  TipsPanel->setAutoFillBackground(true);
  QPalette tipsPalette = TipsPanel->palette();
  tipsPalette.setColor(QPalette::Window, ToQColor(clLime));
  tipsPalette.setColor(QPalette::WindowText, Qt::black);
  TipsPanel->setPalette(tipsPalette);
  auto* tips = new QHBoxLayout(TipsPanel);
  tips->setContentsMargins(4, 2, 4, 2);
  TipsLabel = new QLabel(TipsPanel);
  TipsLabel->setWordWrap(true);
  tips->addWidget(TipsLabel, 1);
  ProgressBar = new QProgressBar(this);
  ProgressBar->setRange(0, 100);
  ProgressBar->setTextVisible(false);
  ProgressBar->hide();
  ProgressLabel = new QLabel(QStringLiteral("100% completed"), this);
  ProgressLabel->hide();
}

bool TExportFrm::eventFilter(QObject* watched, QEvent* event)
{
  // The tip changes when the mouse enters a tagged widget and stays after it leaves. The event is
  // only watched: it goes on to the base class in every case.
  if (event->type() == QEvent::Enter) {
    const QVariant tag = watched->property(TagProperty);
    if (tag.isValid())
      ShowTip(tag.toInt());
  }
  return QWidget::eventFilter(watched, event);
}

void TExportFrm::ShowTip(int tag)
{
  const std::string tip = ExportTip(tag);
  // An unknown tag leaves the last tip standing and does not blank the panel.
  if (!tip.empty())
    TipsLabel->setText(Q(tip));
}

void TExportFrm::HideShowMenuClick()
{
  MainMenu->setVisible(HideShowMenu->isChecked());
}

void TExportFrm::HideHelpClick()
{
  TipsPanel->setVisible(HideHelp->isChecked());
  // Keeps the menu item in step when the tool button was the one used.
  Tips1->setChecked(HideHelp->isChecked());
}

void TExportFrm::HelpBtnClick()
{
  Help::ShowTopic("Exporttheanimation");
}

// The count has not changed; the call is made because a new width changes the cell size, and
// SetRowCount works out the scroll range again and repaints.
void TExportFrm::GridSplitterMoved()
{
  // The cells stay square: their side is the grid's width less its scroll bar.
  PicturesGrid->SetRowCount(Images.Count());
}

// Holds the properties panel at the width its coordinate row needs and takes the difference from
// the previews. If 160 is needed and the sizes are 120 and 400, they become 160 and 360, so the
// total stays the same.
void TExportFrm::PropertiesSplitterMoved()
{
  const int needed =
      SetXCoordinateButton->sizeHint().width() + XPosSpinEdit->sizeHint().width() + 40;
  QList<int> sizes = PropertiesSplitter->sizes();
  if (sizes.size() == 2 && sizes[0] < needed) {
    sizes[1] += sizes[0] - needed;
    sizes[0] = needed;
    PropertiesSplitter->setSizes(sizes);
  }
}

// ---- Showing and closing -------------------------------------------------------------------

void TExportFrm::showEvent(QShowEvent* event)
{
  // A spontaneous show comes from the window system, such as a restore from the task bar, and must
  // not move the window. Placed is never reset here, so later showings keep the place the user
  // chose.
  if (!Placed && !event->spontaneous()) {
    // The bottom right of the screen at the first showing, when the frame can be told.
    Placed = true;
    AlignWindow(this, Qt::AlignBottom | Qt::AlignRight);
    SettlePlacement(this);
  }
  QWidget::showEvent(event);
  // FormClose clears Shown, so FormShow runs once for each opening and not again when the window
  // is merely hidden and shown.
  if (!Shown) {
    Shown = true;
    FormShow();
  }
}

// Runs at each opening, but parts of it only once: the settings are initialised under Initialized
// and the preview height applied under LaidOut. The colour hint is made again each time, since
// FormClose deletes it.
void TExportFrm::FormShow()
{
  if (!Initialized) {
    InitExportSettings();
    Initialized = 1;
  }
  setAcceptDrops(true);
  LowColorWarning();
  if (!ColorHint) {
    ColorHint = new QLabel(this, Qt::ToolTip);
    ColorHint->setForegroundRole(QPalette::ToolTipText);
    ColorHint->setBackgroundRole(QPalette::ToolTipBase);
    ColorHint->setAutoFillBackground(true);
    ColorHint->hide();
  }
  // Text that is not black points to a palette other than the usual one, so the lime tips panel
  // with black text gives way to the button colours.
  if (palette().color(QPalette::WindowText) != Qt::black) {
    QPalette tipsPalette = TipsPanel->palette();
    tipsPalette.setColor(QPalette::Window, palette().color(QPalette::Button));
    tipsPalette.setColor(QPalette::WindowText, palette().color(QPalette::ButtonText));
    TipsPanel->setPalette(tipsPalette);
  }
  // The splitter has its real height only now that the window is shown. Done once, so a division
  // the user has dragged is kept: a total of 400 with a stored 150 gives 250 and 150.
  if (!LaidOut) {
    LaidOut = true;
    const QList<int> sizes = PreviewSplitter->sizes();
    const int total = std::max(sizes.value(0) + sizes.value(1), PreviewSplitter->height());
    if (PanelFramePreview > 0 && total > 0)
      PreviewSplitter->setSizes({std::max(0, total - PanelFramePreview), PanelFramePreview});
  }
  Refresh();
}

// Until the first showing the splitter's sizes mean nothing, so the stored height is returned
// unchanged.
int32_t TExportFrm::PreviewPanelHeight() const
{
  return LaidOut ? PreviewSplitter->sizes().value(1) : PanelFramePreview;
}

// Warns only on a palette display, and only if a message dialog exists and the host has not been
// told to stop asking.
void TExportFrm::LowColorWarning()
{
  const TDisplayInfo display = Display::Current();
  if (!Display::IsPaletteDisplay(display) || !MsgDialog)
    return;
  if (Host && Host->NeverAskAboutColors())
    return;
  MsgDialog->ShowNeverAskOption(false);
  MsgDialog->ShowText(QStringLiteral("Warning"),
                      QStringLiteral("This function works properly if your monitor has more than "
                                     "256 colors.\r\rTo change color palette:\r\rFrom the Control "
                                     "Panel, choose the Display icon.\rSelect Settings tab.\rIn "
                                     "the Color Palette list, select more than 256 number of "
                                     "colors."));
  // Hands the user's choice to the host, which is asked for it at the top of the next call.
  // Without a host the choice is not kept.
  if (Host)
    Host->SetNeverAskAboutColors(MsgDialog->NeverAsk->isChecked());
}

void TExportFrm::closeEvent(QCloseEvent* event)
{
  FormClose();
  QWidget::closeEvent(event);
}

// Playback stops before the images are released, so that the player does not run on pictures being
// let go. With Shown cleared, drags are refused and the next showing runs FormShow again.
void TExportFrm::FormClose()
{
  StopBtnClick();
  if (ColorHint) {
    delete ColorHint;
    // The null pointer is what makes FormShow create a new hint.
    ColorHint = nullptr;
  }
  Shown = false;
  ReleaseImages();
}

void TExportFrm::hideEvent(QHideEvent* event)
{
  QWidget::hideEvent(event);
  Deactivate();
}

void TExportFrm::changeEvent(QEvent* event)
{
  QWidget::changeEvent(event);
  // This event comes both on gaining and on losing the focus; only the loss counts here.
  if (event->type() == QEvent::ActivationChange && !isActiveWindow())
    Deactivate();
}

// Gives up memory while the window is hidden or inactive. The frames themselves stay in GifFile;
// only their cached pictures go.
void TExportFrm::Deactivate()
{
  ReleaseImages();
  for (auto& frame : GifFile->Frames)
    frame->CachedBitmap.reset();
}

void TExportFrm::keyPressEvent(QKeyEvent* event)
{
  if (event->key() == Qt::Key_Escape) {
    // While a capture or a save runs, Escape stops it instead.
    if (LongLoop::Active())
      CancelRequested = 1;
    else
      close();
    // Escape ends here and is not passed on, whichever of the two it did.
    return;
  }
  QWidget::keyPressEvent(event);
}

void TExportFrm::dragEnterEvent(QDragEnterEvent* event)
{
  // A window not yet opened, or closed again, takes no files. One local file among the dragged
  // items is enough to accept; web addresses alone are not.
  if (!Shown || !event->mimeData()->hasUrls())
    return;
  for (const QUrl& url : event->mimeData()->urls())
    if (url.isLocalFile()) {
      event->acceptProposedAction();
      return;
    }
}

void TExportFrm::dropEvent(QDropEvent* event)
{
  const std::vector<std::string> files = DroppedFileNames(*event->mimeData());
  // With no usable names the drop is left unaccepted and the images stay as they are.
  if (files.empty())
    return;
  event->acceptProposedAction();
  ReplaceWithFiles(files);
}

// ---- Control state -------------------------------------------------------------------------

void TExportFrm::UpdateControls()
{
  if (FreeResourcesPercent() < 15)
    MessageBox("Out of system resources. Please close one or more unused applications or run "
               "the program under Windows NT.",
               "Error", MB_OK | MB_ICONERROR);
  // These commands need at least one image. The actions set below include DelFrame, whose state
  // ClipboardChanged reads, so that call has to come after them.
  const bool any = Images.Count() > 0;
  for (QWidget* w : std::initializer_list<QWidget*>{CutBtn,
                                                    CopyBtn,
                                                    ConvertToPalettedButton,
                                                    ConvertToRGBButton,
                                                    ImageColorPanel,
                                                    TransparencyCheckBox,
                                                    StepsPerFrameEdit,
                                                    XPosSpinEdit,
                                                    YPosSpinEdit,
                                                    RestoreMethodComboBox,
                                                    InterlacedCheckBox,
                                                    ButtonSetAlColor,
                                                    ButtonSetAllDuration,
                                                    SetXCoordinateButton,
                                                    SetYCoordinateButton,
                                                    SetToAllRestoreButton,
                                                    SetAllInterlacedButton,
                                                    BackBtn,
                                                    PrevBtn,
                                                    PlayBtn,
                                                    StopBtn,
                                                    NextBtn,
                                                    WriteBtn,
                                                    SaveAsBtn,
                                                    WizardSpeedButton})
    w->setEnabled(any);
  for (QAction* a : {Save1, SaveAs1, Cut1, Copy1, CopyMovieFrame, CopyTo1, CopyTo4, DelFrame,
                     ConvertToPaletted1, ConvertToRGB1, Wizard1})
    a->setEnabled(any);
  // Applies the remembered clipboard state again, because pasting into the current image also
  // depends on there being one.
  ClipboardChanged(BitmapOffered);
  const TSetOfBitmapsItem* item = Current();
  // A palette can be edited only where the current image has 8 bits per pixel, so this follows the
  // selection and not the whole list.
  const bool paletted = item && item->Bitmap->PixelFormat() == pf8bit;
  EditPaletteButton->setEnabled(paletted);
  EditPalette1->setEnabled(paletted);
  // With fewer than two images there is nowhere to move one.
  for (QAction* a : {Up1, Down1})
    a->setEnabled(Images.Count() >= 2);
  for (QToolButton* b : {UpBtn, DownBtn})
    b->setEnabled(Images.Count() >= 2);
  // Shows the name without its folder; while there is no file name, the title stays as it was.
  if (!FileName.empty())
    setWindowTitle(QFileInfo(Q(FileName)).fileName());
}

// Remembers whether a bitmap can be pasted, so that UpdateControls can apply it again later, and
// sets the paste commands. DelFrame being enabled stands for having an image to paste into.
void TExportFrm::ClipboardChanged(bool bitmapOffered)
{
  BitmapOffered = bitmapOffered;
  if (!PasteBtn || !Paste1 || !Paste2 || !DelFrame)
    return; // still being built
  PasteBtn->setEnabled(bitmapOffered);
  Paste1->setEnabled(bitmapOffered);
  Paste2->setEnabled(bitmapOffered && DelFrame->isEnabled());
}

// Brings the grid, the empty-list texts and the enabled states in line with Images. It does not
// call the grid's OnClick, so code that has changed the current image calls PicturesGridClick as
// well, as the conversions do.
void TExportFrm::Refresh()
{
  PicturesGrid->SetRowCount(Images.Count());
  if (Images.Count() == 0) {
    StatusLabel->setText(QStringLiteral("  0 images"));
    FrameNumLabel->setText(QStringLiteral("000"));
    PicturesGrid->setToolTip(QString());
  }
  PicturesGrid->viewport()->update();
  UpdateControls();
}

// ---- Progress ------------------------------------------------------------------------------

void TExportFrm::ShowProgress(int32_t done, int32_t total)
{
  // While a progress dialog runs, reports go to it as messages and the window's own bar is left
  // alone.
  if (ProgressTarget) {
    SendMessage(ProgressTarget, WM_JOBPROGRESS, done, total);
    return;
  }
  // The bar appears only on a report of 0, so a job has to begin with one, and it goes away when
  // done reaches total.
  if (done == 0) {
    ProgressBar->show();
    ProgressLabel->show();
  }
  // With a total of 0 there is nothing to divide by; such a report shows the bar and hides it
  // again at once. Otherwise 3 of 4 gives 75 percent.
  if (total > 0) {
    const int percent = RoundInt(static_cast<double>(done) / total * 100.0);
    // The bar is held within 0 to 100, while the label shows the percentage as computed.
    ProgressBar->setValue(std::clamp(percent, 0, 100));
    ProgressLabel->setText(QStringLiteral("  %1% completed").arg(percent));
  }
  if (done == total) {
    ProgressBar->hide();
    ProgressLabel->hide();
  }
  // Switching the timer off and on starts its 10 seconds anew with each report.
  HideProgressTimer.SetEnabled(false);
  HideProgressTimer.SetEnabled(true);
}

void TExportFrm::HideProgressTimerTimer()
{
  // Switched off first, so that it fires once and not every 10 seconds.
  HideProgressTimer.SetEnabled(false);
  ProgressBar->hide();
  ProgressLabel->hide();
}

intptr_t TExportFrm::HandleMessage(uint32_t msg, intptr_t wParam, intptr_t lParam)
{
  // The encoder's message carries the finished count in wParam and the total in lParam, in the
  // order ShowProgress takes them. Other messages are ignored with the same result of 0.
  if (msg == WM_ENCODEPROGRESS) {
    ShowProgress(static_cast<int32_t>(wParam), static_cast<int32_t>(lParam));
    return 0;
  }
  return 0;
}

} // namespace vm
