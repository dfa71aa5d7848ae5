/*
 * Shows a request as a modal QMessageBox and translates both ways: flags become an icon and Qt
 * buttons, and the clicked button becomes an ID result. The list of choices built from the button
 * flags ties this together, giving the button set, the default button and the result.
 */
#include "platform/widgets/QtMessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace vm {

int TQtMessageBox::Show(const TMessageBoxRequest& request)
{
  QMessageBox box(QApplication::activeWindow());
  box.setWindowTitle(QString::fromStdString(request.Caption));
  // The callers break lines with CR, as the system box does; Qt breaks them at LF.
  QString text = QString::fromStdString(request.Text);
  // Pairs go first; otherwise each "\r\n" would turn into two line breaks.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
      .replace(QLatin1Char('\r'), QLatin1Char('\n'));
  box.setText(text);
  switch (request.Icon()) {
  case MB_ICONERROR:
    box.setIcon(QMessageBox::Critical);
    break;
  case MB_ICONQUESTION:
    box.setIcon(QMessageBox::Question);
    break;
  case MB_ICONWARNING:
    box.setIcon(QMessageBox::Warning);
    break;
  case MB_ICONINFORMATION:
    box.setIcon(QMessageBox::Information);
    break;
  default:
    break;
  }
  struct Choice {
    QMessageBox::StandardButton Button;
    int Result;
  };
  std::vector<Choice> choices;
  switch (request.Buttons()) {
  case MB_OKCANCEL:
    choices = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
    break;
  case MB_ABORTRETRYIGNORE:
    choices = {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY},
               {QMessageBox::Ignore, IDIGNORE}};
    break;
  case MB_YESNOCANCEL:
    choices = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
    break;
  case MB_YESNO:
    choices = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
    break;
  case MB_RETRYCANCEL:
    choices = {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}};
    break;
  default:
    // Any other button value gets a single OK.
    choices = {{QMessageBox::Ok, IDOK}};
  }
  QMessageBox::StandardButtons buttons;
  for (const auto& c : choices)
    buttons |= c.Button;
  box.setStandardButtons(buttons);
  // The default is a position in choices: MB_YESNO with MB_DEFBUTTON2 gives index 1, No. A
  // position past the end, such as the third of two buttons, sets no default.
  std::size_t def = (request.Flags & MB_DEFBUTTON3) ? 2 : (request.Flags & MB_DEFBUTTON2) ? 1 : 0;
  if (def < choices.size())
    box.setDefaultButton(choices[def].Button);
  const auto clicked = static_cast<QMessageBox::StandardButton>(box.exec());
  for (const auto& c : choices)
    if (c.Button == clicked)
      return c.Result;
  // Closed with Escape or the window's close box.
  for (const auto& c : choices)
    if (c.Result == IDCANCEL || c.Result == IDNO)
      return c.Result;
  // Without a Cancel or No choice the first one counts, such as IDOK for a box with OK alone.
  return choices.front().Result;
}

} // namespace vm
