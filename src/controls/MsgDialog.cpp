/*
 * Builds a fixed-size modal message box and runs it through one reusable cycle. ShowText stores
 * the message and enters exec; showing the window then runs FormShow, which sets the font, centres
 * the box and decides on the scroll bar. Buttons, keys and the window's close button all end in
 * done, which closes the box and restores the default buttons. Settings made with SetButtons or
 * ShowNeverAskOption therefore last for one showing and must be made again before the next.
 */
#include "controls/MsgDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStyle>

namespace vm {

namespace {

constexpr int FormWidth = 420;
constexpr int FormHeight = 210;
constexpr int PanelHeight = 58;

struct TButtonKind {
  const char* Caption;
  TColor Light;
};

// Kinds 1..5 of SetButtons; 0 hides, other values leave the button alone.
const TButtonKind ButtonKinds[] = {
    {"Ok", RGB(0, 255, 0)},  {"Cancel", RGB(255, 0, 0)}, {"Help", RGB(0, 0, 128)},
    {"Yes", RGB(0, 255, 0)}, {"No", RGB(255, 0, 0)},
};

void ApplyKind(TBlackBitButton* btn, int kind)
{
  if (kind == TMsgDialog::bkHidden) {
    btn->hide();
    return;
  }
  // An unknown kind returns before the table is read, so the index below stays within 0 to 4.
  if (kind < TMsgDialog::bkOk || kind > TMsgDialog::bkNo)
    return;
  // Kinds start at 1 and the table at 0: bkYes, 4, reads entry 3.
  const TButtonKind& k = ButtonKinds[kind - 1];
  btn->SetCaption(QString::fromLatin1(k.Caption));
  btn->SetOnColor(k.Light);
  btn->SetOffColor(k.Light);
  btn->show();
}

} // namespace

QStringList SplitMessageLines(const QString& text)
{
  QStringList lines{QString()};
  for (QChar ch : text) {
    if (ch == QChar(13))
      lines.append(QString());
    else
      lines.last().append(ch);
  }
  return lines;
}

TMsgDialog::TMsgDialog(QWidget* parent) : QDialog(parent)
{
  setWindowTitle(QStringLiteral("Error"));
  setFixedSize(FormWidth, FormHeight);
  setModal(true);

  Picture = new QLabel(this);
  Picture->setGeometry(12, 12, 32, 32);
  Picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));

  MessageTxt = new QPlainTextEdit(this);
  MessageTxt->setGeometry(56, 12, FormWidth - 56 - 12, FormHeight - PanelHeight - 20);
  MessageTxt->setReadOnly(true);
  MessageTxt->setFrameShape(QFrame::NoFrame);
  MessageTxt->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  MessageTxt->setBackgroundRole(QPalette::Window);
  MessageTxt->viewport()->setBackgroundRole(QPalette::Window);
  // Without the filter the memo would receive Enter, Escape and F1 itself while it has the focus.
  MessageTxt->installEventFilter(this);

  BottomPanel = new QWidget(this);
  BottomPanel->setGeometry(0, FormHeight - PanelHeight, FormWidth, PanelHeight);

  HelpBtn = new TBlackBitButton(BottomPanel);
  HelpBtn->move(10, 12);
  CancelBtn = new TBlackBitButton(BottomPanel);
  CancelBtn->move(FormWidth - CancelBtn->width() - 10, 12);
  OkBtn = new TBlackBitButton(BottomPanel);
  OkBtn->move(CancelBtn->x(), 12);
  ApplyKind(OkBtn, bkOk);
  ApplyKind(HelpBtn, bkHelp);
  ApplyKind(CancelBtn, bkCancel);
  // ApplyKind has just shown the button; hiding it gives the same Ok and Help state that FormClose
  // restores.
  CancelBtn->hide();

  AskBevel = new QFrame(BottomPanel);
  AskBevel->setFrameStyle(QFrame::Box | QFrame::Sunken);
  AskBevel->setGeometry(84, 8, 180, 43);
  AskBevel->hide();
  NeverAsk = new QCheckBox(QStringLiteral("&Never show this note"), BottomPanel);
  NeverAsk->setGeometry(92, 18, 166, 22);
  NeverAsk->installEventFilter(this);
  NeverAsk->hide();

  connect(OkBtn, &TBlackBitButton::clicked, this, [this] { OkBtnClick(); });
  connect(CancelBtn, &TBlackBitButton::clicked, this, [this] { CancelBtnClick(); });
  connect(HelpBtn, &TBlackBitButton::clicked, this, [this] { HelpBtnClick(); });
}

void TMsgDialog::SetButtons(int okKind, int cancelKind, int helpKind)
{
  ApplyKind(OkBtn, okKind);
  ApplyKind(CancelBtn, cancelKind);
  ApplyKind(HelpBtn, helpKind);
  // Ok sits 2 pixels left of a visible Cancel, or takes Cancel's place when that is hidden.
  if (cancelKind != bkHidden)
    OkBtn->move(CancelBtn->x() - OkBtn->width() - 2, OkBtn->y());
  else
    OkBtn->move(CancelBtn->x(), OkBtn->y());
}

void TMsgDialog::ShowNeverAskOption(bool neverAsk)
{
  NeverAsk->setChecked(neverAsk);
  NeverAsk->show();
  AskBevel->show();
}

int TMsgDialog::ShowText(const QString& caption, const QString& text)
{
  setWindowTitle(caption);
  // Stored before exec, because FormShow measures these lines while the box is being shown.
  MemoLines = SplitMessageLines(text);
  // The memo shows a lone LF as nothing, so it must not break the displayed line.
  QStringList shown = MemoLines;
  for (QString& line : shown)
    line.remove(QChar(10));
  // For "A", CR, LF, "B" the split gives "A" and LF + "B"; with the LF removed, the memo shows two
  // lines and no blank one between them.
  MessageTxt->setPlainText(shown.join(QChar(10)));
  return exec();
}

void TMsgDialog::showEvent(QShowEvent* event)
{
  FormShow();
  QDialog::showEvent(event);
}

void TMsgDialog::FormShow()
{
  const QWidget* main = parentWidget() ? parentWidget()->window() : nullptr;
  // The font is set before the memo is measured, since child widgets inherit it.
  setFont(main ? main->font() : QApplication::font());
  if (QScreen* s = screen())
    move(s->availableGeometry().center() - QPoint(width() / 2, height() / 2));

  // A rough count of the wrapped lines decides whether the memo needs its scroll bar.
  const QFontMetrics fm(MessageTxt->font());
  const int memoWidth = std::max(1, MessageTxt->width());
  long long shownLines = 0;
  for (const QString& line : MemoLines)
    shownLines += fm.horizontalAdvance(line) / memoWidth + 1;
  const bool needsBar = MessageTxt->height() < shownLines * fm.height();
  MessageTxt->setVerticalScrollBarPolicy(needsBar ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

void TMsgDialog::keyPressEvent(QKeyEvent* event)
{
  switch (event->key()) {
  case Qt::Key_Return:
  case Qt::Key_Enter:
    // The result follows the button's place, not its caption: a box with Yes and No also returns
    // mrOk or mrCancel.
    done(mrOk);
    return;
  case Qt::Key_Escape:
    done(mrCancel);
    return;
  case Qt::Key_F1:
    HelpBtnClick();
    return;
  default:
    QDialog::keyPressEvent(event);
  }
}

bool TMsgDialog::eventFilter(QObject* watched, QEvent* event)
{
  // The form sees the keys before its controls do.
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_F1:
      keyPressEvent(key);
      // Returning true keeps the key from the memo or check box, so it is not handled twice.
      return true;
    default:
      break;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TMsgDialog::OkBtnClick()
{
  done(mrOk);
}

void TMsgDialog::CancelBtnClick()
{
  done(mrCancel);
}

void TMsgDialog::HelpBtnClick()
{
  if (OnHelp)
    OnHelp("HelpID_5");
}

void TMsgDialog::reject()
{
  // Qt calls reject when the window is closed from its title bar, so that counts as Cancel too.
  done(mrCancel);
}

void TMsgDialog::done(int result)
{
  // The window is hidden first, so the buttons change out of sight. FormClose still runs before
  // exec returns to the caller.
  QDialog::done(result);
  FormClose();
}

void TMsgDialog::FormClose()
{
  SetButtons(bkOk, bkHidden, bkHelp);
  NeverAsk->hide();
  AskBevel->hide();
}

} // namespace vm
