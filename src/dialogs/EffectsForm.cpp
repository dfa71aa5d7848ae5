/*
 * Lets the user choose one of twenty effects, set its values and watch the resulting frames play.
 * A change of a control restarts a short timer; when it runs out and automatic creation is on,
 * CreateButtonClick collects the controls into a settings record, has the engine fill
 * GeneratedFrames and shows the current frame. A second timer steps through these frames. Between
 * FormShow and FormClose the source and next frames have their transparency switched off, so each
 * showing has to end in FormClose, which gives it back. Several groups of controls write the one
 * Direction value, each in its own number range.
 */
#include "dialogs/EffectsForm.h"

#include "controls/BitmapButton.h"
#include "controls/BusyCursor.h"
#include "controls/ColorPicker.h"
#include "controls/Cursors.h"
#include "controls/DigitalDisplay.h"
#include "controls/Knob.h"
#include "controls/Movie.h"
#include "engine/Undo.h"
#include "engine/utils/Utils.h"
#include "platform/MessageBox.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace vm {

namespace {

// These values are page positions in the stacked widgets, so they have to follow the order in
// which the builders add the pages: here the transition page, then the pages of BuildFilterPages.
enum TAllPage { apFrameEffect, apBlur, apEmpty, apBrightness, apEmboss, apGamma };
enum TDirectionPage { dpDirection, dpBlendDissolve, dpAngles };
enum TMoviePage { mpDefault, mpEmpty };

// The NotebookControls page of each transition; Fade shares the blinds page.
int ControlsPage(int effectIndex)
{
  // One entry for each transition from Aperture to Wipe, in the order of EffectNames; a filter's
  // index would lie outside the table. The second 2 is Fade, and the entries after it are
  // therefore one lower than the effect's position.
  static const int pages[] = {0, 1, 2, 3, 4, 2, 5, 6, 7, 8, 9};
  return pages[effectIndex - efAperture];
}

// Transparency changes of the dialog itself are no edits of the document.
void SetTransparentQuietly(TFrame* frame, bool on)
{
  if (!frame)
    return;
  // Remembers the state instead of simply switching recording on afterwards, so a journal that was
  // already paused stays paused. Both the frame and the journal may be absent.
  const bool recording = UndoJournal && UndoJournal->Recording();
  if (UndoJournal)
    UndoJournal->SetRecording(false);
  frame->SetTransparent(on ? 1 : 0);
  if (UndoJournal)
    UndoJournal->SetRecording(recording);
}

QSpinBox* Spin(int min, int max, int value)
{
  auto* spin = new QSpinBox;
  // The range has to come first: setValue limits the value to the range in force, which for a new
  // spin box ends at 99.
  spin->setRange(min, max);
  spin->setValue(value);
  return spin;
}

QSlider* TrackBar(int min, int max, int value)
{
  auto* bar = new QSlider(Qt::Horizontal);
  // Set before the value for the same reason; a new slider would otherwise cut negative values to
  // 0.
  bar->setRange(min, max);
  bar->setValue(value);
  return bar;
}

// Named pages so that callers and tests can tell which one shows.
QWidget* Page(const char* name, QLayout* layout)
{
  auto* page = new QWidget;
  page->setObjectName(QString::fromLatin1(name));
  page->setLayout(layout);
  return page;
}

} // namespace

// The film strip of an effect: the generator itself run on a small picture, six pictures.
QImage EffectStrip(int effectIndex)
{
  // Six pictures of 40 x 30 side by side, a strip of 240 x 30, which is the number of frames
  // EffectMovie is told to play.
  constexpr int W = 40, H = 30, N = 6;
  auto makeFrame = [](TColor a, TColor b) {
    TBitmap picture(W, H, pf24bit);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        picture.SetPixel(x, y, ((x / 10 + y / 10) % 2) ? a : b);
    auto frame = std::make_unique<TFrame>();
    frame->SetPicture(picture, 0, clBlack, 0, 0);
    return frame;
  };
  // Different colour pairs keep the source and the next picture apart in the strip.
  auto source = makeFrame(clYellow, clRed);
  auto next = makeFrame(clAqua, clBlue);
  TEffectSettings s;
  s.NumberOfFrames = N;
  s.StepsPerFrame = 1;
  s.BackgroundColor = clBlack;
  // Target 1 is "Next Frame" in the dialog's groups, so blend and dissolve run from one sample
  // picture into the other.
  s.BlendTarget = 1;
  s.DissolveTarget = 1;
  // Fade is run with a single strip, as EffectsComboBoxChange does for the real frames.
  s.StripCount = effectIndex == efFade ? 1 : 4;
  s.FingerCount = 4;
  EffectFrameCollection frames;
  QImage strip(W * N, H, QImage::Format_RGB32);
  strip.fill(Qt::black);
  // If the generator fails, the strip stays black and the dialog can still be used.
  try {
    GenerateEffectFrames(effectIndex, source.get(), next.get(), s, frames);
  } catch (const std::exception&) {
    return strip;
  }
  QPainter painter(&strip);
  // The generator may deliver fewer frames than asked; the places left over stay black. Frame 2,
  // for example, is drawn at x = 80.
  for (int i = 0; i < std::min(frames.Count(), N); ++i)
    painter.drawImage(QRect(i * W, 0, W, H), frames[i]->Image->ToImage());
  return strip;
}

// The order is binding: the position in this list plus 1 is the effect index, so a name moved or
// inserted here has to move in step with the ef constants and ControlsPage.
const QStringList TEffectsForm::EffectNames = {
    "Aperture", "Blend",      "Blind",    "Cross",    "Dissolve",
    "Fade",     "Fingers",    "Grow",     "Rotation", "Sweep",
    "Wipe",     "Blur",       "Sharpen",  "Dilate",   "Erode",
    "Invert",   "Brightness", "Contrast", "Emboss",   "Gamma Correction"};

// Wraps radio buttons as a group addressed by index; the button ids are the positions in items.
// Tag is the first of the Direction values the group stands for.
TEffectsRadioGroup::TEffectsRadioGroup(const QString& title, const QStringList& items, int tag,
                                       QWidget* parent)
    : QGroupBox(title, parent), Tag(tag), Buttons(new QButtonGroup(this))
{
  auto* layout = new QVBoxLayout(this);
  for (int i = 0; i < items.size(); ++i) {
    auto* button = new QRadioButton(items[i]);
    Buttons->addButton(button, i);
    layout->addWidget(button);
  }
  // The first item starts checked, so items has to hold at least one entry.
  Buttons->button(0)->setChecked(true);
  // idClicked comes from clicks of the user; a choice made by code is reported by SetItemIndex
  // itself.
  connect(Buttons, &QButtonGroup::idClicked, this, [this] {
    if (OnClick)
      OnClick(this);
  });
}

int TEffectsRadioGroup::ItemIndex() const
{
  return Buttons->checkedId();
}

// Checking a button by code sends no click, so OnClick is called here. It runs even if the index
// is already chosen or has no button, in which case the choice stays.
void TEffectsRadioGroup::SetItemIndex(int index)
{
  if (auto* button = Buttons->button(index))
    button->setChecked(true);
  if (OnClick)
    OnClick(this);
}

// An index without a button gives null. The cast holds because the constructor puts radio buttons
// into the group and nothing else.
QRadioButton* TEffectsRadioGroup::Item(int index) const
{
  return static_cast<QRadioButton*>(Buttons->button(index));
}

TEffectsForm::TEffectsForm(QWidget* parent) : QDialog(parent)
{
  setWindowTitle("Effect");
  BuildControls();
  TimerMoving.SetInterval(50);
  TimerMoving.OnTimer = [this] { TimerMovingTimer(); };
  TimerRedrawStPFr.SetInterval(300);
  TimerRedrawStPFr.OnTimer = [this] { TimerRedrawStPFrTimer(); };
  TimerRedrawNumbOfFr.SetInterval(300);
  TimerRedrawNumbOfFr.OnTimer = [this] { TimerRedrawNumbOfFrTimer(); };
  ColorPicker1 = new TColorPicker(this);
  // The picker belongs to the emboss colour alone, so its handler is set once here and not at each
  // opening.
  ColorPicker1->OnColorChange = [this](TColorPicker*, TColor color) {
    Button_EmbossColor->SetButtonColor(color);
    EffectControlChanged();
  };
}

TEffectsForm::~TEffectsForm()
{
  // Gives the frames their transparency back if the dialog is destroyed while still showing; after
  // a normal close it does nothing.
  FormClose();
  // The handlers must not run on half-destroyed controls.
  TimerMoving.OnTimer = nullptr;
  TimerRedrawStPFr.OnTimer = nullptr;
  TimerRedrawNumbOfFr.OnTimer = nullptr;
  ColorPicker1->OnColorChange = nullptr;
}

void TEffectsForm::BuildControls()
{
  auto* main = new QHBoxLayout(this);

  // Pictures and the preview's buttons.
  auto* pictures = new QVBoxLayout;
  // Makes one of the two picture boxes. It adds BackgroundColor1 to the box, so that action has to
  // exist before the first call.
  auto scrollBox = [this](QScrollArea*& box, QLabel*& image) {
    box = new QScrollArea;
    image = new QLabel;
    image->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    box->setWidget(image);
    // The label keeps the size of its picture and the box scrolls over it, which is why adjustSize
    // follows each new pixmap.
    box->setWidgetResizable(false);
    box->setMinimumSize(160, 120);
    box->setContextMenuPolicy(Qt::ActionsContextMenu);
    box->addAction(BackgroundColor1);
  };
  BackgroundColor1 = new QAction("Preview Panel Color...", this);
  connect(BackgroundColor1, &QAction::triggered, this, [this] { BackgroundColor1Click(); });
  scrollBox(NativeScrollBox, NativeImage);
  scrollBox(MovingScrollBox, ImageMoving);
  // Colour picking needs the clicks on the original picture, and they are caught in eventFilter.
  NativeImage->installEventFilter(this);
  pictures->addWidget(new QLabel("Original Frame"));
  pictures->addWidget(NativeScrollBox, 1);
  pictures->addWidget(new QLabel("Result Frames"));
  pictures->addWidget(MovingScrollBox, 1);
  pictures->addWidget(BuildMovieControls());
  main->addLayout(pictures, 1);

  NotebookAllControls = new QStackedWidget;
  // Has to be added before the filter pages, since apFrameEffect is position 0.
  NotebookAllControls->addWidget(BuildFrameEffectPage());
  BuildFilterPages();
  main->addWidget(NotebookAllControls);

  // The button panel.
  auto* panel = new QVBoxLayout;
  EffectsComboBox = new QComboBox;
  EffectsComboBox->addItems(EffectNames);
  // No effect is chosen until FormShow selects the first one; the signal is connected afterwards,
  // so this runs no handler.
  EffectsComboBox->setCurrentIndex(-1);
  connect(EffectsComboBox, &QComboBox::currentIndexChanged, this,
          [this] { EffectsComboBoxChange(); });
  EffectMovie = new TMovie;
  EffectMovie->SetFramesPerSecond(4);
  EffectMovie->SetNumFrames(6);
  EffectMovie->setMinimumSize(40, 30);
  OkBtn = new QPushButton("&Ok");
  CancelBtn = new QPushButton("&Cancel");
  HelpBtn = new QPushButton("&Help");
  OkBtn->setDefault(true);
  connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  connect(HelpBtn, &QPushButton::clicked, this, [this] { HelpBtnClick(); });
  CreateButton = new QPushButton("C&reate");
  connect(CreateButton, &QPushButton::clicked, this, [this] { CreateButtonClick(); });
  AutoCreateCheckBox = new QCheckBox("&Auto Create");
  // Ticking the box starts the timer as well, so frames appear without a further change of a
  // control.
  connect(AutoCreateCheckBox, &QCheckBox::clicked, this, [this] { EffectControlChanged(); });
  for (QWidget* w : std::initializer_list<QWidget*>{EffectsComboBox, EffectMovie, CreateButton,
                                                    AutoCreateCheckBox})
    panel->addWidget(w);
  panel->addStretch(1);
  for (QWidget* w : std::initializer_list<QWidget*>{OkBtn, CancelBtn, HelpBtn})
    panel->addWidget(w);
  main->addLayout(panel);
}

QWidget* TEffectsForm::BuildMovieControls()
{
  NotebookMovieControls = new QStackedWidget;
  auto* row = new QHBoxLayout;
  // Makes a button, stores it in the given member and connects it to the given method; the hint
  // serves as caption too.
  auto button = [row, this](QPushButton*& b, const char* hint, void (TEffectsForm::*handler)()) {
    b = new QPushButton(QString::fromLatin1(hint));
    b->setToolTip(QString::fromLatin1(hint));
    connect(b, &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });
    row->addWidget(b);
  };
  button(BackBtn, "First frame", &TEffectsForm::BackBtnClick);
  button(PrevBtn, "Previous frame", &TEffectsForm::PrevBtnClick);
  button(PlayBtn, "Play", &TEffectsForm::PlayBtnClick);
  button(StopBtn, "Stop", &TEffectsForm::StopBtnClick);
  button(NextBtn, "Next frame", &TEffectsForm::NextBtnClick);
  // Nothing plays yet; PlayBtnClick and StopBtnClick switch this button along with the timer.
  StopBtn->setEnabled(false);
  CurMovieFrame = new TDigitalDisplay;
  CurMovieFrame->setToolTip("Frame Number");
  CurMovieFrame->SetCaption("000");
  CurMovieFrame->setFixedSize(3 * TDigitalDisplay::CellWidth, TDigitalDisplay::CellHeight);
  row->addWidget(CurMovieFrame);
  NotebookMovieControls->addWidget(Page("Default", row));
  NotebookMovieControls->addWidget(Page("Empty", new QHBoxLayout));
  return NotebookMovieControls;
}

QWidget* TEffectsForm::BuildFrameEffectPage()
{
  auto* layout = new QGridLayout;
  BackgroundColorButton = new TBitmapButton;
  BackgroundColorButton->SetCaption("Background Color...");
  BackgroundColorButton->setMinimumSize(130, 24);
  connect(BackgroundColorButton, &TBitmapButton::clicked, this,
          [this] { BackgroundColorButtonClick(); });
  GetColorButton = new QPushButton("Pick");
  GetColorButton->setToolTip("Pick up background color from the picture");
  connect(GetColorButton, &QPushButton::clicked, this, [this] { GetColorButtonClick(); });
  NumberOfFramesSpin = Spin(1, 100000, 10);
  connect(NumberOfFramesSpin, &QSpinBox::valueChanged, this, [this] { EffectControlChanged(); });
  StepsPerFrameEdit = Spin(1, 100000, 2);
  // The steps have a handler and a timer of their own, because a new duration can be written into
  // the finished frames without generating them again.
  connect(StepsPerFrameEdit, &QSpinBox::valueChanged, this, [this] { StepsPerFrameEditChange(); });
  TransparencyCheckBox = new QCheckBox("Background Color is &Transparent");
  // toggled also reports changes made by code, so FormShow and colour picking run the handler
  // through setChecked.
  connect(TransparencyCheckBox, &QCheckBox::toggled, this, [this] { TransparencyCheckBoxClick(); });
  layout->addWidget(BackgroundColorButton, 0, 0);
  layout->addWidget(GetColorButton, 0, 1);
  layout->addWidget(new QLabel("Number of Frames:"), 1, 0);
  layout->addWidget(NumberOfFramesSpin, 1, 1);
  layout->addWidget(new QLabel("Steps per Frame:"), 2, 0);
  layout->addWidget(StepsPerFrameEdit, 2, 1);
  layout->addWidget(TransparencyCheckBox, 3, 0, 1, 2);
  layout->addWidget(BuildControlsPages(), 4, 0, 1, 2);
  layout->addWidget(BuildDirectionPages(), 5, 0, 1, 2);
  layout->setRowStretch(6, 1);
  return Page("FrameEffect", layout);
}

// Adds one page for each entry in the ControlsPage numbering, so the order of the page calls
// matters. The groups made here start with their first item chosen.
QWidget* TEffectsForm::BuildControlsPages()
{
  NotebookControls = new QStackedWidget;
  const QStringList appear = {"Appearance", "Disappearance"};
  auto group = [this](const char* title, const QStringList& items, int tag) {
    auto* g = new TEffectsRadioGroup(QString::fromLatin1(title), items, tag);
    g->OnClick = [this](TEffectsRadioGroup*) { EffectControlChanged(); };
    return g;
  };
  // Like group, but a click also writes Direction, as the tag plus the chosen index.
  auto directionGroup = [this, &group](const char* title, const QStringList& items, int tag) {
    auto* g = group(title, items, tag);
    g->OnClick = [this](TEffectsRadioGroup* sender) { DirectionRadioGroupClick(sender); };
    return g;
  };
  auto page = [this](const char* name, std::initializer_list<QWidget*> widgets) {
    auto* layout = new QVBoxLayout;
    for (QWidget* w : widgets)
      layout->addWidget(w);
    layout->addStretch(1);
    NotebookControls->addWidget(Page(name, layout));
  };

  // The tag keeps the ranges apart: 0 to 3 belong to the direction buttons, 4 and 5 to In and Out
  // here, 8 and 9 to the targets of blend and dissolve.
  ApertureRadioGroup = directionGroup(" Direction: ", {"In", "Out"}, 4);
  page("Aperture", {ApertureRadioGroup});

  Button_BlendColor = new TBitmapButton;
  Button_BlendColor->SetCaption("Target Color...");
  Button_BlendColor->setMinimumSize(110, 24);
  connect(Button_BlendColor, &TBitmapButton::clicked, this, [this] { Button_BlendColorClick(); });
  Button_PeekBlendColor = new QPushButton("Pick");
  Button_PeekBlendColor->setToolTip("Pick up target color from the picture");
  connect(Button_PeekBlendColor, &QPushButton::clicked, this,
          [this] { Button_PeekBlendColorClick(); });
  BlendRadioGroup = group(" Target: ", {"Color", "Next Frame"}, 8);
  // Replaces the handler from group; the new one passes the click on to DirectionRadioGroupClick
  // itself.
  BlendRadioGroup->OnClick = [this](TEffectsRadioGroup*) { BlendRadioGroupClick(); };
  page("Blend", {Button_BlendColor, Button_PeekBlendColor, BlendRadioGroup});

  BlindLabel = new QLabel("Number of Blinds:");
  NumberOfBlindsSpin = Spin(1, 200, 10);
  connect(NumberOfBlindsSpin, &QSpinBox::valueChanged, this,
          [this] { NumberOfBlindsSpinChange(); });
  // Appearance groups leave Direction alone, as these effects take it from the four direction
  // buttons.
  BlindRadioGroup = group("", appear, 0);
  page("Blind", {BlindLabel, NumberOfBlindsSpin, BlindRadioGroup});

  CrossRadioGroup = directionGroup(" Direction: ", appear, 4);
  page("Cross", {CrossRadioGroup});

  DissolveRadioGroup = directionGroup(" Target: ", {"Background Color", "Next Frame"}, 8);
  page("Dissolve", {DissolveRadioGroup});

  NumberOfFingersSpin = Spin(1, 200, 10);
  connect(NumberOfFingersSpin, &QSpinBox::valueChanged, this, [this] { EffectControlChanged(); });
  FingersRadioGroup = group("", appear, 0);
  page("Fingers", {new QLabel("Number of Fingers:"), NumberOfFingersSpin, FingersRadioGroup});

  GrowRadioGroup = group("", appear, 0);
  page("Grow", {GrowRadioGroup});

  RadioDirection = group(" Direction: ", {"&Clockwise", "Counter-Clock&wise"}, 0);
  page("Rotation", {RadioDirection});

  SweepAppearanceRadioGroup = group("", appear, 0);
  page("Sweep", {SweepAppearanceRadioGroup});

  WipeRadioGroup = directionGroup(" Direction: ", {"To Center", "To Edges"}, 4);
  page("Wipe", {WipeRadioGroup});
  return NotebookControls;
}

// Builds the pages in the order of TDirectionPage: direction buttons, appearance for blend and
// dissolve, and the two angles of the rotation.
QWidget* TEffectsForm::BuildDirectionPages()
{
  DirectionNotebook = new QStackedWidget;
  auto* directions = new QHBoxLayout;
  auto* directionGroup = new QButtonGroup(this);
  int tag = 0;
  for (const char* name : {"Right", "Left", "Top", "Bottom"}) {
    auto* button = new QRadioButton(QString::fromLatin1(name));
    directionGroup->addButton(button, tag);
    // The position in this list equals the button id and the Direction value: 0 right, 1 left, 2
    // top, 3 bottom. EffectsComboBoxChange relies on this when it reads the checked button back.
    DirectionButtons.push_back(button);
    directions->addWidget(button);
    ++tag;
  }
  DirectionButtons[0]->setChecked(true);
  connect(directionGroup, &QButtonGroup::idClicked, this,
          [this](int id) { DirectionBtnClick(id); });
  DirectionNotebook->addWidget(Page("Direction", directions));

  auto* inOut = new QVBoxLayout;
  BlendInOutRadioGroup = new TEffectsRadioGroup("", {"Disappearance", "Appearance"}, 0);
  BlendInOutRadioGroup->OnClick = [this](TEffectsRadioGroup*) { EffectControlChanged(); };
  inOut->addWidget(BlendInOutRadioGroup);
  DirectionNotebook->addWidget(Page("Blend_Dissolve", inOut));

  auto* angles = new QGridLayout;
  auto angle = [this, angles](QSpinBox*& spin, TmKnob*& knob, const char* label, int value,
                              int column) {
    spin = Spin(0, 360, value);
    knob = new TmKnob;
    knob->setMinimumSize(40, 40);
    knob->SetPosition(value);
    // The capture copies the pointer out of the reference parameter, which is gone once this call
    // returns. Writing only a differing value ends the mutual updates of knob and spin box.
    knob->OnChange = [spin](TmKnob*, int position) {
      if (spin->value() != position)
        spin->setValue(position);
    };
    connect(spin, &QSpinBox::valueChanged, this, [this] { AngleChange(); });
    angles->addWidget(new QLabel(QString::fromLatin1(label)), 0, column);
    angles->addWidget(spin, 1, column);
    angles->addWidget(knob, 2, column);
  };
  angle(StartAngle, Knob_StartAngle, "Start Angle:", 0, 0);
  angle(FinishAngle, Knob_FinishAngle, "Finish Angle:", 180, 1);
  DirectionNotebook->addWidget(Page("Angles", angles));
  return DirectionNotebook;
}

// Ties a slider and its text field together in both directions; each side writes to the other only
// when they differ, which ends the exchange.
void TEffectsForm::ConnectTrackBar(QSlider* bar, QLineEdit* edit)
{
  edit->setText(QString::number(bar->value()));
  connect(bar, &QSlider::valueChanged, this, [this, edit](int position) {
    const QString text = QString::number(position);
    if (edit->text() != text)
      edit->setText(text);
    // Runs for typed values as well, because the text field changes the slider and the slider
    // reports it.
    EffectControlChanged();
  });
  connect(edit, &QLineEdit::textChanged, this, [bar](const QString& text) {
    const int value = ShortToInt(text.toStdString());
    // The slider limits the value to its range: with a range up to 100 and the slider at 40,
    // typing 150 moves it to 100, and the handler above writes 100 back into the field.
    if (bar->value() != value)
      bar->setValue(value);
  });
}

// Adds the pages for the filters in the order of TAllPage, which counts on the transition page
// being there already.
QWidget* TEffectsForm::BuildFilterPages()
{
  auto barRow = [this](QGridLayout* layout, int row, const char* label, QSlider*& bar,
                       QLineEdit*& edit, int min, int max, int value) {
    bar = TrackBar(min, max, value);
    edit = new QLineEdit;
    edit->setMaximumWidth(50);
    ConnectTrackBar(bar, edit);
    layout->addWidget(new QLabel(QString::fromLatin1(label)), row, 0);
    layout->addWidget(bar, row, 1);
    layout->addWidget(edit, row, 2);
  };

  auto* blur = new QGridLayout;
  barRow(blur, 0, "Radius:", RadiusTrackBar, RadiusEdit, 0, 100, 0);
  blur->addWidget(new QLabel("%"), 0, 3);
  blur->setRowStretch(1, 1);
  NotebookAllControls->addWidget(Page("Blur", blur));

  NotebookAllControls->addWidget(Page("Empty", new QVBoxLayout));

  auto* brightness = new QGridLayout;
  barRow(brightness, 0, "Brightness:", BrightnessTrackBar, BrightnessEdit, -100, 100, 0);
  // Taken back from the grid cell barRow has just filled, because the caption changes between
  // brightness and contrast, which share this page.
  Label_Brightness_or_Contrast = static_cast<QLabel*>(brightness->itemAtPosition(0, 0)->widget());
  brightness->setRowStretch(1, 1);
  NotebookAllControls->addWidget(Page("Brightness", brightness));

  auto* emboss = new QGridLayout;
  barRow(emboss, 0, "Depth:", TrackBar_Emboss, Edit_Emboss_Depth, 1, 14, 1);
  EmbossAngle = Spin(0, 360, 135);
  EmbossAngle_Knob = new TmKnob;
  EmbossAngle_Knob->setMinimumSize(40, 40);
  EmbossAngle_Knob->SetPosition(135);
  EmbossAngle_Knob->OnChange = [this](TmKnob*, int position) {
    if (EmbossAngle->value() != position)
      EmbossAngle->setValue(position);
  };
  // The spin box is the leading control: it moves the knob and starts the timer, while the knob
  // merely writes its position into the spin box.
  connect(EmbossAngle, &QSpinBox::valueChanged, this, [this](int value) {
    EmbossAngle_Knob->SetPosition(value);
    EffectControlChanged();
  });
  Button_EmbossColor = new TBitmapButton;
  Button_EmbossColor->SetCaption("Color...");
  Button_EmbossColor->setMinimumSize(80, 24);
  connect(Button_EmbossColor, &TBitmapButton::clicked, this, [this] { Button_EmbossColorClick(); });
  emboss->addWidget(new QLabel("Angle:"), 1, 0);
  emboss->addWidget(EmbossAngle, 1, 1);
  emboss->addWidget(EmbossAngle_Knob, 1, 2);
  emboss->addWidget(Button_EmbossColor, 2, 1);
  emboss->setRowStretch(3, 1);
  NotebookAllControls->addWidget(Page("Emboss", emboss));

  auto* gamma = new QGridLayout;
  barRow(gamma, 0, "Red:", TrackBar_Gamma_Red, Edit_Gamma_Red, -100, 100, 0);
  barRow(gamma, 1, "Green:", TrackBar_Gamma_Green, Edit_Gamma_Green, -100, 100, 0);
  barRow(gamma, 2, "Blue:", TrackBar_Gamma_Blue, Edit_Gamma_Blue, -100, 100, 0);
  gamma->setRowStretch(3, 1);
  NotebookAllControls->addWidget(Page("Gamma", gamma));
  return NotebookAllControls;
}

// FormClose clears the flag, so a dialog shown again after closing is set up afresh from its
// frames.
void TEffectsForm::showEvent(QShowEvent* event)
{
  QDialog::showEvent(event);
  if (!Shown)
    FormShow();
}

// OK, Cancel and Escape all end here, so the frames have their transparency back before exec
// returns to the caller.
void TEffectsForm::done(int result)
{
  FormClose();
  QDialog::done(result);
}

// Fills the controls from the source frame, switches off the transparency of both frames, selects
// the first effect and starts the preview. Either frame may be null.
void TEffectsForm::FormShow()
{
  NativeScrollBox->horizontalScrollBar()->setValue(0);
  NativeScrollBox->verticalScrollBar()->setValue(0);
  MovingScrollBox->horizontalScrollBar()->setValue(0);
  MovingScrollBox->verticalScrollBar()->setValue(0);
  if (SourceFrame) {
    SourceFrame->Image->RestoreImage();
    // A copy for display and colour picking, so NativeImageMouseDown reads its pixels
    // independently of the frame.
    NativeBitmap.Assign(*SourceFrame->Image);
    NativeBitmap.Transparent = false;
    NativeImage->setPixmap(QPixmap::fromImage(NativeBitmap.ToImage()));
    NativeImage->adjustSize();
    BackgroundColorButton->SetButtonColor(SourceFrame->TransparentColor);
    Button_BlendColor->SetButtonColor(SourceFrame->TransparentColor);
    TransparencyCheckBox->setChecked(SourceFrame->Transparent != 0);
    StepsPerFrameEdit->setValue(SourceFrame->Duration);
    // Has to be read before the next line clears the flag; FormClose writes this value back.
    SourceWasTransparent = SourceFrame->Transparent != 0;
    SetTransparentQuietly(SourceFrame, false);
  }
  if (NextFrame) {
    NextWasTransparent = NextFrame->Transparent != 0;
    SetTransparentQuietly(NextFrame, false);
  }
  Shown = true;
  // One tick of this timer is one step in the count TimerMovingTimer keeps.
  TimerMoving.SetInterval(SceneTimerInterval);
  {
    // On the first showing the index change would run the handler, on a repeated one with index 0
    // it would not. Blocking the signal and calling the handler below gives one run in both cases.
    const QSignalBlocker block(EffectsComboBox);
    EffectsComboBox->setCurrentIndex(0);
  }
  EffectsComboBoxChange();
  PlayBtnClick();
}

void TEffectsForm::FormClose()
{
  // Closing runs this from done and later again from the destructor; the second call must not
  // write to the frames any more.
  if (!Shown)
    return;
  Shown = false;
  TimerMoving.SetEnabled(false);
  SetTransparentQuietly(SourceFrame, SourceWasTransparent);
  SetTransparentQuietly(NextFrame, NextWasTransparent);
}

// Brings up the pages for the chosen effect, sets the values they share and requests new frames.
// Indexes up to efWipe are transitions, the ones above are filters.
void TEffectsForm::EffectsComboBoxChange()
{
  const int item = EffectsComboBox->currentIndex();
  if (item < 0)
    return;
  // The list counts from 0 and the effects from 1, so Blend at position 1 becomes effect 2.
  EffectIndex = item + 1;
  if (EffectIndex <= efWipe) {
    NotebookAllControls->setCurrentIndex(apFrameEffect);
    NotebookMovieControls->setCurrentIndex(mpDefault);
    NotebookControls->setCurrentIndex(ControlsPage(EffectIndex));
    DirectionNotebook->setVisible(true);
    // Shown again here because an earlier choice of Fade may have hidden them.
    BlindLabel->setVisible(true);
    NumberOfBlindsSpin->setVisible(true);
    switch (EffectIndex) {
    case efAperture:
    case efCross:
    // These three have their choice in a group on their own page, so the direction pages are
    // hidden.
    case efWipe:
      DirectionNotebook->setVisible(false);
      break;
    case efBlend:
    case efDissolve:
      DirectionNotebook->setCurrentIndex(dpBlendDissolve);
      // Without a next frame there is no second target, so the choice is locked.
      BlendRadioGroup->setEnabled(NextFrame != nullptr);
      DissolveRadioGroup->setEnabled(NextFrame != nullptr);
      break;
    case efRotation:
      DirectionNotebook->setCurrentIndex(dpAngles);
      break;
    default: // the blinds, Fingers, Grow and Sweep take the direction buttons
      DirectionNotebook->setCurrentIndex(dpDirection);
      // The target and direction groups of other effects may have left their own values.
      for (int tag = 0; tag < static_cast<int>(DirectionButtons.size()); ++tag)
        if (DirectionButtons[static_cast<size_t>(tag)]->isChecked())
          Direction = tag;
      // Fade uses the blinds page with a fixed count of one strip, so the controls for the number
      // are hidden.
      if (EffectIndex == efFade) {
        BlindLabel->setVisible(false);
        NumberOfBlindsSpin->setVisible(false);
        StripCount = 1;
      } else if (EffectIndex == efBlind) {
        // Taken from the spin box again, as Fade may have left the count at 1.
        StripCount = NumberOfBlindsSpin->value();
      }
      break;
    }
  } else {
    switch (EffectIndex) {
    case efInvert:
      NotebookAllControls->setCurrentIndex(apEmpty);
      break;
    case efBrightness:
    case efContrast:
      NotebookAllControls->setCurrentIndex(apBrightness);
      // Both filters use the same slider and the same settings field; the caption tells the user
      // which one is meant.
      Label_Brightness_or_Contrast->setText(EffectIndex == efBrightness ? "Brightness:"
                                                                        : "Contrast:");
      break;
    case efEmboss:
      NotebookAllControls->setCurrentIndex(apEmboss);
      break;
    case efGammaCorrection:
      NotebookAllControls->setCurrentIndex(apGamma);
      break;
    // Blur, Sharpen, Dilate and Erode share the page with the radius.
    default:
      NotebookAllControls->setCurrentIndex(apBlur);
      break;
    }
    // The filters show the empty page in place of the playback buttons.
    NotebookMovieControls->setCurrentIndex(mpEmpty);
  }
  SetEffectMovie(EffectIndex);
  EffectMovie->SetMovieEnabled(true);
  setWindowTitle(EffectsComboBox->currentText());
  EffectControlChanged();
}

// Transitions show a sample strip. A filter gets a black picture of the size last shown, or 240 x
// 30, six pictures of 40 x 30, if there was none.
void TEffectsForm::SetEffectMovie(int effectIndex)
{
  if (effectIndex <= efWipe) {
    EffectMovie->SetPicture(EffectStrip(effectIndex));
    return;
  }
  QImage black(EffectMovie->Picture().size().isEmpty() ? QSize(240, 30)
                                                       : EffectMovie->Picture().size(),
               QImage::Format_RGB32);
  black.fill(Qt::black);
  EffectMovie->SetPicture(black);
}

// Collects the values of all pages whatever the effect; the generator gets the effect index
// separately. Direction and StripCount come from members, since several controls write to them.
TEffectSettings TEffectsForm::Settings() const
{
  TEffectSettings s;
  s.NumberOfFrames = NumberOfFramesSpin->value();
  s.StepsPerFrame = StepsPerFrameEdit->value();
  s.BackgroundColor = BackgroundColorButton->ButtonColor();
  s.Transparent = TransparencyCheckBox->isChecked();
  s.Direction = Direction;
  s.StripCount = StripCount;
  s.SourceWasTransparent = SourceWasTransparent;
  s.Aperture = ApertureRadioGroup->ItemIndex();
  s.BlendTarget = BlendRadioGroup->ItemIndex();
  s.BlendColor = Button_BlendColor->ButtonColor();
  s.BlendInOut = BlendInOutRadioGroup->ItemIndex();
  s.Blind = BlindRadioGroup->ItemIndex();
  s.Cross = CrossRadioGroup->ItemIndex();
  s.DissolveTarget = DissolveRadioGroup->ItemIndex();
  s.FingerCount = NumberOfFingersSpin->value();
  s.Fingers = FingersRadioGroup->ItemIndex();
  s.Grow = GrowRadioGroup->ItemIndex();
  s.StartAngle = StartAngle->value();
  s.FinishAngle = FinishAngle->value();
  s.RotationDirection = RadioDirection->ItemIndex();
  s.Sweep = SweepAppearanceRadioGroup->ItemIndex();
  s.Wipe = WipeRadioGroup->ItemIndex();
  s.Radius = RadiusTrackBar->value();
  // Also carries the contrast, which has no slider of its own.
  s.Brightness = BrightnessTrackBar->value();
  s.EmbossDepth = TrackBar_Emboss->value();
  s.EmbossColor = Button_EmbossColor->ButtonColor();
  s.EmbossAngle = EmbossAngle->value();
  s.GammaRed = TrackBar_Gamma_Red->value();
  s.GammaGreen = TrackBar_Gamma_Green->value();
  s.GammaBlue = TrackBar_Gamma_Blue->value();
  return s;
}

void TEffectsForm::GenerateEffectFrames(int effectIndex)
{
  // Starts the preview at the first frame, since the position in the old frames means nothing for
  // the new ones.
  PreviewIndex = 0;
  PreviewTicks = 0;
  TEffectSettings s = Settings();
  // Unshown (the wizard), the source keeps its transparency; Grow switches it off after its
  // run, so it is given back here.
  const bool quiet = !Shown && SourceFrame;
  const uint8_t transparent = SourceFrame ? SourceFrame->Transparent : 0;
  // FormShow has not run in this case, so the member holds no value for this frame and the frame's
  // own flag is used.
  if (quiet)
    s.SourceWasTransparent = transparent != 0;
  // Its destructor gives the flag back on every way out, also when the generator throws. With the
  // dialog showing, Frame is null and nothing is written.
  struct TRestore {
    TFrame* Frame;
    uint8_t Value;
    ~TRestore()
    {
      if (Frame)
        Frame->Transparent = Value;
    }
  } restore{quiet ? SourceFrame : nullptr, transparent};
  ::vm::GenerateEffectFrames(effectIndex, SourceFrame, NextFrame, s, GeneratedFrames);
}

void TEffectsForm::CreateButtonClick()
{
  try {
    // Declared inside the try block so that the hourglass is gone before the handler opens the
    // message box.
    const TBusyCursor busy;
    GenerateEffectFrames(EffectIndex);
  } catch (const std::exception& e) {
    // Brings the preview in line with whatever frames exist after the failure before the message
    // waits for the user.
    ShowPreviewFrame();
    MessageBox(e.what(), "Error", MB_OK | MB_ICONERROR);
    return;
  }
  ShowPreviewFrame();
}

// Switching the timer off and on starts its 300 ms anew, so dragging a slider over twenty values
// in quick succession leads to one generation after the last of them.
void TEffectsForm::EffectControlChanged()
{
  TimerRedrawNumbOfFr.SetEnabled(false);
  TimerRedrawNumbOfFr.SetEnabled(true);
}

void TEffectsForm::TimerRedrawNumbOfFrTimer()
{
  // Stopped first, so that it fires once for a change and not again while frames are created or an
  // error message is open.
  TimerRedrawNumbOfFr.SetEnabled(false);
  if (AutoCreateCheckBox->isChecked())
    CreateButtonClick();
}

void TEffectsForm::StepsPerFrameEditChange()
{
  TimerRedrawStPFr.SetEnabled(false);
  TimerRedrawStPFr.SetEnabled(true);
}

// Writes the new duration into the existing frames, which is much cheaper than generating them.
// Frames generated later get the value through Settings.
void TEffectsForm::TimerRedrawStPFrTimer()
{
  TimerRedrawStPFr.SetEnabled(false);
  for (int i = 0; i < GeneratedFrames.Count(); ++i)
    GeneratedFrames[i]->Duration = StepsPerFrameEdit->value();
}

void TEffectsForm::DirectionBtnClick(int tag)
{
  Direction = tag;
  EffectControlChanged();
}

void TEffectsForm::DirectionRadioGroupClick(TEffectsRadioGroup* group)
{
  // In a group with tag 4, for example, the second item gives 4 + 1 = 5.
  Direction = group->Tag + group->ItemIndex();
  EffectControlChanged();
}

// The colour button and its picker matter only for the target "Color", item 0, and are disabled
// for "Next Frame".
void TEffectsForm::BlendRadioGroupClick()
{
  DirectionRadioGroupClick(BlendRadioGroup);
  const bool color = BlendRadioGroup->ItemIndex() == 0;
  Button_BlendColor->setEnabled(color);
  Button_PeekBlendColor->setEnabled(color);
}

void TEffectsForm::NumberOfBlindsSpinChange()
{
  StripCount = NumberOfBlindsSpin->value();
  EffectControlChanged();
}

void TEffectsForm::GetColorButtonClick()
{
  // PickMode tells the next click on the original picture where its colour goes: 1 to the
  // background, 2 to the blend target, 0 means no picking.
  PickMode = 1;
  NativeImage->setCursor(ControlCursor(crColorPick));
}

void TEffectsForm::Button_PeekBlendColorClick()
{
  PickMode = 2;
  NativeImage->setCursor(ControlCursor(crColorPick));
}

// Looks at left clicks on the original picture and passes every event on, so the label still
// handles them itself.
bool TEffectsForm::eventFilter(QObject* watched, QEvent* event)
{
  if (watched == NativeImage && event->type() == QEvent::MouseButtonPress) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() == Qt::LeftButton) {
      // The label is as large as the bitmap and aligned to the top left, so its coordinates are
      // pixel positions in NativeBitmap.
      const QPoint p = mouse->position().toPoint();
      NativeImageMouseDown(p.x(), p.y());
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TEffectsForm::NativeImageMouseDown(int x, int y)
{
  if (PickMode == 0)
    return;
  NativeImage->unsetCursor();
  // A click beside the picture takes no colour but still ends the picking.
  if (x >= 0 && y >= 0 && x < NativeBitmap.Width() && y < NativeBitmap.Height()) {
    const TColor color = NativeBitmap.Pixel(x, y);
    if (PickMode == 1) {
      BackgroundColorButton->SetButtonColor(color);
      // A box that is already checked would send no signal on setChecked, so the handler is called
      // directly. Either way the finished frames get the new colour once.
      if (TransparencyCheckBox->isChecked())
        TransparencyCheckBoxClick();
      else
        TransparencyCheckBox->setChecked(true);
    } else {
      Button_BlendColor->SetButtonColor(color);
    }
  }
  PickMode = 0;
  EffectControlChanged();
}

// Cancelling gives an invalid QColor; the result is then false and color keeps its value, so
// callers can leave at once.
bool TEffectsForm::ChooseColor(TColor& color)
{
  const QColor chosen = QColorDialog::getColor(ToQColor(color), this);
  if (!chosen.isValid())
    return false;
  color = FromQRgb(chosen.rgb());
  return true;
}

void TEffectsForm::BackgroundColorButtonClick()
{
  TColor color = BackgroundColorButton->ButtonColor();
  bool chosen;
  // A picture with a palette offers its own colours when the owner has supplied that chooser;
  // otherwise the general colour dialog opens.
  if (NativeBitmap.PixelFormat() == pf8bit && OnPickPaletteColor)
    chosen = OnPickPaletteColor(NativeBitmap.Palette(), color);
  else
    chosen = ChooseColor(color);
  if (!chosen)
    return;
  BackgroundColorButton->SetButtonColor(color);
  // Applies the colour to the finished frames at once; the timer started below creates new ones
  // only with automatic creation on.
  TransparencyCheckBoxClick();
  EffectControlChanged();
}

// Gives the finished frames the present transparency and background colour without running the
// effect again. The inner block ends the hourglass before the preview is drawn.
void TEffectsForm::TransparencyCheckBoxClick()
{
  {
    const TBusyCursor busy;
    const uint8_t transparent = TransparencyCheckBox->isChecked() ? 1 : 0;
    const TColor color = BackgroundColorButton->ButtonColor();
    for (int i = 0; i < GeneratedFrames.Count(); ++i) {
      TFrame& frame = *GeneratedFrames[i];
      frame.SetPicture(*frame.Image, transparent, color, -1, -1);
    }
  }
  ShowPreviewFrame();
}

// Colours both picture boxes. The preview is drawn again because ShowPreviewFrame paints this
// colour beneath the frame.
void TEffectsForm::BackgroundColor1Click()
{
  TColor color = PreviewPanelColor;
  if (!ChooseColor(color))
    return;
  PreviewPanelColor = color;
  for (QScrollArea* box : {NativeScrollBox, MovingScrollBox}) {
    QPalette palette = box->palette();
    palette.setColor(QPalette::Window, ToQColor(color));
    box->setPalette(palette);
    box->setBackgroundRole(QPalette::Window);
  }
  ShowPreviewFrame();
}

void TEffectsForm::Button_BlendColorClick()
{
  TColor color = Button_BlendColor->ButtonColor();
  if (!ChooseColor(color))
    return;
  Button_BlendColor->SetButtonColor(color);
  EffectControlChanged();
}

void TEffectsForm::Button_EmbossColorClick()
{
  ColorPicker1->SetColor(Button_EmbossColor->ButtonColor());
  ColorPicker1->PopupAt(Button_EmbossColor);
}

void TEffectsForm::AngleChange()
{
  // Either spin box may have changed, so both knobs are set. Their handlers write back only a
  // different value, so this ends here.
  Knob_StartAngle->SetPosition(StartAngle->value());
  Knob_FinishAngle->SetPosition(FinishAngle->value());
  EffectControlChanged();
}

void TEffectsForm::PlayBtnClick()
{
  TimerMoving.SetEnabled(true);
  StopBtn->setEnabled(true);
}

// The position is kept, so Play goes on from the frame at which it stopped.
void TEffectsForm::StopBtnClick()
{
  TimerMoving.SetEnabled(false);
  StopBtn->setEnabled(false);
}

void TEffectsForm::TimerMovingTimer()
{
  if (GeneratedFrames.Count() == 0)
    return;
  // Each frame stays for the number of ticks in the spin box: with 2 the preview moves on at every
  // second tick. With no frames, ticks are not counted.
  if (++PreviewTicks < StepsPerFrameEdit->value())
    return;
  PreviewTicks = 0;
  SetPreviewIndex(PreviewIndex + 1);
  ShowPreviewFrame();
}

void TEffectsForm::NextBtnClick()
{
  SetPreviewIndex(PreviewIndex + 1);
  ShowPreviewFrame();
}

void TEffectsForm::PrevBtnClick()
{
  SetPreviewIndex(PreviewIndex - 1);
  ShowPreviewFrame();
}

void TEffectsForm::BackBtnClick()
{
  SetPreviewIndex(0);
  ShowPreviewFrame();
}

// Wraps at both ends: with 10 frames, index 10 becomes 0 and -1 becomes 9. Without frames the
// result is 0.
void TEffectsForm::SetPreviewIndex(int index)
{
  const int count = GeneratedFrames.Count();
  if (index >= count)
    index = 0;
  else if (index < 0)
    index = std::max(count - 1, 0);
  PreviewIndex = index;
}

void TEffectsForm::ShowPreviewFrame()
{
  if (GeneratedFrames.Count() == 0) {
    PreviewPicture = QImage();
    ImageMoving->clear();
    CurMovieFrame->SetCaption("000");
    return;
  }
  // Brings the index back into range, as there may now be fewer frames than when it was set.
  SetPreviewIndex(PreviewIndex);
  TFrame& frame = *GeneratedFrames[PreviewIndex];
  TBitmap picture(frame.Width, frame.Height, pf24bit);
  // The panel colour is laid down first, so it shows wherever the frame leaves pixels undrawn.
  picture.Canvas().Brush.Color = PreviewPanelColor;
  picture.Canvas().FillRect(Rect(0, 0, frame.Width, frame.Height));
  frame.DrawTo(picture, 0, 0, 1.0, 1.0, frame.Width, frame.Height);
  PreviewPicture = picture.ToImage();
  ImageMoving->setPixmap(QPixmap::fromImage(PreviewPicture));
  ImageMoving->adjustSize();
  // The display counts from 1 and fills with zeros: index 0 shows as 001, while 000 stands for no
  // frames.
  CurMovieFrame->SetCaption(QString::asprintf("%03d", PreviewIndex + 1));
}

void TEffectsForm::HelpBtnClick()
{
  // Help is left to the owner; without a handler the button does nothing.
  if (OnHelp)
    OnHelp("AddingTransitionEffects");
}

} // namespace vm
