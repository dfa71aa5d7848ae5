/*
 * Builds a dialog around an editable mock-up of a window, with title, texts, memos, address line
 * and Go button, and moves its contents to and from a set of scene fields. The constructor creates
 * the widgets but leaves WindowBody empty; rows go in there and into OptionsColumn before
 * FinishLayout closes the layouts and installs the event filters. A numeric tag on a widget links
 * it to its tip and, through eventFilter, to the repainting on focus changes. The chosen window
 * font is kept nowhere but in PanelWindow, which hands it down to the widgets inside.
 */
#include "output/ScreensaverWindowFrm.h"

#include "controls/BusyCursor.h"
#include "platform/Help.h"
#include "platform/Shell.h"
#include "platform/StringList.h"

#include <QCheckBox>
#include <QEvent>
#include <QFontDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vm {

namespace {

// Dynamic property with a widget's tag: 1 for the editable texts, 2 for the Go button and its
// check box. A widget without it reads as 0 and has no tip.
const char* const TagProperty = "tipTag";
constexpr int MaxFontSize = 999;

const QColor Teal(0, 128, 128);
const QColor Silver(192, 192, 192);
const QColor Navy(0, 0, 128);
const QColor Lime(0, 255, 0);

void Fill(QWidget* w, QPalette::ColorRole role, const QColor& colour)
{
  QPalette p = w->palette();
  p.setColor(role, colour);
  w->setPalette(p);
  // Without this a child widget would not paint its own background, and the colour set above would
  // not show.
  w->setAutoFillBackground(true);
}

} // namespace

const char* const TScreensaverWindowFrm::DefaultFontName = "Arial";
const char* const TScreensaverWindowFrm::TextTip = "Click on the text and enter your own.";
const char* const TScreensaverWindowFrm::GoTip =
    "This button opens an URL, which you've put into the line on the left of this button. It "
    "can be an URL of your home page.";
const char* const TScreensaverWindowFrm::FontTip =
    "You should make sure that the font you select is actually available on the end users\u2019 "
    "computers. This means that you should use a core Windows system font.";

QString VisibleCaption(const QString& buttonCaption)
{
  return QLatin1Char('"') + buttonCaption + QStringLiteral("\" button visible");
}

TScreensaverWindowFrm::TScreensaverWindowFrm(QWidget* owner, const QString& title,
                                             const char* helpTopic, const char* initialTip)
    : QDialog(owner), HelpTopic(helpTopic)
{
  setWindowTitle(title);
  // This call replaces the whole set of window flags, so the ones wanted are all listed. The
  // fixed-size hint goes with the SetFixedSize constraint in FinishLayout.
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);

  FrameWindow = new QFrame(this);
  Fill(FrameWindow, QPalette::Window, Teal);
  auto* frameLayout = new QVBoxLayout(FrameWindow);
  frameLayout->setContentsMargins(16, 16, 16, 16);
  PanelWindow = new QFrame(FrameWindow);
  PanelWindow->setFrameShape(QFrame::WinPanel);
  PanelWindow->setFrameShadow(QFrame::Raised);
  Fill(PanelWindow, QPalette::Window, Silver);
  // The panel's children inherit these colours, so the mock window keeps its black on silver
  // whatever palette the desktop uses. The copy is taken after Fill so that the silver background
  // stays in it.
  QPalette panel = PanelWindow->palette();
  panel.setColor(QPalette::WindowText, Qt::black);
  panel.setColor(QPalette::ButtonText, Qt::black);
  panel.setColor(QPalette::Button, Silver);
  PanelWindow->setPalette(panel);
  frameLayout->addWidget(PanelWindow);
  QFont windowFont(QString::fromLatin1(DefaultFontName));
  windowFont.setPointSize(DefaultFontSize);
  PanelWindow->setFont(windowFont);

  auto* panelLayout = new QVBoxLayout(PanelWindow);
  panelLayout->setContentsMargins(3, 3, 3, 3);
  EditCaption = MakeText(QString());
  // Only the weight is the title's own: name and size follow the window.
  QFont bold;
  bold.setBold(true);
  EditCaption->setFont(bold);
  // MakeText has already painted this edit, but before EditCaption pointed to it, so PaintText
  // took it for an ordinary text. The second call gives it the title colours.
  PaintText(EditCaption, false);
  panelLayout->addWidget(EditCaption);
  WindowBody = new QVBoxLayout;
  WindowBody->setContentsMargins(8, 8, 8, 8);
  panelLayout->addLayout(WindowBody);

  Memo1 = MakeMemo();
  EditSupport = MakeText(QString());
  EditURL = MakeText(QString());
  // As with the title, only one attribute is set, so the address still follows the family and size
  // of the window font.
  QFont underlined;
  underlined.setUnderline(true);
  EditURL->setFont(underlined);
  Memo2 = MakeMemo();
  ButtonGo = MakeMockButton(QStringLiteral("Go ->"), true);
  SetTag(ButtonGo, 2);

  // The label is built from the button's caption, so ButtonGo must exist by now.
  CheckGoBtn = new QCheckBox(VisibleCaption(ButtonGo->text()), this);
  CheckGoBtn->setChecked(true);
  SetTag(CheckGoBtn, 2);
  ButtonFont = new QPushButton(QStringLiteral("Window Font..."), this);
  OkBtn = new QPushButton(QStringLiteral("&Ok"), this);
  OkBtn->setDefault(true);
  CancelBtn = new QPushButton(QStringLiteral("&Cancel"), this);
  HelpBtn = new QPushButton(QStringLiteral("&Help"), this);
  InstructionLabel =
      new QLabel(QStringLiteral("Click on the texts of the window and type your own. OK keeps "
                                "them with the scene."),
                 this);
  InstructionLabel->setWordWrap(true);
  TipsLabel = new QLabel(QString::fromUtf8(initialTip), this);
  TipsLabel->setWordWrap(true);
  TipsLabel->setFrameShape(QFrame::Panel);
  TipsLabel->setFrameShadow(QFrame::Sunken);
  TipsLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  TipsLabel->setMargin(4);

  OptionsColumn = new QVBoxLayout;
  OptionsColumn->addWidget(CheckGoBtn);

  // clicked is sent for user clicks but not by setChecked, so code that sets the box must call
  // CheckGoBtnClick itself, as LoadFields does.
  connect(CheckGoBtn, &QCheckBox::clicked, this, [this] { CheckGoBtnClick(); });
  connect(ButtonFont, &QPushButton::clicked, this, [this] { ButtonFontClick(); });
  connect(ButtonGo, &QPushButton::clicked, this, [this] { ButtonGoClick(); });
  connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  connect(HelpBtn, &QPushButton::clicked, this, [this] { HelpBtnClick(); });
}

// Call this once, after the last row and the last tagged widget have been added: the buttons are
// placed below what OptionsColumn already holds, and a widget tagged later would get no event
// filter.
void TScreensaverWindowFrm::FinishLayout()
{
  OptionsColumn->addSpacing(8);
  OptionsColumn->addWidget(ButtonFont, 0, Qt::AlignLeft);
  OptionsColumn->addStretch(1);
  for (QPushButton* b : {OkBtn, CancelBtn, HelpBtn})
    OptionsColumn->addWidget(b);

  auto* top = new QHBoxLayout;
  top->addWidget(FrameWindow);
  top->addLayout(OptionsColumn);
  auto* main = new QVBoxLayout(this);
  main->addLayout(top);
  main->addWidget(InstructionLabel);
  main->addWidget(TipsLabel);
  // The dialog always takes its size hint, so it grows or shrinks when the window font changes or
  // the Go button is hidden.
  main->setSizeConstraint(QLayout::SetFixedSize);
  // Reserves three lines plus 12 pixels, 60 with a line spacing of 16, so that changing between
  // tips of up to three lines does not resize the dialog.
  TipsLabel->setMinimumHeight(TipsLabel->fontMetrics().lineSpacing() * 3 + 12);

  // The search is recursive and so also finds the widgets inside the mock window.
  for (QWidget* w : findChildren<QWidget*>())
    if (w->property(TagProperty).isValid())
      w->installEventFilter(this);
  // The mock window opens as the produced one looks; a click into a text starts the editing.
  OkBtn->setFocus();
}

QLineEdit* TScreensaverWindowFrm::MakeText(const QString& text)
{
  auto* edit = new QLineEdit(text, PanelWindow);
  edit->setFrame(false);
  // Text beyond 255 characters is cut, whether it is typed or set by LoadFields.
  edit->setMaxLength(255);
  SetTag(edit, 1);
  PaintText(edit, false);
  return edit;
}

QPlainTextEdit* TScreensaverWindowFrm::MakeMemo()
{
  auto* memo = new QPlainTextEdit(PanelWindow);
  memo->setFrameShape(QFrame::NoFrame);
  memo->setFixedHeight(56);
  SetTag(memo, 1);
  PaintText(memo, false);
  return memo;
}

QPushButton* TScreensaverWindowFrm::MakeMockButton(const QString& caption, bool enabled)
{
  auto* b = new QPushButton(caption, PanelWindow);
  b->setEnabled(enabled);
  // Buttons in a QDialog are auto-default, so Enter on a focused mock button would press it; this
  // leaves Enter to the Ok button.
  b->setAutoDefault(false);
  return b;
}

QHBoxLayout* TScreensaverWindowFrm::SupportRow()
{
  auto* row = new QHBoxLayout;
  row->addWidget(EditSupport);
  row->addWidget(EditURL, 1);
  row->addWidget(ButtonGo);
  return row;
}

const char* TScreensaverWindowFrm::TipForTag(int tag) const
{
  // An unknown tag gives null, and ShowTipOf then leaves the current tip standing.
  return tag == 1 ? TextTip : tag == 2 ? GoTip : nullptr;
}

void TScreensaverWindowFrm::ShowTipOf(QWidget* control)
{
  if (const char* tip = TipForTag(control->property(TagProperty).toInt()))
    TipsLabel->setText(QString::fromUtf8(tip));
}

void TScreensaverWindowFrm::EditCaptionEnter()
{
  PaintText(EditCaption, true);
}

void TScreensaverWindowFrm::EditCaptionExit()
{
  PaintText(EditCaption, false);
}

void TScreensaverWindowFrm::SetTag(QWidget* control, int tag)
{
  control->setProperty(TagProperty, tag);
}

void TScreensaverWindowFrm::PaintText(QWidget* text, bool focused)
{
  const bool title = text == EditCaption;
  QPalette p = text->palette();
  // At rest the title is white on navy and the other texts are black on silver, like a real
  // window; with the focus each becomes black on white, to show that it can be edited.
  p.setColor(QPalette::Base, focused ? QColor(Qt::white) : title ? Navy : Silver);
  p.setColor(QPalette::Text, title && !focused ? QColor(Qt::white) : QColor(Qt::black));
  text->setPalette(p);
}

QString TScreensaverWindowFrm::WindowFontName() const
{
  return PanelWindow->font().family();
}

int TScreensaverWindowFrm::WindowFontSize() const
{
  return PanelWindow->font().pointSize();
}

void TScreensaverWindowFrm::SetWindowFont(const std::string& name, int size)
{
  // Starting from the current font means that an empty name or an unusable size leaves that part
  // unchanged.
  QFont f = PanelWindow->font();
  if (!name.empty())
    f.setFamily(QString::fromStdString(name));
  // QFont reports a point size of -1 for a font sized in pixels; such a value is ignored here, as
  // is one above 999.
  if (size > 0 && size <= MaxFontSize)
    f.setPointSize(size);
  PanelWindow->setFont(f);
}

void TScreensaverWindowFrm::ToLines(const QPlainTextEdit* memo, TStringList& lines)
{
  lines.SetText(memo->toPlainText().toStdString());
}

void TScreensaverWindowFrm::FromLines(const TStringList& lines, QPlainTextEdit* memo)
{
  QStringList text;
  for (int i = 0; i < lines.Count(); ++i)
    text << QString::fromStdString(lines[i]);
  // Line breaks go only between lines, so an empty list gives an empty memo and no blank line is
  // added at the end.
  memo->setPlainText(text.join(QLatin1Char('\n')));
}

void TScreensaverWindowFrm::LoadFields(const TSceneWindowFields& fields)
{
  EditCaption->setText(QString::fromStdString(fields.Caption));
  FromLines(fields.Memo1, Memo1);
  EditSupport->setText(QString::fromStdString(fields.Support));
  EditURL->setText(QString::fromStdString(fields.URL));
  FromLines(fields.Memo2, Memo2);
  CheckGoBtn->setChecked(fields.GoVisible != 0);
  // setChecked does not send clicked, so the Go button has to be brought into line by hand;
  // StoreFields later reads the button and not the box.
  CheckGoBtnClick();
  SetWindowFont(fields.FontName, fields.FontSize);
}

void TScreensaverWindowFrm::StoreFields(const TWindowFields& fields) const
{
  fields.Caption = EditCaption->text().toStdString();
  ToLines(Memo1, fields.Memo1);
  fields.Support = EditSupport->text().toStdString();
  fields.URL = EditURL->text().toStdString();
  ToLines(Memo2, fields.Memo2);
  // isHidden tells whether the button itself was hidden. isVisible would also be false once the
  // dialog has closed, and a visible button would then be stored as 0.
  fields.GoVisible = ButtonGo->isHidden() ? 0 : 1;
  fields.FontName = WindowFontName().toStdString();
  fields.FontSize = WindowFontSize();
}

void TScreensaverWindowFrm::CheckGoBtnClick()
{
  ButtonGo->setVisible(CheckGoBtn->isChecked());
}

bool TScreensaverWindowFrm::RunFontDialog(QFont& font)
{
  // A runner that has been set takes the place of the dialog and answers in the same way: true
  // with the choice in font, false for no change.
  if (FontDialogRunner)
    return FontDialogRunner(font);
  QFontDialog dialog(font, this);
  dialog.setOption(QFontDialog::DontUseNativeDialog);
  if (dialog.exec() != QDialog::Accepted)
    return false;
  // font is written only after acceptance, so a cancelled dialog leaves the caller's value alone.
  font = dialog.selectedFont();
  return true;
}

void TScreensaverWindowFrm::ButtonFontClick()
{
  QFont font = PanelWindow->font();
  if (RunFontDialog(font))
    SetWindowFont(font.family().toStdString(), font.pointSize());
}

void TScreensaverWindowFrm::ButtonGoClick()
{
  // The address comes from the scene file: only a web address is opened.
  TBusyCursor busy;
  ShellOpenWebAddress(EditURL->text().trimmed().toStdString());
}

void TScreensaverWindowFrm::OkBtnClick()
{
  accept();
}

void TScreensaverWindowFrm::HelpBtnClick()
{
  Help::ShowTopic(HelpTopic);
}

bool TScreensaverWindowFrm::eventFilter(QObject* watched, QEvent* event)
{
  auto* w = qobject_cast<QWidget*>(watched);
  const int tag = watched->property(TagProperty).toInt();
  if (w && tag > 0) {
    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::MouseMove:
      MouseOver(w);
      break;
    case QEvent::FocusIn:
      // The title also carries tag 1, so it must be tested before the tag or it would be handled
      // as an ordinary text.
      if (w == EditCaption)
        EditCaptionEnter();
      else if (tag == 1)
        OtherTextEnter(w);
      break;
    case QEvent::FocusOut:
      if (w == EditCaption)
        EditCaptionExit();
      else if (tag == 1)
        OtherTextExit(w);
      break;
    default:
      break;
    }
  }
  // The filter only watches: the tips and colours are side effects, and the base class decides
  // whether the event goes on to the widget.
  return QDialog::eventFilter(watched, event);
}

void TScreensaverWindowFrm::keyPressEvent(QKeyEvent* event)
{
  if (event->key() == Qt::Key_F1) {
    HelpBtnClick();
    // Accepting the key stops F1 from travelling on to the owner, which might answer it too.
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void TScreensaverWindowFrm::showEvent(QShowEvent* event)
{
  // The dialog takes the font of its owner's window. The mock window keeps its own, because family
  // and size are set explicitly on PanelWindow.
  if (parentWidget())
    setFont(parentWidget()->window()->font());
  // Lime tips, unless the desktop writes light text on dark faces.
  const bool blackText = palette().color(QPalette::WindowText) == QColor(Qt::black);
  Fill(TipsLabel, QPalette::Window, blackText ? Lime : palette().color(QPalette::Button));
  QDialog::showEvent(event);
}

} // namespace vm
