/*
 * Builds the main window, wires its menus and tool bar, and carries it from construction to close.
 * The constructor lays out the widgets and ends with FormCreate, which sets defaults and timers;
 * the first showEvent runs FormShow, which makes a scene, loads the settings and starts the
 * start-up timer. Closing goes through FormCloseQuery, which may refuse, and then FormClose, which
 * lets the scene go. Scene owns the current scene and CurrentScene points to the same object, so a
 * scene is exchanged through SetScene, which keeps the two and the picture editor in step.
 * Settings travel both ways in one TBuilderSettings record.
 */
#include "editor/MainForm.h"

#include "controls/MsgDialog.h"
#include "controls/OpenGraphicDialog.h"
#include "controls/SelectionBox.h"
#include "controls/ToolButton.h"
#include "editor/MainFormUndo.h"
#include "editor/PictureBackground.h"
#include "editor/PicturesGrid.h"
#include "editor/SoundFrm.h"
#include "editor/Text3DBridge.h"
#include "editor/WizardFrm.h"
#include "editor/sprite/EditPictureFrm.h"
#include "engine/Frame.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/codecs/Cancel.h"
#include "engine/codecs/Lzw_old.h"
#include "engine/scenefile/SceneFile.h"
#include "engine/utils/Checksum.h"
#include "engine/utils/Utils.h"
#include "platform/ClipboardFormat.h"
#include "platform/DataFolders.h"
#include "platform/Display.h"
#include "platform/FileAssociation.h"
#include "platform/MediaPlayer.h"
#include "platform/MessageBox.h"
#include "platform/Registry.h"
#include "platform/Streams.h"
#include "platform/TempFolder.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QPalette>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <filesystem>

namespace vm {

namespace {

// The size of the first scene until the animation area lays it out.
constexpr int FirstSceneWidth = 400;
constexpr int FirstSceneHeight = 300;

// Qt leaves the window frame out of geometry() and setGeometry() alike, so bounds stored from here
// and put back by LoadSettings do not shift by the frame's size from run to run.
TWindowBounds BoundsOf(const QWidget& w)
{
  const QRect g = w.geometry();
  return {g.left(), g.top(), g.width(), g.height()};
}

} // namespace

std::string LowColorWarningText()
{
  return "Your display supports less than 32768 colors.\r\rTo change color palette:\r\r"
         "From the Control Panel, choose the Display icon.\rSelect Settings tab.\r"
         "In the Color Palette list, select at least 32768 number of colors.";
}

std::string ComCtlWarningText()
{
  return ProductName + " requires version 4.70 or later of COMCTL32.DLL.\r"
                       "The file usually resides in the WINDOWS\\SYSTEM or\r"
                       "WINDOWS\\SYSTEM32 directory.\r"
                       "Install Microsoft Internet Explorer version 3 or later or\r"
                       "contact Microsoft for information about deploying COMCTL32.DLL.";
}

// The order matters: the splitter and workspace come first because the animation area is built
// inside them, the menus follow, and FormCreate runs last on a window whose widgets are in place.
TMainForm::TMainForm(std::string commandLineFile, QWidget* parent)
    : QMainWindow(parent), CommandLineFile(std::move(commandLineFile))
{
  setWindowTitle(QString::fromStdString(ProductName));
  resize(800, 600);
  // The sprite list is the left column, beside a splitter; the rest is the workspace around
  // the animation and the side panel.
  Splitter1 = new QSplitter(Qt::Horizontal, this);
  // Keeps the user from dragging either side of the splitter down to nothing.
  Splitter1->setChildrenCollapsible(false);
  Splitter1->addWidget(CreateSpriteListColumn(Splitter1));
  Workspace = new QWidget(Splitter1);
  // A plain child widget shows its parent's background unless this is on, and the workspace colour
  // set below would not be painted.
  Workspace->setAutoFillBackground(true);
  QPalette workspacePalette = Workspace->palette();
  workspacePalette.setColor(QPalette::Window, ToQColor(clAppWorkSpace));
  Workspace->setPalette(workspacePalette);
  Splitter1->addWidget(CreateSpritePanel(Splitter1));
  // Only the second column takes the extra width when the window grows; the sprite list keeps its
  // own.
  Splitter1->setStretchFactor(0, 0);
  Splitter1->setStretchFactor(1, 1);
  // width() is already 800 from the resize above, so a list 150 wide leaves 650 for the workspace
  // side.
  Splitter1->setSizes({PanelForPicturesGrid->width(), width() - PanelForPicturesGrid->width()});
  connect(Splitter1, &QSplitter::splitterMoved, this, [this] { Splitter1Moved(); });
  // The picture never sets the window's minimum size; the area's scroll box handles the rest.
  Workspace->setMinimumSize(1, 1);
  CreateAnimationArea(Workspace);
  setCentralWidget(Splitter1);
  CreateMenusAndToolBar();
  FormCreate();
}

// Menus and tool bar must exist before the Create... calls below, which add to them. Items are
// appended, so the order of those calls is also the order in which the user sees the commands.
void TMainForm::CreateMenusAndToolBar()
{
  QMenuBar* bar = menuBar();
  FileMenu = bar->addMenu(QStringLiteral("&File"));
  EditMenu = bar->addMenu(QStringLiteral("&Edit"));
  ViewMenu = bar->addMenu(QStringLiteral("&View"));
  InsertMenu = bar->addMenu(QStringLiteral("&Insert"));
  SpriteMenu = bar->addMenu(QStringLiteral("&Sprite"));
  EffectsMenu = bar->addMenu(QStringLiteral("Effec&ts"));
  PlayMenu = bar->addMenu(QStringLiteral("&Play"));
  CreateMenu = bar->addMenu(QStringLiteral("&Create"));
  ToolsMenu = bar->addMenu(QStringLiteral("&Tools"));
  HelpMenu = bar->addMenu(QStringLiteral("&Help"));

  New1 = FileMenu->addAction(QStringLiteral("&New"), QKeySequence(Qt::CTRL | Qt::Key_N), this,
                             [this] { New1Click(); });
  Open1 = FileMenu->addAction(QStringLiteral("&Open..."), QKeySequence(Qt::CTRL | Qt::Key_O), this,
                              [this] { ReadBtnClick(); });
  FileMenu->addSeparator();
  Exit1 = FileMenu->addAction(QStringLiteral("&Exit"), this, [this] { Exit1Click(); });
  Undo1 = EditMenu->addAction(QStringLiteral("&Undo"), QKeySequence(Qt::ALT | Qt::Key_Backspace),
                              this, [this] { UndoButtonClick(); });
  // Also the platform's own undo key, in every window of the builder; a text field with the
  // focus keeps that key for its own text.
  QList<QKeySequence> undoKeys{Undo1->shortcut()};
  // Alt+Backspace is already in the list, and the platform's list can hold it too, as on Windows
  // beside Ctrl+Z; the test keeps it from being entered twice.
  for (const QKeySequence& key : QKeySequence::keyBindings(QKeySequence::Undo))
    if (!undoKeys.contains(key))
      undoKeys.append(key);
  // setShortcuts replaces what the action had, which is why the list was started with the action's
  // own shortcut.
  Undo1->setShortcuts(undoKeys);
  Undo1->setShortcutContext(Qt::ApplicationShortcut);
  // The undo commands start disabled; the journal they act on is not made until FormCreate, after
  // the menus.
  Undo1->setEnabled(false);
  SoundsList1 =
      ViewMenu->addAction(QStringLiteral("&Sounds List..."), this, [this] { SoundsListClick(); });

  ToolBar = addToolBar(QStringLiteral("Tools"));
  ToolBar->setMovable(false);
  NewButton = AddToolButton(QStringLiteral("New"), QStyle::SP_FileIcon, [this] { New1Click(); });
  ReadBtn = AddToolButton(QStringLiteral("Open"), QStyle::SP_DialogOpenButton,
                          [this] { ReadBtnClick(); });
  UndoButton =
      AddToolButton(QStringLiteral("Undo"), QStyle::SP_ArrowBack, [this] { UndoButtonClick(); });
  UndoButton->setEnabled(false);
  UndoButton->setToolTip(QString());
  SoundsButton = AddToolButton(QStringLiteral("Sounds list"), QStyle::SP_MediaVolume,
                               [this] { SoundsListClick(); });

  // Each group of commands adds its menu items and tool buttons below.

  // Document commands.
  CreateDocumentCommands();

  // Playback.
  CreatePlaybackControls();

  // Sprite editor and side panel.
  CreateSpriteCommands();
  CreateFrameCommands();
  CreateSpriteListCommands();

  // Scene properties, sizes and the export window.
  CreateScenePropertiesCommands();
  CreateExportCommands();

  // Output packages.
  CreateOutputPackageCommands();

  // One-step sprites, auto effects, motion and appearance commands.
  CreateSpriteCreationCommands();

  // Help, links, the update check and the options.
  CreateHelpCommands();
  CreateOptionsCommands();

  // The creation wizard heads the Help menu, where its own start-up message sends the user.
  Wizard1 = new QAction(QStringLiteral("New from &Wizard..."), this);
  connect(Wizard1, &QAction::triggered, this, [this] { Wizard1Click(); });
  // In an empty menu value(0) is null, and insertAction then appends, so this works with or
  // without help items. A menu of A, B becomes Wizard, A, B here, and the next line puts the
  // separator before A, which is now item 1.
  HelpMenu->insertAction(HelpMenu->actions().value(0), Wizard1);
  HelpMenu->insertSeparator(HelpMenu->actions().value(1));
  WizardButton = AddToolButton(QStringLiteral("New from Wizard"), QStyle::SP_FileDialogStart,
                               [this] { Wizard1Click(); });

  // Whole-scene pictures and the frame commands.
  CreateSceneImageCommands();
  CreateSceneInfoCommands();
  CreateMailAndReportCommands();

  // Hides a menu that got no items. This has to stay after the last group of commands, or a menu
  // filled later would remain hidden.
  for (QMenu* menu : {FileMenu, EditMenu, ViewMenu, InsertMenu, SpriteMenu, EffectsMenu, PlayMenu,
                      CreateMenu, ToolsMenu, HelpMenu})
    menu->menuAction()->setVisible(!menu->isEmpty());
}

// The tool bar serves as the connection's context, so the handler is dropped when the tool bar
// goes. Buttons appear in the order of the calls, and ToolBar must have been made before the first
// one.
QToolButton* TMainForm::AddToolButton(const QString& text, QStyle::StandardPixmap icon,
                                      std::function<void()> handler)
{
  QToolButton* b = ToolButton(ToolBar, text, icon);
  QObject::connect(b, &QToolButton::clicked, ToolBar, std::move(handler));
  ToolBar->addWidget(b);
  return b;
}

TMainForm::~TMainForm()
{
  // A window destroyed without having been closed still has to let go of its scene and player.
  // This path neither asks about unsaved work nor stores the settings; those belong to
  // FormCloseQuery.
  if (!Closed)
    FormClose();
  UnloadGlyphonModule();
  // The widgets go after this window's own part: the focus leaving the repeat box's text then
  // must not run its change handler on a window that is no longer whole.
  if (LoopingComboBox && LoopingComboBox->lineEdit())
    disconnect(LoopingComboBox->lineEdit(), nullptr, this, nullptr);
  // A loop stopped early and not yet noticed by the watch must not keep holding back the input
  // of every other window.
  EndProgressLoop();
}

// Sets the values the window starts with, before there is a scene. LoadSettings later begins from
// these same fields, so what is set here is also the fallback for a setting that was never stored.
void TMainForm::FormCreate()
{
  Scene.reset();
  InitPerfCounter();
  SetModified(false);
  Undo = std::make_unique<TMainFormUndo>(*this);
  // A second pointer to the same journal, without ownership; FormClose clears it only if it still
  // points here.
  UndoJournal = Undo.get();
  MediaPlayer1 = std::make_unique<TMediaPlayer>();

  DataDirectory = DataFolder(TDataFolder::Animations);
  ScrSavDirectory = DataFolder(TDataFolder::ScreenSavers);
  ExeDirectory = DataFolder(TDataFolder::Greetings);
  SoundDirectory = DataFolder(TDataFolder::Sounds);
  PicturesDirectory = DataFolder(TDataFolder::Pictures);
  SSDistributives = ScrSavDirectory;
  // The size report writes here; made at start with the other data folders.
  DataFolder(TDataFolder::Reports);

  OpenDialog = new TOpenGraphicDialog(this);
  OpenDialog->SetFilter("Animation data file (*.vmd)|*.vmd|All Files (*.*)|*.*");
  RecentFiles.clear();
  // FormCloseQuery stores the settings only once this is set.
  CreateDone = 1;

  SceneClipFormat = RegisterClipboardFormat(SceneVersionNames[2]);
  // A failed registration is reported but does not stop the start; SceneClipFormat then stays
  // empty.
  if (SceneClipFormat.empty())
    MessageBox("Cannot register Clipboard Format", "Error", MB_OK);

  // The older LZH coder works with the builder's ring from here on.
  StringBufferSize = 128;
  LookAheadBufferSize = 64;

  // The defaults are measured on the whole virtual desktop, which can start at negative
  // coordinates when a screen stands left of or above the primary one.
  const TRect desktop = Display::Current().VirtualScreen;
  OptionsRecord =
      T3DTextOptionsRecord::Defaults(desktop.Left, desktop.Top, desktop.Width(), desktop.Height());
  DesignerOpenHandle = 0;
  // The signal comes for every change of state, including the loss of activation, so only the
  // change to active is passed on.
  connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
    if (s == Qt::ApplicationActive)
      AppActivate();
  });

  // Left switched off here. FormShow enables it at its end, when the scene and the settings that
  // TimerStartTimer depends on are in place.
  TimerStart.SetInterval(1000);
  TimerStart.OnTimer = [this] { TimerStartTimer(); };
  TimerRunCheckUpdate.SetInterval(30000);
  // The interval is kept in minutes: 5 gives 300000 milliseconds. LoadSettings sets both the
  // interval and the switch again from the stored values.
  AutosaveTimer.SetInterval(AutosaveInterval * 60000);
  AutosaveTimer.SetEnabled(Autosave != 0);
  HideValueWindow.SetInterval(200);
  HideValueWindow.SetEnabled(true);
  SetStepTimer.SetInterval(500);
  HideProgressTimer.SetInterval(10000);
  ResizeTimer.SetInterval(200);
  ClearScreenTimer.SetInterval(300);
  TimerHidePropPanel.SetInterval(500);
}

void TMainForm::showEvent(QShowEvent* event)
{
  QMainWindow::showEvent(event);
  // Qt sends a show event again whenever a hidden window is shown, so Shown limits FormShow to the
  // first time.
  if (!Shown) {
    Shown = true;
    // FormShow can open message boxes, and a close request may arrive while one is up. While
    // Showing is set, closeEvent only notes the request in CloseWhenShown, so the window is not
    // torn down beneath FormShow.
    Showing = true;
    FormShow();
    Showing = false;
    if (CloseWhenShown)
      QTimer::singleShot(0, this, [this] { close(); });
  }
}

void TMainForm::FormShow()
{
  // The journal gets the address of CurrentScene and not its value, so it follows each scene that
  // SetScene installs.
  if (Undo)
    Undo->SceneRef = &CurrentScene;
  NewScene();

  // Centres the window on its screen: on one 1920 wide starting at 0, an 800 wide window goes to
  // 960 - 400 = 560. This must come before LoadSettings, which takes the present place as the
  // fallback and otherwise overrides it.
  if (const QScreen* s = screen()) {
    const QRect g = s->geometry();
    move(g.left() + g.width() / 2 - width() / 2, g.top() + g.height() / 2 - height() / 2);
  }

  LoadSettings();
  ApplyMuteSetting();
  AddRecentFile({});
  ShowSpritePanelAtStart();
  // Comes after LoadSettings because the stored "never ask" choices decide whether a warning
  // appears.
  ShowDisplayWarnings();

  UpdateCaption();
  TimerStart.SetEnabled(true);
  SetDialogFolders();

  RegisterFileAssociation(ProgramPath());

  setAcceptDrops(true);
  if (QClipboard* clipboard = QGuiApplication::clipboard()) {
    // FormCloseQuery undoes this connection, guided by ClipboardViewerJoined, once the user has
    // agreed to close.
    connect(clipboard, &QClipboard::dataChanged, this, &TMainForm::ClipboardChanged);
    ClipboardViewerJoined = true;
  }

  if (!CoordinateHint) {
    // Qt::ToolTip makes the label a window of its own, so it is not clipped at the edges of the
    // main window although that is its parent.
    CoordinateHint = new QLabel(this, Qt::ToolTip);
    CoordinateHint->setForegroundRole(QPalette::ToolTipText);
    CoordinateHint->setBackgroundRole(QPalette::ToolTipBase);
    CoordinateHint->setAutoFillBackground(true);
    CoordinateHint->hide();
  }

  TempFolder::SweepLeftovers();
}

// Returns a scene that is prepared but not yet current; SetScene does that. The scene holds plain
// pointers to this window and to MediaPlayer1, so both must outlive it.
std::unique_ptr<TVistamorScene_VM> TMainForm::MakeScene()
{
  auto scene = std::make_unique<TVistamorScene_VM>(this);
  scene->TempFolder = SoundDirectory;
  scene->NotifyWindow = this;
  scene->MediaPlayer = MediaPlayer1.get();
  scene->Width = FirstSceneWidth;
  scene->Height = FirstSceneHeight;
  return scene;
}

void TMainForm::SetScene(std::unique_ptr<TVistamorScene_VM> scene)
{
  // The editor must let go of the old scene's sprite first, because the assignment below destroys
  // that scene together with its sprites.
  if (EditPictureFrm)
    EditPictureFrm->ReleaseSceneSprite();
  Scene = std::move(scene);
  CurrentScene = Scene.get();
  // With a null scene, as passed by FormClose, the editor is not given a new sprite.
  if (EditPictureFrm && Scene)
    EditPictureFrm->NewSprite();
}

void TMainForm::ResetPictureBackground()
{
  if (!Scene || !PictureBackground)
    return;
  PictureBackground->Picture.Assign(Scene->BackgroundBitmap);
  // A plain pointer into PictureBackground, so it has to be set for each new scene, and
  // PictureBackground must stay alive while the scene uses it.
  Scene->OutputBitmap = &PictureBackground->Picture;
  PictureBackground->PictureChanged();
  // A new or loaded scene brings its size to the area's box.
  if (PanelAnimation) {
    if (PanelAnimation->BoxWidth() != Scene->Width)
      PanelAnimation->SetBoxWidth(Scene->Width);
    if (PanelAnimation->BoxHeight() != Scene->Height)
      PanelAnimation->SetBoxHeight(Scene->Height);
    PlaceAnimationArea();
  }
}

bool TMainForm::PlayButtonDown() const
{
  return AnimateBtn && AnimateBtn->isChecked();
}

// Does not touch the play button. A button still down is what tells ResumePlayback that the scene
// should run again, so the two can be used as a pair around a dialog.
void TMainForm::StopPlayback()
{
  if (Scene)
    Scene->Stop();
}

void TMainForm::ResumePlayback()
{
  if (!PlayButtonDown() || !Scene)
    return;
  PostMessage(this, WM_CLEARSCREEN, 0, 0);
  Scene->Play();
}

// Without a scene the grid is told there are no sprites. The current index is brought up to date
// after the count, since the count may have shrunk.
void TMainForm::RefreshSpriteRows()
{
  if (PicturesGrid)
    PicturesGrid->SetSpriteCount(Scene ? Scene->Sprites.Count() : 0);
  UpdateCurrentSpriteIndex();
}

void TMainForm::UndoButtonClick()
{
  if (Undo)
    Undo->UndoLast();
}

void TMainForm::SoundsListClick()
{
  if (!SoundFrm)
    return;
  SoundFrm->show();
  SoundFrm->raise();
}

void TMainForm::RefreshSpriteList()
{
  if (PicturesGrid)
    PicturesGrid->viewport()->update();
}

void TMainForm::RefreshAfterSpriteListUndo()
{
  if (!Scene)
    return;
  // The timer is asked, not the play button, so the scene goes back to what it was really doing
  // before the undo.
  const bool playing = Scene->Timer.Enabled();
  Scene->Stop();
  RefreshSpriteRows();
  // With the last sprite undone there is nothing to select, so the index becomes -1 and the editor
  // gets a new sprite in place of the one that went. This must follow RefreshSpriteRows, which
  // updates the index itself.
  if (Scene->Sprites.Count() == 0) {
    CurrentSpriteIndex = -1;
    if (EditPictureFrm)
      EditPictureFrm->NewSprite();
    PostMessage(this, WM_CLEARSCREEN, 0, 0);
  }
  RefreshSpriteList();
  PicturesGridClick();
  RefreshCommands();
  if (playing)
    Scene->Play();
}

void TMainForm::SyncWithScene()
{
  // The scene-settings display grows with the windows that show them.
  if (!Scene)
    return;
  // Recording is off while the controls are brought in line with the scene, so the refresh does
  // not become an undo step. The earlier state is put back at the end, not simply "on", so a
  // caller that had switched recording off keeps it off.
  const bool recording = !Undo || Undo->Recording();
  if (Undo)
    Undo->SetRecording(false);
  RefreshSpriteRows();
  ResetPictureBackground();
  RefreshSpriteList();
  if (ShowAboutwindow1)
    ShowAboutwindow1->setChecked(Scene->ShowAboutAfterClose != 0);
  AviStepCount = Scene->StepsPerPass;
  if (Undo)
    Undo->SetRecording(recording);
}

void TMainForm::RefreshCommands()
{
  ShowSceneControls();
  RefreshDocumentCommands();
  RefreshSpriteCommands();
  RefreshSceneImageCommands();
  // The command needs a document that has a file name; a new scene has none yet.
  if (Previewin1)
    Previewin1->setEnabled(!DocumentFileName.empty());
}

void TMainForm::RefreshSoundList()
{
  if (SoundFrm)
    SoundFrm->RefreshSoundList();
}

void TMainForm::PicturesGridDrawCell(QPainter& painter, int row, const QRect& rect, bool selected)
{
  if (!Scene)
    return;
  const int line = PicturesGrid->GridLineWidth;
  const QColor gridColor = PicturesGrid->GridColor;
  // With a font 16 high and a line width of 2 the header is 16 + 4 + 6 = 26 high. The row is
  // resized only when this differs from its present height, as the code runs while a cell is being
  // painted.
  const int headerHeight = painter.fontMetrics().height() + 2 * line + 6;
  if (PicturesGrid->rowHeight(0) != headerHeight)
    PicturesGrid->setRowHeight(0, headerHeight);
  // Drawing a thumbnail must not race the player.
  const bool playing = Scene->Timer.Enabled();
  if (playing)
    Scene->Stop();
  if (row == 0) {
    const QRect r = rect.adjusted(0, 0, -1, -1);
    painter.fillRect(r, gridColor);
    painter.setPen(Qt::black);
    painter.drawText(QPoint(r.left() + line, r.top() + 2 * line + painter.fontMetrics().ascent()),
                     QStringLiteral("Sprites:"));
  } else {
    QRect picture = rect;
    if (selected) {
      painter.fillRect(rect, Qt::white);
      const QRect inner = rect.adjusted(line, line, -line, -line);
      painter.fillRect(inner, gridColor);
      painter.fillRect(QRect(inner.left(), inner.top(), inner.width(), line), Qt::gray);
      painter.fillRect(QRect(inner.left(), inner.top(), line, inner.height()), Qt::gray);
      painter.setPen(Qt::black);
      painter.drawRect(inner.adjusted(0, 0, -1, -1));
      picture = rect.adjusted(2, 2, -2, -2);
    } else {
      painter.fillRect(rect, gridColor);
      picture = rect.adjusted(1, 1, -1, -1);
    }
    // Rows run against the sprite order, with row 0 as the header: of 5 sprites, row 1 shows
    // sprite 4 and row 5 shows sprite 0. A sixth row would give -1, which the test below leaves
    // blank.
    const int index = Scene->Sprites.Count() - row;
    if (FreeResourcesPercent() > 11 && index >= 0 && index < Scene->Sprites.Count()) {
      TSprite* sprite = Scene->Sprites[index];
      // The first frame stands for the whole sprite; a sprite without frames shows only the cell's
      // background.
      if (sprite->Frames().Count() > 0) {
        TMinGDIBitmap& shown = sprite->Frames()[0]->Shown();
        painter.drawImage(picture, shown.ToImage());
        // shown refers to the frame's own bitmap, so it is released only after the painter has
        // finished with its image.
        shown.StoreAndRelease();
      }
    }
  }
  // Pairs with the Stop above. A return added between the two would leave the scene standing after
  // a mere repaint.
  if (playing)
    Scene->Play();
}

void TMainForm::ShowDisplayWarnings()
{
  const TDisplayInfo display = Display::Current();
  const bool palette = Display::IsPaletteDisplay(display);
  if (palette && !NeverAskAboutColors && MsgDialog) {
    MsgDialog->ShowNeverAskOption(false);
    MsgDialog->ShowText(QStringLiteral("Warning"), QString::fromStdString(LowColorWarningText()));
    // The tick is read only after ShowText has returned, when the user has had the chance to set
    // it. SaveSettings later stores it for the next run.
    NeverAskAboutColors = MsgDialog->NeverAsk->isChecked() ? 1 : 0;
  }
  PaletteDisplay = palette;

  // CloseWhenShown may have been set while the first box was open; a user who already asked to
  // close is not shown a second one.
  if (!NeverAskAboutComCtlVersion && !CloseWhenShown &&
      Display::CommonControlsVersion() < Display::MinimumCommonControlsVersion && MsgDialog) {
    MsgDialog->ShowNeverAskOption(false);
    MsgDialog->ShowText(QStringLiteral("Warning"), QString::fromStdString(ComCtlWarningText()));
    NeverAskAboutComCtlVersion = MsgDialog->NeverAsk->isChecked() ? 1 : 0;
  }
}

void TMainForm::TimerStartTimer()
{
  // The timer stays enabled on this path, so the start is tried again at each one-second tick
  // until the loop has ended.
  if (LongLoopRunning())
    return; // the open waits for the loop's end
  // Switched off before anything is opened, since the wizard runs its own event loop and a further
  // tick would start the same work again.
  TimerStart.SetEnabled(false);
  TimerRunCheckUpdate.SetEnabled(true);
  // A file given on the command line takes precedence over the wizard, even when the wizard is set
  // to appear at start-up.
  if (!CommandLineFile.empty())
    OpenScene(CommandLineFile);
  else if (ShowWizardAtStartup)
    Wizard1Click();
}

void TMainForm::Wizard1Click()
{
  if (LongLoopRunning())
    return;
  StopPlayback();
  {
    // The inner block destroys the wizard before playback resumes.
    TWizardFrm wizard(*this);
    wizard.exec();
  }
  ResumePlayback();
}

void TMainForm::UpdateCaption()
{
  std::string caption = ProductName;
  // Only the file name is shown, without its folder: a document "scenes/a.vmd" adds " - a.vmd" to
  // the product name.
  if (!DocumentFileName.empty())
    caption += " - " + std::filesystem::path(DocumentFileName).filename().string();
  // The main window's title is also what the task bar shows for the program.
  setWindowTitle(QString::fromStdString(caption));
}

void TMainForm::SetDialogFolders()
{
  if (OpenDialog)
    OpenDialog->setDirectory(QString::fromStdString(DataDirectory));
  if (SendNimbrelDialog)
    SendNimbrelDialog->setDirectory(QString::fromStdString(ScrSavDirectory));
  if (SendGreetingDialog)
    SendGreetingDialog->setDirectory(QString::fromStdString(ExeDirectory));
}

void TMainForm::ApplyDialogFont(const TFont& font)
{
  DialogFont = font;
  const QFont qf = font.ToQFont();
  // A Qt window does not take over its parent window's font by default, so each top-level window
  // is set in turn. Windows made after this call are not reached by it.
  for (QWidget* w : QApplication::topLevelWidgets())
    w->setFont(qf);
  setFont(qf);
}

// The reverse of CurrentSettings: a new setting needs a line in both, or it is either not stored
// or not taken up. It runs late in the start because it also fills controls that must already
// exist.
void TMainForm::LoadSettings()
{
  // Values that are absent keep what the fields hold now.
  TBuilderSettings s = CurrentSettings();
  const TDisplayInfo display = Display::Current();
  // The screen areas go along with the load, so the record has the present display to work with
  // and not just the stored numbers.
  s.Load({display.PrimaryScreen, display.VirtualScreen});

  if (s.WindowState == wsMaximized) {
    setWindowState(Qt::WindowMaximized);
  } else {
    // The bounds come before the state, so a window that starts minimized has a normal place to be
    // restored to.
    setGeometry(s.MainBounds.Left, s.MainBounds.Top, s.MainBounds.Width, s.MainBounds.Height);
    setWindowState(s.WindowState == wsMinimized ? Qt::WindowMinimized : Qt::WindowNoState);
  }
  WritePacking = s.WritePacking;
  CreatePacking = s.CreatePacking;
  CreatePackedGift = s.CreatePackedGift;
  CompressDistrib = s.CompressDistrib;
  ApplyDialogFont(s.DialogFont);
  ShowWizardAtStartup = s.ShowWizardAtStartup;
  NeverAskAboutColors = s.NeverAskAboutColors;
  NeverAskAbout24BitColors = s.NeverAskAbout24BitColors;
  NeverAskAboutComCtlVersion = s.NeverAskAboutComCtlVersion;
  NeverAskAboutSizeConsultant = s.NeverAskAboutSizeConsultant;
  CreateBackup = s.CreateBackup;
  DataDirectory = s.DataDirectory;
  ExeDirectory = s.ExeDirectory;
  PicturesDirectory = s.PicturesDirectory;
  ScrSavDirectory = s.ScrSavDirectory;
  SoundDirectory = s.SoundDirectory;
  SSDistributives = s.SSDistributives;
  Autosave = s.Autosave;
  AutosaveInterval = s.AutosaveInterval;
  // FormCreate started this timer with the default values, so it has to be set again and not only
  // the fields.
  AutosaveTimer.SetInterval(AutosaveInterval * 60000);
  AutosaveTimer.SetEnabled(Autosave != 0);
  ShowCursorCoordinates = s.ShowCursorCoordinates;
  StringBufferSize = s.StringBufferSize;
  LookAheadBufferSize = s.LookAheadBufferSize;
  AutocreateEffect = s.AutocreateEffect;
  TypeOfResize = s.TypeOfResize;
  CheckNewVersion = s.CheckNewVersion;
  PanelSpriteVisible = s.PanelSpriteVisible;
  SpritePanelWidth = s.SpritePanelWidth;
  LastOpenedEnabled = s.LastOpenedEnabled;
  MaxLastOpened = s.MaxLastOpened;
  RecentFiles = s.RecentFiles;
  if (SoundFrm) {
    const TWindowBounds& b = s.SoundFrmBounds;
    // A width or height of zero means there are no usable bounds, and the sound window keeps its
    // present place.
    if (b.Width > 0 && b.Height > 0)
      SoundFrm->setGeometry(b.Left, b.Top, b.Width, b.Height);
    SoundFrm->HideHelp->setChecked(s.ShowSoundTips);
    // setChecked does not emit clicked, so the click handler is called directly to make the window
    // follow the box.
    SoundFrm->HideHelpClick();
  }
  SetWorkspaceColor(ToQColor(s.WorkspaceColor));
  // The same option has two menu entries, and both must show it; CurrentSettings reads back only
  // AutoHide1.
  AutoHide1->setChecked(s.AutoHideSpriteProperties);
  AutoHideSpritePropertiesPanel1->setChecked(s.AutoHideSpriteProperties);
  if (EditPictureFrm)
    EditPictureFrm->LoadSettings(s);
  ApplyExportSettings(s);
  ApplyOptionSettings(s);
  // Keeps the whole record, including values this window has no field for. CurrentSettings starts
  // from it, so those values survive the next save.
  OtherSettings = s;
}

TBuilderSettings TMainForm::CurrentSettings() const
{
  // What is not overwritten below stays as last loaded; without a sound window, for instance, its
  // stored bounds are written back unchanged.
  TBuilderSettings s = OtherSettings;
  s.MainBounds = BoundsOf(*this);
  if (ScrollBoxAnimation)
    s.WorkspaceColor = [](const QColor& c) {
      return RGB(c.red(), c.green(), c.blue());
    }(ScrollBoxAnimation->palette().color(QPalette::Window));
  s.WindowState = isMaximized() ? wsMaximized : isMinimized() ? wsMinimized : wsNormal;
  s.WritePacking = WritePacking;
  s.CreatePacking = CreatePacking;
  s.CreatePackedGift = CreatePackedGift;
  s.CompressDistrib = CompressDistrib;
  s.DialogFont = DialogFont;
  s.ShowWizardAtStartup = ShowWizardAtStartup;
  s.NeverAskAboutColors = NeverAskAboutColors;
  s.NeverAskAbout24BitColors = NeverAskAbout24BitColors;
  s.NeverAskAboutComCtlVersion = NeverAskAboutComCtlVersion;
  s.NeverAskAboutSizeConsultant = NeverAskAboutSizeConsultant;
  s.CreateBackup = CreateBackup;
  s.DataDirectory = DataDirectory;
  s.ExeDirectory = ExeDirectory;
  s.PicturesDirectory = PicturesDirectory;
  s.ScrSavDirectory = ScrSavDirectory;
  s.SoundDirectory = SoundDirectory;
  s.SSDistributives = SSDistributives;
  s.Autosave = Autosave;
  s.AutosaveInterval = AutosaveInterval;
  s.ShowCursorCoordinates = ShowCursorCoordinates;
  s.StringBufferSize = StringBufferSize;
  s.LookAheadBufferSize = LookAheadBufferSize;
  s.AutocreateEffect = AutocreateEffect;
  s.TypeOfResize = TypeOfResize;
  s.CheckNewVersion = CheckNewVersion;
  s.PanelSpriteVisible = PanelSpriteVisible;
  s.SpritePanelWidth = SpritePanelWidth;
  s.AutoHideSpriteProperties = AutoHide1->isChecked();
  s.RecentFiles = RecentFiles;
  s.LastOpenedEnabled = LastOpenedEnabled;
  s.MaxLastOpened = MaxLastOpened;
  if (SoundFrm) {
    s.SoundFrmBounds = BoundsOf(*SoundFrm);
    s.ShowSoundTips = SoundFrm->HideHelp->isChecked();
  }
  if (EditPictureFrm)
    EditPictureFrm->StoreSettings(s);
  StoreExportSettings(s);
  StoreOptionSettings(s);
  return s;
}

void TMainForm::SaveSettings()
{
  TBuilderSettings s = CurrentSettings();
  if (s.Save()) {
    // Save worked on a local copy, so its known texts are carried back here; otherwise the next
    // CurrentSettings would start from the old ones.
    OtherSettings.KnownTexts = s.KnownTexts;
    return;
  }
  // Said once per run: the user cannot mend the folder from here, and every later close
  // would fail the same way.
  if (!SettingsFailureShown) {
    SettingsFailureShown = true;
    ShowErrorBox("The settings could not be saved in the folder \"" + RegistryFolder() + "\".");
  }
}

bool TMainForm::FormCloseQuery()
{
  // Asked before anything is undone, so a refusal leaves the window fully working, with its
  // clipboard connection intact.
  if (!AskToSave())
    return false;
  if (ClipboardViewerJoined) {
    if (QClipboard* clipboard = QGuiApplication::clipboard())
      disconnect(clipboard, &QClipboard::dataChanged, this, &TMainForm::ClipboardChanged);
    ClipboardViewerJoined = false;
  }
  if (CreateDone)
    SaveSettings();
  return true;
}

void TMainForm::closeEvent(QCloseEvent* event)
{
  if (Showing) {
    CloseWhenShown = true;
    event->ignore();
    return;
  }
  // Once Closed is set, a further close event is accepted without a second question or a second
  // teardown.
  if (Closed || FormCloseQuery()) {
    if (!Closed)
      FormClose();
    event->accept();
  } else {
    event->ignore();
  }
}

void TMainForm::FormClose()
{
  // Set first, so that the destructor does not run this again.
  Closed = true;
  if (Scene)
    Scene->Stop();
  // The editor's pages are taken back while the scene still exists; SetScene(nullptr) below
  // destroys it.
  if (EditPictureFrm)
    EditPictureFrm->TakeBackPages();
  if (!PreviewFile.empty()) {
    // With an error code, remove does not throw; a preview file that cannot be deleted must not
    // stop the close.
    std::error_code ec;
    std::filesystem::remove(PreviewFile, ec);
    PreviewFile.clear();
  }
  // Goes before the player is closed, because the scene holds a pointer to it. SetScene also makes
  // the editor release its sprite.
  SetScene(nullptr);
  if (MediaPlayer1) {
    MediaPlayer1->SetFileName("");
    MediaPlayer1->Close();
  }
  // Only this window's own journal is withdrawn; a pointer that was meanwhile set to another one
  // is left alone.
  if (UndoJournal == Undo.get())
    UndoJournal = nullptr;
  delete CoordinateHint;
  CoordinateHint = nullptr;
}

void TMainForm::keyPressEvent(QKeyEvent* event)
{
  // Noted before FormKeyDown sees the key, so the request is recorded whichever handler ends up
  // taking Escape.
  if (event->key() == Qt::Key_Escape)
    CancelRequested = 1;
  if (FormKeyDown(event->key(), event->modifiers())) {
    event->accept();
    return;
  }
  QMainWindow::keyPressEvent(event);
}

void TMainForm::dragEnterEvent(QDragEnterEvent* event)
{
  // Any list of URLs is accepted here; dropEvent sorts out which of them are local files.
  if (event->mimeData()->hasUrls())
    event->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent* event)
{
  QStringList files;
  for (const QUrl& url : event->mimeData()->urls())
    if (url.isLocalFile())
      files << url.toLocalFile();
  // Links that are not local files have been left out by now, so the list can be empty; the
  // position is relative to this window.
  DropFiles(files, event->position().toPoint());
  event->acceptProposedAction();
}

void TMainForm::ClipboardChanged()
{
  RefreshPasteCommands();
}

intptr_t TMainForm::HandleMessage(uint32_t msg, intptr_t wParam, intptr_t lParam)
{
  if (HandlePlaybackMessage(msg, wParam, lParam))
    return 0;
  return 0;
}

} // namespace vm
