/*
 * Builds a button owned by its parent, which must not be null: its style supplies the icon.
 */
#include "controls/ToolButton.h"

namespace vm {

QToolButton* ToolButton(QWidget* parent, const QString& hint, QStyle::StandardPixmap icon)
{
  auto* b = new QToolButton(parent);
  b->setToolTip(hint);
  b->setText(hint);
  b->setIcon(parent->style()->standardIcon(icon));
  b->setAutoRaise(true);
  return b;
}

} // namespace vm
