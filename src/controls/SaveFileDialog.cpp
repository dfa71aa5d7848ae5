#include "controls/SaveFileDialog.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QStringList>

namespace vm {

TSaveFileDialog::TSaveFileDialog(QWidget* owner, const QString& caption)
    : QFileDialog(owner, caption)
{
  setOption(QFileDialog::DontUseNativeDialog);
  setAcceptMode(QFileDialog::AcceptSave);
  setFileMode(QFileDialog::AnyFile);
  // The dialog's own question would name the chosen file, not the written one: ask below.
  setOption(QFileDialog::DontConfirmOverwrite);
}

QString TSaveFileDialog::Execute(TNameRule rule)
{
  Rule = std::move(rule);
  Target.clear();
  const int result = exec();
  Rule = {};
  return result == QDialog::Accepted ? Target : QString();
}

void TSaveFileDialog::accept()
{
  // The chosen name carries the default suffix already.
  const QStringList chosen = selectedFiles();
  if (chosen.isEmpty() || chosen.front().isEmpty() || QFileInfo(chosen.front()).isDir()) {
    QFileDialog::accept(); // opens a typed folder, or does nothing
    return;
  }
  const QString target = Rule ? Rule(chosen.front()) : chosen.front();
  if (target.isEmpty())
    return;
  const QFileInfo written(target);
  if (written.exists() &&
      QMessageBox::warning(
          this, windowTitle(),
          QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(written.fileName()),
          QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
    return;
  Target = target;
  QFileDialog::accept();
}

} // namespace vm
