// The creation wizard's window: its pages, the navigation between them and the page handlers.
// The build from own pictures is in WizardBuild.cpp, the predefined scenes, preview and finish
// in WizardScene.cpp.

#include "editor/WizardFrm.h"

#include "controls/BusyCursor.h"
#include "controls/CellPaintDelegate.h"
#include "controls/Movie.h"
#include "controls/OpenGraphicDialog.h"
#include "controls/URL.h"
#include "dialogs/EffectsForm.h"
#include "editor/MainForm.h"
#include "editor/PictureBackground.h"
#include "engine/Random.h"
#include "engine/Scene.h"
#include "output/ProgressFrm.h"
#include "platform/DataFolders.h"
#include "platform/Help.h"
#include "platform/MediaPlayer.h"
#include "platform/MessageBox.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace vm {

namespace {

// Also the side of the square the thumbnail is drawn in, since StringsDrawGridDrawCell takes the
// square from the row's height.
constexpr int PictureRowHeight = 40;
constexpr int MovieFrames = 8;
constexpr int MovieWidth = 64;
constexpr int MovieHeight = 48;

// The wizard's own pictures, drawn here so that no file has to ship with them. Each strip is
// MovieFrames pictures side by side; the top-left pixel is the movie's key colour.
QImage MotionStrip(int kind)
{
  QImage strip(MovieWidth * MovieFrames, MovieHeight, QImage::Format_RGB32);
  // Every shape below starts at least one pixel in from the left and top of its frame, so the
  // pixel at 0, 0 keeps this colour and can serve as the key colour.
  strip.fill(QColor(0, 0, 64));
  QPainter p(&strip);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor colours[] = {QColor(240, 200, 40), QColor(80, 200, 120), QColor(220, 90, 90)};
  for (int f = 0; f < MovieFrames; ++f) {
    const int x0 = f * MovieWidth;
    p.setPen(Qt::NoPen);
    switch (kind) {
    case 0: // pictures popping up in places
      for (int i = 0; i < 3; ++i) {
        // The three rectangles stay 3 cells apart, so they never share a place. In frame 6 the
        // second one has cell (6 + 3) % 8 = 1, which puts it at x 4 + 23 and y 6 + 13 within the
        // frame.
        const int cell = (f + i * 3) % MovieFrames;
        p.setBrush(colours[i]);
        p.drawRect(x0 + 4 + (cell * 23) % 44, 6 + (cell * 13) % 28, 14, 12);
      }
      break;
    case 1: { // one picture after the other
      const int a = (f / 4) % 3;
      const int b = (a + 1) % 3;
      // The next picture covers 0, 17, 34 and then all 52 pixels over four frames. Frame 4 then
      // starts with that picture as the lower one, so the change has no jump.
      const int shown = (f % 4) * (MovieWidth - 12) / 3;
      p.setBrush(colours[a]);
      p.drawRect(x0 + 6, 6, MovieWidth - 12, MovieHeight - 12);
      p.setBrush(colours[b]);
      p.drawRect(x0 + 6, 6, shown, MovieHeight - 12);
      break;
    }
    default: { // pictures bouncing off the edges
      const double t = f / static_cast<double>(MovieFrames);
      for (int i = 0; i < 2; ++i) {
        // The offset of 0.37 of a cycle keeps the two rectangles apart on the same path.
        const double u = std::fmod(t + i * 0.37, 1.0);
        // Goes from the right edge to the left and back: u of 0, 0.25 and 0.5 gives 48, 24 and 0.
        // At 48 the rectangle ends at 48 + 1 + 14 = 63, still inside its 64 pixel frame, so it
        // does not spill into the next one.
        const int x = static_cast<int>(std::abs(u * 2 - 1) * (MovieWidth - 16));
        const int y = static_cast<int>(std::abs(std::fmod(u * 3, 2.0) - 1) * (MovieHeight - 14));
        p.setBrush(colours[i + 1]);
        p.drawRect(x0 + x + 1, y + 1, 14, 12);
      }
      break;
    }
    }
  }
  return strip;
}

// The pictures of the two ways of creating a scene on page 1.
QIcon ModeIcon(bool predefined)
{
  QImage image(96, 72, QImage::Format_RGB32);
  image.fill(QColor(250, 250, 240));
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(40, 40, 90), 2));
  if (predefined) {
    // A finished scene with a line of text in it.
    p.setBrush(QColor(40, 70, 150));
    p.drawRect(8, 8, 80, 56);
    p.setBrush(QColor(250, 210, 60));
    p.drawEllipse(QPoint(70, 24), 9, 9);
    p.setPen(QPen(Qt::white, 3));
    p.drawLine(16, 48, 60, 48);
  } else {
    // A pile of pictures.
    const QColor colours[] = {QColor(220, 90, 90), QColor(80, 200, 120), QColor(90, 140, 230)};
    for (int i = 0; i < 3; ++i) {
      p.setBrush(colours[i]);
      p.drawRect(10 + i * 14, 8 + i * 10, 48, 34);
    }
  }
  return QIcon(QPixmap::fromImage(image));
}

// An arrow for the picture twins of Next and Previous.
QIcon ArrowIcon(bool forward)
{
  // Needs an alpha channel, so that the button's own background shows around the arrow.
  QImage image(32, 32, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(40, 110, 60));
  const QPolygon arrow =
      forward ? QPolygon({{6, 10}, {18, 10}, {18, 3}, {29, 16}, {18, 29}, {18, 22}, {6, 22}})
              : QPolygon({{26, 10}, {14, 10}, {14, 3}, {3, 16}, {14, 29}, {14, 22}, {26, 22}});
  p.drawPolygon(arrow);
  return QIcon(QPixmap::fromImage(image));
}

QLabel* Heading(const QString& text, QWidget* parent)
{
  auto* label = new QLabel(text, parent);
  QFont font = label->font();
  font.setBold(true);
  font.setPointSize(font.pointSize() + 3);
  label->setFont(font);
  return label;
}

QLabel* Explanation(const QString& text, QWidget* parent)
{
  auto* label = new QLabel(text, parent);
  label->setWordWrap(true);
  return label;
}

// The strip's width should be a multiple of frames, because one frame's width is the quotient: 512
// pixels in 8 frames give a control 64 wide. The parent owns the movie.
TMovie* MakeMovie(const QImage& strip, int frames, QWidget* parent)
{
  auto* movie = new TMovie(parent);
  movie->SetPicture(strip);
  movie->SetNumFrames(frames);
  movie->setFixedSize(strip.width() / frames, strip.height());
  movie->SetFramesPerSecond(6);
  movie->setCursor(Qt::PointingHandCursor);
  return movie;
}

} // namespace

// Turns a position in EffectsComboBox into an effect number, with -1 for none and 0 for random. It
// depends on the order of the list in BuildMovingPage: "Aperture" at 2 becomes 1 and "Grow" at 9
// becomes 8, while "Sweep" at 10 stays 10. No selection counts as none.
int32_t EffectOfComboItem(int item)
{
  if (item <= 0)
    return -1;
  if (item == 1)
    return 0;
  if (item <= 9)
    return item - 1; // Aperture (1) to Grow (8)
  return item;       // Sweep (10) and Wipe (11): Rotation (9) is not offered
}

TWizardFrm::TWizardFrm(TMainForm& form) : QDialog(&form), Form(form)
{
  setWindowTitle(QStringLiteral("Welcome to Vistamor"));
  // NewScene lends this player to the scenes it makes, so it is created before anything can build
  // one.
  MediaPlayer = std::make_unique<TMediaPlayer>();
  BuildControls();
  ShowRandowEffectsTimer.SetInterval(1000);
  ShowRandowEffectsTimer.SetEnabled(false);
  ShowRandowEffectsTimer.OnTimer = [this] { ShowRandowEffectsTimerTimer(); };
  // The dialog is run through a replaceable function; by default it is modal, and the call returns
  // once the dialog has closed.
  RunProgressDialog = [](TProgressFrm& dialog) { dialog.exec(); };
  FormCreate();
}

// Usually done() has closed the wizard already, and FormClose then returns at once. This call
// covers a wizard destroyed without going through done().
TWizardFrm::~TWizardFrm()
{
  // However the wizard ends, recording is back and the scene stops drawing into this window.
  FormClose();
}

void TWizardFrm::BuildControls()
{
  Notebook1 = new QStackedWidget(this);
  // The order of these calls gives the page numbers. NavigationTarget steps by one between
  // neighbours and GoToPage uses the page constants as indexes, so a moved or inserted page has to
  // be matched there.
  Notebook1->addWidget(BuildFirstPage());
  Notebook1->addWidget(BuildTypePage());
  Notebook1->addWidget(BuildAnimationsPage());
  Notebook1->addWidget(BuildPicturesPage());
  Notebook1->addWidget(BuildMovingPage());
  Notebook1->addWidget(BuildStringsPage());
  Notebook1->addWidget(BuildFinishPage());
  // Connected only after the pages are in: adding the first page already changes the current
  // index, and the handler uses buttons that are created further down.
  connect(Notebook1, &QStackedWidget::currentChanged, this,
          [this](int page) { Notebook1PageChanged(page); });

  PrevBtn = new QPushButton(QStringLiteral("<-- Previous"), this);
  NextBtn = new QPushButton(QStringLiteral("Next -->"), this);
  NextBtn->setDefault(true);
  // WizardPicture is the twin of Previous and FeyaPicture the twin of Next; each pair shares one
  // click handler, so buttons and pictures cannot behave differently.
  WizardPicture = new QToolButton(this);
  WizardPicture->setIcon(ArrowIcon(false));
  WizardPicture->setIconSize(QSize(32, 32));
  WizardPicture->setAutoRaise(true);
  WizardPicture->setToolTip(QStringLiteral("Previous page"));
  FeyaPicture = new QToolButton(this);
  FeyaPicture->setIcon(ArrowIcon(true));
  FeyaPicture->setIconSize(QSize(32, 32));
  FeyaPicture->setAutoRaise(true);
  FeyaPicture->setToolTip(QStringLiteral("Next page"));
  PreviewBtn = new QPushButton(QStringLiteral("&Preview"), this);
  PreviewPicture = new QToolButton(this);
  PreviewPicture->setIcon(style()->standardIcon(QStyle::SP_DesktopIcon));
  PreviewPicture->setIconSize(QSize(24, 24));
  PreviewPicture->setAutoRaise(true);
  PreviewPicture->setToolTip(QStringLiteral("Full screen preview"));
  HelpBtn = new QPushButton(QStringLiteral("&Help"), this);
  CancelBtn = new QPushButton(QStringLiteral("&Cancel"), this);
  ShowWizardAtStartupBtn = new QCheckBox(QStringLiteral("Show this screen at startup."), this);
  HomePageURL = new TURL(this);
  HomePageURL->SetText(Form.HomePage);

  connect(NextBtn, &QPushButton::clicked, this, [this] { FeyaPictureClick(); });
  connect(FeyaPicture, &QToolButton::clicked, this, [this] { FeyaPictureClick(); });
  connect(PrevBtn, &QPushButton::clicked, this, [this] { WizardPictureClick(); });
  connect(WizardPicture, &QToolButton::clicked, this, [this] { WizardPictureClick(); });
  connect(PreviewBtn, &QPushButton::clicked, this, [this] { LabelPreviewClick(); });
  connect(PreviewPicture, &QToolButton::clicked, this, [this] { LabelPreviewClick(); });
  connect(HelpBtn, &QPushButton::clicked, this, [this] { HelpBtnClick(); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { reject(); });
  // The clicked signal comes only from the user. FormShow sets the check mark from the stored
  // setting, and with toggled that would run the handler and could bring up its message.
  connect(ShowWizardAtStartupBtn, &QCheckBox::clicked, this,
          [this] { ShowWizardAtStartupBtnClick(); });

  CustomizePopupMenu = new QMenu(this);
  CustomizeSettingswindow1 =
      CustomizePopupMenu->addAction(QStringLiteral("Customize Settings window..."), this,
                                    [this] { CustomizeSettingswindow1Click(); });
  CustomizeAboutwindow1 = CustomizePopupMenu->addAction(
      QStringLiteral("Customize About window..."), this, [this] { CustomizeAboutwindow1Click(); });

  // Enter always means Next, whichever button has the focus.
  for (QPushButton* b : {PrevBtn, PreviewBtn, HelpBtn, CancelBtn})
    b->setAutoDefault(false);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(HelpBtn);
  buttons->addWidget(PreviewPicture);
  buttons->addWidget(PreviewBtn);
  buttons->addStretch(1);
  buttons->addWidget(WizardPicture);
  buttons->addWidget(PrevBtn);
  buttons->addWidget(NextBtn);
  buttons->addWidget(FeyaPicture);
  buttons->addSpacing(12);
  buttons->addWidget(CancelBtn);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(ShowWizardAtStartupBtn);
  bottom->addStretch(1);
  bottom->addWidget(HomePageURL);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Notebook1, 1);
  layout->addLayout(buttons);
  layout->addLayout(bottom);
  resize(640, 480);
}

QWidget* TWizardFrm::BuildFirstPage()
{
  // Made without a parent; the stacked widget takes ownership when BuildControls adds the page.
  // The other page builders do the same.
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("FirstPage"));
  auto* l = new QVBoxLayout(page);
  l->addWidget(Heading(QStringLiteral("Welcome to Vistamor"), page));
  l->addWidget(Explanation(
      QStringLiteral("This Wizard makes a new scene in a few steps. You can take one of the "
                     "ready-made scenes and put your own words into it, or let the Wizard "
                     "build a scene from your own pictures: shown at random, one after the "
                     "other as a slideshow with transition effects, or bouncing across the "
                     "screen."),
      page));
  l->addWidget(Explanation(
      QStringLiteral("When the Wizard is done, the scene opens in the builder, where you can "
                     "change anything in it, save it and make a screensaver or a greeting of "
                     "it. Press \"Next -->\" to begin."),
      page));
  l->addStretch(1);
  return page;
}

QWidget* TWizardFrm::BuildTypePage()
{
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("ChooseTypeOfCreating"));
  auto* l = new QGridLayout(page);
  l->addWidget(Heading(QStringLiteral("How do you want to make your scene?"), page), 0, 0, 1, 2);
  ImageCreateFromPredef = new QToolButton(page);
  ImageCreateFromPredef->setIcon(ModeIcon(true));
  ImageCreateFromPredef->setIconSize(QSize(96, 72));
  ImageCreateFromPredef->setAutoRaise(true);
  CreateFromPredefAnimRadio =
      new QRadioButton(QStringLiteral("From a ready-made scene, with my own texts"), page);
  Image1 = new QToolButton(page);
  Image1->setIcon(ModeIcon(false));
  Image1->setIconSize(QSize(96, 72));
  Image1->setAutoRaise(true);
  CreateFromPicturesRadio = new QRadioButton(QStringLiteral("From my own pictures"), page);
  // Set before the toggled handler is connected, so it does not reach PredefinedMode; FormCreate
  // sets the matching value.
  CreateFromPredefAnimRadio->setChecked(true);
  l->addWidget(ImageCreateFromPredef, 1, 0);
  l->addWidget(CreateFromPredefAnimRadio, 1, 1);
  l->addWidget(Image1, 2, 0);
  l->addWidget(CreateFromPicturesRadio, 2, 1);
  l->setColumnStretch(1, 1);
  l->setRowStretch(3, 1);
  // The two radio buttons share a parent and exclude each other, so checking "my own pictures"
  // unchecks this one. One connection is therefore enough to keep PredefinedMode right for both.
  connect(CreateFromPredefAnimRadio, &QRadioButton::toggled, this,
          [this](bool on) { PredefinedMode = on ? 1 : 0; });
  connect(ImageCreateFromPredef, &QToolButton::clicked, this,
          [this] { ImageCreateFromPredefClick(); });
  connect(Image1, &QToolButton::clicked, this, [this] { Image1Click(); });
  return page;
}

QWidget* TWizardFrm::BuildAnimationsPage()
{
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("PageListOfAnimations"));
  auto* l = new QGridLayout(page);
  l->addWidget(Heading(QStringLiteral("Choose a scene"), page), 0, 0, 1, 2);
  DataList = new QListWidget(page);
  DataList->setFixedWidth(160);
  PanelAnimation = new QWidget(page);
  // NewScene takes a scene's width and height from this panel, also for a build from own pictures,
  // where its page is not the one showing.
  PanelAnimation->setMinimumSize(360, 270);
  PanelAnimation->setAutoFillBackground(true);
  QPalette dark = PanelAnimation->palette();
  dark.setColor(QPalette::Window, Qt::black);
  PanelAnimation->setPalette(dark);
  PictureBackground = new TPictureBackground(PanelAnimation);
  l->addWidget(DataList, 1, 0);
  l->addWidget(PanelAnimation, 1, 1);
  l->setColumnStretch(1, 1);
  // Click and activation load a scene, a mere change of the current row does not. Code that
  // selects a row, as Notebook1PageChanged does, has to call DataListClick itself.
  connect(DataList, &QListWidget::itemClicked, this, [this] { DataListClick(); });
  connect(DataList, &QListWidget::itemActivated, this, [this] { DataListClick(); });
  return page;
}

QWidget* TWizardFrm::BuildPicturesPage()
{
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("ListOfPictures"));
  auto* l = new QGridLayout(page);
  l->addWidget(Heading(QStringLiteral("Your pictures"), page), 0, 0, 1, 2);
  l->addWidget(Explanation(QStringLiteral("Add the pictures of your scene (BMP, GIF, JPEG or "
                                          "AVI files). They are shown in this order."),
                           page),
               1, 0, 1, 2);
  // The table holds no items. RefreshPictureRows sets the number of rows and the delegate paints
  // each one straight from Pictures.
  StringsDrawGrid = new QTableWidget(0, 1, page);
  StringsDrawGrid->horizontalHeader()->hide();
  StringsDrawGrid->verticalHeader()->hide();
  StringsDrawGrid->horizontalHeader()->setStretchLastSection(true);
  StringsDrawGrid->verticalHeader()->setDefaultSectionSize(PictureRowHeight);
  StringsDrawGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
  StringsDrawGrid->setSelectionMode(QAbstractItemView::SingleSelection);
  StringsDrawGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  StringsDrawGrid->setShowGrid(false);
  // The view does not take ownership of a delegate, so the grid is passed along as its parent.
  StringsDrawGrid->setItemDelegate(new TCellPaintDelegate(
      [this](QPainter& painter, int row, const QRect& rect, bool selected) {
        StringsDrawGridDrawCell(painter, row, rect, selected);
      },
      StringsDrawGrid));
  AddPictureMovie = new QPushButton(QStringLiteral("Add Picture"), page);
  DeletePictureMovie = new QPushButton(QStringLiteral("Delete Picture"), page);
  auto* side = new QVBoxLayout;
  side->addWidget(AddPictureMovie);
  side->addWidget(DeletePictureMovie);
  side->addStretch(1);
  l->addWidget(StringsDrawGrid, 2, 0);
  l->addLayout(side, 2, 1);
  // These two buttons are not in the loop in BuildControls, so they give up Enter here; otherwise
  // it would press them when they have the focus.
  AddPictureMovie->setAutoDefault(false);
  DeletePictureMovie->setAutoDefault(false);
  connect(AddPictureMovie, &QPushButton::clicked, this, [this] { AddPictureMovieClick(); });
  connect(DeletePictureMovie, &QPushButton::clicked, this, [this] { DeletePictureMovieClick(); });
  return page;
}

QWidget* TWizardFrm::BuildMovingPage()
{
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("ListOfMoving"));
  auto* l = new QGridLayout(page);
  l->addWidget(Heading(QStringLiteral("How are your pictures shown?"), page), 0, 0, 1, 3);
  RandomRadio = new QRadioButton(QStringLiteral("Random Appearance"), page);
  SlideshowRadio = new QRadioButton(QStringLiteral("Slideshow"), page);
  BouncingRadio = new QRadioButton(QStringLiteral("Bouncing Pictures"), page);
  // The three radio buttons share the page as parent, so one is checked at a time. BuildAnimation
  // asks for the first two and treats the rest as bouncing.
  RandomRadio->setChecked(true);
  RandomMovie = MakeMovie(MotionStrip(0), MovieFrames, page);
  SlideshowMovie = MakeMovie(MotionStrip(1), MovieFrames, page);
  BouncingMovie = MakeMovie(MotionStrip(2), MovieFrames, page);
  // A press on a movie is turned into a choice of its radio button by eventFilter.
  for (TMovie* movie : {RandomMovie, SlideshowMovie, BouncingMovie})
    movie->installEventFilter(this);
  l->addWidget(RandomMovie, 1, 0);
  l->addWidget(RandomRadio, 1, 1);
  l->addWidget(SlideshowMovie, 2, 0);
  l->addWidget(SlideshowRadio, 2, 1);
  l->addWidget(BouncingMovie, 3, 0);
  l->addWidget(BouncingRadio, 3, 1);
  auto* effectLabel = new QLabel(QStringLiteral("Transition Effect:"), page);
  EffectsComboBox = new QComboBox(page);
  // EffectOfComboItem translates these positions into effect numbers, so adding or moving an entry
  // means changing it too.
  EffectsComboBox->addItems({"None", "Random", "Aperture", "Blend", "Blind", "Cross", "Dissolve",
                             "Fade", "Fingers", "Grow", "Sweep", "Wipe"});
  EffectMovie = new TMovie(page);
  EffectMovie->setFixedSize(40, 30);
  EffectMovie->SetNumFrames(6);
  EffectMovie->SetFramesPerSecond(8);
  EffectMovie->AnimateWhenMouseMove = true;
  // Effect 0 has no strip of its own, so this puts in the blank single frame and also replaces the
  // frame count set above.
  SetEffectPicture(0);
  auto* effect = new QVBoxLayout;
  effect->addWidget(effectLabel);
  effect->addWidget(EffectsComboBox);
  effect->addWidget(EffectMovie);
  effect->addStretch(1);
  l->addLayout(effect, 2, 2, 2, 1);
  l->setColumnStretch(1, 1);
  l->setRowStretch(4, 1);
  // The activated signal is sent for the user's choice only. The reset to item 0 in FormShow
  // therefore does not run the handler, which would check the Slideshow button.
  connect(EffectsComboBox, &QComboBox::activated, this, [this] { EffectsComboBoxChange(); });
  return page;
}

QWidget* TWizardFrm::BuildStringsPage()
{
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("ListOfStrings"));
  auto* l = new QVBoxLayout(page);
  l->addWidget(Heading(QStringLiteral("The texts of your scene"), page));
  l->addWidget(Explanation(QStringLiteral("Change the texts as you like; \"Previous\" shows the "
                                          "scene with them."),
                           page));
  StringsScrollBox = new QScrollArea(page);
  StringsBox = new QWidget;
  StringsScrollBox->setWidget(StringsBox);
  // The box keeps the size it is given instead of following the viewport, so code that fills it
  // has to resize it for the scroll bars to be right.
  StringsScrollBox->setWidgetResizable(false);
  l->addWidget(StringsScrollBox, 1);
  return page;
}

QWidget* TWizardFrm::BuildFinishPage()
{
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("FinishPage"));
  auto* l = new QVBoxLayout(page);
  l->addWidget(Heading(QStringLiteral("Your scene is ready"), page));
  l->addWidget(Explanation(
      QStringLiteral("Press \"Preview\" to watch it full screen, or \"Finish\" to open it in "
                     "the builder. There you save it and make a screensaver or a greeting."),
      page));
  LabelCustomizeDialogs =
      new QLabel(QStringLiteral("<a href=\"#\">Customize the screensaver's Settings and About "
                                "windows...</a>"),
                 page);
  // The link's "#" leads nowhere; a QLabel only reports the click unless told to open links, and
  // the handler shows the menu.
  connect(LabelCustomizeDialogs, &QLabel::linkActivated, this,
          [this] { LabelCustomizeDialogsClick(); });
  l->addWidget(LabelCustomizeDialogs);
  FinishPicture = new QToolButton(page);
  FinishPicture->setIcon(style()->standardIcon(QStyle::SP_MessageBoxQuestion));
  FinishPicture->setIconSize(QSize(32, 32));
  FinishPicture->setAutoRaise(true);
  FinishPicture->setToolTip(QStringLiteral("How to make a screensaver"));
  connect(FinishPicture, &QToolButton::clicked, this, [this] { FinishPictureClick(); });
  l->addWidget(FinishPicture);
  l->addStretch(1);
  return page;
}

// ---- Life --------------------------------------------------------------------------------

void TWizardFrm::FormCreate()
{
  Scene.reset();
  PredefinedMode = 1;
  Pictures.Clear();
  // -1 is "None", the effect that belongs to item 0 of the combo box, which FormShow selects
  // without running its handler.
  EffectIndex = -1;
}

void TWizardFrm::showEvent(QShowEvent* event)
{
  QDialog::showEvent(event);
  // The set-up runs for the first show only. Hiding the window and showing it again keeps the
  // page, the pictures and the scene.
  if (!Shown) {
    Shown = true;
    FormShow();
  }
}

void TWizardFrm::FormShow()
{
  Scene.reset();
  // Held until FormClose resets it, so recording stays off for as long as the wizard is open.
  if (!RecordingOff)
    RecordingOff.emplace();
  // DataList and DataFiles run in parallel: a row's number is also the index of its file. They are
  // cleared together and grow together, and a sorted or filtered list would break the match.
  DataList->clear();
  DataFiles.clear();
  // A read-only install keeps its scenes in the program folder; the user's own data folder
  // comes first.
  std::vector<std::string> folders{Form.DataDirectory};
  const std::string shipped = ProgramFolder() + DataFolderName(TDataFolder::Animations) + "/";
  // Canonical paths resolve links and relative parts, so one folder reached by two spellings is
  // not listed twice.
  if (QFileInfo(QString::fromStdString(shipped)).canonicalFilePath() !=
      QFileInfo(QString::fromStdString(Form.DataDirectory)).canonicalFilePath())
    folders.push_back(shipped);
  for (const std::string& folder : folders) {
    QDir dir(QString::fromStdString(folder));
    const QFileInfoList files =
        dir.entryInfoList({QStringLiteral("*.vmd")}, QDir::Files | QDir::Readable, QDir::Name);
    for (const QFileInfo& file : files) {
      // The first file with a name wins. As the user's folder is read first, a scene there hides
      // the shipped one of the same name; both lists skip the duplicate.
      if (!DataList->findItems(file.completeBaseName(), Qt::MatchExactly).isEmpty())
        continue;
      DataList->addItem(file.completeBaseName());
      DataFiles.push_back(file.absoluteFilePath().toStdString());
    }
  }
  setFont(Form.font());
  HomePageURL->setStyleSheet(QStringLiteral("color: blue; text-decoration: underline;"));
  ShowWizardAtStartupBtn->setChecked(Form.ShowWizardAtStartup != 0);
  setWindowTitle(QStringLiteral("Welcome to Vistamor"));
  EffectsComboBox->setCurrentIndex(0);
  // The stacked widget reports only a real change of page. If the first page is current already,
  // its handler has to be called directly to set up the buttons.
  if (Notebook1->currentIndex() != FirstPage)
    Notebook1->setCurrentIndex(FirstPage);
  else
    Notebook1PageChanged(FirstPage);
}

void TWizardFrm::FormClose()
{
  // Reached from done() and again from the destructor; only the first call does the work.
  if (Closed)
    return;
  Closed = true;
  // The timer goes first so that no tick comes during the clean-up. The scene is stopped before it
  // is destroyed, and recording is turned on again only after the scene and the pictures are gone.
  ShowRandowEffectsTimer.SetEnabled(false);
  if (Scene)
    Scene->Stop();
  Scene.reset();
  Pictures.Clear();
  if (MediaPlayer)
    MediaPlayer->Stop();
  RecordingOff.reset();
}

// Accepting and rejecting a dialog both end here, so Cancel, Escape and Finish share one clean-up.
// It runs before the base class closes the window.
void TWizardFrm::done(int result)
{
  FormClose();
  QDialog::done(result);
}

void TWizardFrm::keyPressEvent(QKeyEvent* event)
{
  if (event->key() == Qt::Key_F1) {
    HelpBtnClick();
    return;
  }
  // Escape closes the wizard, as "&Cancel" does.
  QDialog::keyPressEvent(event);
}

// Only selects the radio button and does not swallow the press, so the movie still gets the event.
bool TWizardFrm::eventFilter(QObject* watched, QEvent* event)
{
  if (event->type() == QEvent::MouseButtonPress) {
    if (watched == RandomMovie)
      RandomRadio->setChecked(true);
    else if (watched == SlideshowMovie)
      SlideshowRadio->setChecked(true);
    else if (watched == BouncingMovie)
      BouncingRadio->setChecked(true);
  }
  return QDialog::eventFilter(watched, event);
}

intptr_t TWizardFrm::HandleMessage(uint32_t msg, intptr_t, intptr_t)
{
  // Scenes made by NewScene have this window as their NotifyWindow. A finished step only schedules
  // a repaint of the picture area, so several quick steps may be painted as one.
  if (msg == WM_STEPDONE && !PaletteDisplay && PictureBackground)
    PictureBackground->update();
  return 0;
}

// ---- Navigation --------------------------------------------------------------------------

int TWizardFrm::NavigationTarget(bool predefined, int page, int direction)
{
  // With the pages numbered from 0, a ready-made scene goes 0, 1, 2, 5, 6 and own pictures go 0,
  // 1, 3, 4, 6. Only the jumps are listed; other moves go to the neighbour. There is no range
  // check, so callers must not step back from the first page or on from the last.
  if (direction > 0) {
    if (predefined && page == PageListOfAnimations)
      return ListOfStrings;
    if (!predefined && page == ChooseTypeOfCreating)
      return ListOfPictures;
    if (!predefined && page == ListOfMoving)
      return FinishPage;
    return page + 1;
  }
  // The same jumps backwards. From the finish page a ready-made scene needs no entry, since the
  // texts are the page just before it.
  if (predefined && page == ListOfStrings)
    return PageListOfAnimations;
  if (!predefined && page == ListOfPictures)
    return ChooseTypeOfCreating;
  if (!predefined && page == FinishPage)
    return ListOfMoving;
  return page - 1;
}

void TWizardFrm::GoToPage(int page)
{
  // The page's work is done by Notebook1PageChanged, called through the signal before this
  // returns. For the finish page with own pictures that includes the whole build.
  Notebook1->setCurrentIndex(page);
}

void TWizardFrm::FeyaPictureClick()
{
  // The picture buttons on the type page call this handler directly, so a disabled Next has to be
  // checked here as well.
  if (!NextBtn->isEnabled())
    return;
  const int page = Notebook1->currentIndex();
  // On the last page the same button reads "Finish" and there is no next page to ask for.
  if (page == FinishPage) {
    LabelEditClick();
    return;
  }
  GoToPage(NavigationTarget(PredefinedMode != 0, page, +1));
}

void TWizardFrm::WizardPictureClick()
{
  const int page = Notebook1->currentIndex();
  if (page == FirstPage || !PrevBtn->isEnabled())
    return;
  GoToPage(NavigationTarget(PredefinedMode != 0, page, -1));
}

void TWizardFrm::ImageCreateFromPredefClick()
{
  // The order matters: checking the button sets PredefinedMode through its toggled handler, and
  // the step to the next page reads it.
  CreateFromPredefAnimRadio->setChecked(true);
  FeyaPictureClick();
}

void TWizardFrm::Image1Click()
{
  // Checking this button unchecks the other one, whose handler sets PredefinedMode to 0 before the
  // next page is worked out.
  CreateFromPicturesRadio->setChecked(true);
  FeyaPictureClick();
}

void TWizardFrm::ShowPreviewControls(bool visible)
{
  PreviewBtn->setVisible(visible);
  PreviewPicture->setVisible(visible);
}

void TWizardFrm::SetNavigationEnabled(bool enabled)
{
  // The list type is spelled out because the widgets are of different classes and no common type
  // could be deduced.
  for (QWidget* w : std::initializer_list<QWidget*>{NextBtn, PrevBtn, FeyaPicture, WizardPicture,
                                                    StringsScrollBox})
    w->setEnabled(enabled);
}

// Prepares each page as it is entered, whichever way it was reached: the shared buttons first,
// then the scene or the build, then the focus. The scene is started, stopped or dropped here, so a
// new page that needs one has to be added to the switch.
void TWizardFrm::Notebook1PageChanged(int page)
{
  PrevBtn->setVisible(page != FirstPage);
  WizardPicture->setVisible(page != FirstPage);
  if (page == FinishPage) {
    NextBtn->setText(QStringLiteral("Finish"));
    NextBtn->setToolTip(QStringLiteral("Leave the Wizard"));
  } else {
    NextBtn->setText(QStringLiteral("Next -->"));
    NextBtn->setToolTip(QStringLiteral("Next page"));
  }
  // Copied after the text above is chosen, so the arrow and the button always carry the same hint.
  FeyaPicture->setToolTip(NextBtn->toolTip());
  bool preview = false;
  switch (page) {
  case FirstPage:
    if (Scene)
      Scene->Stop();
    break;
  case ChooseTypeOfCreating:
    // The pictures page turns Next off while its list is empty. Going back from there must turn it
    // on again, or the wizard would be stuck on this page.
    NextBtn->setEnabled(true);
    FeyaPicture->setEnabled(true);
    if (Scene)
      Scene->Stop();
    // The scene is dropped where the way of creating is chosen, so a scene from one way is not
    // carried into the other. The first page only stops it.
    Scene.reset();
    break;
  case PageListOfAnimations:
    if (PredefinedMode) {
      // Comes first so that going back from the texts page plays the scene with the edited texts.
      ApplyTexts();
      if (Scene) {
        Scene->Play();
      } else if (DataList->count() > 0) {
        // Reached on the first visit, without a scene: selecting the row alone loads nothing, so
        // the click handler is called for it. With an empty list the panel stays as it is.
        DataList->setCurrentRow(0);
        DataListClick();
      }
      preview = true;
    }
    break;
  case ListOfPictures:
    // Own pictures need at least one entry. The state is set again on entry because the list may
    // have been filled on an earlier visit.
    NextBtn->setEnabled(Pictures.Count() > 0);
    FeyaPicture->setEnabled(Pictures.Count() > 0);
    break;
  case ListOfStrings:
    if (PredefinedMode) {
      StringsScrollBox->show();
      if (Scene)
        Scene->Stop();
      preview = true;
    }
    break;
  case FinishPage:
    // Own pictures are built each time this page is entered, so going back to change the list or
    // the effect and coming forward again makes a new scene. A ready-made scene is already there.
    if (!PredefinedMode) {
      TProgressFrm dialog(this);
      dialog.Mode = 3;
      dialog.setWindowTitle(QStringLiteral("Creating Animation"));
      // The dialog calls the job while it runs, and the build reports to it through
      // ProgressWindow. Both must therefore be set before the dialog is started.
      dialog.Job = [this] { BuildAnimation(); };
      ProgressWindow = &dialog;
      // Clears the pointer however the dialog ends, exceptions included. It is declared after the
      // dialog and so destroyed before it, and ProgressWindow never points at a dead window.
      struct TClear {
        HWND& Window;
        ~TClear() { Window = nullptr; }
      } clear{ProgressWindow};
      RunProgressDialog(dialog);
      preview = true;
    }
    break;
  default:
    break;
  }
  ShowPreviewControls(preview);
  // The focus goes where the page's first choice is made.
  if (!isVisible())
    return;
  // Once the list has pictures, the pictures page falls through to Next, so Enter moves on instead
  // of asking for more files.
  if (page == ChooseTypeOfCreating)
    (PredefinedMode ? CreateFromPredefAnimRadio : CreateFromPicturesRadio)->setFocus();
  else if (page == ListOfPictures && Pictures.Count() == 0)
    AddPictureMovie->setFocus();
  else if (page == ListOfMoving)
    EffectsComboBox->setFocus();
  else if (NextBtn->isEnabled())
    NextBtn->setFocus();
}

// ---- Pages 3 and 4 -----------------------------------------------------------------------

void TWizardFrm::AddPictureMovieClick()
{
  std::vector<std::string> files;
  // A function set here takes the place of the file dialog. A cancelled dialog leaves the list
  // empty, and the code below then adds nothing.
  if (ChoosePictureFiles) {
    files = ChoosePictureFiles();
  } else {
    // Made once and kept, so the starting folder is set for the first use only.
    if (!OpenPictureDlg) {
      OpenPictureDlg = new TOpenGraphicDialog(this);
      OpenPictureDlg->SetFilter(DefaultGraphicFilter);
      OpenPictureDlg->setFileMode(QFileDialog::ExistingFiles);
      OpenPictureDlg->setDirectory(QString::fromStdString(Form.PicturesDirectory));
    }
    if (OpenPictureDlg->exec() == QDialog::Accepted)
      for (const QString& f : OpenPictureDlg->selectedFiles())
        files.push_back(f.toStdString());
  }
  {
    // Starts after the file dialog has closed, so the busy cursor covers only the making of the
    // thumbnails.
    const TBusyCursor busy;
    for (const std::string& file : files) {
      auto record = std::make_unique<TPictureRecord>();
      record->FileName = file;
      // An unreadable file gives an empty bitmap but still gets its row. A file chosen twice gets
      // two records.
      record->Bitmap = PictureThumbnail(file);
      Pictures.Add(std::move(record));
    }
  }
  RefreshPictureRows();
}

void TWizardFrm::DeletePictureMovieClick()
{
  // The current row is -1 when nothing is selected.
  const int row = StringsDrawGrid->currentRow();
  if (row < 0 || row >= Pictures.Count())
    return;
  Pictures.Delete(row);
  RefreshPictureRows();
}

void TWizardFrm::RefreshPictureRows()
{
  // Rows carry no data, so it does not matter which one goes. After deleting row 1 of 4, the table
  // loses its last row and rows 1 and 2 paint the former 2 and 3, which is why the whole viewport
  // is redrawn.
  StringsDrawGrid->setRowCount(Pictures.Count());
  StringsDrawGrid->viewport()->update();
  const bool any = Pictures.Count() > 0;
  // Next is shared by all pages, and only on this page does it depend on the list.
  if (Notebook1->currentIndex() == ListOfPictures) {
    NextBtn->setEnabled(any);
    FeyaPicture->setEnabled(any);
  }
  DeletePictureMovie->setEnabled(any);
}

void TWizardFrm::StringsDrawGridDrawCell(QPainter& painter, int row, const QRect& rect,
                                         bool selected)
{
  painter.fillRect(rect, palette().base());
  if (row < 0 || row >= Pictures.Count())
    return;
  const TPictureRecord& record = *Pictures[row];
  const QRect square(rect.left(), rect.top(), rect.height(), rect.height());
  if (!record.Bitmap.Empty())
    painter.drawImage(square, record.Bitmap.ToImage());
  // In a row 40 high and 300 wide the square takes 40 pixels and the gap 10, so the text starts at
  // 50 and has the remaining 250. The added 1 is needed because right() is the last pixel inside
  // the square.
  const QRect text(square.right() + 1 + 10, rect.top(), rect.width() - square.width() - 10,
                   rect.height());
  painter.setPen(palette().color(QPalette::Text));
  painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                   QFileInfo(QString::fromStdString(record.FileName)).fileName());
  if (selected) {
    // A sunken frame: navy and black at the upper left, white at the lower right.
    const QRect r = rect.adjusted(0, 0, -1, -1);
    painter.setPen(QColor(0, 0, 128));
    painter.drawLine(r.topLeft(), r.topRight());
    painter.drawLine(r.topLeft(), r.bottomLeft());
    painter.setPen(Qt::black);
    painter.drawLine(r.topLeft() + QPoint(1, 1), r.topRight() + QPoint(-1, 1));
    painter.drawLine(r.topLeft() + QPoint(1, 1), r.bottomLeft() + QPoint(1, -1));
    // Drawn last, so the white lines take over the two corners they share with the navy ones.
    painter.setPen(Qt::white);
    painter.drawLine(r.bottomLeft(), r.bottomRight());
    painter.drawLine(r.topRight(), r.bottomRight());
  }
}

void TWizardFrm::SetEffectPicture(int effect)
{
  // These are the effects EffectOfComboItem can return. Any other value, such as -1, 0 or 9, shows
  // the blank frame.
  if ((effect >= 1 && effect <= 8) || effect == 10 || effect == 11) {
    EffectMovie->SetPicture(EffectStrip(effect));
    // Set each time because the blank picture below leaves the count at 1.
    EffectMovie->SetNumFrames(6);
  } else {
    QImage blank(1, 1, QImage::Format_RGB32);
    blank.fill(palette().color(QPalette::Window));
    EffectMovie->SetPicture(blank);
    EffectMovie->SetNumFrames(1);
  }
}

void TWizardFrm::EffectsComboBoxChange()
{
  // "Random" gives 0, which starts the timer and shows a blank until its first tick. "Fade" at
  // item 7 gives 6, which stops the timer and plays that effect's strip at once.
  EffectIndex = EffectOfComboItem(EffectsComboBox->currentIndex());
  ShowRandowEffectsTimer.SetEnabled(EffectIndex == 0);
  SetEffectPicture(EffectIndex);
  EffectMovie->SetMovieEnabled(EffectIndex > 0);
  // Effects are used by the slideshow only, so any choice in the list, "None" included, selects
  // it.
  SlideshowRadio->setChecked(true);
}

void TWizardFrm::ShowRandowEffectsTimerTimer()
{
  // The timer turns itself off if another effect has been chosen, so a late tick cannot replace
  // that effect's picture.
  if (EffectIndex != 0) {
    ShowRandowEffectsTimer.SetEnabled(false);
    return;
  }
  // While the current sample is still running the tick is skipped, so a sample is not cut off
  // after a second.
  if (EffectMovie->MovieEnabled())
    return;
  SetEffectPicture(RandInt(9) + 1);
  EffectMovie->SetMovieEnabled(true);
}

// ---- Other controls ----------------------------------------------------------------------

void TWizardFrm::ShowWizardAtStartupBtnClick()
{
  Form.ShowWizardAtStartup = ShowWizardAtStartupBtn->isChecked() ? 1 : 0;
  // The hint appears only when the box is cleared, and not before the wizard has been shown.
  if (!ShowWizardAtStartupBtn->isChecked() && Shown)
    MessageBox("You can open this screen in future from \"Help\" menu.", ProductName,
               MB_OK | MB_ICONINFORMATION);
}

void TWizardFrm::LabelCustomizeDialogsClick()
{
  CustomizePopupMenu->popup(QCursor::pos());
}

void TWizardFrm::CustomizeSettingswindow1Click()
{
  // The menu can be opened without a scene, for instance when no ready-made scene was found, and
  // the command then does nothing.
  if (Scene)
    Form.CustomizeSettingsWindow(*Scene);
}

void TWizardFrm::CustomizeAboutwindow1Click()
{
  if (Scene)
    Form.CustomizeAboutWindow(*Scene);
}

void TWizardFrm::HelpBtnClick()
{
  Help::ShowTopic("Main_index");
}

void TWizardFrm::FinishPictureClick()
{
  Help::ShowTopic("CreateScreenSaver");
}

bool TWizardFrm::Muted() const
{
  // The main window's button decides if there is one, as it holds the current state; without it
  // the stored setting is used.
  return Form.MuteBtn ? Form.MuteBtn->isChecked() : Form.OtherSettings.Mute;
}

} // namespace vm
