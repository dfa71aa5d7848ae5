#pragma once

// The builder's save dialog. A command that writes under another name than the one chosen (an
// extension put on or replaced) gives its rule, and the overwrite question names the file that
// will really be written; declining it keeps the dialog open for another name.

#include <QFileDialog>
#include <QString>
#include <functional>

namespace vm {

class TSaveFileDialog : public QFileDialog {
  Q_OBJECT
public:
  // The file a command writes for the chosen name.
  using TNameRule = std::function<QString(const QString& chosen)>;

  explicit TSaveFileDialog(QWidget* owner, const QString& caption = QString());

  // Runs the dialog modally; the file to write, empty when cancelled.
  QString Execute(TNameRule rule = {});

  void accept() override;

private:
  TNameRule Rule;
  QString Target;
};

} // namespace vm
