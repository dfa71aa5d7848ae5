#pragma once

#include "editor/BuilderSettings.h"
#include "engine/imaging/CreatePalette.h"
#include "engine/scenefile/Text3DRecords.h"
#include "platform/Messages.h"
#include "platform/Timer.h"

#include <QImage>
#include <QMainWindow>
#include <QRect>
#include <QStyle>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAbstractButton;
class QAction;
class QComboBox;
class QFileDialog;
class QLabel;
class QMenu;
class QProgressBar;
class QSpinBox;
class QStackedWidget;
class QSplitter;
class QToolBar;
class QToolButton;
class QVBoxLayout;
class QScrollArea;

namespace vm {

class IMediaPlayer;
class TDigitalDisplay;
class TEditPictureFrm;
class TMainFormUndo;
class TMotionPath;
class TMotionPoint;
class TMsgDialog;
class TSelectionBox;
class TOpenGraphicDialog;
class TPictureBackground;
class TPicturesGrid;
class TIcon;
class TProgressFrm;
class TSetBackgroundFrm;
class TSettingsFrm;
class TAboutSSFrm;
class TBitmap;
class TStream;
class TSoundFrm;
class TURL;
class TPreviewFrm;
class TTimelineSlider;
class TVistamorScene;
class TVistamorScene_VM;

inline const std::string ProductName = "Vistamor";
// The maker's web site, a setting of the build.
std::string DefaultHomePage();

// The builder's main window: it holds the current scene and the builder-wide settings, makes
// the first scene when shown, prepares the desktop (association, clipboard, drops, leftover
// temporary files) and saves the settings when it closes.
class TMainForm : public QMainWindow, public TMessageTarget {
  Q_OBJECT

public:
  // commandLineFile: the first program argument, opened by the start timer when not empty.
  explicit TMainForm(std::string commandLineFile = {}, QWidget* parent = nullptr);
  ~TMainForm() override;

  // The builder's long-lived message box, made after this window; not owned.
  TMsgDialog* MsgDialog = nullptr;
  // The sound list, made after this window; not owned.
  TSoundFrm* SoundFrm = nullptr;
  // Plays the scenes' sounds and the sound list's trials; every scene of this window gets it.
  std::unique_ptr<IMediaPlayer> MediaPlayer1;
  // The undo journal (UndoJournal while this window exists).
  std::unique_ptr<TMainFormUndo> Undo;

  // Menus and tool bar. Each group of commands adds its items to these; menus left empty are
  // hidden once the window is built.
  QMenu* FileMenu = nullptr;
  QMenu* EditMenu = nullptr;
  QMenu* ViewMenu = nullptr;
  QMenu* InsertMenu = nullptr;
  QMenu* SpriteMenu = nullptr;
  QMenu* EffectsMenu = nullptr;
  QMenu* PlayMenu = nullptr;
  QMenu* CreateMenu = nullptr;
  QMenu* ToolsMenu = nullptr;
  QMenu* HelpMenu = nullptr;
  QToolBar* ToolBar = nullptr;
  // A tool button at the end of the tool bar, with text as its tip.
  QToolButton* AddToolButton(const QString& text, QStyle::StandardPixmap icon,
                             std::function<void()> handler);
  QAction* New1 = nullptr;
  QAction* Open1 = nullptr;
  QAction* Exit1 = nullptr;
  QAction* Undo1 = nullptr;
  QAction* SoundsList1 = nullptr;
  QToolButton* NewButton = nullptr;
  QToolButton* ReadBtn = nullptr;
  QToolButton* UndoButton = nullptr;
  QToolButton* SoundsButton = nullptr;

  // Document.
  std::unique_ptr<TVistamorScene_VM> Scene;
  std::string DocumentFileName;
  uint8_t Modified = 0;
  int32_t BlockSize = 65000;
  // Packing of scene files, screensavers, EXE greetings and free gifts, distribution packages.
  uint8_t WritePacking = 0;
  uint8_t CreatePacking = 0;
  uint8_t CreatePackedGift = 1;
  uint8_t CompressDistrib = 1;
  uint8_t Autosave = 0;
  int32_t AutosaveInterval = 10; // minutes
  uint8_t ShowCursorCoordinates = 0;
  int32_t LastChosenStep = 1;
  int32_t TypeOfResize = 1;
  int32_t JpegCompression = 25;
  uint8_t CheckNewVersion = 1;
  uint8_t ShowWizardAtStartup = 0; // set when the settings are loaded
  uint8_t PanelSpriteVisible = 0;
  int32_t SpritePanelWidth = 300;
  uint8_t NeverAskAboutColors = 0;
  uint8_t NeverAskAbout24BitColors = 0;
  uint8_t NeverAskAboutComCtlVersion = 0;
  uint8_t NeverAskAboutSizeConsultant = 0;
  uint8_t CreateBackup = 0;
  uint8_t AutocreateEffect = 0;
  // Default folders; each ends in "/".
  std::string DataDirectory;
  std::string ScrSavDirectory;
  std::string ExeDirectory;
  std::string SoundDirectory;
  std::string PicturesDirectory;
  std::string SSDistributives;
  std::vector<std::string> RecentFiles; // most recent first
  int32_t MaxLastOpened = 4;
  uint8_t LastOpenedEnabled = 1;
  TOpenGraphicDialog* OpenDialog = nullptr; // scene files; owned through the window
  std::string SceneClipFormat;              // "" when it could not be registered
  int32_t EditTarget = 1;
  TPaletteSettings PaletteSettings{256, pkAnimation}; // of the last conversion, in any window
  uint8_t OpenSequenceWhole = 1;
  int32_t AviFirstStep = 1;
  int32_t AviStepCount = 1;
  int32_t SavedFileSize = 0;
  std::string PreviewFile;
  // The last screensaver, greeting and distribution package made from this document.
  std::string LastSaverFile;
  std::string LastGreetingFile;
  std::string LastDistributionFile;
  bool ClipboardViewerJoined = false; // the clipboard viewer chain
  QLabel* CoordinateHint = nullptr;
  int32_t HintCountdown = 0;
  int32_t StepRateStart = 0;
  int32_t StepRateCount = 0;
  int32_t MediaErrorTicks = 0;
  int32_t MuteToggleCount = 0;
  uint8_t CreateDone = 0;
  T3DTextOptionsRecord OptionsRecord;
  // The 3D text designer's window while it is open, else 0.
  intptr_t DesignerOpenHandle = 0;
  // Values of windows and controls that keep their settings here until they exist.
  TBuilderSettings OtherSettings;

  TTimer TimerStart;
  TTimer TimerRunCheckUpdate;
  TTimer AutosaveTimer;
  TTimer HideValueWindow;
  TTimer SetStepTimer;
  TTimer HideProgressTimer;
  TTimer ResizeTimer;
  TTimer ClearScreenTimer;
  TTimer TimerHidePropPanel;

  void FormShow();
  void TimerStartTimer();
  bool FormCloseQuery();
  void FormClose();
  void Exit1Click() { close(); }
  void UpdateCaption();
  void SetDialogFolders();
  void LoadSettings();
  void SaveSettings();
  // Set once a failed settings write has been reported; it is reported once per run.
  static inline bool SettingsFailureShown = false;
  // The settings as the windows and fields hold them now.
  TBuilderSettings CurrentSettings() const;
  // The modified flag; Save and "&Save" are enabled exactly when it is set.
  void SetModified(bool modified);

  // Document commands.
  void New1Click();
  // Open: the picture-open dialog in the data folder, then OpenScene.
  void ReadBtnClick();
  void UndoButtonClick();
  void SoundsListClick();
  // Replaces the document by the scene in the file; the document stays as it was when the file
  // is damaged or cannot be read.
  virtual void OpenScene(const std::string& fileName);
  void AfterSceneLoad(const std::string& fileName);
  // Puts the path at the top of the recent files (empty: only trims the list).
  void AddRecentFile(const std::string& fileName);
  // The save question of New, Open and Import: false when the command is to stop.
  bool AskToSave();
  // The creation wizard, run modally with playback paused.
  virtual void Wizard1Click();
  QAction* Wizard1 = nullptr; // Help, "New from &Wizard..."
  QToolButton* WizardButton = nullptr;
  virtual void WriteBtnClick();

  // The produced screensaver's Settings and About windows. The Customize commands run the mock-up
  // dialog modally on the given scene (filled by Load, stored by Store on OK; true on OK). Store
  // without an open dialog gives the scene the dialog's default texts.
  virtual bool CustomizeSettingsWindow(TVistamorScene& scene);
  virtual bool CustomizeAboutWindow(TVistamorScene& scene);
  void LoadSettingsWindow(const TVistamorScene& scene);
  void StoreSettingsWindow(TVistamorScene& scene);
  void LoadAboutWindow(const TVistamorScene& scene);
  void StoreAboutWindow(TVistamorScene& scene);
  // The mock-ups while they are open: a store then records an edit instead of a default fill.
  TSettingsFrm* SettingsFrm = nullptr;
  TAboutSSFrm* AboutSSFrm = nullptr;
  QAction* CustomizeSettingswindow1 = nullptr;
  QAction* CustomizeAboutwindow1 = nullptr;
  QAction* CustomizeAboutwindow2 = nullptr; // the greeting menu's
  QAction* ShowAboutwindow1 = nullptr;
  void CreateScreensaverWindowCommands();
  void CustomizeSettingswindow1Click();
  void CustomizeAboutwindow1Click();
  void ShowAboutwindow1Click();

  intptr_t HandleMessage(uint32_t msg, intptr_t wParam, intptr_t lParam) override;

  // The sprite list: row r shows sprite n - r; row 0 is the "Sprites:" header.
  TPicturesGrid* PicturesGrid = nullptr;
  QWidget* Workspace = nullptr; // the area around the animation
  int32_t CurrentSpriteIndex = -1;
  void PicturesGridDrawCell(QPainter& painter, int row, const QRect& rect, bool selected);
  // Row count from the scene's sprites.
  void RefreshSpriteRows();
  // Refreshes after an undo, by the window the edit came from.
  void RefreshSpriteList();
  void RefreshAfterSpriteListUndo();
  void SyncWithScene();
  void RefreshCommands();
  void RefreshSoundList();

  // The animation area: the scene's output bitmap, centred in the workspace.
  TPictureBackground* PictureBackground = nullptr;
  // Gives the picture a copy of the scene's background and makes it the scene's output.
  void ResetPictureBackground();

  // Playback. The Play button (a toggle) is made by the transport; until then nothing is down.
  QAbstractButton* AnimateBtn = nullptr;
  bool PlayButtonDown() const;
  // Pause the scene around modal work; resume only restarts it when Play is down.
  void StopPlayback();
  void ResumePlayback();

  // --- Document commands: save, import, recent files ---
  // A file dialog of the document commands: what it starts with and, when it returns true
  // (OK), the chosen file and the 1-based index of the chosen filter. Tests put in their own.
  struct TFileDialogRun {
    std::string Caption;
    std::string Filter; // "Name|patterns|Name|patterns..."
    std::string Folder;
    std::string FileName;
    int32_t FilterIndex = 1;
  };
  using TFileDialogRunner = std::function<bool(TFileDialogRun&)>;
  TFileDialogRunner SaveDialogRunner;   // "Save Animation"
  TFileDialogRunner ImportDialogRunner; // the picture-open dialog of Import
  // Runs the "Packing data" dialog of a packed save (modally unless a test says otherwise).
  std::function<void(TProgressFrm&)> ProgressDialogRunner;

  QAction* Save1 = nullptr;
  QAction* SaveAs1 = nullptr;
  QAction* Import1 = nullptr;
  QAction* InsertSound1 = nullptr;
  QAction* RecentSeparator = nullptr;
  std::array<QAction*, 9> LastOpened{}; // LO1..LO9
  QToolButton* WriteBtn = nullptr;
  QToolButton* SaveAsBtn = nullptr;
  QToolButton* InsertAudioBtn = nullptr;
  // Set when DocumentFileName is the scene file the document was read from or saved to. An
  // imported or converted file's new name, and "noname.vmd", are no such file: Save asks for
  // a name and autosave leaves them alone.
  bool DocumentNamed = false;
  // Above 0 while a save, load or import runs (the packed save lets timers run inside it).
  int32_t DocumentBusy = 0;

  void CreateDocumentCommands();
  void SaveAs1Click();
  void AutosaveTimerTimer();
  void Import1Click();
  void ImportAnimationFile(const std::string& fileName);
  // Opens RecentFiles[tag].
  void LastOpenedClick(int tag);
  void InsertSound1Click();
  // Makes a scene built in memory the document; having no file, it counts as modified.
  void AdoptScene(std::unique_ptr<TVistamorScene_VM> scene);
  // A scene of this window: its sound folder, its messages here, the first size.
  std::unique_ptr<TVistamorScene_VM> MakeScene();
  // The frame range of an AVI import through the images-interval dialog: count comes in as
  // the file's frame count and goes out with first step (from 1) as the frames chosen; false
  // when the user cancels or the file has no frame to offer (a message then names the file).
  virtual bool AskAviRange(const std::string& file, int32_t& first, int32_t& count);
  // Adds the checksum trailer to a scene file just written; false when that failed.
  virtual bool AppendChecksumTrailer(const std::string& fileName);
  // Save and "&Save" as Modified.
  void RefreshDocumentCommands();
  // Writes the document to fileName and makes it the document's file; on failure or cancel
  // everything on disk and in the document stays as it was. False then.
  bool SaveDocumentAs(const std::string& fileName);
  // The "Save Animation" dialog: the chosen file, and SceneWriteVersion from its filter.
  bool AskSaveAnimationFile(std::string& fileName);
  // Ends a load or import: a failed scene shows its error and goes, the document staying as
  // it was; a good one becomes the document.
  void TakeLoadedScene(std::unique_ptr<TVistamorScene_VM> scene, const std::string& fileName);
  // The last screensaver, greeting and distribution names belong to the previous document.
  void ClearLastOutputNames();

  // --- Playback display and transport ---
  // The status bar's pages: "Default" (transport, timeline, counter), "Progress", "Hint".
  QStackedWidget* StatusBarPages = nullptr;
  QWidget* DefaultPage = nullptr;
  QWidget* ProgressPage = nullptr;
  QWidget* HintPage = nullptr;
  QToolButton* BackBtn = nullptr;
  QToolButton* BackOneBtn = nullptr;
  QToolButton* StopBtn = nullptr;
  QToolButton* NextBtn = nullptr;
  QToolButton* LastStepBtn = nullptr;
  TTimelineSlider* StepsTrackBar = nullptr;
  TDigitalDisplay* CurrentStep = nullptr;
  QProgressBar* ProgressBar1 = nullptr;
  QLabel* PercentsLabel = nullptr;
  QLabel* HintLabel = nullptr;
  // Scene controls below the animation.
  QLabel* StepPerSecond = nullptr;
  QSpinBox* NumbOfStepsSpin = nullptr;
  QSpinBox* StepsPerSecSpin = nullptr;
  QComboBox* LoopingComboBox = nullptr;
  QToolButton* MuteBtn = nullptr;
  QAction* Play1 = nullptr;
  QAction* Stop1 = nullptr;
  QAction* Clearscreen1 = nullptr;
  QAction* RewindToBeginning1 = nullptr;
  QAction* BackOneStep1 = nullptr;
  QAction* StepForward1 = nullptr;
  QAction* LastStep1 = nullptr;
  QAction* GoToStep1 = nullptr;
  QAction* SetStepNumber1 = nullptr;
  QAction* Fullscreenprewiev1 = nullptr;
  QAction* PlaySound1 = nullptr; // Tools, "Mute"
  bool RedrawPending = false;
  bool HintRearmed = false;
  // The clock of the measured rate (microseconds, 32 bits); tests give their own.
  std::function<int32_t()> StepClock;
  // The full-screen preview while it is shown.
  TPreviewFrm* PreviewFrm = nullptr;
  // The sprites' places of the last step display (kept to spare an allocation per step).
  std::vector<QRect> ChangedPlaces;

  void CreatePlaybackControls();
  void AnimateBtnClick();
  void Play1Click();
  void StopBtnClick();
  void Clearscreen1Click();
  // WM_STEPDONE: counter, rate, timeline, picture, pass end, automatic mute.
  void StepDone();
  void BackBtnClick();
  void BackOneBtnClick();
  void NextBtnClick();
  void LastStepBtnClick();
  void CurrentStepDblClick();
  void StepsTrackBarChange();
  void SetStepTimerTimer();
  void NumbOfStepsSpinChange();
  void StepsPerSecSpinChange();
  void LoopingComboBoxChange();
  void MuteBtnClick();
  void PlaySound1Click();
  // WM_SHOWPROGRESS: position, total.
  void ShowProgress(intptr_t position, intptr_t total);
  void HideProgressTimerTimer();
  void HideValueWindowTimer();
  void Fullscreenprewiev1Click();
  // The spins and the repeat box show the scene's values (no undo entries).
  void ShowSceneControls();
  // The Mute button and its menu item take the stored setting.
  void ApplyMuteSetting();
  // Places or hides the handles over the current sprite (hidden while playing).
  void PlaceEditHandles();
  // The sprite editor follows the shown step, and takes new step limits.
  void SpriteEditorFollowStep();
  void SpriteEditorUpdateStepLimits();
  // True while a long load, save or frame loop lets messages run: commands and timers that
  // replace or write the scene must wait.
  bool LongLoopRunning() const;
  // The builder's messages of this group; false for others.
  bool HandlePlaybackMessage(uint32_t msg, intptr_t wParam, intptr_t lParam);
  // The progress page's loop holds back input from its first report to its last, or until
  // messages run outside its reports (a loop that ended without its last report).
  bool ProgressLoopOn = false;
  TTimer ProgressLoopWatch;
  void BeginProgressLoop();
  void EndProgressLoop();

  // --- Sprite editor and side panel ---
  // The sprite editor, made after this window by the program entry (a child of it).
  TEditPictureFrm* EditPictureFrm = nullptr;
  TDigitalDisplay* SpriteNumLabel = nullptr; // the selected row, three digits
  QToolButton* AddSpriteBtn = nullptr;
  QToolButton* EditCurSpriteBtn = nullptr;
  QAction* BlankSprite1 = nullptr;
  QAction* EditcurrentSprite1 = nullptr;
  QAction* ShowHideSpritePanel1 = nullptr;
  QAction* ViewFloatPanel1 = nullptr;
  // The dock of the editor's pages at the right of the workspace; collapsed, only the strip
  // with HideIPAndTimeBtn is left.
  QSplitter* SplitterSpritePanel = nullptr;
  // The sprite list's column and the splitter between it and the rest.
  QWidget* PanelForPicturesGrid = nullptr;
  QSplitter* Splitter1 = nullptr;
  static constexpr int Splitter1MinSize = 60;
  QWidget* PanelEditPicture = nullptr;
  QVBoxLayout* PanelEditPictureLayout = nullptr;
  QToolButton* HideIPAndTimeBtn = nullptr;
  QToolButton* ButtonViewFloatPanel = nullptr;
  // The glyphs of HideIPAndTimeBtn: "show" while collapsed, "hide" while shown.
  QImage Expand_LeftPic;
  QImage Expand_RightPic;
  // "A&uto Hide Sprite Properties Panel" in the View menu and the area's pop-up, kept equal.
  QAction* AutoHide1 = nullptr;
  QAction* AutoHideSpritePropertiesPanel1 = nullptr;
  static constexpr int SplitterSpritePanelMinSize = 100;
  // The docked panel's least width: the sprite editor's pages with every caption whole.
  int DockedPanelMinWidth() const;
  void PicturesGridClick();
  void PicturesGridDblClick();
  void AddSpriteBtnClick();
  void HideIPAndTimeBtnClick();
  void ButtonViewFloatPanelClick();
  void SplitterSpritePanelMoved();
  void Splitter1Moved();
  void AutoHide1Click();
  void TimerHidePropPanelTimer();
  // Pointer moves over the area and its boxes restart the auto-hide delay; over the panel
  // they stop it and bring a collapsed panel back.
  void ScrollBoxAnimationMouseMove();
  void SpriteSelectionBoxMouseMove() { ScrollBoxAnimationMouseMove(); }
  void EffectSelectionBoxMouseMove() { ScrollBoxAnimationMouseMove(); }
  void PanelEditPictureMouseMove();
  // The width the dock has now.
  int SpritePanelCurrentWidth() const;
  void SetSpritePanelWidth(int width);
  // Wraps the workspace and the dock in the splitter; returns the splitter.
  QWidget* CreateSpritePanel(QWidget* parent);
  void CreateSpriteCommands();
  // The show handler's step: the panel toggled once into the stored state.
  void ShowSpritePanelAtStart();
  // CurrentSpriteIndex from the sprite list's row.
  void UpdateCurrentSpriteIndex();
  // The editing commands need a sprite; the sprite editor refreshes its own.
  void RefreshSpriteCommands();
  // The Insert menu's items that add frames to the edited sprite.
  QAction* InsertPicture1 = nullptr;
  void CreateFrameCommands();
  void InsertPicture1Click();

  // --- Sprite list: order, deleting and the sprite clipboard ---
  QToolButton* DelSpriteBtn = nullptr;
  QToolButton* UpBtn = nullptr;
  QToolButton* DownBtn = nullptr;
  QToolButton* CopyBtn = nullptr;
  QToolButton* PasteBtn = nullptr;
  QToolButton* CutBtn = nullptr;
  QMenu* SpriteListPopupMenu = nullptr;
  QAction* Cut1 = nullptr;
  QAction* Copy1 = nullptr;  // Edit, "&Copy"
  QAction* Paste1 = nullptr; // Edit, "&Paste"
  QAction* Copy3 = nullptr;  // pop-up, "&Copy Sprite"
  QAction* Paste3 = nullptr; // pop-up, "Paste"
  QAction* PasteasnewSprite1 = nullptr;
  QAction* CopySprite1 = nullptr;  // Sprite, "Copy Sprite"
  QAction* PasteSprite1 = nullptr; // Sprite, "&Paste"
  // "Delete current Sprite" and the four moves, in the Sprite menu and the pop-up.
  std::vector<QAction*> DeleteSpriteItems;
  std::vector<QAction*> MoveSpriteItems;
  QWidget* CreateSpriteListColumn(QWidget* parent);
  void CreateSpriteListCommands();
  void DelSpriteBtnClick();
  void UpBtnClick();
  void DownBtnClick();
  void Movetofrontofallsprites1Click();
  void MovetoBackofallSprites1Click();
  void CopyBtnClick();
  void Copy3Click();
  void PasteBtnClick();
  void PasteasnewSprite1Click();
  void Cut1Click();
  void PicturesGridKeyDown() {}
  // The bytes of the sprite clipboard's block under SceneClipFormat (tests read it).
  QByteArray SceneClipBlock() const;
  // Paste enabling of this window, the sprite editor and the export window.
  void RefreshPasteCommands();
  // Selects row and keeps CurrentSpriteIndex, the editor and the display in step.
  void SelectSpriteRow(int row);
  // The four order commands: the sprite at i moves to "to"; the undo entry as given.
  void MoveSprite(int to, const char* caption, int index, int id, int action);

  // --- Sprite creation, auto effects and motion commands ---
  QToolButton* InsertPictureButton = nullptr;
  QToolButton* InsertTextButton = nullptr;
  QToolButton* Insert3DTextButton = nullptr;
  QToolButton* InsertAutoEffectButton = nullptr;
  QToolButton* CreateSSBtn = nullptr;
  QToolButton* CreateExeBtn = nullptr;
  QMenu* AutoEffect1 = nullptr;
  QMenu* SpriteMotion1 = nullptr;
  QAction* AddMotion2 = nullptr;
  QAction* DeleteMotion1 = nullptr;
  QAction* SpriteAppearance1 = nullptr;      // Insert, "Sprite Appearance"
  QAction* InsertText1 = nullptr;            // Insert Frame, "Simple &Text..."
  QAction* PasteBitmapFrom1 = nullptr;       // Edit, "Paste Bitmap From..."
  QAction* N3DText1 = nullptr;               // Insert Frame, "&3D Text..."
  std::array<QAction*, 6> MotionKindItems{}; // "&Bounce" .. "&Stars", tags 1..6
  std::vector<QAction*> New3DTextItems;      // the commands that start a new 3D text
  // Where the auto effects' pictures are looked for; "" is the program folder.
  std::string AutoEffectFolder;
  void CreateSpriteCreationCommands();
  void InsertPictureButtonClick();
  void InsertTextButtonClick();
  void NewSpritewith3DText1Click();
  void N3DText1Click();
  // The builder became the active program: an open 3D text designer comes to the front.
  void AppActivate();
  void InsertText1Click();
  // One auto effect: picture file, motion kind and the motion page's values (-1: not set).
  struct TAutoEffect {
    const char* File;
    int Kind;
    double StartSpeed, FinishSpeed;
    int Amount, Delay, DropsAngle, StartSize, FinishSize;
  };
  static const TAutoEffect AutoEffects[5]; // Sparkles, Bubbles, Clouds, Drops, Snow
  void AddAutoEffect(const TAutoEffect& effect);
  void Sparcles1Click() { AddAutoEffect(AutoEffects[0]); }
  void Bubbles1Click() { AddAutoEffect(AutoEffects[1]); }
  void Clouds1Click() { AddAutoEffect(AutoEffects[2]); }
  void Drops1Click() { AddAutoEffect(AutoEffects[3]); }
  void Snow2Click() { AddAutoEffect(AutoEffects[4]); }
  void SpriteMotionClick(int tag);
  void AddMotion2Click();
  void DeleteMotion1Click();
  void AddAppearanceStartandFinishStep1Click();
  void Deletecurrentappearance1Click();
  void ShowSpriteEditorWindow();
  void StepsTrackBarMouseDown();
  void StepsTrackBarMouseUp();
  void StepsTrackBarChanged();
  void StepsTrackBarTimelineListChanged(int index);
  // Opens a drop-down tool button's menu when its main part is clicked.
  void MyToolButtonClick(QToolButton* button);
  // The "Sprite Motion" item of the edited step's kind is checked.
  void CheckSpriteMotionItem(int kind);

  // --- The animation area and editing on the canvas ---
  // Workspace is the frame panel (PanelAnimationDecorate); the scroll box fills it and holds
  // the area, the picture and the handles, all in the scroll box's coordinates.
  QScrollArea* ScrollBoxFrame = nullptr;
  QWidget* ScrollBoxAnimation = nullptr;
  TSelectionBox* PanelAnimation = nullptr; // its box is the scene
  TSelectionBox* SpriteSelectionBox = nullptr;
  TSelectionBox* EffectSelectionBox = nullptr;
  TMotionPath* MotionPath1 = nullptr;
  TMotionPoint* MotionPoint1 = nullptr;
  // The glyphs the effect box shows for the kinds Bounce, Rain, Random and Stars.
  QImage ImageBounce;
  QImage ImageRain;
  QImage ImageRandom;
  QImage ImageStars;
  QLabel* XPos = nullptr;
  QLabel* YPos = nullptr;
  // The handles' geometry as PlaceEditHandles left it: a release that moved nothing is no edit.
  struct TPlacedHandles {
    QRect SpriteBox, EffectBox;
    QPoint Marker, PathBegin, PathEnd;
  } PlacedHandles;
  // The Alt key at the release of a sprite-box drag (tests give their own).
  std::function<bool()> AltHeld;
  void CreateAnimationArea(QWidget* frame);
  void LayoutAnimationArea();
  // Centres the area and puts the picture on its box; the scene is left alone.
  void PlaceAnimationArea();
  void PanelAnimationResized();
  void ResizeTimerTimer();
  void PanelAnimationMouseDown(Qt::MouseButton button, QPoint p);
  void PanelAnimationMouseMove(QPoint p);
  void SelectSpriteAt(int x, int y);
  void HideEditHandles();
  void DrawOtherMotionPaths();
  void SetMotionPathHints(double x1, double y1, double x2, double y2, bool percent);
  void SetMotionPointHint(int32_t x, int32_t y, bool percent);
  void SpriteSelectionBoxMoved();
  void SpriteSelectionBoxResized();
  void MotionPath1Moved();
  void MotionPoint1Moved();
  void EffectSelectionBoxMoved();
  void SpriteSelectionBoxClick();
  void SpriteSelectionBoxDblClick();
  void ScrollBoxAnimationClick();
  // The key table of the canvas; true when the key was used.
  bool FormKeyDown(int key, Qt::KeyboardModifiers modifiers);
  void Fittoscreen1Click();
  void N400x40pixels1Click() { SetSceneSize(400, 40); }
  void N400x50pixels2Click() { SetSceneSize(400, 50); }
  void N486x60pixels1Click() { SetSceneSize(468, 60); }
  void Workspace1Click();
  // Picks the workspace colour (tests give their own); false when cancelled.
  std::function<bool(QColor&)> ColorDialog1;
  void SetWorkspaceColor(const QColor& color);
  // The drop of a file list at a point of the window.
  void DropFiles(const QStringList& files, QPoint at);

  // --- Scene properties, sizes and the export window ---
  void CreateScenePropertiesCommands();
  QAction* AnimationProperties1 = nullptr;
  QAction* Background1 = nullptr;
  QMenu* SizeOfAnimationArea1 = nullptr;
  QAction* Custom1 = nullptr;
  // The banner sizes in the View menu and in the area's pop-up.
  QMenu* Banner1 = nullptr;
  QMenu* Banner2 = nullptr;
  QMenu* WorkspaceColor1 = nullptr; // View, "Workspace Color"
  // The animation area's pop-up menu: "Set Background...", the sizes (standard, custom,
  // banner, the screen's), the workspace colour and the panel's auto-hide.
  QMenu* AnimationPopupMenu = nullptr;
  // "Animation Properties": the dialog, applied on OK.
  void SetBackgroundBtnClick();
  // The same dialog opened at its size page.
  void Custom1Click();
  void ApplyAnimationProperties(TSetBackgroundFrm& dialog);
  // Sizes the animation area and the scene; a size the scene file cannot store is refused
  // with a message and changes nothing (false).
  bool SetSceneSize(int32_t width, int32_t height);
  void N640x480pixels1Click() { SetSceneSize(640, 480); }
  void N800x600pixels1Click() { SetSceneSize(800, 600); }
  void N1024x768pixels1Click() { SetSceneSize(1024, 768); }
  void N1280x1024pixels1Click() { SetSceneSize(1280, 1024); }
  void N1600x1200pixels1Click() { SetSceneSize(1600, 1200); }
  // Runs the dialog at a page; true when it was applied by OK.
  bool RunAnimationProperties(int page);

  // Export window.
  // "Export the Animation": made once by the program entry; a child tool window.
  class TExportFrm* ExportFrm = nullptr;
  QAction* CreateImages1 = nullptr;
  QToolButton* CreateImagesButton = nullptr;
  void CreateExportWindow();
  void CreateExportCommands();
  // Shows the export window, or hides it when it is showing.
  void ExportBtnClick();
  // Shows the export window; a window never filled before first asks for the images to take.
  void CreateImagesfromAnimation1Click();
  void SaveAsGIF1Click();
  void Resize1Click();
  void NumberofImages1Click();
  void Export1Click();
  // The scene straight to an AVI file: the range, size and comment, then the writer.
  void ExporttoAVIfile1Click();
  void ExportSceneToAvi(const std::string& fileName, int32_t width, const std::string& comment,
                        int32_t height);
  QAction* ExporttoAVIfile1 = nullptr;
  QAction* Export1 = nullptr;
  QToolButton* ExportAviButton = nullptr;
  // The folder the AVI save dialog opened in last.
  std::string AviSaveFolder;
  // Replaces the AVI save dialog (tests): returns the chosen name, empty when cancelled.
  std::function<std::string()> OnChooseAviName;
  void ApplyExportSettings(const TBuilderSettings& s);
  void StoreExportSettings(TBuilderSettings& s) const;

  // --- Output packages ---
  QAction* CreateBtn1 = nullptr;
  QAction* CreateExe1 = nullptr;
  QAction* CreateFreeGift1 = nullptr;
  QAction* Createscreensaverdistributive1 = nullptr;
  QAction* Previewin1 = nullptr;
  QAction* Screensaverpreview1 = nullptr;
  QAction* Pre1 = nullptr;
  QAction* PreviewFreeGift1 = nullptr;
  QAction* Screensaverdialogspreview1 = nullptr;
  QAction* CustomizePropertieswindow1 = nullptr;
  void CreateOutputPackageCommands();
  void CreateBtnClick();
  void CreateExe();
  void CreateFreeGiftClick();
  void Createscreensaverdistributive1Click();
  void Previewin1Click();
  // kind 1 screensaver ("SP"), 2 EXE greeting, 3 free gift, 4 screensaver dialogs ("PR").
  void PreviewOutput(int kind);
  void Screensaverpreview1Click() { PreviewOutput(1); }
  void Pre1Click() { PreviewOutput(2); }
  void PreviewFreeGiftClick() { PreviewOutput(3); }
  void Screensaverdialogspreview1Click() { PreviewOutput(4); }
  void CustomizePropertieswindow1Click();
  // The package builder on this window's scene, folders and settings; true when built.
  bool BuildOutputFile(const std::string& outputPath, const std::string& stubName,
                       const TIcon* icon, const std::string& iconTemplateName, bool packed,
                       TStream* embeddedStream);
  bool PatchStubIcon(const std::string& stubPath, const std::string& iconTemplateName,
                     TStream& output, const TIcon* icon);
  void PatchVersionString(TStream& output, const std::string& value,
                          const std::vector<uint8_t>& keyBytes);
  // Runs the save dialog of an output command; "" when cancelled.
  virtual std::string ChooseOutputFile(const std::string& title, const std::string& filter,
                                       const std::string& startPath, const std::string& extension);
  // How builds run their progress dialog and learn the free space (tests replace them).
  std::function<void(TProgressFrm&)> RunProgressDialog;
  std::function<std::optional<uint64_t>(const std::string&)> FreeSpaceQuery;

  // --- Help, links, About box, update check ---
  QAction* Contents1 = nullptr;
  QAction* CreateScreenSaver1 = nullptr;
  QAction* CreateGIFbanner1 = nullptr;
  QAction* FrequentlyAskedQuestions1 = nullptr;
  QAction* ReadMe1 = nullptr;
  QAction* LicenseAgreement1 = nullptr;
  QAction* OrvaneHomePage1 = nullptr;
  QAction* Checknewversion1 = nullptr;
  QAction* About1 = nullptr;
  QAction* Recordingasound1 = nullptr;
  QAction* Createabitmap1 = nullptr;
  // The hidden link through which the Help menu opens documents and the home page.
  TURL* TmpURL = nullptr;
  // The maker's home page.
  std::string HomePage = DefaultHomePage();
  // Starts a program by its path without a shell: "" or the failure's text (tests record).
  std::function<std::string(const std::string& program)> ProgramLauncher;
  void CreateHelpCommands();
  // Help pages of the message box and the sound list.
  void ConnectHelp();
  // Starts "Lattern.ovl" from the program folder when update checks are on; a failed start
  // switches them off (false).
  bool RunUpdateChecker();
  void TimerRunCheckUpdateTimer();
  void Checknewversion1Click();
  void Contents1Click();
  void CreateScreenSaver1Click();
  void CreateGIFbanner1Click();
  void FrequentlyAskedQuestions1Click();
  void ReadMe1Click();
  void LicenseAgreement1Click();
  void OrvaneHomePage1Click();
  void Recordingasound1Click();
  void Createabitmap1Click();
  void About1Click();

  // --- Options ---
  QAction* Options1 = nullptr;
  QAction* AnimationOptions1 = nullptr; // the animation area's pop-up menu
  QToolButton* OptionsBtn = nullptr;
  void CreateOptionsCommands();
  void OptionsBtnClick();
  // The font every window takes.
  const TFont& CurrentDialogFont() const { return DialogFont; }
  void ApplyDialogFont(const TFont& font);
  // The digit colour of every digit display.
  void ApplyDigitColor(TColor color);
  // The stored values of this group: undo, digit colour, preview boxes, the update check mark.
  void ApplyOptionSettings(const TBuilderSettings& s);
  void StoreOptionSettings(TBuilderSettings& s) const;

  // --- Whole-scene pictures and the frame commands ---
  QToolButton* ConvertToPalettedButton = nullptr;
  QToolButton* ConvertToRGBButton = nullptr;
  QToolButton* EditPaletteButton = nullptr;
  QAction* ConvertAllTo256Item = nullptr;
  QMenu* ConvertAllToRGBMenu = nullptr;
  QMenu* RGBDropDownMenu = nullptr;
  QAction* EditPalette1 = nullptr;
  QAction* CopyBackground1 = nullptr;   // Edit, "Copy Background Picture" > "Copy"
  QAction* CopyBackgroundTo1 = nullptr; // ... > "Copy To..."
  QAction* CopyBackground2 = nullptr;   // the animation area's pop-up
  QAction* CopyBackgroundTo2 = nullptr;
  void CreateSceneImageCommands();
  // "Edit Animation's Palette" needs the animation's palette, the background copies a picture.
  void RefreshSceneImageCommands();
  // The convert dialog, then ConvertSceneToPalette with its choice.
  void Convertallframesto256colorspalettedimages1Click();
  // Every frame (and, for one palette, the background) to 256 colours by palette kind.
  void ConvertSceneToPalette(int kind, int colorCount);
  // Every frame to 15, 16, 24 or 32 bits by tag; the background to 24 bits.
  void ConvertToRGB(int tag);
  void EditPaletteButtonClick();
  // Every frame and the background re-encoded with the colours as their colour table.
  void ApplyAnimationPalette(const std::vector<TColor>& colors);
  // The scene's picture as drawn, at the scene's size.
  TBitmap SceneImage() const;
  void Copy2Click();
  void CopyTo1Click();
  void CopyBackground1Click();
  void CopyBackgroundTo1Click();
  void PasteFrom1Click();
  // The common frame of whole-scene changes: undo entry of the whole scene, the work, and the
  // end steps also after a failure, which is then shown.
  void ChangeWholeScene(const char* caption, const std::function<void()>& work);
  // Progress after sprite index; true when the change is to stop.
  bool ReportSceneSprite(int index, int count);
  void RebuildBackground();
  void CopyPictureToClipboard(const TBitmap& picture);
  // The export window's "Copy Windows Bitmap to" dialog, then the picture as a BMP file.
  void SavePictureAs(const TBitmap& picture);
  // before: 0 nothing, 1 the sprite list's click, 2 its double click unless the editor shows.
  void ForwardToEditor(int before, const std::function<void(TEditPictureFrm&)>& command);

  // --- Scene info ---
  QAction* Info1 = nullptr; // Tools, "&Info..."
  void CreateSceneInfoCommands();
  // "Animation Info" with the scene's figures, the body size measured when unknown or changed.
  void Info1Click();

  // --- E-mail and the size report ---
  QAction* SendScreenSaver1 = nullptr; // Create, "Send Screen Saver..."
  QAction* SendGreeting1 = nullptr;    // Create, "Send Greeting..."
  QFileDialog* SendNimbrelDialog = nullptr;
  QFileDialog* SendGreetingDialog = nullptr;
  QAction* SizeConsultant1 = nullptr; // Tools, "Size Consultant..."
  QToolButton* SizeConsultantButton = nullptr;
  void CreateMailAndReportCommands();
  void SendScreenSaver1Click();
  void SendGreeting1Click();
  // A new message of the mail program with the file attached; a box when none could be made.
  void SendFileByMail(const std::string& fileName);
  // The question (unless never to be asked), the report in the reports folder, then the page
  // opened.
  void SizeConsultant1Click();
  // The report on the scene with progress on the status bar; false when a failure stopped it
  // (nothing without a scene).
  bool WriteSizeReport(const std::string& reportPath, const std::string& folder);

protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void FormCreate();
  void CreateMenusAndToolBar();
  // Makes scene the document (and the one undo records apply to).
  void SetScene(std::unique_ptr<TVistamorScene_VM> scene);
  void NewScene();
  void ShowDisplayWarnings();
  void ClipboardChanged();

  std::string CommandLineFile;
  TVistamorScene* CurrentScene = nullptr; // Scene, for the undo journal
  bool Shown = false;
  // A close asked for while the show handler waits in a start-up box runs once it is done.
  bool Showing = false;
  bool CloseWhenShown = false;
  bool Closed = false;
  TFont DialogFont;
};

// A number with its thousands grouped: "1,234,567".
std::string GroupedNumber(int64_t value);

// Texts of the start-up warnings.
std::string LowColorWarningText();
std::string ComCtlWarningText();

} // namespace vm
