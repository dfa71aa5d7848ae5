#pragma once

// "Images Interval": asks for a range of images or steps (a first one and a number), and
// optionally an image size with its resampling choice and a comment, with previews of the
// range's first and last image. The images come from an AVI file or from a scene that the
// caller lends the dialog. Each caller creates it, sets it up, runs exec(), reads the values
// on OK and frees it.
//
// The previews show the first and last of the images the callers take: from an AVI the frames
// FirstStep - 1 to FirstStep + number - 2 (counted from 0, as the AVI import reads them); from
// a scene the steps the export captures, SeekStep(FirstStep) and one tick for each image, so
// the render indices are FirstStep (2 at least) and that + number - 1.

#include "dialogs/SizeRules.h"
#include "platform/Timer.h"

#include <QDialog>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QSlider;
class QSpinBox;
class QStackedWidget;

namespace vm {

class TBitmap;
class TVistamorScene;

class TFramesIntervalForm : public QDialog {
public:
  // maximum: the current scene's steps per pass (both spins' limit until the caller sets
  // another); lastChosenStep: the main window's last chosen step, the number to start with.
  TFramesIntervalForm(int32_t maximum, int32_t lastChosenStep, QWidget* parent = nullptr);
  ~TFramesIntervalForm() override;

  QGroupBox* IntervalGroup = nullptr;
  QSpinBox* FirstStep = nullptr;    // "F&rom step:"
  QSpinBox* StepSpinEdit = nullptr; // "&Number of Steps:"
  QSlider* StepTrackBar = nullptr;
  QLabel* MaxLabel = nullptr;
  QPushButton* PreviewFirstButton = nullptr;
  QPushButton* PreviewLastButton = nullptr;
  // Pages: 0 "Size", 1 "Preview".
  QStackedWidget* Notebook = nullptr;
  QGroupBox* ImageSizeGroupBox = nullptr;
  QSpinBox* WidthPixels = nullptr;
  QSpinBox* HeightPixels = nullptr;
  QSpinBox* PercentOfStretch = nullptr;
  QSpinBox* PercentOfHeight = nullptr;
  QCheckBox* MaintainRatio = nullptr;
  // " Re&sample Process: ": 0 "&Anti-Alias", 1 "Stretch/&Truncate".
  QGroupBox* TypeOfResizeRadio = nullptr;
  QGroupBox* CommentGroupBox = nullptr;
  QPlainTextEdit* CommentMemo = nullptr;
  QCheckBox* CheckBoxPreviewFirst = nullptr;
  QCheckBox* CheckBoxPreviewLast = nullptr;
  QScrollArea* ScrollBoxFirst = nullptr;
  QScrollArea* ScrollBoxLast = nullptr;
  QLabel* Image1 = nullptr; // the first image
  QLabel* Image2 = nullptr; // the last image
  QPushButton* OkBtn = nullptr;
  QPushButton* CancelBtn = nullptr;
  // Redraws the previews 500 ms after the last change.
  TTimer TimerRedraw;

  std::string AviFile;                    // empty: none
  TVistamorScene* PreviewScene = nullptr; // lent, not owned
  int32_t BaseWidth = 1;
  int32_t BaseHeight = 1;
  int32_t InitialWidth = 1;
  int32_t InitialHeight = 1;

  int TypeOfResizeIndex() const;
  void SetTypeOfResizeIndex(int index);
  // Sets the limit of both spins and the track bar (at least 1).
  void SetMaximum(int32_t maximum);

  // The render indices of the range's first and last image for the current source.
  int32_t FirstImageIndex() const;
  int32_t LastImageIndex() const;

  // Draws image index of the source into picture; raises "The frame N doesn't exist." when
  // the AVI has no such frame. A lent scene gets its step, output bitmap and sound switch
  // back whatever happens. showWindow: the picture is then shown in the "PreviewForm" window.
  void RenderFrame(int32_t index, TBitmap& picture, bool showWindow);

  void FormCreate(int32_t maximum, int32_t lastChosenStep);
  void FormShow();
  void StepSpinEditChange();
  void StepTrackBarChange();
  void FirstStepChange();
  void PercentOfStretchChange();
  void PercentOfHeightChange();
  void WidthPixelsChange();
  void HeightPixelsChange();
  void PreviewFirstButtonClick();
  void PreviewLastButtonClick();
  void CheckBoxPreviewClick(QCheckBox* box);
  void TimerRedrawTimer();

  void done(int result) override;

protected:
  void showEvent(QShowEvent* event) override;

private:
  QWidget* MakeSizePage();
  QWidget* MakePreviewPage();
  void RestartRedraw();
  // Renders index into a new picture shown in its window; errors go to an error box.
  void PreviewInWindow(int32_t index);
  void RenderInto(QLabel* image, int32_t index);
  void ShowPreviewWindow(const TBitmap& picture);

  std::unique_ptr<TSizeSpins> Size;
  QButtonGroup* ResizeGroup = nullptr;
};

// Asks which frames of an AVI file with `frames` frames to take, the whole file offered:
// first (1-based) and count come back within 1 .. frames. A file without frames gets an
// error box naming it instead of a dialog with nothing to choose. False then and on Cancel.
// exec runs the dialog when set (exec() otherwise).
bool AskAviFrameRange(const std::string& file, int32_t frames, int32_t& first, int32_t& count,
                      QWidget* parent, const std::function<int(QDialog&)>& exec = {});

} // namespace vm
