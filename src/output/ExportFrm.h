#pragma once

// "Export the Animation": the builder's export workbench. A list of images, each with its GIF
// delay, position, disposal, transparency and interlacing, filled from picture files, dropped
// files and the clipboard; edited, reordered, converted and played as the animation they make.
// The window is made once when the builder starts, stays on top as a tool window and is shown
// and hidden by the main window's export commands. What it needs of the main window comes
// through IExportHost.

#include "controls/SaveFileDialog.h"
#include "dialogs/ConvertToPalettedForm.h"
#include "engine/imaging/CreatePalette.h"
#include "output/ExportHost.h"
#include "platform/Graphics.h"
#include "platform/Messages.h"
#include "platform/Timer.h"

#include <QAbstractScrollArea>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QDialog;
class QFrame;
class QGroupBox;
class QLabel;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QSpinBox;
class QSplitter;
class QTabWidget;
class QToolBar;
class QToolButton;

namespace vm {

class TGifFile;
class TMsgDialog;
class TOptimizationWizardForm;
class TProgressFrm;
class TVistamorScene;

// The image list: one column of square cells, each image stretched into its cell.
class TExportGrid : public QAbstractScrollArea {
public:
  explicit TExportGrid(QWidget* parent = nullptr);
  int RowCount() const { return Rows; }
  void SetRowCount(int count);
  int Row() const { return CurRow; }
  // Selects a row (clamped; -1 with no rows) and scrolls it into view; no click is reported.
  void SetRow(int row);
  // The side of the square cells: the viewport's width.
  int CellSize() const;
  QRect CellRect(int row) const; // in viewport coordinates

  std::function<void(QPainter&, int row, const QRect&, bool selected)> OnDrawCell;
  std::function<void()> OnClick;
  std::function<void()> OnDelete;

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  void UpdateScrollRange();
  void MoveTo(int row);
  int Rows = 0;
  int CurRow = -1;
};

// A picture at its own size (the selected image) or the result preview; reports the mouse.
class TExportImageView : public QWidget {
public:
  using QWidget::QWidget;
  // Shown at the top-left corner, not owned; null shows nothing.
  const TBitmap* Picture = nullptr;
  std::function<void(QMouseEvent*)> OnMouseDown;
  std::function<void(QMouseEvent*)> OnMouseMove;
  std::function<void()> OnResize;

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
};

// The texts of a pixel format in the selection bar: colours and depth.
struct TFormatTexts {
  std::string Colors;
  std::string Depth;
};
TFormatTexts FormatTexts(TPixelFormat pf);
// " Images count: 3, Image: 40x30, 256 colors, (8 bit), Duration 0.10 sec."
std::string SelectionText(int count, const TBitmap& bitmap, int32_t delay);
// The grid's hint for a picture and the image count.
std::string GridHintText(int count, const TBitmap& bitmap);
// Playback: true when the image has stayed long enough after ticksBefore earlier ticks.
bool PlayerTickDue(int32_t ticksBefore, int32_t delay);
// A file name with ".bmp" put on it unless it already ends so (any case).
std::string WithBmpExtension(const std::string& fileName);
// Writes bitmap as a BMP file through a file beside it, so a failed write leaves no partial file
// and the file it would replace as it was. The failure's message, or empty when saved.
std::string SaveBmpFile(const TBitmap& bitmap, const std::string& fileName);

// The picture goes through a GIF of its own whose colour table takes colors (entry by entry, as
// many as the table holds) and is drawn back: the pixels keep the indexes the GIF builder gave
// them, the indexes take the new colours.
void RepaintThroughGif(TBitmap& bitmap, const std::vector<TColor>& colors);

// The tips by tag (1 .. 11; empty for the others).
std::string ExportTip(int tag);

class TExportFrm : public QWidget, public TMessageTarget {
  Q_OBJECT

public:
  // host: the owner's scene and settings; may be null (a window with no scene).
  explicit TExportFrm(IExportHost* host, QWidget* parent = nullptr);
  ~TExportFrm() override;

  std::string FileName;
  uint8_t Initialized = 0;
  QLabel* ColorHint = nullptr;
  std::unique_ptr<TBitmap> SavedImage;
  int32_t SavedLeft = 0;
  int32_t SavedTop = 0;
  int32_t CurrentImage = 0;
  int32_t ImageCount = 3;
  TSetOfBitmaps Images;
  int32_t ExportWidth = 0;
  int32_t ExportHeight = 0;
  int32_t FirstStep = 1;
  HWND ProgressTarget = nullptr;
  std::unique_ptr<TGifFile> GifFile;
  TRect ViewRect;
  int32_t TickCount = 0;

  // Page "&Images".
  QTabWidget* PageControl = nullptr;
  QWidget* ImagesPage = nullptr;
  QWidget* GifOptionsPage = nullptr;
  QWidget* MiscPage = nullptr;
  QSplitter* GridSplitter = nullptr;
  QSplitter* PropertiesSplitter = nullptr;
  QSplitter* PreviewSplitter = nullptr;
  QWidget* GridPanel = nullptr;
  QLabel* FrameNumLabel = nullptr;
  QToolButton* UpBtn = nullptr;
  QToolButton* DownBtn = nullptr;
  QToolButton* DelFrameBtn = nullptr;
  TExportGrid* PicturesGrid = nullptr;
  QWidget* PropertiesPanel = nullptr;
  QCheckBox* TransparencyCheckBox = nullptr;
  QPushButton* ImageColorPanel = nullptr;
  QLabel* DurationLabel = nullptr;
  QSpinBox* StepsPerFrameEdit = nullptr;
  QSpinBox* XPosSpinEdit = nullptr;
  QSpinBox* YPosSpinEdit = nullptr;
  QComboBox* RestoreMethodComboBox = nullptr;
  QCheckBox* InterlacedCheckBox = nullptr;
  QPushButton* ButtonSetAlColor = nullptr;
  QPushButton* ButtonSetAllDuration = nullptr;
  QPushButton* SetXCoordinateButton = nullptr;
  QPushButton* SetYCoordinateButton = nullptr;
  QPushButton* SetToAllRestoreButton = nullptr;
  QPushButton* SetAllInterlacedButton = nullptr;
  QScrollArea* NativeScrollBox = nullptr;
  TExportImageView* NativeImage = nullptr;
  QWidget* ResultPanel = nullptr;
  TExportImageView* ImageMoving = nullptr;
  QLabel* CurMovieFrame = nullptr;
  QToolButton* BackBtn = nullptr;
  QToolButton* PrevBtn = nullptr;
  QToolButton* PlayBtn = nullptr;
  QToolButton* StopBtn = nullptr;
  QToolButton* NextBtn = nullptr;
  // Page "&GIF options".
  QCheckBox* LoopingCheckBox = nullptr;
  QCheckBox* RepeatForeverCheckBox = nullptr;
  QSpinBox* RepeatSpinEdit = nullptr;
  QGroupBox* LocalPalettesGroup = nullptr;
  QRadioButton* GlobalPaletteRadio = nullptr;
  QRadioButton* LocalPaletteRadio = nullptr;
  // Page "Mi&scellaneous".
  QGroupBox* OptimizeImagesGroup = nullptr;
  QRadioButton* OptimizeRadio = nullptr;
  QRadioButton* NoOptimizeRadio = nullptr;
  QPlainTextEdit* GifCommentMemo = nullptr;
  // Below the pages.
  QLabel* StatusLabel = nullptr;
  QFrame* TipsPanel = nullptr;
  QLabel* TipsLabel = nullptr;
  QProgressBar* ProgressBar = nullptr;
  QLabel* ProgressLabel = nullptr;
  // Tool bar and menu.
  QMenuBar* MainMenu = nullptr;
  QToolBar* ToolBar = nullptr;
  QToolButton* CreateFramesButton = nullptr;
  QToolButton* ReadBtn = nullptr;
  QToolButton* WriteBtn = nullptr;
  QToolButton* SaveAsBtn = nullptr;
  QToolButton* CutBtn = nullptr;
  QToolButton* CopyBtn = nullptr;
  QToolButton* PasteBtn = nullptr;
  QToolButton* ResizeButton = nullptr;
  QToolButton* NumberOfFramesButton = nullptr;
  QToolButton* ConvertToPalettedButton = nullptr;
  QToolButton* EditPaletteButton = nullptr;
  QToolButton* ConvertToRGBButton = nullptr;
  QToolButton* WizardSpeedButton = nullptr;
  QToolButton* HideShowMenu = nullptr;
  QToolButton* HideHelp = nullptr;
  QToolButton* HelpBtn = nullptr;
  QMenu* RGBMenu = nullptr;
  QAction* Open1 = nullptr;
  QAction* PasteFrom1 = nullptr;
  QAction* Save1 = nullptr;
  QAction* SaveAs1 = nullptr;
  QAction* CopyTo1 = nullptr;
  QAction* CopyTo4 = nullptr;
  QAction* Cut1 = nullptr;
  QAction* Copy1 = nullptr;
  QAction* Paste1 = nullptr;
  QAction* Paste2 = nullptr;
  QAction* CopyMovieFrame = nullptr;
  QAction* DelFrame = nullptr;
  QAction* Up1 = nullptr;
  QAction* Down1 = nullptr;
  QAction* CreateFrames1 = nullptr;
  QAction* NumberOfFrames1 = nullptr;
  QAction* Resize1 = nullptr;
  QAction* ConvertToPaletted1 = nullptr;
  QAction* ConvertToRGB1 = nullptr;
  QAction* EditPalette1 = nullptr;
  QAction* Wizard1 = nullptr;
  QAction* BackgroundColor1 = nullptr;
  QAction* Tips1 = nullptr;
  QAction* Help1 = nullptr;
  // "Copy Windows Bitmap to": each user gives its own rule for the written name.
  TSaveFileDialog* SaveBmpDialog = nullptr;

  TTimer TimerMoving;
  TTimer HideProgressTimer;
  TTimer HideValueWindow;

  // The result preview's picture and its background colour.
  TBitmap PreviewBitmap;
  TColor PreviewColor = clBtnFace;
  // False until the first showing places the window at the bottom right of the screen.
  bool Placed = false;
  // The builder's palette choice for conversions to 256 colours: the host's, or the window's
  // own when it has no host.
  TPaletteSettings& PaletteSettings;
  TLogPalette CustomPalette;
  // The message box for the low-colour warning; not owned, may be null.
  TMsgDialog* MsgDialog = nullptr;
  // The height of the result preview panel, applied when the window is first laid out.
  int32_t PanelFramePreview = 100;
  // The height the panel has now (PanelFramePreview until the window was shown).
  int32_t PreviewPanelHeight() const;

  // Commands.
  void CreateFramesButtonClick();
  void WriteBtnClick();
  void SaveAsBtnClick();
  void NumberOfFramesButtonClick();
  void ResizeButtonClick();
  void ReadBtnClick();
  void PasteFrom1Click();
  void PasteBtnClick();
  void Paste2Click();
  void CopyBtnClick();
  void CutBtnClick();
  void CopyMovieFrameClick();
  void CopyTo1Click();
  void CopyTo4Click();
  void DelFrameClick();
  void UpBtnClick();
  void DownBtnClick();
  void ConvertToPalettedButtonClick();
  // Converts every image to 256 colours with PaletteSettings; Abort or Escape in the progress
  // dialog stops it after the image being converted.
  void ConvertToPaletted();
  void ConvertToRGBButtonClick();
  // Converts every image to the format; stops after an image when CancelRequested is set.
  void ConvertToRGB(TPixelFormat pf);
  void EditPaletteButtonClick();
  // Writes the colours into the current image, or into every image with toAll.
  void ApplyPalette(const std::vector<TColor>& colors, bool toAll);
  void WizardSpeedButtonClick();
  void PicturesGridClick();
  void TransparencyCheckBoxClick();
  void NativeImageMouseDown(QMouseEvent* event);
  void NativeImageMouseMove(QMouseEvent* event);
  void ImageColorPanelClick();
  void StepsPerFrameEditChange();
  void XPosSpinEditChange();
  void YPosSpinEditChange();
  void RestoreMethodComboBoxChange();
  void InterlacedCheckBoxClick();
  void ButtonSetAlColorClick();
  void ButtonSetAllDurationClick();
  void SetXCoordinateButtonClick();
  void SetYCoordinateButtonClick();
  void SetToAllRestoreButtonClick();
  void SetAllInterlacedButtonClick();
  void PlayBtnClick();
  void StopBtnClick();
  void NextBtnClick();
  void PrevBtnClick();
  void BackBtnClick();
  void BackgroundColor1Click();
  void HideShowMenuClick();
  void HideHelpClick();
  void HelpBtnClick();
  void TimerMovingTimer();
  void HideProgressTimerTimer();
  void HideValueWindowTimer();
  void GridSplitterMoved();
  void PropertiesSplitterMoved();
  void ResultPanelResize();

  // Images.
  // Adds the images of a picture file by its extension (".BMP", ".JPG", ".GIF", ".AVI").
  // A file that cannot be read gives its reader's message and adds nothing.
  void AddImagesFromFile(const std::string& fileName);
  // Appends the 0-based frames first - 1 .. first + count - 2 of an AVI file; false (with a
  // message naming the file) when its video cannot be opened.
  bool AddAviFrames(const std::string& fileName, int32_t first, int32_t count);
  // Clears the list, adds every file and takes the export size: dropped files and Open.
  void ReplaceWithFiles(const std::vector<std::string>& files);
  // A new image from the clipboard (after the selected row when there are rows), or the
  // clipboard picture as the current image's picture.
  void PasteImage(bool asNew);
  // The export size := the largest image width and height.
  void TakeExportSize();
  void SetTransparency(TColor color, bool switchOn, int32_t pickIndex, int32_t pickY,
                       int32_t pickX);
  // The selected image (null when there is none).
  TSetOfBitmapsItem* Current() const;
  int SelectedRow() const;
  void SelectRow(int row);

  // The result preview.
  void ComposeImage(TBitmap& target, bool clear, TColor background, int index);
  // Cuts, drops and keys the list's images (ReduceImageList) with the scene's imported-GIF
  // flag; ViewRect becomes the composition rectangle.
  void ReduceFrames(bool shrink, bool identicalPixels, TSetOfBitmaps& list, bool identicalFrames);
  void ShowResultImage(bool clear);
  TRect GetCompositionRect() const;
  void SetCurrentImage(int index);

  void UpdateControls();
  // Paste and "Paste" follow a picture on the clipboard; "Paste into current frame" also needs
  // a frame to paste into.
  void ClipboardChanged(bool bitmapOffered);
  bool BitmapOffered = false;
  void Refresh();
  void ShowTip(int tag);

  // Saving and capture.
  // Writes the image list by the save dialog's filter index: 1 GIF, 2 BMP, 3 AVI, 4 JPEG.
  void SaveImages(const std::string& fileName);
  // Builds GifFile from the list; true on success. The window's own list takes the GIF's
  // pictures afterwards.
  bool AssembleGif(TSetOfBitmaps& list, bool localPalettes, HWND progressWindow);
  // Fills the image list from the scene's steps (FirstStep, ImageCount, the export size).
  void CreateImagesFromAnimation();
  // The save dialog's filter index (1 .. 4) and the folder it opened in last.
  int32_t SaveFilterIndex = 1;
  std::string SaveFolder;
  // Replaces the save dialog (tests): gets the suggested name and the filter index, returns the
  // chosen name (empty: cancelled) and may change the index.
  std::function<std::string(const std::string& suggested, int32_t& filterIndex)> OnChooseSaveName;
  // Runs the optimisation wizard; by default exec().
  std::function<void(TOptimizationWizardForm&)> RunWizard;
  // Runs the JPEG dialog; by default exec().
  std::function<int(QDialog&)> RunJpegDialog;

  // Routines of the other windows.
  void InitExportSettings();
  // The palette of the scene's first 8-bit picture frame, else its first 8-bit frame with a
  // palette, else its 8-bit background picture; empty for none.
  static std::vector<TColor> GetScenePalette(const TVistamorScene* scene);
  // Adds the picture's colours to the histogram; returns the new length of the exact list.
  static int CountImageColors(TBitmap& graphic, TColorHistogram& table, bool exact, int count);
  void ShowProgress(int32_t done, int32_t total);
  // The warning about displays of 256 colours or fewer, unless the user silenced it.
  void LowColorWarning();

  void FormShow();
  void FormClose();

  intptr_t HandleMessage(uint32_t msg, intptr_t wParam, intptr_t lParam) override;

  // The picture-open dialog with multiple selection; returns the chosen files.
  std::vector<std::string> ChooseFiles();
  // Replaces the dialog (tests).
  std::function<std::vector<std::string>()> OnChooseFiles;
  // Runs the progress dialog of a conversion; by default exec().
  std::function<void(TProgressFrm&)> RunProgressDialog;

protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void FormCreate();
  void CreateImagesPage();
  void CreateOptionPages();
  void CreateToolBarAndMenu();
  void CreateBottomPanels();
  void SetTag(QWidget* widget, int tag);
  void LoadProperties();
  void ClearPreviews();
  void ReleaseImages();
  // Runs change on every image with progress, each image keeping its key colour; a cancel
  // request stops it after the image during which it came.
  void ChangeEveryImage(const std::function<void(TMinGDIBitmap&)>& change);
  // Runs a conversion inside the progress dialog, whose Abort button and Escape key set
  // CancelRequested; the window's progress goes to the dialog meanwhile. A job that already
  // reports to a progress target (the optimisation wizard's) runs at once.
  void RunCancellable(const std::function<void()>& job);
  // Leaving the window: the pictures and the GIF's frames give up what they hold.
  void Deactivate();
  void AddBitmapImage(std::unique_ptr<TBitmap> picture);
  void AddGifImages(const std::string& fileName);
  // The AVI frames to add: first (1-based) and count within 1 .. frameCount; false on Cancel
  // and, after a message naming the file, when it has no frames.
  bool ChooseAviRange(const std::string& fileName, int32_t frameCount, int32_t& first,
                      int32_t& count);
  void SaveBitmapTo(const TBitmap& bitmap);
  // The clipboard's picture through the project's readers; null (after a message) when there
  // is none or it cannot be taken.
  std::unique_ptr<TBitmap> ClipboardPicture();
  bool ShowingBusyCursor() const;

  IExportHost* Host;
  TPaletteSettings OwnPaletteSettings{256, pkOptimized};
  bool Loading = false; // the panel is being filled from the image
  bool Shown = false;
  bool LaidOut = false; // the preview panel has its stored height
};

} // namespace vm
