#pragma once

// "Animation Properties": the scene-wide settings in one place: the background (the screen,
// or a colour fill with an optional picture), the scene size, the steps, the steps per second,
// the animation's name, the repetitions and the greeting's close option. The dialog only
// holds the values; the main window applies them to the scene on OK and through OnApply.

#include "dialogs/EditPaletteForm.h"
#include "dialogs/SizeRules.h"
#include "platform/Graphics.h"

#include <QDialog>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTabWidget;

namespace vm {

class TColorPicker;
class TOpenGraphicDialog;
class TVistamorScene;
class TmKnob;

class TSetBackgroundFrm : public QDialog {
public:
  // scene: the values to start from (read once, here); repetitions: the main window's repeat
  // box text; picturesDirectory: where Browse starts when there is no background file.
  TSetBackgroundFrm(const TVistamorScene& scene, const QString& repetitions,
                    const std::string& picturesDirectory, QWidget* parent = nullptr);
  ~TSetBackgroundFrm() override;

  QTabWidget* PageControl = nullptr; // "&Background", "&Size", "&Details"
  // "&Background"
  QRadioButton* ScreenRadio = nullptr;  // tag 0
  QRadioButton* PictureRadio = nullptr; // tag 1
  QStackedWidget* Notebook = nullptr;   // page 0 "Screen" (empty), 1 "Picture"
  QCheckBox* PictureCheckBox = nullptr;
  QLineEdit* FileNameEdit = nullptr;
  QPushButton* BrowseButton = nullptr;
  QRadioButton* Tile = nullptr;
  QRadioButton* Center = nullptr;
  QRadioButton* RadioStretch = nullptr;
  TColorPanel* PanelColor = nullptr;
  QPushButton* SetColorBtn = nullptr;
  TColorPanel* PanelFinishColor = nullptr;
  QPushButton* SetFinishColorBtn = nullptr;
  QCheckBox* SameColorsCheckBox = nullptr;
  QSpinBox* ScBackFillAngle = nullptr;
  TmKnob* ScBackFillAngle_Knob = nullptr;
  // "&Size"
  QSpinBox* WidthPixels = nullptr;
  QSpinBox* HeightPixels = nullptr;
  QSpinBox* PercentOfStretch = nullptr;
  QSpinBox* PercentOfHeight = nullptr;
  QCheckBox* MaintainRatio = nullptr;
  // "&Details"
  QSpinBox* SpinEditNumberOfFrames = nullptr;
  QSpinBox* StepsPerSecSpin = nullptr;
  QLineEdit* EditKeyName = nullptr;
  QComboBox* LoopingComboBox = nullptr;
  QCheckBox* CloseGreetingCheckBox = nullptr;

  QPushButton* OkBtn = nullptr;
  QPushButton* CancelBtn = nullptr;
  QPushButton* HelpBtn = nullptr;
  QPushButton* ApplyBtn = nullptr;

  // The colour pickers of the two "Set Color..." buttons.
  TColorPicker* StartColorPicker = nullptr;
  TColorPicker* FinishColorPicker = nullptr;
  // The picture dialog Browse runs; the dialog makes its own when the caller lends none.
  TOpenGraphicDialog* PictureDialog = nullptr;

  int32_t BaseWidth = 0;
  int32_t BaseHeight = 0;
  int32_t InitialWidth = 0;
  int32_t InitialHeight = 0;

  // Applies the dialog to the scene (the main window's apply); run by OK and "&Apply".
  std::function<void()> OnApply;

  // The values as the main window applies them.
  int32_t BackgroundKind() const;   // 1 screen, 2 picture and colour
  int32_t PicturePlacement() const; // 1 centre, 2 tile, 3 stretch
  // Whether the chosen size can be stored; if not, the message is shown.
  bool CheckSize() const;

  void FormCreate(const TVistamorScene& scene, const QString& repetitions);
  void FormShow();
  void ScreenTypeClick(int tag);
  void PictureCheckBoxClick();
  void FileNameEditChange();
  void BrowseButtonClick();
  void SetColorBtnClick();
  void SetFinishColorBtnClick();
  void SameColorsCheckBoxClick();
  void ScBackFillAngleChange();
  void ScBackFillAngle_KnobChange();
  void WidthPixelsChange();
  void HeightPixelsChange();
  void PercentOfStretchChange();
  void PercentOfHeightChange();
  void LoopingComboBoxChange();
  void OkBtnClick();
  void ApplyBtnClick();
  void HelpBtnClick();

protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  QWidget* MakeBackgroundPage();
  QWidget* MakeSizePage();
  QWidget* MakeDetailsPage();

  std::unique_ptr<TSizeSpins> Size;
  std::string PictureFolder;
};

} // namespace vm
