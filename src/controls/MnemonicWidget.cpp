/*
 * Ties a caption's mnemonic to a Qt shortcut: SetMnemonic grabs the key and keeps its id, 0
 * meaning none, and event calls MnemonicPressed when a shortcut event carries that id.
 */
#include "controls/MnemonicWidget.h"

#include <QKeySequence>
#include <QShortcutEvent>

namespace vm {

void TMnemonicWidget::SetMnemonic(const QString& caption)
{
  if (ShortcutId != 0) {
    releaseShortcut(ShortcutId);
    ShortcutId = 0;
  }
  const QKeySequence key = QKeySequence::mnemonic(caption);
  if (!key.isEmpty())
    ShortcutId = grabShortcut(key);
}

bool TMnemonicWidget::event(QEvent* event)
{
  if (event->type() == QEvent::Shortcut) {
    auto* se = static_cast<QShortcutEvent*>(event);
    if (ShortcutId != 0 && se->shortcutId() == ShortcutId) {
      if (isEnabled())
        MnemonicPressed();
      return true;
    }
  }
  return QWidget::event(event);
}

} // namespace vm
