/*
 * Builds the sprite editor's window and looks after its life: the four pages, their menus and
 * hints, showing and closing, keys, and stored placement. The constructor creates the widgets
 * first, then connects them, and FormCreate sets the starting state. Showing the window leads to
 * FormShow, which supplies an editor-owned sprite when none is being edited. Widgets marked
 * through Tag send their mouse moves to eventFilter, which turns the tag into a tooltip. The page
 * control can live under another parent, so its events are watched separately from the window's,
 * and TakeBackPages returns it.
 */
#include "editor/sprite/EditPictureFrm.h"

#include "controls/BitmapButton.h"
#include "controls/Cursors.h"
#include "controls/DigitalDisplay.h"
#include "controls/ToolButton.h"
#include "dialogs/EffectsForm.h"
#include "editor/BuilderSettings.h"
#include "editor/MainForm.h"
#include "engine/Sprite.h"
#include "platform/Help.h"
#include "platform/widgets/WindowPlacement.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <initializer_list>

namespace vm {

const char* const OutOfResourcesText =
    "Out of system resources. Please close one or more unused applications or run the program "
    "under Windows NT.";

// Gives the hint for a tag, with '\r' as the line break; ShowTopicOnMouseMove turns it into '\n'
// for Qt. A tag without a hint gives an empty string, which leaves the control's tooltip as it is.
std::string EditorHintText(int tag)
{
  switch (tag) {
  case 1:
    return "Select desired transparency color \rby clicking appropriate color at Frame Preview.";
  case 3:
    return "The frame will be displayed during \rthis number of steps.";
  case 4:
    return "The sprite looping describes how many\rtimes the sprite will active in the\r"
           "animation repetition.";
  case 6:
    return "You can add unlimited number of \rlinear and fixed motions but only \rone of other "
           "motion type.";
  case 7:
    return "If you specify the size not equal 1, \rthe image transparency color must be white.";
  case 8:
    return "Enter the speed of motion (pixels \rper step or percents per step).";
  case 9:
    return "Enter X and Y coordinates as pixels or \ras percents of screen's width and height.";
  case 10:
    return "Click to select \"Hidden\" if you want \rto hide the sprite.";
  case 11:
    return "Enter the number of objects that will \rbe concurrently displayed.";
  case 12:
    return "Specify the random delay of objects'\rappearance.";
  case 13:
    return "Specify the number of steps for\rfixed position or click to\rselect the \"Stay as "
           "fixed \rforever\" check box.";
  case 14:
    return "Specify the number of steps the sprite \rwill stay fixed before moving at \rnext "
           "random position.";
  case 15:
    return "Specify the steps when the sprite \ris visible.";
  case 22:
    return "The Relative Point coordinates allow \rto specify coordinates of point, which \rwill "
           "be used for calculation of\rthe sprite position.";
  case 23:
    return "The Sprite's size always equals screen \rsize. The option can be used if you \rcreate "
           "a slide-show screen saver.";
  case 25:
    return "Angle of raindrop\u2019s direction. The angle \rallows you to create effects like "
           "clouds or bubbles.";
  default:
    return {};
  }
}

namespace {

// Makes a read-only list in which a click selects one whole row. Widths are matched to columns by
// position, so the two lists must be kept in step when a column is added or moved.
QTreeWidget* ReportList(QWidget* parent, const QStringList& columns,
                        std::initializer_list<int> widths)
{
  auto* list = new QTreeWidget(parent);
  list->setHeaderLabels(columns);
  list->setRootIsDecorated(false);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  int i = 0;
  for (int w : widths)
    list->setColumnWidth(i++, w);
  return list;
}

QSpinBox* SpinEdit(QWidget* parent, int minimum, int maximum, int value)
{
  auto* s = new QSpinBox(parent);
  // The range goes in before the value: a new QSpinBox accepts 0 to 99 and setValue clamps to the
  // range in force.
  s->setRange(minimum, maximum);
  s->setValue(value);
  return s;
}

} // namespace

// CustomizeWindowHint with just the title and close hints leaves out the minimize and maximize
// buttons. The main window is the parent, so it also frees the editor.
TEditPictureFrm::TEditPictureFrm(TMainForm& form)
    : QWidget(&form, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                         Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      Form(form)
{
  setWindowTitle(QStringLiteral("Sprite Properties"));
  setMinimumSize(250, 400);
  resize(256, 407);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  TopStrip = new QWidget(this);
  auto* strip = new QHBoxLayout(TopStrip);
  strip->setContentsMargins(2, 1, 2, 1);
  SpeedButton3 = ToolButton(TopStrip, QStringLiteral("Stick the window as right side panel"),
                            QStyle::SP_TitleBarNormalButton);
  SpeedButton3->setFixedSize(20, 16);
  strip->addWidget(SpeedButton3);
  strip->addStretch(1);
  layout->addWidget(TopStrip);

  // The pages get a layout of their own, so TakeBackPages can put them back in the same place
  // below the strip.
  PageHolder = new QVBoxLayout;
  PageHolder->setContentsMargins(0, 0, 0, 0);
  layout->addLayout(PageHolder, 1);
  PageControl1 = new QTabWidget(this);
  PageHolder->addWidget(PageControl1);
  TabSheet1 = new QWidget;
  TabSheet2 = new QWidget;
  TabSheet3 = new QWidget;
  TabSheet4 = new QWidget;
  PageControl1->addTab(TabSheet1, QStringLiteral("&Frames"));
  PageControl1->addTab(TabSheet2, QStringLiteral("&Motion"));
  PageControl1->addTab(TabSheet3, QStringLiteral("&Appearance"));
  PageControl1->addTab(TabSheet4, QStringLiteral("Mi&sc."));
  // The builders must run before the connections and FormCreate below, which use the widgets they
  // create.
  BuildFramesTab();
  BuildMotionTab();
  BuildAppearanceTab();
  BuildMiscTab();
  BuildMotionPages();

  connect(SpeedButton3, &QToolButton::clicked, this, [this] { SpeedButton3Click(); });
  // Entering the pages (also while they are docked in the main window) marks the editor shown.
  PageControl1->installEventFilter(this);
  PageControl1->setMouseTracking(true);
  PicturesGrid->setMouseTracking(true);
  PicturesGrid->installEventFilter(this);
  // The signal covers the whole application, so this works wherever the pages are docked. The new
  // focus widget is null when the focus leaves the program, hence the test.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    if (now && PageControl1->isAncestorOf(now))
      PageControl1Enter();
  });
  FormCreate();
  KeepWhole();
}

// ValueWindow is created without a parent, so Qt's object tree does not free it.
TEditPictureFrm::~TEditPictureFrm()
{
  delete ValueWindow;
}

// Builds the frame grid with its tools on the left, the settings, player and preview on the right,
// and the popup menus.
void TEditPictureFrm::BuildFramesTab()
{
  auto* layout = new QHBoxLayout(TabSheet1);
  layout->setContentsMargins(2, 2, 2, 2);
  auto* tools = new QVBoxLayout;
  AddFrame =
      ToolButton(TabSheet1, QStringLiteral("Add Frame with Image"), QStyle::SP_FileDialogNewFolder);
  AddText = ToolButton(TabSheet1, QStringLiteral("Add Frame with Text String"),
                       QStyle::SP_FileDialogDetailedView);
  AddEffectButton =
      ToolButton(TabSheet1, QStringLiteral("Add Transition Effect"), QStyle::SP_BrowserReload);
  EditFrame =
      ToolButton(TabSheet1, QStringLiteral("Edit current Frame"), QStyle::SP_FileDialogInfoView);
  DelFrame = ToolButton(TabSheet1, QStringLiteral("Delete current Frame"), QStyle::SP_TrashIcon);
  UpBtn = ToolButton(TabSheet1, QStringLiteral("Move Up"), QStyle::SP_ArrowUp);
  DownBtn = ToolButton(TabSheet1, QStringLiteral("Move Down"), QStyle::SP_ArrowDown);
  for (QToolButton* b : {AddFrame, AddText, AddEffectButton, EditFrame, DelFrame, UpBtn, DownBtn})
    tools->addWidget(b);
  FrameNumLabel = new TDigitalDisplay(TabSheet1);
  FrameNumLabel->setToolTip(QStringLiteral("Frame Number"));
  FrameNumLabel->SetCaption(QStringLiteral("000"));
  // Three digits of the display's six cells.
  FrameNumLabel->setFixedSize(FrameNumLabel->width() / 2, FrameNumLabel->height());
  tools->addWidget(FrameNumLabel);
  tools->addStretch(1);
  layout->addLayout(tools);

  Splitter2 = new QSplitter(Qt::Horizontal, TabSheet1);
  PicturesGrid = new QTableWidget(Splitter2);
  PicturesGrid->setColumnCount(1);
  PicturesGrid->horizontalHeader()->hide();
  PicturesGrid->verticalHeader()->hide();
  PicturesGrid->horizontalHeader()->setStretchLastSection(true);
  // Every row gets the same height, FrameCellSize.
  PicturesGrid->verticalHeader()->setDefaultSectionSize(FrameCellSize);
  PicturesGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  PicturesGrid->setSelectionMode(QAbstractItemView::SingleSelection);
  PicturesGrid->setMinimumWidth(GridMinimumWidth());
  PicturesGrid->setFrameShape(QFrame::NoFrame);

  auto* right = new QWidget(Splitter2);
  auto* rightLayout = new QVBoxLayout(right);
  rightLayout->setContentsMargins(2, 0, 0, 0);
  auto* transparency = new QHBoxLayout;
  TransparencyCheckBox = new QCheckBox(QStringLiteral("Transparent"), right);
  ImageColorPanel = new TBitmapButton(right);
  ImageColorPanel->SetCaption(QStringLiteral("Color..."));
  ImageColorPanel->setMinimumSize(60, 22);
  // The colour button starts hidden, in line with the unchecked Transparent box.
  ImageColorPanel->setVisible(false);
  ButtonSetAlColor = ToolButton(right, QStringLiteral("Set Transparency to all frames"),
                                QStyle::SP_DialogApplyButton);
  transparency->addWidget(TransparencyCheckBox);
  transparency->addWidget(ImageColorPanel);
  transparency->addWidget(ButtonSetAlColor);
  transparency->addStretch(1);
  rightLayout->addLayout(transparency);
  auto* duration = new QHBoxLayout;
  DurationLabel = new QLabel(QStringLiteral("Duration (steps/frame)"), right);
  StepsPerFrameEdit = SpinEdit(right, 1, 100000, 1);
  ButtonSetAllDuration =
      ToolButton(right, QStringLiteral("Set Duration to all frames"), QStyle::SP_DialogApplyButton);
  duration->addWidget(DurationLabel);
  duration->addWidget(StepsPerFrameEdit);
  duration->addWidget(ButtonSetAllDuration);
  duration->addStretch(1);
  rightLayout->addLayout(duration);
  auto* player = new QHBoxLayout;
  BackBtn = ToolButton(right, QStringLiteral("First frame"), QStyle::SP_MediaSkipBackward);
  PrevBtn = ToolButton(right, QStringLiteral("Previous frame"), QStyle::SP_MediaSeekBackward);
  PlayBtn = ToolButton(right, QStringLiteral("Play"), QStyle::SP_MediaPlay);
  StopBtn = ToolButton(right, QStringLiteral("Stop"), QStyle::SP_MediaStop);
  NextBtn = ToolButton(right, QStringLiteral("Next frame"), QStyle::SP_MediaSeekForward);
  // Nothing plays yet, so Stop starts disabled.
  StopBtn->setEnabled(false);
  for (QToolButton* b : {BackBtn, PrevBtn, PlayBtn, StopBtn, NextBtn})
    player->addWidget(b);
  player->addStretch(1);
  rightLayout->addLayout(player);

  PanelFramePreview = new QWidget(right);
  auto* previewLayout = new QVBoxLayout(PanelFramePreview);
  previewLayout->setContentsMargins(0, 0, 0, 0);
  previewLayout->addWidget(new QLabel(QStringLiteral("  Frame preview:"), PanelFramePreview));
  PreviewScrollBox = new QScrollArea(PanelFramePreview);
  PreviewScrollBox->setAutoFillBackground(true);
  // Created without a parent; setWidget below gives it to the scroll area, which then owns it.
  NativeImage = new QLabel;
  NativeImage->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // A click on the picture picks its colour.
  NativeImage->setCursor(ControlCursor(crColorPick));
  PreviewScrollBox->setWidget(NativeImage);
  // The label keeps its own size and the area scrolls over it, instead of stretching it to the
  // visible part.
  PreviewScrollBox->setWidgetResizable(false);
  previewLayout->addWidget(PreviewScrollBox, 1);
  // setFixedHeight sets the minimum and maximum together. LoadSettings replaces this starting
  // height and StoreSettings reads it back through minimumHeight.
  PanelFramePreview->setFixedHeight(100);
  rightLayout->addWidget(PanelFramePreview, 1);
  // Extra width goes to the right side; the grid keeps its own. Neither side can be dragged shut.
  Splitter2->setStretchFactor(0, 0);
  Splitter2->setStretchFactor(1, 1);
  Splitter2->setChildrenCollapsible(false);
  layout->addWidget(Splitter2, 1);

  FramesPopUpMenu = new QMenu(this);
  EditcurrentFrame1 = FramesPopUpMenu->addAction(QStringLiteral("Frame Properties..."));
  QMenu* add = FramesPopUpMenu->addMenu(QStringLiteral("Add new Frame"));
  AddPicture2 = add->addAction(QStringLiteral("Add Picture..."));
  AddText2 = add->addAction(QStringLiteral("Add Simple Text..."));
  AddText3D2 = add->addAction(QStringLiteral("Add 3D Text..."));
  DeletecurrentFrame1 = FramesPopUpMenu->addAction(QStringLiteral("Delete Frame"));
  Convertto256colorspalettedimage1 = FramesPopUpMenu->addAction(
      QStringLiteral("Convert Frame to &256 colors paletted (8-bit)..."));
  QMenu* rgb = FramesPopUpMenu->addMenu(QStringLiteral("Convert Frame to RGB color"));
  // The submenu's own action is kept, so the whole submenu can be reached as one item, as with the
  // flip and rotate menus below.
  ConvertFrametoRGBcolor1 = rgb->menuAction();
  // The items keep this order, so ConvertToRGBItems[2] is the "24 bit" one. The loop limit must
  // match the length of the array.
  const int tags[] = {15, 16, 24, 32};
  for (int i = 0; i < 4; ++i)
    ConvertToRGBItems[i] = rgb->addAction(QStringLiteral("%1 bit").arg(tags[i]));
  Stretchframes1 = FramesPopUpMenu->addAction(QStringLiteral("Resize Frames..."));
  QMenu* flip = FramesPopUpMenu->addMenu(QStringLiteral("Flip Frames"));
  FlipAllFrames1 = flip->menuAction();
  Horizontally1 = flip->addAction(QStringLiteral("Horizontally"));
  Vertically1 = flip->addAction(QStringLiteral("Vertically"));
  QMenu* rotate = FramesPopUpMenu->addMenu(QStringLiteral("Rotate Frames"));
  RotateFrames1 = rotate->menuAction();
  N90Clockwise1 = rotate->addAction(QStringLiteral("90\u00B0 Clockwise"));
  N90counterclockwise1 = rotate->addAction(QStringLiteral("90\u00B0 counter-clockwise"));
  N1801 = rotate->addAction(QStringLiteral("180\u00B0"));
  Custom1 = rotate->addAction(QStringLiteral("Custom..."));
  AddTransitionEffect1 = FramesPopUpMenu->addAction(QStringLiteral("Add Transition Effect..."));
  MoveUp1 = FramesPopUpMenu->addAction(QStringLiteral("Move Frame Up"));
  MoveDown1 = FramesPopUpMenu->addAction(QStringLiteral("Move Frame Down"));
  Copy1 = FramesPopUpMenu->addAction(QStringLiteral("Copy Frame"));
  CopyBitmap1 = FramesPopUpMenu->addAction(QStringLiteral("Copy Bitmap"));
  Paste1 = FramesPopUpMenu->addAction(QStringLiteral("Paste"));
  // Starts disabled, before anything is known to be there to paste.
  Paste1->setEnabled(false);
  CopyTo1 = FramesPopUpMenu->addAction(QStringLiteral("Copy Bitmap To..."));
  PastePictureFrom1 = FramesPopUpMenu->addAction(QStringLiteral("Paste Picture From..."));
  AddTextPopupMenu = new QMenu(this);
  AddTextPopup = AddTextPopupMenu->addAction(QStringLiteral("Add Simple Text..."));
  AddText3DPopup = AddTextPopupMenu->addAction(QStringLiteral("Add 3D Text..."));
  PopupBackColor = new QMenu(this);
  BackgroundColor1 = PopupBackColor->addAction(QStringLiteral("Workspace Color..."));
  // Without this policy Qt does not emit the signal connected below. The signal gives a viewport
  // position; the headers are hidden and there is no frame, so the viewport starts at the grid's
  // own corner and mapping through the grid gives the right point.
  PicturesGrid->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(PicturesGrid, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { FramesPopUpMenu->popup(PicturesGrid->mapToGlobal(p)); });
  // Comes after the menus, so that every button and action of the page exists by then.
  ConnectFramesTab();

  Tag(TransparencyCheckBox, 1);
  // The label and its edit share a tag, so the same hint shows over both.
  Tag(DurationLabel, 3);
  Tag(StepsPerFrameEdit, 3);
}

void TEditPictureFrm::BuildMotionTab()
{
  auto* layout = new QVBoxLayout(TabSheet2);
  layout->setContentsMargins(2, 2, 2, 2);
  auto* tools = new QHBoxLayout;
  AddMoving =
      ToolButton(TabSheet2, QStringLiteral("Add new Motion"), QStyle::SP_FileDialogNewFolder);
  EditCurMovingBtn =
      ToolButton(TabSheet2, QStringLiteral("Edit current Motion"), QStyle::SP_FileDialogInfoView);
  DelMoving = ToolButton(TabSheet2, QStringLiteral("Delete current motion"), QStyle::SP_TrashIcon);
  UpMovingBtn = ToolButton(TabSheet2, QStringLiteral("Move Up"), QStyle::SP_ArrowUp);
  DownMovingBtn = ToolButton(TabSheet2, QStringLiteral("Move Down"), QStyle::SP_ArrowDown);
  for (QToolButton* b : {AddMoving, EditCurMovingBtn, DelMoving, UpMovingBtn, DownMovingBtn})
    tools->addWidget(b);
  tools->addStretch(1);
  layout->addLayout(tools);
  // Nine columns and nine widths, in the same order.
  MovingList = ReportList(TabSheet2,
                          {QStringLiteral(" "), QStringLiteral("Type of motion"),
                           QStringLiteral("Start pos."), QStringLiteral("Finish pos."),
                           QStringLiteral("Start speed"), QStringLiteral("Finish speed"),
                           QStringLiteral("Start size"), QStringLiteral("Finish size"),
                           QStringLiteral("Reflection angle")},
                          {15, 90, 105, 105, 68, 75, 62, 65, 90});
  layout->addWidget(MovingList, 1);

  PageControlMoving = new QTabWidget(TabSheet2);
  // The first four pages go in as bare widgets, and the Units page filled below becomes index 4.
  for (const char* name : {"Position", "Size", "Speed", "Misc."})
    PageControlMoving->addTab(new QWidget, QString::fromLatin1(name));
  auto* units = new QWidget;
  auto* unitsLayout = new QVBoxLayout(units);
  // Button 0 is percents and button 1 is pixels, with percents chosen at the start; the speed
  // units below follow the same order.
  RadioGroupUnits = new TEffectsRadioGroup(
      QStringLiteral(" Position Units "),
      {QStringLiteral("Percents of the Screen"), QStringLiteral("Pixels")}, 0, units);
  RadioGroupSpeed = new TEffectsRadioGroup(
      QStringLiteral(" Speed Units "),
      {QStringLiteral("Percents of the Screen/step"), QStringLiteral("Pixels/step")}, 0, units);
  unitsLayout->addWidget(RadioGroupUnits);
  unitsLayout->addWidget(RadioGroupSpeed);
  unitsLayout->addStretch(1);
  PageControlMoving->addTab(units, QStringLiteral("Units"));
  layout->addWidget(PageControlMoving, 1);

  Tag(MovingList, 6);
  Tag(AddMoving, 6);
}

void TEditPictureFrm::BuildAppearanceTab()
{
  auto* layout = new QVBoxLayout(TabSheet3);
  layout->setContentsMargins(2, 2, 2, 2);
  auto* tools = new QHBoxLayout;
  AddStartStop = ToolButton(TabSheet3, QStringLiteral("Add Start / End Appearance Step"),
                            QStyle::SP_FileDialogNewFolder);
  DelStartStop =
      ToolButton(TabSheet3, QStringLiteral("Delete current appearance"), QStyle::SP_TrashIcon);
  tools->addWidget(AddStartStop);
  tools->addWidget(DelStartStop);
  tools->addStretch(1);
  layout->addLayout(tools);
  AppearanceList = ReportList(
      TabSheet3, {QStringLiteral(" "), QStringLiteral("Start step"), QStringLiteral("End step")},
      {15, 70, 75});
  layout->addWidget(AppearanceList, 1);
  auto* steps = new QGridLayout;
  auto* startLabel = new QLabel(QStringLiteral("Start step:"), TabSheet3);
  auto* finishLabel = new QLabel(QStringLiteral("End step:"), TabSheet3);
  // The spin boxes and sliders start with the same 1 to 100 range, which the two end labels show
  // as well. FormShow calls UpdateStepLimits each time the window is shown.
  StartSpin = SpinEdit(TabSheet3, 1, 100, 1);
  FinishSpin = SpinEdit(TabSheet3, 1, 100, 1);
  StartTrack = new QSlider(Qt::Horizontal, TabSheet3);
  FinishTrack = new QSlider(Qt::Horizontal, TabSheet3);
  for (QSlider* track : {StartTrack, FinishTrack})
    track->setRange(1, 100);
  StartStepMaxLabel = new QLabel(QStringLiteral("100"), TabSheet3);
  FinishStepMaxLabel = new QLabel(QStringLiteral("100"), TabSheet3);
  steps->addWidget(startLabel, 0, 0);
  steps->addWidget(StartSpin, 0, 1);
  steps->addWidget(new QLabel(QStringLiteral("1"), TabSheet3), 1, 0);
  steps->addWidget(StartTrack, 1, 1);
  steps->addWidget(StartStepMaxLabel, 1, 2);
  steps->addWidget(finishLabel, 2, 0);
  steps->addWidget(FinishSpin, 2, 1);
  steps->addWidget(new QLabel(QStringLiteral("1"), TabSheet3), 3, 0);
  steps->addWidget(FinishTrack, 3, 1);
  steps->addWidget(FinishStepMaxLabel, 3, 2);
  layout->addLayout(steps);
  RadioBeginMoving =
      new TEffectsRadioGroup(QStringLiteral(" Sprite's motion when it appearances "),
                             {QStringLiteral("Hidden or visible sprite continues moving"),
                              QStringLiteral("Sprite starts moving from the beginning")},
                             0, TabSheet3);
  layout->addWidget(RadioBeginMoving);
  // The element type is spelled out because a plain brace list of different widget classes has no
  // common type to deduce.
  for (QWidget* w : std::initializer_list<QWidget*>{AppearanceList, StartSpin, FinishSpin})
    Tag(w, 15);
}

void TEditPictureFrm::BuildMiscTab()
{
  auto* layout = new QVBoxLayout(TabSheet4);
  layout->setContentsMargins(2, 2, 2, 2);

  auto* looping = new QGroupBox(QStringLiteral(" Looping "), TabSheet4);
  auto* loopingLayout = new QHBoxLayout(looping);
  auto* repeatLabel = new QLabel(QStringLiteral("Repeat:"), looping);
  NumberOfRepeats = new QComboBox(looping);
  // The box is editable, so its text can be something outside the list. The item index is not the
  // number either: "Forever" is index 0, "0" is index 1 and "10" is index 7.
  NumberOfRepeats->setEditable(true);
  for (const char* item : {"Forever", "0", "1", "2", "3", "4", "5", "10"})
    NumberOfRepeats->addItem(QString::fromLatin1(item));
  NumberOfRepeats->setCurrentIndex(0);
  NumberOfRepeats->setToolTip(QStringLiteral("The sprite looping describes how many times the "
                                             "sprite will active in the animation repetition"));
  auto* timesLabel = new QLabel(QStringLiteral("time(s)"), looping);
  loopingLayout->addWidget(repeatLabel);
  loopingLayout->addWidget(NumberOfRepeats, 1);
  loopingLayout->addWidget(timesLabel);
  layout->addWidget(looping);

  auto* relative = new QGroupBox(QStringLiteral(" Relative point "), TabSheet4);
  auto* grid = new QGridLayout(relative);
  auto* xLabel = new QLabel(QStringLiteral("X:"), relative);
  auto* yLabel = new QLabel(QStringLiteral("Y:"), relative);
  // One range serves both units; negative values are allowed, so the point may lie outside the
  // sprite.
  RelativePointX = SpinEdit(relative, -50000, 50000, 0);
  RelativePointY = SpinEdit(relative, -50000, 50000, 0);
  PercentLabel1 = new QLabel(QStringLiteral("%"), relative);
  PercentLabel2 = new QLabel(QStringLiteral("%"), relative);
  WidthLabel = new QLabel(relative);
  HeightLabel = new QLabel(relative);
  // The units start as percents, so the % labels are visible and the size labels hidden.
  WidthLabel->setVisible(false);
  HeightLabel->setVisible(false);
  grid->addWidget(xLabel, 0, 0);
  grid->addWidget(RelativePointX, 0, 1);
  grid->addWidget(PercentLabel1, 0, 2);
  grid->addWidget(WidthLabel, 0, 3);
  grid->addWidget(yLabel, 1, 0);
  grid->addWidget(RelativePointY, 1, 1);
  grid->addWidget(PercentLabel2, 1, 2);
  grid->addWidget(HeightLabel, 1, 3);
  MaintainRatio = new QCheckBox(QStringLiteral("Maintain aspect ratio"), relative);
  MaintainRatio->setChecked(true);
  // The check box and the units group below each span all four columns of the grid.
  grid->addWidget(MaintainRatio, 2, 0, 1, 4);
  RelativePointUnits = new TEffectsRadioGroup(
      QStringLiteral(" Units: "), {QStringLiteral("Percents of Size"), QStringLiteral("Pixels")}, 0,
      relative);
  grid->addWidget(RelativePointUnits, 3, 0, 1, 4);
  layout->addWidget(relative);

  auto* stretch = new QGroupBox(QStringLiteral(" Stretch Sprite to Screen Size "), TabSheet4);
  auto* stretchLayout = new QVBoxLayout(stretch);
  StretchToScreen = new QCheckBox(QStringLiteral("Stretch to Screen Size"), stretch);
  ProportionalStretchCheck = new QCheckBox(QStringLiteral("Proportional Stretch"), stretch);
  // Starts disabled because Stretch to Screen Size starts unchecked.
  ProportionalStretchCheck->setEnabled(false);
  stretchLayout->addWidget(StretchToScreen);
  stretchLayout->addWidget(ProportionalStretchCheck);
  layout->addWidget(stretch);
  layout->addStretch(1);

  for (QWidget* w : std::initializer_list<QWidget*>{repeatLabel, NumberOfRepeats, timesLabel})
    Tag(w, 4);
  for (QWidget* w : std::initializer_list<QWidget*>{xLabel, yLabel, RelativePointX, RelativePointY,
                                                    MaintainRatio, RelativePointUnits})
    Tag(w, 22);
  Tag(StretchToScreen, 23);
  // The filter also brings FocusIn to NumberOfRepeatsEnter, so the hint is set when the box is
  // reached by keyboard. Tag has installed the same filter, but Qt keeps one entry per filter
  // object, so events are not handled twice.
  NumberOfRepeats->installEventFilter(this);
  RelativePointUnits->OnClick = [this](TEffectsRadioGroup*) { RelativePointUnitsClick(); };
}

// Marks a control for a hint. All three steps are needed: the property names the hint, mouse
// tracking makes moves arrive with no button pressed, and the filter sends them to eventFilter.
void TEditPictureFrm::Tag(QWidget* w, int tag)
{
  w->setProperty("Tag", tag);
  w->setMouseTracking(true);
  w->installEventFilter(this);
}

void TEditPictureFrm::FormCreate()
{
  Sprite = nullptr;
  // -1 means the sprite is not in the scene; the adding commands test for an index below 0 to
  // decide how to record and apply.
  SpriteIndex = -1;
  TextBitmap = std::make_unique<TBitmap>();
  MotionKind = 3;
  PageControl1->setCurrentIndex(0);
  PageControlMoving->setCurrentIndex(0);
  // The top right of the screen; the place is taken at the first showing, when the main
  // window's title bar is known.
  WantedBounds = QRect();
  // A tooltip window of its own, with no parent, so FormClose has to hide it and the destructor to
  // delete it.
  ValueWindow = new QLabel(nullptr, Qt::ToolTip);
  ValueWindow->setForegroundRole(QPalette::ToolTipText);
  ValueWindow->setBackgroundRole(QPalette::ToolTipBase);
  ValueWindow->setAutoFillBackground(true);
  ValueWindow->hide();
}

void TEditPictureFrm::KeepWhole()
{
  // The same size as the minimum set in the constructor; change the two together.
  KeepWindowWhole(this, QSize(250, 400));
}

// Places the window at its first showing by the program, and again after LoadSettings has cleared
// Placed. Spontaneous events come from the window system, such as a restore after minimizing, and
// must not move it. FormShow runs for both kinds.
void TEditPictureFrm::showEvent(QShowEvent* event)
{
  if (!Placed && !event->spontaneous()) {
    Placed = true;
    if (WantedBounds.isEmpty())
      AlignWindow(this, Qt::AlignTop | Qt::AlignRight);
    else
      PlaceWindow(this, WantedBounds);
    SettlePlacement(this);
  }
  QWidget::showEvent(event);
  FormShow();
}

// Gets the editor ready each time it appears: a sprite to work on, the first pages in front and
// the step limits up to date.
void TEditPictureFrm::FormShow()
{
  CheckSprite();
  if (!Sprite && Scene()) {
    // The new sprite belongs to the editor through OwnedSprite, and Sprite is a plain pointer to
    // it. The index of -1 marks it as not yet in the scene. Without a scene no sprite is made and
    // Sprite stays null, which the commands check for.
    OwnedSprite = std::make_unique<TSprite>(Scene());
    Sprite = OwnedSprite.get();
    EditedSpriteId = Sprite->Id;
    SpriteIndex = -1;
  }
  setAcceptDrops(true);
  PageControl1->setCurrentIndex(0);
  PageControlMoving->setCurrentIndex(0);
  UpdateStepLimits();
  if (!ValueWindow) {
    ValueWindow = new QLabel(nullptr, Qt::ToolTip);
    QPalette p = ValueWindow->palette();
    p.setColor(QPalette::WindowText, Qt::black);
    ValueWindow->setPalette(p);
    ValueWindow->hide();
  }
  Shown = 1;
}

void TEditPictureFrm::closeEvent(QCloseEvent* event)
{
  QWidget::closeEvent(event);
  FormClose();
}

// Stops the preview as the window goes. ValueWindow is a top-level window without a parent, so it
// would otherwise stay on the screen.
void TEditPictureFrm::FormClose()
{
  CheckSprite();
  Shown = 0;
  StopBtnClick();
  if (ValueWindow)
    ValueWindow->hide();
  Form.RefreshCommands();
}

// Lets go of the sprite's images while another window is active. Code that needs a frame's pixels
// afterwards must restore them first, as CopyBitmap1Click and CopyTo1Click do.
void TEditPictureFrm::FormDeactivate()
{
  CheckSprite();
  if (Sprite)
    Sprite->ReleaseImages();
}

bool TEditPictureFrm::event(QEvent* event)
{
  // The event is still passed on, so Qt's own handling of the deactivation takes place.
  if (event->type() == QEvent::WindowDeactivate)
    FormDeactivate();
  return QWidget::event(event);
}

void TEditPictureFrm::HelpBtnClick()
{
  Help::ShowTopic("CreateSprite");
}

void TEditPictureFrm::SpeedButton3Click()
{
  Form.HideIPAndTimeBtnClick();
}

// Receives the keys that the focused child did not take, so text typed into an edit box does not
// come here. F1 opens the help, keys with text go to the main window, and keys without text, such
// as the arrows, get the default handling.
void TEditPictureFrm::keyPressEvent(QKeyEvent* event)
{
  if (event->key() == Qt::Key_F1) {
    HelpBtnClick();
    return;
  }
  if (!event->text().isEmpty()) {
    // Character keys belong to the main window (Escape cancels its long loops).
    QKeyEvent copy(event->type(), event->key(), event->modifiers(), event->text());
    QApplication::sendEvent(&Form, &copy);
    return;
  }
  QWidget::keyPressEvent(event);
}

// Sees the events of the pages, the grid and every control marked through Tag. FramesTabEvent
// comes first, and a true from it ends the event there. The hint code below lets the event go on
// to the control.
bool TEditPictureFrm::eventFilter(QObject* watched, QEvent* event)
{
  if (FramesTabEvent(watched, event))
    return true;
  if (event->type() == QEvent::MouseMove) {
    // Moving over the pages or the grid turns off the timer TimerHidePropPanel;
    // ShowTopicOnMouseMove does the same for tagged controls.
    if (watched == PageControl1 || watched == PicturesGrid)
      Form.TimerHidePropPanel.SetEnabled(false);
    // A widget without the property gives an invalid QVariant, which converts to 0, so untagged
    // widgets fall out at the test below.
    const int tag = watched->property("Tag").toInt();
    if (tag > 0)
      ShowTopicOnMouseMove(qobject_cast<QWidget*>(watched), tag);
  } else if (event->type() == QEvent::FocusIn && watched == NumberOfRepeats) {
    NumberOfRepeatsEnter();
  }
  return QWidget::eventFilter(watched, event);
}

void TEditPictureFrm::ShowTopicOnMouseMove(QWidget* control, int tag)
{
  Form.TimerHidePropPanel.SetEnabled(false);
  if (!control || tag <= 0)
    return;
  // The hint is looked up and set on each move. An empty one returns before setToolTip, so a
  // tooltip given elsewhere is not wiped out.
  const std::string text = EditorHintText(tag);
  if (text.empty())
    return;
  QString hint = QString::fromStdString(text);
  hint.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  control->setToolTip(hint);
}

void TEditPictureFrm::NumberOfRepeatsEnter()
{
  ShowTopicOnMouseMove(NumberOfRepeats, 4);
}

// Brings the page control back from another parent. Adding it to the layout also makes this window
// its parent again; the test avoids adding it a second time. show() follows because a widget can
// be left hidden by a change of parent.
void TEditPictureFrm::TakeBackPages()
{
  if (PageControl1->parentWidget() != this)
    PageHolder->addWidget(PageControl1);
  PageControl1->show();
}

void TEditPictureFrm::LoadSettings(const TBuilderSettings& s)
{
  const TWindowBounds& b = s.EditPictureFrmBounds;
  // Stored bounds without a width or height are ignored, and WantedBounds then keeps what it had;
  // when that is empty, the window opens at the top right.
  if (b.Width > 0 && b.Height > 0) {
    WantedBounds = QRect(b.Left, b.Top, b.Width, b.Height);
    // A stored size below the minimum is raised: 200 by 500 becomes 250 by 500.
    resize(WantedBounds.size().expandedTo(minimumSize()));
    // A visible window moves at once. A hidden one has Placed cleared, so the next showEvent puts
    // it at the new bounds.
    if (isVisible())
      PlaceWindow(this, WantedBounds);
    else
      Placed = false;
  }
  // A stored height that is too small is raised to MinPanelFramePreview, so the preview cannot
  // vanish.
  PanelFramePreview->setFixedHeight(
      std::max(s.EditPictureFrmPanelFramePreview, MinPanelFramePreview));
  // The colour is kept in its own form as well as in the palette, because StoreSettings writes it
  // back from here.
  PreviewColor = s.EditPictureFrmPanelColor;
  QPalette p = PreviewScrollBox->palette();
  p.setColor(QPalette::Window, ToQColor(PreviewColor));
  PreviewScrollBox->setPalette(p);
}

void TEditPictureFrm::StoreSettings(TBuilderSettings& s) const
{
  // The outer rectangle, as the window is placed by it; a window never shown keeps the place
  // it would have opened at.
  QRect g = frameGeometry();
  if (!Placed) {
    // Repeats the placing that showEvent would have done. right() is the last pixel inside the
    // area, hence the + 1: for an area from 0 with a width of 1920 and a window 256 wide, 1919 + 1
    // - 256 puts the left edge at 1664.
    const QRect area = AvailableArea(this);
    g = QRect(WantedBounds.isEmpty() ? QPoint(area.right() + 1 - width(), area.top())
                                     : WantedBounds.topLeft(),
              size());
  }
  s.EditPictureFrmBounds = {g.left(), g.top(), g.width(), g.height()};
  // The minimum is the height given to setFixedHeight, so it is right even if the panel has never
  // been laid out.
  s.EditPictureFrmPanelFramePreview = PanelFramePreview->minimumHeight();
  s.EditPictureFrmPanelColor = PreviewColor;
}

} // namespace vm
