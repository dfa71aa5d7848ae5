#pragma once

// The scene creation wizard: a new scene in a few pages, either a predefined scene of the data
// folder with its texts edited, or the user's own pictures shown at random, as a slideshow
// with transition effects or bouncing. It previews the scene inside itself and full screen and
// hands the finished scene to the main window as an unnamed, modified document.
//
// The main window creates it for one run, runs exec() and frees it. Undo recording is off for
// the wizard's whole life, however it ends.

#include "editor/RecordingOff.h"
#include "platform/Collection.h"
#include "platform/Graphics.h"
#include "platform/Messages.h"
#include "platform/Timer.h"

#include <QDialog>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QStackedWidget;
class QTableWidget;
class QToolButton;

namespace vm {

class IMediaPlayer;
class TMainForm;
class TEffectsForm;
class TMovie;
class TOpenGraphicDialog;
class TPictureBackground;
class TProgressFrm;
class TSprite;
class TURL;
class TVistamorScene;
class TVistamorScene_VM;

// One of the user's pictures: its file and a thumbnail of its first picture.
class TPictureRecord {
public:
  TBitmap Bitmap;
  std::string FileName;
};

// The first picture of a picture file for a thumbnail (".BMP", ".GIF", ".JPG" or ".AVI");
// an empty bitmap when it cannot be read.
TBitmap PictureThumbnail(const std::string& fileName);

// The effect background of a slideshow picture: a colour the picture does not contain. The
// colours are counted up to MaxCountedColors different ones (or until cancelled() says so); an
// 8-bit picture gets its least frequent counted colour, any other the smallest colour value
// that was not met.
constexpr int MaxCountedColors = 32767;
TColor EffectBackgroundColor(const TBitmap& picture, const std::function<bool()>& cancelled);

// The effect of one slideshow picture: the chosen one, or a new random one (1..9, Rotation
// included) for each picture when the choice is 0.
int32_t SlideshowEffect(int32_t effectIndex);

// The effect of a "Transition Effect:" item: -1 none, 0 random, else the generator's number.
int32_t EffectOfComboItem(int item);

class TWizardFrm : public QDialog, public TMessageTarget {
  Q_OBJECT

public:
  explicit TWizardFrm(TMainForm& form);
  ~TWizardFrm() override;

  enum : int {
    FirstPage,
    ChooseTypeOfCreating,
    PageListOfAnimations,
    ListOfPictures,
    ListOfMoving,
    ListOfStrings,
    FinishPage
  };

  std::unique_ptr<TVistamorScene_VM> Scene;
  uint8_t PredefinedMode = 1;
  TCollection<TPictureRecord> Pictures;
  int32_t EffectIndex = -1;
  HWND ProgressWindow = nullptr;
  std::string SceneFileName;
  uint8_t TextsChanged = 0;

  // How the build's progress dialog runs (tests put in their own); exec() by default.
  std::function<void(TProgressFrm&)> RunProgressDialog;
  // The pictures the "Add Picture" dialog gives (tests put in their own); the sprite editor's
  // picture-open dialog by default. Empty: cancelled.
  std::function<std::vector<std::string>()> ChoosePictureFiles;

  // Controls.
  QStackedWidget* Notebook1 = nullptr;
  QPushButton* NextBtn = nullptr;
  QPushButton* PrevBtn = nullptr;
  QToolButton* FeyaPicture = nullptr;   // the picture twin of Next
  QToolButton* WizardPicture = nullptr; // the picture twin of Previous
  QPushButton* PreviewBtn = nullptr;
  QToolButton* PreviewPicture = nullptr; // "Full screen preview"
  QPushButton* HelpBtn = nullptr;
  QPushButton* CancelBtn = nullptr;
  QCheckBox* ShowWizardAtStartupBtn = nullptr;
  TURL* HomePageURL = nullptr;
  std::unique_ptr<IMediaPlayer> MediaPlayer;
  TTimer ShowRandowEffectsTimer;
  QMenu* CustomizePopupMenu = nullptr;
  QAction* CustomizeSettingswindow1 = nullptr;
  QAction* CustomizeAboutwindow1 = nullptr;
  // Page 1.
  QRadioButton* CreateFromPredefAnimRadio = nullptr;
  QRadioButton* CreateFromPicturesRadio = nullptr;
  QToolButton* ImageCreateFromPredef = nullptr;
  QToolButton* Image1 = nullptr;
  // Page 2.
  QListWidget* DataList = nullptr;
  QWidget* PanelAnimation = nullptr;
  TPictureBackground* PictureBackground = nullptr;
  // Page 3.
  QTableWidget* StringsDrawGrid = nullptr;
  QPushButton* AddPictureMovie = nullptr;
  QPushButton* DeletePictureMovie = nullptr;
  // Page 4.
  QRadioButton* RandomRadio = nullptr;
  QRadioButton* SlideshowRadio = nullptr;
  QRadioButton* BouncingRadio = nullptr;
  TMovie* RandomMovie = nullptr;
  TMovie* SlideshowMovie = nullptr;
  TMovie* BouncingMovie = nullptr;
  QComboBox* EffectsComboBox = nullptr;
  TMovie* EffectMovie = nullptr;
  // Page 5: one edit box per text frame, last sprite first.
  QScrollArea* StringsScrollBox = nullptr;
  QWidget* StringsBox = nullptr;
  std::vector<QLineEdit*> TextEdits;
  // Page 6.
  QLabel* LabelCustomizeDialogs = nullptr;
  QToolButton* FinishPicture = nullptr;

  // The predefined scene files DataList shows, in its order.
  std::vector<std::string> DataFiles;

  // Handlers.
  void FormCreate();
  void FormShow();
  void FormClose();
  void FeyaPictureClick();
  void WizardPictureClick();
  void ImageCreateFromPredefClick();
  void Image1Click();
  void Notebook1PageChanged(int page);
  void DataListClick();
  void AddPictureMovieClick();
  void DeletePictureMovieClick();
  void StringsDrawGridDrawCell(QPainter& painter, int row, const QRect& rect, bool selected);
  void EffectsComboBoxChange();
  void ShowRandowEffectsTimerTimer();
  void LabelPreviewClick();
  void LabelEditClick();
  void ShowWizardAtStartupBtnClick();
  void LabelCustomizeDialogsClick();
  void CustomizeSettingswindow1Click();
  void CustomizeAboutwindow1Click();
  void HelpBtnClick();
  void FinishPictureClick();
  // The build from own pictures, run by the progress dialog.
  void BuildAnimation();

  // The page the navigation table gives for Next (+1) or Previous (-1) from page in the mode.
  static int NavigationTarget(bool predefined, int page, int direction);
  // Makes the edit boxes of page 5 for the scene's text frames.
  void RebuildTextEditors();
  // Draws the changed texts into their frames.
  void ApplyTexts();

  intptr_t HandleMessage(uint32_t msg, intptr_t wParam, intptr_t lParam) override;

  void done(int result) override;

protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void BuildControls();
  QWidget* BuildFirstPage();
  QWidget* BuildTypePage();
  QWidget* BuildAnimationsPage();
  QWidget* BuildPicturesPage();
  QWidget* BuildMovingPage();
  QWidget* BuildStringsPage();
  QWidget* BuildFinishPage();
  void GoToPage(int page);
  void ShowPreviewControls(bool visible);
  void SetNavigationEnabled(bool enabled);
  void RefreshPictureRows();
  // A new scene for the wizard: the main window's temporary folder, this window as notify
  // window, the wizard's player and the preview panel's size.
  std::unique_ptr<TVistamorScene_VM> NewScene();
  // The sprite gets the picture file as one frame that keeps its source.
  void AddPicture(TSprite& sprite, const std::string& fileName);
  void ReportProgress(int index);
  // The transition into the sprite's picture, generated frames placed after it.
  void AddTransition(TSprite& sprite, TEffectsForm& effects, int32_t effect);
  void SetEffectPicture(int effect);
  bool Muted() const;

  TMainForm& Form;
  std::optional<TRecordingOff> RecordingOff;
  TOpenGraphicDialog* OpenPictureDlg = nullptr;
  bool Shown = false;
  bool Closed = false;
};

} // namespace vm
