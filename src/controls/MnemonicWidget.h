#pragma once

#include <QString>
#include <QWidget>

namespace vm {

// A control whose caption's "&" letter, with Alt, acts as a click.
class TMnemonicWidget : public QWidget {
public:
  using QWidget::QWidget;

protected:
  // Grabs the caption's mnemonic in place of the previous one (none without a "&" letter).
  void SetMnemonic(const QString& caption);
  // The mnemonic was pressed while the control is enabled.
  virtual void MnemonicPressed() = 0;
  bool event(QEvent* event) override;

private:
  int ShortcutId = 0;
};

} // namespace vm
