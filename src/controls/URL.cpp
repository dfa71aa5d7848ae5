/*
 * Dresses a read-only line edit as a link; a left release inside it runs Click, which calls
 * OnClick and then opens the text as a URL.
 */
#include "controls/URL.h"

#include "controls/BusyCursor.h"
#include "platform/Shell.h"

#include <QMouseEvent>
#include <QPalette>

namespace vm {

TURL::TURL(QWidget* parent) : QLineEdit(parent)
{
  QFont f = font();
  f.setUnderline(true);
  setFont(f);
  setFrame(false);
  setReadOnly(true);
  setFocusPolicy(Qt::NoFocus);
  QPalette p = palette();
  p.setColor(QPalette::Text, Qt::blue);
  if (parent)
    p.setColor(QPalette::Base, parent->palette().color(QPalette::Window));
  setPalette(p);
  // The qualifier is needed: the member of the same name hides the function.
  BrowserCommand = vm::BrowserCommand();
  if (!BrowserCommand.empty())
    setCursor(Qt::PointingHandCursor);
}

void TURL::Click()
{
  // Runs before the text is read, so the callback can still change it.
  if (OnClick)
    OnClick();
  if (BrowserCommand.empty() || text().isEmpty())
    return;
  const TBusyCursor busy;
  ShellOpenUrl(text().toStdString());
}

void TURL::mouseReleaseEvent(QMouseEvent* event)
{
  QLineEdit::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
    Click();
}

} // namespace vm
