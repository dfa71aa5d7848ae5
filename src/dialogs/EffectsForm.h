#pragma once

// The "Effect" dialog: the user chooses a transition effect or an image filter for a sprite
// frame, sets its parameters, creates the frames and watches them play before accepting them.
//
// Sprite editor: create it, set SourceFrame (and NextFrame, null for the last frame), set
// AutoCreateCheckBox, exec(); on OK copy GeneratedFrames into the sprite; then free it.
// Scene wizard: create it without showing it, set the controls it needs and call
// GenerateEffectFrames directly.
//
// While shown, the source (and next) frame's transparency is switched off, and it is given
// back when the dialog closes; neither step records undo entries, so a cancelled dialog
// leaves the sprite, the undo journal and the modified flag as they were.

#include "engine/imaging/EffectFrames.h"
#include "platform/Graphics.h"
#include "platform/Timer.h"

#include <QDialog>
#include <QGroupBox>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QSlider;
class QSpinBox;
class QStackedWidget;

namespace vm {

class TBitmapButton;
class TColorPicker;
class TDigitalDisplay;
class TmKnob;
class TMovie;

// The film strip of an effect (1..11): six small pictures made by the generator itself, side by
// side, for a TMovie of six frames.
QImage EffectStrip(int effectIndex);

// A titled box of radio buttons with one checked item.
class TEffectsRadioGroup : public QGroupBox {
  Q_OBJECT
public:
  TEffectsRadioGroup(const QString& title, const QStringList& items, int tag,
                     QWidget* parent = nullptr);
  int ItemIndex() const;
  // Checks the item and runs OnClick as a click would.
  void SetItemIndex(int index);
  QRadioButton* Item(int index) const;
  int Tag;
  std::function<void(TEffectsRadioGroup* sender)> OnClick;

private:
  QButtonGroup* Buttons;
};

class TEffectsForm : public QDialog {
  Q_OBJECT
public:
  explicit TEffectsForm(QWidget* parent = nullptr);
  ~TEffectsForm() override;

  static const QStringList EffectNames;

  // The frames of the last run, in the order they go into the sprite.
  EffectFrameCollection GeneratedFrames;
  TFrame* SourceFrame = nullptr; // set by the caller, not owned
  TFrame* NextFrame = nullptr;   // the frame after it, or null
  int EffectIndex = -1;
  int Direction = 0;
  int StripCount = 0;
  int PreviewIndex = 0;
  int PreviewTicks = 0;
  int PickMode = 0; // 1 background colour, 2 blend target colour
  bool SourceWasTransparent = false;
  bool NextWasTransparent = false;

  // Set by the caller: the scene's timer interval (the preview plays at it).
  int SceneTimerInterval = 50;
  // Opens a help topic; the builder connects it to its help viewer.
  std::function<void(const std::string& topic)> OnHelp;
  // For 8-bit source pictures the background colour is chosen from the picture's palette in
  // a read-only palette editor; the caller connects it here (palette, preselected colour in,
  // chosen colour out; false on Cancel). Without it the colour dialog is used.
  std::function<bool(const std::vector<TColor>& palette, TColor& color)> OnPickPaletteColor;

  // The frame generator run on the controls' settings; virtual so that tests can count runs.
  virtual void GenerateEffectFrames(int effectIndex);
  TEffectSettings Settings() const;

  // Handlers and routines.
  void FormShow();
  void FormClose();
  void EffectsComboBoxChange();
  void CreateButtonClick();
  void EffectControlChanged();
  void TimerRedrawNumbOfFrTimer();
  void StepsPerFrameEditChange();
  void TimerRedrawStPFrTimer();
  void DirectionBtnClick(int tag);
  void DirectionRadioGroupClick(TEffectsRadioGroup* group);
  void BlendRadioGroupClick();
  void NumberOfBlindsSpinChange();
  void GetColorButtonClick();
  void Button_PeekBlendColorClick();
  void NativeImageMouseDown(int x, int y);
  void BackgroundColorButtonClick();
  void TransparencyCheckBoxClick();
  void BackgroundColor1Click();
  void Button_BlendColorClick();
  void Button_EmbossColorClick();
  void AngleChange();
  void PlayBtnClick();
  void StopBtnClick();
  void TimerMovingTimer();
  void NextBtnClick();
  void PrevBtnClick();
  void BackBtnClick();
  void ShowPreviewFrame();
  void SetPreviewIndex(int index);
  void HelpBtnClick();

  // Right-hand panel.
  QComboBox* EffectsComboBox = nullptr;
  QPushButton* OkBtn = nullptr;
  QPushButton* CancelBtn = nullptr;
  QPushButton* HelpBtn = nullptr;
  TMovie* EffectMovie = nullptr;
  QPushButton* CreateButton = nullptr;
  QCheckBox* AutoCreateCheckBox = nullptr;

  // Pictures.
  QScrollArea* NativeScrollBox = nullptr;
  QScrollArea* MovingScrollBox = nullptr;
  QLabel* NativeImage = nullptr;
  QLabel* ImageMoving = nullptr;
  QAction* BackgroundColor1 = nullptr;
  TColor PreviewPanelColor = clBtnFace;
  TBitmap NativeBitmap;  // the source picture as shown, not transparent
  QImage PreviewPicture; // what ImageMoving shows

  QStackedWidget* NotebookAllControls = nullptr;
  // "FrameEffect" page.
  TBitmapButton* BackgroundColorButton = nullptr;
  QPushButton* GetColorButton = nullptr;
  QSpinBox* NumberOfFramesSpin = nullptr;
  QSpinBox* StepsPerFrameEdit = nullptr;
  QCheckBox* TransparencyCheckBox = nullptr;
  QStackedWidget* NotebookControls = nullptr;
  QStackedWidget* DirectionNotebook = nullptr;
  // "Blur", "Brightness", "Emboss" and "Gamma" pages.
  QSlider* RadiusTrackBar = nullptr;
  QLineEdit* RadiusEdit = nullptr;
  QSlider* BrightnessTrackBar = nullptr;
  QLineEdit* BrightnessEdit = nullptr;
  QLabel* Label_Brightness_or_Contrast = nullptr;
  QSlider* TrackBar_Emboss = nullptr;
  QLineEdit* Edit_Emboss_Depth = nullptr;
  QSpinBox* EmbossAngle = nullptr;
  TmKnob* EmbossAngle_Knob = nullptr;
  TBitmapButton* Button_EmbossColor = nullptr;
  QSlider* TrackBar_Gamma_Red = nullptr;
  QSlider* TrackBar_Gamma_Green = nullptr;
  QSlider* TrackBar_Gamma_Blue = nullptr;
  QLineEdit* Edit_Gamma_Red = nullptr;
  QLineEdit* Edit_Gamma_Green = nullptr;
  QLineEdit* Edit_Gamma_Blue = nullptr;

  // NotebookControls pages.
  TEffectsRadioGroup* ApertureRadioGroup = nullptr;
  TBitmapButton* Button_BlendColor = nullptr;
  QPushButton* Button_PeekBlendColor = nullptr;
  TEffectsRadioGroup* BlendRadioGroup = nullptr;
  QLabel* BlindLabel = nullptr;
  QSpinBox* NumberOfBlindsSpin = nullptr;
  TEffectsRadioGroup* BlindRadioGroup = nullptr;
  TEffectsRadioGroup* CrossRadioGroup = nullptr;
  TEffectsRadioGroup* DissolveRadioGroup = nullptr;
  QSpinBox* NumberOfFingersSpin = nullptr;
  TEffectsRadioGroup* FingersRadioGroup = nullptr;
  TEffectsRadioGroup* GrowRadioGroup = nullptr;
  TEffectsRadioGroup* RadioDirection = nullptr;
  TEffectsRadioGroup* SweepAppearanceRadioGroup = nullptr;
  TEffectsRadioGroup* WipeRadioGroup = nullptr;

  // DirectionNotebook pages.
  std::vector<QRadioButton*> DirectionButtons; // Right, Left, Top, Bottom (tags 0..3)
  TEffectsRadioGroup* BlendInOutRadioGroup = nullptr;
  QSpinBox* StartAngle = nullptr;
  QSpinBox* FinishAngle = nullptr;
  TmKnob* Knob_StartAngle = nullptr;
  TmKnob* Knob_FinishAngle = nullptr;

  // NotebookMovieControls pages.
  QStackedWidget* NotebookMovieControls = nullptr;
  QPushButton* BackBtn = nullptr;
  QPushButton* PrevBtn = nullptr;
  QPushButton* PlayBtn = nullptr;
  QPushButton* StopBtn = nullptr;
  QPushButton* NextBtn = nullptr;
  TDigitalDisplay* CurMovieFrame = nullptr;

  TTimer TimerMoving;
  TTimer TimerRedrawStPFr;
  TTimer TimerRedrawNumbOfFr;
  TColorPicker* ColorPicker1 = nullptr;

  void done(int result) override;

protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void BuildControls();
  QWidget* BuildFrameEffectPage();
  QWidget* BuildControlsPages();
  QWidget* BuildFilterPages();
  QWidget* BuildDirectionPages();
  QWidget* BuildMovieControls();
  void ConnectTrackBar(QSlider* bar, QLineEdit* edit);
  bool ChooseColor(TColor& color);
  void SetEffectMovie(int effectIndex);
  bool Shown = false; // FormShow ran and FormClose has not yet given the transparency back
};

} // namespace vm
