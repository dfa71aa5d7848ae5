/*
 * Runs the dialog that composes a line of text with one effect and keeps a preview of it up to
 * date. The control handlers put their change into TextFont, BackColor or the control itself, take
 * FontHandle anew where the font changed, and end in TextPaintBoxPaint. That routine renders into
 * the Preview image, and the event filter copies the image to the paint box on each paint event.
 * MeasureText and RenderText read the effect values straight from the controls, so the dialog
 * object has to stay alive until the final picture has been drawn.
 */
#include "dialogs/EditTextFrm.h"

#include "controls/BitmapButton.h"
#include "controls/ColorPicker.h"
#include "controls/Knob.h"
#include "controls/WPopOutFntCBox.h"
#include "dialogs/TextExtrusion.h"
#include "engine/Frame.h"
#include "engine/utils/Utils.h"
#include "platform/Help.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDialog>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace vm {

namespace {

// Shown in both the text field and the font list at the start; TextEditChange keeps the two equal
// later.
const char* const SampleText = "Your Text Here";
// The dynamic property under which SetTag stores a control's hint number and ShowTopicOnMouseMove
// finds it again.
const char* const TagProperty = "Tag";

// The hint of each control tag (1..6).
const char* const Tips[] = {
    "Please type in your text line in the String field.",
    "Your text is saved in the animation file as a graphical image, therefore the other computer "
    "does not need to have theses fonts installed in order to play the animation.",
    "The button Set Text Color allows you to choose and modify the color of the text.",
    "The button Set Background Color allows you to choose and modify the background color.",
    "You can program the direction of the shadow as well as shadow tilt and color.",
    "The Extrusion option adds 3-D feature to the letters. You can control the rotation angle, "
    "width and color of the letter\u2019s side.",
};

// The button is also the store of its colour: RenderText and StoreTextEffects read the shadow and
// extrusion colours back through ButtonColor. It is created without a parent; the layout it is put
// into gives it one.
TBitmapButton* ColorButton(const char* caption, const char* hint, TColor color)
{
  auto* button = new TBitmapButton;
  button->SetCaption(QString::fromLatin1(caption));
  button->setToolTip(QString::fromLatin1(hint));
  button->SetButtonColor(color);
  button->setMinimumSize(130, 24);
  return button;
}

QSpinBox* WidthSpin()
{
  // Without a limit a width could ask for a picture beyond the bitmap limits.
  auto* spin = new QSpinBox;
  // The width is added on both sides of the text, so the largest value makes the picture 2000
  // pixels wider and higher than the plain text.
  spin->setRange(0, 1000);
  spin->setValue(2);
  return spin;
}

// The system's text output: the string's top-left corner at (x, y).
void WriteText(QPainter& p, const QFontMetrics& fm, int x, int y, const QString& text)
{
  // drawText takes the baseline, not the top edge, so the ascent is added: with y = 10 and an
  // ascent of 28 the baseline lies at 38.
  p.drawText(x, y + fm.ascent(), text);
}

} // namespace

// The builders give the controls their first values before connecting the handlers, so nothing is
// rendered while the dialog is only half built.
TEditTextFrm::TEditTextFrm(QWidget* parent) : QDialog(parent)
{
  setWindowTitle("Text");
  setWindowFlags(windowFlags() | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint);
  TextFont.Name = "Arial";
  // A negative height is a size in pixels, as in TextFontBtnClick. 35 pixels match the 26 points
  // the size box starts with: 26 x 96 / 72 is 34.7 at 96 dpi.
  TextFont.Height = -35;
  TextFont.Color = clBlack;
  BuildControls();
  ColorPicker1 = new TColorPicker(this);
  // Makes FontHandle match TextFont at once, so that MeasureText and RenderText also work on a
  // dialog that is not shown.
  RefreshFontHandle();
}

TEditTextFrm::~TEditTextFrm()
{
  // The child controls are deleted by the base class, after the members of this class are gone, so
  // their callbacks into this object are cut first.
  ColorPicker1->OnColorChange = nullptr;
  FontsList->OnFontChange = nullptr;
  Angle_Knob->OnChange = nullptr;
  // The preview must not be painted while the controls go.
  Painting = 1;
}

void TEditTextFrm::BuildControls()
{
  auto* main = new QVBoxLayout(this);
  main->addWidget(BuildTextRow());

  PicturePanelBig = new QFrame;
  PicturePanelBig->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  auto* big = new QVBoxLayout(PicturePanelBig);
  big->setContentsMargins(2, 2, 2, 2);
  PicturePanel = new QWidget;
  auto* panel = new QVBoxLayout(PicturePanel);
  panel->setContentsMargins(0, 0, 0, 0);
  TextPaintBox = new QWidget;
  TextPaintBox->setMinimumSize(360, 90);
  // With this policy Qt reports a right click as a signal with a position relative to the widget,
  // which is why the handler maps it to the screen before opening the menu.
  TextPaintBox->setContextMenuPolicy(Qt::CustomContextMenu);
  // The paint box is a plain QWidget; its painting and its double click are handled in
  // eventFilter.
  TextPaintBox->installEventFilter(this);
  PicturePopupMenu = new QMenu(this);
  connect(PicturePopupMenu->addAction("Set Font..."), &QAction::triggered, this,
          [this] { TextFontBtnClick(); });
  connect(PicturePopupMenu->addAction("Set Text Color..."), &QAction::triggered, this,
          [this] { SetTextColorBtnClick(); });
  connect(PicturePopupMenu->addAction("Set Background Color..."), &QAction::triggered, this,
          [this] { SetBgColorClick(); });
  connect(TextPaintBox, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { PicturePopupMenu->popup(TextPaintBox->mapToGlobal(p)); });
  panel->addWidget(TextPaintBox);
  big->addWidget(PicturePanel);
  // The stretch factor gives the spare height of an enlarged dialog to the preview.
  main->addWidget(PicturePanelBig, 1);

  main->addWidget(BuildEffectRow());

  PanelHint = new QFrame;
  PanelHint->setAutoFillBackground(true);
  QPalette green = PanelHint->palette();
  green.setColor(QPalette::Window, ToQColor(clGreen));
  green.setColor(QPalette::WindowText, Qt::white);
  PanelHint->setPalette(green);
  auto* hint = new QHBoxLayout(PanelHint);
  Hints1 = new QLabel("This dialog box allows you to customize the program.");
  Hints1->setWordWrap(true);
  // Reserves two text lines from the start, because some of the tips that replace this sentence
  // are longer.
  Hints1->setMinimumHeight(2 * Hints1->fontMetrics().height());
  hint->addWidget(Hints1, 1);

  OkBtn = new QPushButton("&Ok");
  CancelBtn = new QPushButton("&Cancel");
  HelpBtn = new QPushButton("&Help");
  OkBtn->setDefault(true);
  connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  connect(HelpBtn, &QPushButton::clicked, this, [this] { HelpBtnClick(); });
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(PanelHint, 1);
  auto* buttons = new QVBoxLayout;
  for (QPushButton* b : {OkBtn, CancelBtn, HelpBtn})
    buttons->addWidget(b);
  bottom->addLayout(buttons);
  main->addLayout(bottom);

  // Tagging comes last because SetTag dereferences the controls, which the row builders above have
  // to create first. The number is the 1-based position of the tip in Tips.
  SetTag(TextEdit, 1);
  SetTag(TextPaintBox, 2);
  SetTag(SetTextColorBtn, 3);
  SetTag(SetBgColor, 4);
  for (QWidget* w : std::initializer_list<QWidget*>{ShadowCheckBox, ShadowWidth, LeftTop,
                                                    LeftBottom, RightTop, RightBottom, ShadowColor})
    SetTag(w, 5);
  for (QWidget* w : std::initializer_list<QWidget*>{ExtrusionCheckBox, ExtrusionColor,
                                                    ExtrusionWidth, Angle, Angle_Knob})
    SetTag(w, 6);
}

// Builds the row for text, font, size, style and the two main colours. The caller's layout takes
// over the returned widget.
QWidget* TEditTextFrm::BuildTextRow()
{
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  TextEdit = new QLineEdit(SampleText);
  TextEdit->setMinimumWidth(180);
  connect(TextEdit, &QLineEdit::textChanged, this, [this] { TextEditChange(); });

  FontsList = new TWPopOutFntCBox;
  FontsList->setToolTip("Font");
  FontsList->SetPreviewText(SampleText);
  FontsList->SetPopUpHeight(75);
  FontsList->TrueTypeOnly = false;
  FontsList->MoveUsedToTop = true;
  FontsList->SetFontName("Arial");
  FontsList->setMinimumWidth(140);
  // Assigned after SetFontName, so the initial font name does not run the handler.
  FontsList->OnFontChange = [this](TWPopOutFntCBox*) { FontsListChange(); };

  ComboBoxSize = new QComboBox;
  // The list is only a suggestion: other sizes can be typed, so the handler follows the text and
  // not the chosen index.
  ComboBoxSize->setEditable(true);
  ComboBoxSize->setToolTip("Text Size");
  ComboBoxSize->addItems({"6", "8", "9", "10", "11", "12", "14", "16", "18", "20", "22", "24", "26",
                          "28", "36", "48", "72"});
  ComboBoxSize->setCurrentText("26");
  connect(ComboBoxSize, &QComboBox::currentTextChanged, this, [this] { ComboBoxSizeChange(); });

  // The tool bar: flat buttons side by side.
  auto* toolBar = new QWidget;
  auto* tools = new QHBoxLayout(toolBar);
  tools->setContentsMargins(0, 0, 0, 0);
  tools->setSpacing(0);
  // Takes the member pointer by reference, so one call both creates the button and fills the
  // member.
  auto toolButton = [tools](QToolButton*& b, const char* text, bool checkable) {
    b = new QToolButton;
    b->setText(QString::fromLatin1(text));
    b->setToolTip(QString::fromLatin1(text));
    b->setCheckable(checkable);
    b->setAutoRaise(true);
    tools->addWidget(b);
  };
  toolButton(Bold_TextButton, "Bold", true);
  toolButton(Italic_Font_Button, "Italic", true);
  toolButton(TextFontBtn, "Font...", false);
  TextFontBtn->setToolTip("Set Font Dialog");
  QFont bold = Bold_TextButton->font();
  bold.setBold(true);
  Bold_TextButton->setFont(bold);
  QFont italic = Italic_Font_Button->font();
  italic.setItalic(true);
  Italic_Font_Button->setFont(italic);
  // Clicks only: the buttons following a chosen font change no style.
  connect(Bold_TextButton, &QToolButton::clicked, this, [this] { Bold_TextButtonClick(); });
  connect(Italic_Font_Button, &QToolButton::clicked, this, [this] { Italic_Font_ButtonClick(); });
  connect(TextFontBtn, &QToolButton::clicked, this, [this] { TextFontBtnClick(); });

  SetTextColorBtn = ColorButton("Text Color...", "Press to set color of text", clBlack);
  SetBgColor = ColorButton("Background Color...", "Press to set color of background", clWhite);
  connect(SetTextColorBtn, &TBitmapButton::clicked, this, [this] { SetTextColorBtnClick(); });
  connect(SetBgColor, &TBitmapButton::clicked, this, [this] { SetBgColorClick(); });

  layout->addWidget(TextEdit, 1);
  layout->addWidget(FontsList);
  layout->addWidget(ComboBoxSize);
  layout->addWidget(toolBar);
  layout->addWidget(SetTextColorBtn);
  layout->addWidget(SetBgColor);
  return row;
}

// Builds the frames for the two effects, which exclude each other through the handlers of their
// check boxes.
QWidget* TEditTextFrm::BuildEffectRow()
{
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);

  auto* shadow = new QFrame;
  shadow->setFrameStyle(QFrame::Box | QFrame::Sunken);
  auto* s = new QGridLayout(shadow);
  ShadowCheckBox = new QCheckBox("Shadow");
  ShadowWidth = WidthSpin();
  // Radio buttons exclude each other among children of the same parent. The layout gives these
  // four the shadow frame as parent, so they need to stay together there.
  LeftTop = new QRadioButton;
  LeftBottom = new QRadioButton;
  RightTop = new QRadioButton;
  RightBottom = new QRadioButton;
  // One direction has to be checked from the start, as RenderText draws a shadow only for a
  // checked button.
  RightBottom->setChecked(true);
  LeftTop->setToolTip("Left top");
  LeftBottom->setToolTip("Left bottom");
  RightTop->setToolTip("Right top");
  RightBottom->setToolTip("Right bottom");
  ShadowColor = ColorButton("Shadow Color...", "Press to set color of shadow", clGray);
  auto* directions = new QGridLayout;
  directions->addWidget(LeftTop, 0, 0);
  directions->addWidget(RightTop, 0, 1);
  directions->addWidget(LeftBottom, 1, 0);
  directions->addWidget(RightBottom, 1, 1);
  s->addWidget(ShadowCheckBox, 0, 0, 1, 3);
  s->addWidget(new QLabel("Width:"), 1, 0);
  s->addWidget(ShadowWidth, 1, 1);
  s->addWidget(new QLabel("pixels"), 1, 2);
  s->addWidget(new QLabel("Direction:"), 2, 0);
  s->addLayout(directions, 2, 1, 1, 2);
  s->addWidget(ShadowColor, 3, 0, 1, 3);

  auto* extrusion = new QFrame;
  extrusion->setFrameStyle(QFrame::Box | QFrame::Sunken);
  auto* e = new QGridLayout(extrusion);
  ExtrusionCheckBox = new QCheckBox("Extrusion");
  ExtrusionColor = ColorButton("Extrusion Color...", "Press to set color of extrusion", clGray);
  ExtrusionWidth = WidthSpin();
  Angle = new QSpinBox;
  Angle->setRange(0, 360);
  Angle->setValue(315);
  Angle_Knob = new TmKnob;
  Angle_Knob->SetMin(0);
  Angle_Knob->SetMax(360);
  // Set by hand to the same 315 as the spin box, since the two are not yet linked at this point.
  Angle_Knob->SetPosition(315);
  Angle_Knob->setFixedSize(64, 64);
  e->addWidget(ExtrusionCheckBox, 0, 0, 1, 3);
  e->addWidget(ExtrusionColor, 1, 0, 1, 3);
  e->addWidget(new QLabel("Width:"), 2, 0);
  e->addWidget(ExtrusionWidth, 2, 1);
  e->addWidget(new QLabel("pixels"), 2, 2);
  e->addWidget(new QLabel("Angle:"), 3, 0);
  e->addWidget(Angle, 3, 1);
  e->addWidget(new QLabel(QString::fromUtf8("\u00B0")), 3, 2);
  e->addWidget(Angle_Knob, 0, 3, 4, 1);

  // Programmatic checks run the handlers too, so picking an effect colour keeps one effect.
  connect(ShadowCheckBox, &QCheckBox::toggled, this, [this] { ShadowCheckBoxClick(); });
  connect(ExtrusionCheckBox, &QCheckBox::toggled, this, [this] { ExtrusionCheckBoxClick(); });
  for (QSpinBox* spin : {ShadowWidth, ExtrusionWidth})
    connect(spin, &QSpinBox::valueChanged, this, [this] { RepaintText(); });
  for (QRadioButton* b : {LeftTop, LeftBottom, RightTop, RightBottom})
    connect(b, &QRadioButton::toggled, this, [this](bool on) {
      // A change of direction toggles two buttons, one off and one on; reacting to the one
      // switched on renders the preview once.
      if (on)
        RepaintText();
    });
  connect(ShadowColor, &TBitmapButton::clicked, this, [this] { SetShadowClrClick(); });
  connect(ExtrusionColor, &TBitmapButton::clicked, this, [this] { SetExtrusionColorBtnClick(); });
  connect(Angle, &QSpinBox::valueChanged, this, [this] { AngleChange(); });
  Angle_Knob->OnChange = [this](TmKnob*, int) { Angle_KnobChange(); };

  layout->addWidget(shadow);
  layout->addWidget(extrusion);
  layout->addStretch(1);
  return row;
}

// Mouse tracking makes Qt send move events with no button pressed, and the event filter turns
// these into hints. Installing the filter again on the paint box does not make it run twice.
void TEditTextFrm::SetTag(QWidget* control, int tag)
{
  control->setProperty(TagProperty, tag);
  control->setMouseTracking(true);
  control->installEventFilter(this);
}

QString TEditTextFrm::Text() const
{
  return TextEdit->text();
}

void TEditTextFrm::RefreshFontHandle()
{
  FontHandle = TextFont.ToQFont();
}

// Qt sends a show event each time the dialog appears; the flag limits FormShow to the first one.
void TEditTextFrm::showEvent(QShowEvent* event)
{
  QDialog::showEvent(event);
  if (!Shown) {
    Shown = true;
    FormShow();
  }
}

void TEditTextFrm::FormShow()
{
  // The layout sizes the dialog to its text row; only the font handle needs taking.
  RefreshFontHandle();
  TextPaintBoxPaint();
}

void TEditTextFrm::keyPressEvent(QKeyEvent* event)
{
  if (event->key() == Qt::Key_F1) {
    HelpBtnClick();
    return;
  }
  // Escape cancels, as QDialog does.
  QDialog::keyPressEvent(event);
}

void TEditTextFrm::HelpBtnClick()
{
  Help::ShowTopic(HelpTopic);
}

void TEditTextFrm::ShowTopicOnMouseMove(QWidget* control)
{
  // A control without the property gives 0 and leaves the present hint. Tag 5, for example,
  // selects Tips[4], the text about the shadow.
  const int tag = control->property(TagProperty).toInt();
  if (tag >= 1 && tag <= static_cast<int>(std::size(Tips)))
    Hints1->setText(QString::fromUtf8(Tips[tag - 1]));
}

// Paints the preview and opens the font dialog for the paint box, and shows the hints for the
// tagged controls. Returning true keeps an event from the widget's own handling.
bool TEditTextFrm::eventFilter(QObject* watched, QEvent* event)
{
  if (watched == TextPaintBox) {
    switch (event->type()) {
    case QEvent::Paint: {
      // After a resize the stored picture no longer fits and is rendered anew. That render
      // requests one more paint, which finds equal sizes and ends the cycle.
      if (Preview.size() != TextPaintBox->size())
        TextPaintBoxPaint();
      QPainter p(TextPaintBox);
      p.drawImage(0, 0, Preview);
      return true;
    }
    case QEvent::MouseButtonDblClick:
      TextFontBtnClick();
      return true;
    default:
      break;
    }
  }
  if (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter) {
    if (auto* w = qobject_cast<QWidget*>(watched))
      ShowTopicOnMouseMove(w);
  }
  return QDialog::eventFilter(watched, event);
}

void TEditTextFrm::TextEditChange()
{
  FontsList->SetPreviewText(Text());
  TextPaintBoxPaint();
}

// Copies the font chosen in Qt's dialog into TextFont field by field; cancelling leaves everything
// as it was. The text colour is not part of that dialog and stays.
void TEditTextFrm::TextFontBtnClick()
{
  QFontDialog dialog(FontHandle, this);
  dialog.setOption(QFontDialog::DontUseNativeDialog);
  if (dialog.exec() != QDialog::Accepted)
    return;
  const QFont chosen = dialog.selectedFont();
  TextFont.Name = chosen.family().toStdString();
  // A QFont holds its size in pixels or in points and gives -1 for the other unit. A font of 35
  // pixels becomes height -35, one set to 14 points goes through SetSize(14).
  if (chosen.pixelSize() > 0)
    TextFont.Height = -chosen.pixelSize();
  else if (chosen.pointSize() > 0)
    TextFont.SetSize(chosen.pointSize());
  // The style is composed anew, so an attribute cleared in the dialog is cleared here too.
  // Underline and strike-out have no button in the text row.
  TextFont.Style = (chosen.bold() ? fsBold : 0u) | (chosen.italic() ? fsItalic : 0u) |
                   (chosen.underline() ? fsUnderline : 0u) |
                   (chosen.strikeOut() ? fsStrikeOut : 0u);
  RefreshFontHandle();
  TextPaintBoxPaint();
  Bold_TextButton->setChecked((TextFont.Style & fsBold) != 0);
  Italic_Font_Button->setChecked((TextFont.Style & fsItalic) != 0);
}

void TEditTextFrm::FontsListChange()
{
  // The text row is built before the preview, so a font change reported in between would find no
  // paint box.
  if (!FontsList || !TextPaintBox)
    return;
  TextFont.Name = FontsList->FontName().toStdString();
  RefreshFontHandle();
  TextPaintBoxPaint();
}

void TEditTextFrm::ComboBoxSizeChange()
{
  const int size = ShortToInt(ComboBoxSize->currentText().toStdString());
  // A size below one point (an empty or half-typed text) keeps the size the font has.
  if (size < 1)
    return;
  // Each keystroke counts: typing 36 applies size 3 first and then size 36.
  TextFont.SetSize(size);
  RefreshFontHandle();
  TextPaintBoxPaint();
}

// Changes one style bit and keeps the others, so switching bold off leaves an underline chosen in
// the font dialog.
void TEditTextFrm::SetStyleBit(unsigned bit, bool on)
{
  TextFont.Style = on ? (TextFont.Style | bit) : (TextFont.Style & ~bit);
  RefreshFontHandle();
  TextPaintBoxPaint();
}

void TEditTextFrm::Bold_TextButtonClick()
{
  SetStyleBit(fsBold, Bold_TextButton->isChecked());
}

void TEditTextFrm::Italic_Font_ButtonClick()
{
  SetStyleBit(fsItalic, Italic_Font_Button->isChecked());
}

// One picker serves four buttons. Each call starts it with the button's present colour and points
// OnColorChange at the handler for that button, so colours go to the button clicked last.
void TEditTextFrm::PickColor(TBitmapButton* button, void (TEditTextFrm::*handler)(TColor))
{
  ColorPicker1->SetColor(button->ButtonColor());
  ColorPicker1->OnColorChange = [this, handler](TColorPicker*, TColor c) { (this->*handler)(c); };
  ColorPicker1->PopupAt(button);
}

void TEditTextFrm::SetTextColorBtnClick()
{
  PickColor(SetTextColorBtn, &TEditTextFrm::ImageColorChange);
}

void TEditTextFrm::SetBgColorClick()
{
  PickColor(SetBgColor, &TEditTextFrm::BackgroundColorChange);
}

void TEditTextFrm::SetShadowClrClick()
{
  PickColor(ShadowColor, &TEditTextFrm::ShadowColorChange);
}

void TEditTextFrm::SetExtrusionColorBtnClick()
{
  PickColor(ExtrusionColor, &TEditTextFrm::ExtrusionColorChange);
}

// The colour is held twice: the button is compared here, while RenderText draws with
// TextFont.Color. Both have to be set together, or a later pick could be taken for no change.
void TEditTextFrm::ImageColorChange(TColor value)
{
  if (value == SetTextColorBtn->ButtonColor())
    return;
  SetTextColorBtn->SetButtonColor(value);
  TextFont.Color = value;
  RefreshFontHandle();
  TextPaintBoxPaint();
}

// Here too the button and BackColor have to stay equal, as RenderText fills with BackColor.
void TEditTextFrm::BackgroundColorChange(TColor value)
{
  if (value == SetBgColor->ButtonColor())
    return;
  SetBgColor->SetButtonColor(value);
  BackColor = value;
  TextPaintBoxPaint();
}

void TEditTextFrm::ShadowColorChange(TColor value)
{
  if (value == ShadowColor->ButtonColor())
    return;
  ShadowColor->SetButtonColor(value);
  // Choosing a new shadow colour switches the shadow on, and through ShadowCheckBoxClick the
  // extrusion off. If the box is already checked, no signal comes, so the repaint below is still
  // needed.
  ShadowCheckBox->setChecked(true);
  TextPaintBoxPaint();
}

void TEditTextFrm::ExtrusionColorChange(TColor value)
{
  if (value == ExtrusionColor->ButtonColor())
    return;
  ExtrusionColor->SetButtonColor(value);
  // As with the shadow, a new colour activates its effect and thereby drops the other one.
  ExtrusionCheckBox->setChecked(true);
  TextPaintBoxPaint();
}

void TEditTextFrm::ShadowCheckBoxClick()
{
  // Unchecking the other box runs its handler inside this call. That one finds a single box
  // checked, only repaints and returns, so the two do not call each other endlessly.
  if (ShadowCheckBox->isChecked() && ExtrusionCheckBox->isChecked())
    ExtrusionCheckBox->setChecked(false);
  TextPaintBoxPaint();
}

void TEditTextFrm::ExtrusionCheckBoxClick()
{
  if (ShadowCheckBox->isChecked() && ExtrusionCheckBox->isChecked())
    ShadowCheckBox->setChecked(false);
  TextPaintBoxPaint();
}

void TEditTextFrm::RepaintText()
{
  TextPaintBoxPaint();
}

void TEditTextFrm::AngleChange()
{
  // Spin box and knob follow each other. If moving the knob reports a change, Angle_KnobChange
  // finds equal values and stops.
  Angle_Knob->SetPosition(Angle->value());
  TextPaintBoxPaint();
}

void TEditTextFrm::Angle_KnobChange()
{
  if (Angle->value() != Angle_Knob->Position())
    Angle->setValue(Angle_Knob->Position());
}

// Gives the extrusion precedence, the same order in which MeasureText lets its width win.
int TEditTextFrm::TextEffect() const
{
  if (ExtrusionCheckBox->isChecked())
    return 3;
  return ShadowCheckBox->isChecked() ? 2 : 1;
}

// The numbers run clockwise from the top left corner; 4, left bottom, is what remains when no
// other button is checked.
int TEditTextFrm::ShadowDirection() const
{
  if (LeftTop->isChecked())
    return 1;
  if (RightTop->isChecked())
    return 2;
  if (RightBottom->isChecked())
    return 3;
  return 4;
}

// Stores the values of both effects, whichever is active, so a frame keeps the width and colour of
// an effect that is switched off.
void TEditTextFrm::StoreTextEffects(TFrame& frame) const
{
  frame.TextEffect = TextEffect();
  frame.ShadowWidth = ShadowWidth->value();
  frame.ShadowDirection = ShadowDirection();
  frame.ShadowColor = ShadowColor->ButtonColor();
  frame.ExtrusionWidth = ExtrusionWidth->value();
  frame.ExtrusionAngle = Angle->value();
  frame.ExtrusionColor = ExtrusionColor->ButtonColor();
}

void TEditTextFrm::LoadTextEffects(const TFrame& frame)
{
  // Effect 1 clears both boxes. The handlers run on these changes and leave at most one box
  // checked, whatever was set before.
  ShadowCheckBox->setChecked(frame.TextEffect == 2);
  ExtrusionCheckBox->setChecked(frame.TextEffect == 3);
  // In the order of the numbers ShadowDirection returns: 3 selects direction[2], right bottom. A
  // number outside 1 to 4 leaves the present choice.
  QRadioButton* direction[] = {LeftTop, RightTop, RightBottom, LeftBottom};
  if (frame.ShadowDirection >= 1 && frame.ShadowDirection <= 4)
    direction[frame.ShadowDirection - 1]->setChecked(true);
  // The spin boxes limit what they are given: widths to 0 to 1000, the angle to 0 to 360.
  ShadowWidth->setValue(frame.ShadowWidth);
  // The colour is set on the button alone; going through ShadowColorChange would switch the effect
  // on.
  ShadowColor->SetButtonColor(frame.ShadowColor);
  ExtrusionWidth->setValue(frame.ExtrusionWidth);
  Angle->setValue(frame.ExtrusionAngle);
  ExtrusionColor->SetButtonColor(frame.ExtrusionColor);
}

// The sums have to match the rectangles RenderText fills. Text with its margin 200 wide and 40
// high gives 204 x 44 with a shadow of width 2, and 200 x 40 without an effect.
void TEditTextFrm::MeasureText(int& width, int& height) const
{
  const QFontMetrics fm(FontHandle);
  width = fm.horizontalAdvance(Text() + QLatin1Char('0'));
  height = fm.height();
  int w = 0;
  if (ShadowCheckBox->isChecked())
    w = ShadowWidth->value();
  if (ExtrusionCheckBox->isChecked())
    w = ExtrusionWidth->value();
  width += 2 * w;
  height += 2 * w;
}

// Fills the background first, then draws the effect copies and last the text itself, so the text
// lies on top. The painter's state is saved and restored for the caller.
void TEditTextFrm::RenderText(QPainter& p, int x, int y) const
{
  p.save();
  p.setRenderHint(QPainter::Antialiasing, false);
  // Without smoothing a pixel takes the background or a pen colour, with no mixed shades at the
  // letter edges.
  p.setRenderHint(QPainter::TextAntialiasing, false);
  p.setFont(FontHandle);
  const QFontMetrics fm(FontHandle);
  const QString text = Text();
  const int cx = fm.horizontalAdvance(text + QLatin1Char('0'));
  const int cy = fm.height();
  const QColor back = ToQColor(BackColor);
  const QColor fore = ToQColor(TextFont.Color);
  bool drawn = false;

  if (ShadowCheckBox->isChecked()) {
    const int w = ShadowWidth->value();
    p.fillRect(x, y, cx + 2 * w, cy + 2 * w, back);
    p.setPen(ToQColor(ShadowColor->ButtonColor()));
    // The text sits at (w, w), and the shadow at 0 or 2w on each axis, so it is shifted by w. With
    // width 2 and right bottom the text starts at (2, 2) and the shadow at (4, 4).
    if (RightBottom->isChecked())
      WriteText(p, fm, x + 2 * w, y + 2 * w, text);
    if (LeftBottom->isChecked())
      WriteText(p, fm, x, y + 2 * w, text);
    if (LeftTop->isChecked())
      WriteText(p, fm, x, y, text);
    if (RightTop->isChecked())
      WriteText(p, fm, x + 2 * w, y, text);
    p.setPen(fore);
    WriteText(p, fm, x + w, y + w, text);
    drawn = true;
  }
  if (ExtrusionCheckBox->isChecked()) {
    const int w = ExtrusionWidth->value();
    p.fillRect(x, y, cx + 2 * w, cy + 2 * w, back);
    p.setPen(ToQColor(ExtrusionColor->ButtonColor()));
    // The text is drawn once in the extrusion colour at each offset; together these copies form
    // the side of the letters.
    for (const TPoint& c : ExtrusionCopies(w, Angle->value()))
      WriteText(p, fm, x + c.X, y + c.Y, text);
    p.setPen(fore);
    WriteText(p, fm, x + w, y + w, text);
    drawn = true;
  }
  // Without an effect there is no border, and the text starts directly in the corner.
  if (!drawn) {
    p.fillRect(x, y, cx, cy, back);
    p.setPen(fore);
    WriteText(p, fm, x, y, text);
  }
  p.restore();
}

// Renders the current settings into a new image and hands it to the paint box; the widget is not
// drawn on here.
void TEditTextFrm::TextPaintBoxPaint()
{
  // Also stops rendering during destruction, when the destructor has left the flag at 1.
  if (Painting == 1)
    return;
  Painting = 1;
  const int h = QFontMetrics(FontHandle).height();
  // A picture of at least one pixel keeps the image valid for the painter, even if the widget has
  // no size.
  QImage picture(TextPaintBox->size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
  // The panel's own colour surrounds the text picture, so its background rectangle shows where the
  // picture ends.
  picture.fill(PicturePanelBig->palette().color(QPalette::Window));
  {
    QPainter p(&picture);
    // Centred by the plain text height: a box 90 high and text 40 high give y = 25. An effect adds
    // its 2w below that, so the picture then reaches further down.
    RenderText(p, 6, (TextPaintBox->height() - h) / 2);
  }
  // The painter has ended with the block above, so the image may be moved.
  Preview = std::move(picture);
  TextPaintBox->update();
  Painting = 0;
}

} // namespace vm
