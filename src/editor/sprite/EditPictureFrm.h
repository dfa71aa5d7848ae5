#pragma once

// The sprite properties editor: a stay-on-top tool window (or, at the main window's choice, the
// main window's right-hand panel) in which one sprite at a time is built and changed. It works
// on the model objects themselves: a scene sprite is changed at once through the model's
// setters (each records its own undo entry); a new sprite belongs to the editor until it has a
// frame, when ApplySprite puts it into the scene.
//
// The editor never keeps a bare pointer across a change of the scene: it remembers its sprite's
// id, and before each use finds the sprite again in the scene's list. A scene sprite that has
// gone (an undone addition, a restored scene, another document) makes it start a new sprite.

#include "engine/scenefile/Text3DRecords.h"
#include "platform/Graphics.h"
#include "platform/Timer.h"

#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QAction;
class QCheckBox;
class QDialog;
class QPainter;
class QSplitter;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QMenu;
class QRadioButton;
class QScrollArea;
class QSlider;
class QSpinBox;
class QStackedWidget;
class QTabWidget;
class QTableWidget;
class QToolButton;
class QTreeWidget;
class QVBoxLayout;

namespace vm {

class TBitmapButton;
class TDigitalDisplay;
class TEditTextFrm;
class TEffectsRadioGroup;
class TFrame;
class TOpenGraphicDialog;
class TMainForm;
class TmKnob;
class TMoving;
class TMovingStep;
class TSprite;
class TStartAndFinish;
template <class T> class TCollection;
class TStartAndFinish;
class TVistamorScene;
class TBuilderSettings;

// The hint of a control with the given Tag ("" for tags without one).
std::string EditorHintText(int tag);

// The out-of-resources text of the editor's and the sprite list's message boxes.
extern const char* const OutOfResourcesText;

class TEditPictureFrm : public QWidget {
  Q_OBJECT

public:
  explicit TEditPictureFrm(TMainForm& form);
  ~TEditPictureFrm() override;

  // Editor state.
  TSprite* Sprite = nullptr;     // the sprite being edited (see the ownership note above)
  int32_t SpriteIndex = -1;      // its index in the scene's sprites; -1 while it is new
  int32_t MotionKind = 3;        // the motion kind the motion controls show and write
  uint8_t ReadyToApply = 1;      // 0 while the editor fills its own controls from the model
  uint8_t Loading = 0;           // 1 while a sprite or a motion step is read into the controls
  uint8_t EditsPending = 0;      // 0 asks SyncWithScene to reload the sprite
  uint8_t Shown = 0;             // from FormShow (or PageControl1Enter) until FormClose
  int32_t RedrawMode = 1;        // what the redraw timer applies: 1 motion, 2 relative point
  int32_t SavedMotionRow = 0;    // motion-list row selected when the sprite was loaded
  QLabel* ValueWindow = nullptr; // the colour under the pointer in the frame preview
  std::unique_ptr<TBitmap> TextBitmap; // the last rendered text picture
  uint8_t FillingAppearance = 0;       // 1 while the appearance spin edits are filled

  // Window.
  QWidget* TopStrip = nullptr;
  QToolButton* SpeedButton3 = nullptr; // the pin: dock as the main window's panel
  QVBoxLayout* PageHolder = nullptr;   // where PageControl1 sits while the window holds it
  QTabWidget* PageControl1 = nullptr;
  QWidget* TabSheet1 = nullptr; // "&Frames"
  QWidget* TabSheet2 = nullptr; // "&Motion"
  QWidget* TabSheet3 = nullptr; // "&Appearance"
  QWidget* TabSheet4 = nullptr; // "Mi&sc."

  // Frames tab.
  QToolButton* AddFrame = nullptr;
  QToolButton* AddText = nullptr;
  QToolButton* AddEffectButton = nullptr;
  QToolButton* EditFrame = nullptr;
  QToolButton* DelFrame = nullptr;
  QToolButton* UpBtn = nullptr;
  QToolButton* DownBtn = nullptr;
  TDigitalDisplay* FrameNumLabel = nullptr;
  QTableWidget* PicturesGrid = nullptr; // the frame grid: row r shows frame r - 1
  QCheckBox* TransparencyCheckBox = nullptr;
  TBitmapButton* ImageColorPanel = nullptr;
  QToolButton* ButtonSetAlColor = nullptr;
  QLabel* DurationLabel = nullptr;
  QSpinBox* StepsPerFrameEdit = nullptr;
  QToolButton* ButtonSetAllDuration = nullptr;
  QWidget* PanelFramePreview = nullptr; // its height is kept with the settings
  QScrollArea* PreviewScrollBox = nullptr;
  QLabel* NativeImage = nullptr;
  QMenu* FramesPopUpMenu = nullptr;
  QAction* EditcurrentFrame1 = nullptr;
  QAction* AddPicture2 = nullptr;
  QAction* AddText2 = nullptr;
  QAction* DeletecurrentFrame1 = nullptr;
  QAction* Convertto256colorspalettedimage1 = nullptr;
  QAction* ConvertFrametoRGBcolor1 = nullptr;
  QAction* Stretchframes1 = nullptr;
  QAction* FlipAllFrames1 = nullptr;
  QAction* RotateFrames1 = nullptr;
  QAction* AddTransitionEffect1 = nullptr;
  QAction* MoveUp1 = nullptr;
  QAction* MoveDown1 = nullptr;
  QAction* Copy1 = nullptr;
  QAction* CopyBitmap1 = nullptr;
  QAction* Paste1 = nullptr;
  QAction* CopyTo1 = nullptr;

  // Motion tab.
  QTreeWidget* MovingList = nullptr;
  QToolButton* AddMoving = nullptr;
  QToolButton* EditCurMovingBtn = nullptr;
  QToolButton* DelMoving = nullptr;
  QToolButton* UpMovingBtn = nullptr;
  QToolButton* DownMovingBtn = nullptr;
  QTabWidget* PageControlMoving = nullptr; // "Position", "Size", "Speed", "Misc.", "Units"
  TEffectsRadioGroup* RadioGroupUnits = nullptr;
  TEffectsRadioGroup* RadioGroupSpeed = nullptr;

  // Appearance tab.
  QTreeWidget* AppearanceList = nullptr;
  QToolButton* AddStartStop = nullptr;
  QToolButton* DelStartStop = nullptr;
  QSpinBox* StartSpin = nullptr;
  QSpinBox* FinishSpin = nullptr;
  QSlider* StartTrack = nullptr;
  QSlider* FinishTrack = nullptr;
  QLabel* StartStepMaxLabel = nullptr;
  QLabel* FinishStepMaxLabel = nullptr;
  TEffectsRadioGroup* RadioBeginMoving = nullptr;

  // Misc. tab.
  QComboBox* NumberOfRepeats = nullptr;
  QSpinBox* RelativePointX = nullptr;
  QSpinBox* RelativePointY = nullptr;
  QLabel* PercentLabel1 = nullptr;
  QLabel* PercentLabel2 = nullptr;
  QLabel* WidthLabel = nullptr;
  QLabel* HeightLabel = nullptr;
  QCheckBox* MaintainRatio = nullptr;
  TEffectsRadioGroup* RelativePointUnits = nullptr;
  QCheckBox* StretchToScreen = nullptr;
  QCheckBox* ProportionalStretchCheck = nullptr;

  // --- Motion and appearance editing ---
  // Step controls on the pages of PageControlMoving; each notebook shows the page of the kind.
  QStackedWidget* NotebookTop = nullptr; // 0 Bounce, 1 Line, 2 Fixed, 3 Random
  QDoubleSpinBox* RectLeft = nullptr;
  QDoubleSpinBox* RectTop = nullptr;
  QDoubleSpinBox* RectRight = nullptr;
  QDoubleSpinBox* RectBottom = nullptr;
  QDoubleSpinBox* FirstX = nullptr;
  QDoubleSpinBox* FirstY = nullptr;
  QDoubleSpinBox* LastX = nullptr;
  QDoubleSpinBox* LastY = nullptr;
  QDoubleSpinBox* FixPosX = nullptr;
  QDoubleSpinBox* FixPosY = nullptr;
  QCheckBox* CheckBoxHiddenFixPos = nullptr;
  QCheckBox* StayFixForever = nullptr;
  QSpinBox* NumbOfFixedSteps = nullptr;
  QSlider* FixedPosTrack = nullptr;
  QStackedWidget* NotebookSizeAndSpeed = nullptr; // 0 SizeSpeed, 1 FixedPoint, 2 Random
  QSpinBox* StartSize = nullptr;
  QSpinBox* FinishSize = nullptr;
  QSpinBox* FixSize = nullptr;
  QStackedWidget* NotebookSpeed = nullptr; // 0 Default, 1 Blank
  QDoubleSpinBox* StartSpeedEdit = nullptr;
  QDoubleSpinBox* FinishSpeedEdit = nullptr;
  QStackedWidget* NotebookMiscellaneous = nullptr; // 0 Bounce, 1 NumberOfObjects, 2 Blank
  QRadioButton* Random = nullptr;
  QRadioButton* LeftBtn = nullptr;
  QRadioButton* RightBtn = nullptr;
  QRadioButton* TopBtn = nullptr;
  QRadioButton* BottomBtn = nullptr;
  QSpinBox* Angle = nullptr;
  QSpinBox* AmountOfObj = nullptr;
  QSpinBox* AppearanceDelaySpin = nullptr;
  QWidget* PanelDrops = nullptr;
  QSpinBox* EditDropsAngle = nullptr;
  TmKnob* mKnob_Angle = nullptr;
  QWidget* PanelStepsPerFixPosition = nullptr;
  QSpinBox* RandomSteps = nullptr;
  QSlider* RandomStepsTrack = nullptr;
  // Step edits are applied this long after the last one.
  TTimer TimerRedraw;

  void BuildMotionPages();
  void StoreMotionStep(TMoving& motion, int index, TSprite& sprite);
  void ReadMotionStep(const TMovingStep& step); // the step into the controls
  void ShowMotionPages();
  void ChooseMotionKind();
  void SetMotionKind(int kind);
  void MovingLineChanged();
  void RequestRelativeRedraw();
  void TimerRedrawTimer();
  void EditCurMovingBtnClick();
  void MovingListMouseUp();
  void AddMovingClick();
  void DelMovingClick();
  void UpMovingBtnClick();
  void DownMovingBtnClick();
  void NumbOfFixedStepsChange();
  void FixedPosTrackChange();
  void RandomStepsChange();
  void RandomStepsTrackChange();
  void EditDropsAngleChange();
  void mKnob_AngleChange();
  void RadioPercentsClick();
  void RadioSpeedPixelsClick();
  void NumberOfRepeatsChange();
  void RelativePointXChange();
  void RelativePointYChange();
  void StretchToScreenClick();
  void ProportionalStretchCheckClick();
  void AddStartStopClick();
  void DelStartStopClick();
  void StartSpinChange();
  void FinishSpinChange();
  void StartTrackChange();
  void FinishTrackChange();
  void StoreAppearance(TStartAndFinish& interval);
  void StoreCurrentAppearance();
  void RadioBeginMovingClick();
  void MoveMotionStep(int delta, const char* caption); // Up and Down
  void ConnectMotionHandlers();
  bool FollowingRelativePoint = false; // one coordinate follows the other: no coupling back
  // --- end of motion and appearance editing ---

  // Operations other windows use.
  void NewSprite();
  // sprite null: a new sprite of the current scene (index is then -1).
  void LoadSprite(TSprite* sprite, int32_t index);
  void ApplySprite();
  void SyncWithScene();
  void MarkCurrentAppearance();
  void UpdateStepLimits();
  // Enabling of the frame, motion and appearance commands; every command group adds its rows
  // here.
  void UpdateCommands();
  // Finds the edited sprite again in the scene (by its id): a scene sprite that has gone makes
  // the editor start a new sprite. Every operation runs it first; windows that hold on to
  // Sprite across a scene change call it too.
  void CheckSprite();
  // The scene is about to be replaced or freed: a new sprite of it goes first (its frames and
  // motion look at the scene as they are freed). Whatever replaces the main window's scene
  // calls this before and NewSprite after (TMainForm::SetScene does).
  void ReleaseSceneSprite();
  // The edited sprite's appearance intervals on the main window's timeline. The timeline keeps
  // a plain pointer, so the editor hands it the intervals again whenever its sprite changes,
  // and before each paint and mouse event of the timeline a watch finds the sprite again by
  // its id: the intervals of a sprite that has gone are never read.
  void ShowIntervalsOnTimeline();
  // The edited sprite's intervals while it exists; null otherwise.
  TCollection<TStartAndFinish>* LiveIntervals() const;
  // The id of the edited sprite.
  int32_t SpriteId() const { return EditedSpriteId; }
  bool OwnsSprite() const { return OwnedSprite != nullptr; }

  // Lists of the motion and appearance tabs.
  void FillMotionRow(const TMovingStep& step, int row);
  void FillMotionList();
  void MovingListClick();
  void FillAppearanceRow(const TStartAndFinish& interval, int row);
  void FillAppearanceList();
  void AppearanceListClick();
  void RelativePointUnitsClick();

  // Frame tab pieces that loading uses.
  void UpdateFrameRows();
  void PicturesGridClick();
  void StopBtnClick();
  void ClearPreview();

  // --- Frames tab: frame list, frame commands and image operations ---
  QToolButton* PlayBtn = nullptr;
  QToolButton* StopBtn = nullptr;
  QToolButton* BackBtn = nullptr;
  QToolButton* PrevBtn = nullptr;
  QToolButton* NextBtn = nullptr;
  QSplitter* Splitter2 = nullptr;
  QMenu* AddTextPopupMenu = nullptr;
  QMenu* PopupBackColor = nullptr;
  QAction* AddText3D2 = nullptr;       // "Add 3D Text..." of the grid's menu
  QAction* AddText3DPopup = nullptr;   // "Add 3D Text..." of AddTextPopupMenu
  QAction* AddTextPopup = nullptr;     // "Add Simple Text..." of AddTextPopupMenu
  QAction* BackgroundColor1 = nullptr; // "Workspace Color..."
  QAction* Horizontally1 = nullptr;
  QAction* Vertically1 = nullptr;
  QAction* N90Clockwise1 = nullptr;
  QAction* N90counterclockwise1 = nullptr;
  QAction* N1801 = nullptr;
  QAction* Custom1 = nullptr;
  QAction* PastePictureFrom1 = nullptr;
  std::array<QAction*, 4> ConvertToRGBItems{}; // tags 15, 16, 24, 32
  TOpenGraphicDialog* OpenFrameDlg = nullptr;
  TTimer TimerMoving;
  TTimer HideValueWindow;
  // The modal dialogs of the frame commands run through this hook when it is set (tests).
  std::function<int(QDialog&)> ExecDialog;

  void ConnectFramesTab();
  void PicturesGridDrawCell(QPainter& painter, int row, const QRect& rect, bool selected);
  void PicturesGridKeyDown(int key);
  void Splitter2Moved();
  void UpdateFrameInfo();
  void DrawFramePreview();
  void SetFrameTransparency(TColor colour, bool force, int32_t x, int32_t y);
  void TransparencyCheckBoxClick();
  void ImageColorPanelClick();
  void ImageColorPanelMouseMove();
  void NativeImageMouseDown(Qt::MouseButton button, int x, int y);
  void NativeImageMouseMove(int x, int y);
  void HideValueWindowTimer();
  void StepsPerFrameEditChange();
  void ButtonSetAllDurationClick();
  void ButtonSetAlColorClick();
  void BackgroundColor1Click();
  void TimerMovingTimer();
  void PlayBtnClick();
  void BackBtnClick();
  void PrevBtnClick();
  void NextBtnClick();
  bool AddPictureFile(const std::string& fileName);
  void AddPicture1Click();
  void AddFrameClick();
  void AddText2Click();
  void AddTextClick();
  // "Add 3D Text...": a new design in the 3D text designer becomes a new last frame.
  void Add3DTextClick();
  // Runs the designer on settings; on confirm the picture is in bitmap and true returned. Tells
  // the user when the module cannot be used or its picture not read.
  bool Run3DTextDesigner(T3DTextSettingsRecord& settings, TBitmap& bitmap);
  void AddEffectButtonClick();
  void EditFrameClick();
  void DelFrameClick();
  void UpBtnClick();
  void DownBtnClick();
  void Copy1Click();
  void Paste1Click();
  void CopyBitmap1Click();
  void CopyTo1Click();
  // The clipboard's picture as a frame after the grid's row; false when there is none.
  bool PasteBitmapFrame();
  // A frame just appended to the edited sprite goes after the grid's row and is selected; a
  // new sprite then joins the scene ("Add Sprite"), a scene sprite records "Add Frame".
  void PlacePastedFrame(TFrame& frame, bool isNew);
  // Files dropped on the editor (or passed on by the main window), in order.
  void DropFiles(const QStringList& files);
  void Stretchframes1Click();
  void Horizontally1Click();
  void Vertically1Click();
  void N90Clockwise1Click();
  void N90counterclockwise1Click();
  void N1801Click();
  void Custom1Click();
  void RotateFrames(bool onlyCurrent, int angle, TColor paper, bool counterClockwise);
  void Convertto256colorspalettedimage1Click();
  void ConvertToRGBClick(int tag);
  // The frame at the grid's row, null without one.
  TFrame* RowFrame() const;

  // Window handlers.
  void FormCreate();
  void FormShow();
  void PageControl1Enter() { Shown = 1; }
  void FormClose();
  void FormDeactivate();
  void HelpBtnClick();
  void SpeedButton3Click();
  void ShowTopicOnMouseMove(QWidget* control, int tag);
  void NumberOfRepeatsEnter();

  // The page control back into this window (from the main window's panel).
  void TakeBackPages();

  // The frame grid's cells are squares of this side at least.
  static constexpr int FrameCellSize = 48;
  // The frame grid's least width: one thumbnail column and the scroll bar.
  static int GridMinimumWidth();
  // The window's size grows to what its pages need with the current font.
  void KeepWhole();
  // Where the floating window opens the first time it is shown (frame included); empty for the
  // top right of the screen.
  QRect WantedBounds;
  bool Placed = false; // false until that first showing

  // Stored bounds, preview colour and preview height.
  void LoadSettings(const TBuilderSettings& settings);
  void StoreSettings(TBuilderSettings& settings) const;

protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void BuildFramesTab();
  void BuildMotionTab();
  void BuildAppearanceTab();
  void BuildMiscTab();
  void Tag(QWidget* w, int tag);
  TVistamorScene* Scene() const;
  // The row of a list that is selected, -1 for none.
  static int SelectedRow(const QTreeWidget* list);
  static void SelectRow(QTreeWidget* list, int row);
  void ShowOutOfResources();
  // Frame tab events of the grid and the preview; true when handled.
  bool FramesTabEvent(QObject* watched, QEvent* event);
  // Runs a modal dialog of a frame command (through ExecDialog when set).
  int RunDialog(QDialog& dialog);
  // The interval of an AVI's n frames to add as separate frames; false when cancelled.
  bool ChooseAviInterval(const std::string& fileName, int32_t n, int32_t& first, int32_t& count);
  // The open text editor's picture into TextBitmap, with its effect (1 none, 2 shadow,
  // 3 extrusion) and shadow direction (1..4).
  void RenderTextPicture(TEditTextFrm& editor, int32_t& effect, int32_t& direction);
  // The text editor on the text frame at index, and the frame changed on OK.
  void EditTextFrame(int32_t index);
  // The designer on the 3D text frame at index, and the frame changed on OK.
  void Edit3DTextFrame(int32_t index);
  // Runs add, which appends a frame to the edited sprite, and selects the new last row; a new
  // sprite then goes into the scene.
  void AddLastFrame(const std::function<void()>& add);
  void FlipFrames(bool vertically);
  // The paper of the rotations: the transparent colour of the row's frame (frame 0 without).
  TColor PaperColour() const;
  // The closing steps of the frame conversions, also after a failure.
  void AfterFrameConversion();
  // Runs change on every frame (or only the one at index only) with its image restored,
  // releases its bitmaps, reports progress to the main window and stops when cancelled.
  void ChangeEveryFrame(const std::function<void(TFrame&)>& change, int only = -1);

  TMainForm& Form;
  std::unique_ptr<TSprite> OwnedSprite; // the edited sprite while it is not in the scene
  int32_t EditedSpriteId = 0;
  QObject* TimelineWatch = nullptr; // owned by this window
  TColor PreviewColor = clBtnFace;  // the preview's workspace colour
};

} // namespace vm
