/*
 * Shows facts about an animation as rows of caption and value, with one OK button. The constructor
 * builds the value labels empty; whoever opens the dialog writes their texts, and showing it takes
 * over the parent's font.
 */
#include "dialogs/InfoForm.h"

#include "dialogs/DialogKeys.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vm {

TInfoForm::TInfoForm(QWidget* parent) : QDialog(parent)
{
  setWindowTitle(QStringLiteral("Animation Info"));
  auto* form = new QFormLayout;
  // Adds a caption with an empty value label beside it and returns the label, so the order of the
  // calls below is the order of the rows.
  auto row = [&](const char* caption) {
    auto* value = new QLabel(this);
    form->addRow(QString::fromLatin1(caption), value);
    return value;
  };
  NameLabel = row("Name:");
  FileNameLabel = row("File name:");
  WidthLabel = row("Width:");
  HeightLabel = row("Height:");
  SizeInMemoryLabel = row("Size in memory:");
  ScreenSaverSize_Label = row("Screen saver size:");
  OriginalFileSizeLabel = row("File size:");
  ColorsLabel = row("Colors:");
  VersionLabel = row("Version:");
  ChangedLabel = new QLabel(this);
  // Added without a caption, so it spans both columns.
  form->addRow(ChangedLabel);
  OkBtn = new QPushButton(QStringLiteral("&Ok"), this);
  OkBtn->setDefault(true);
  connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(OkBtn);
  auto* all = new QVBoxLayout(this);
  all->addLayout(form);
  all->addLayout(buttons);
}

void TInfoForm::showEvent(QShowEvent* event)
{
  FormShow();
  QDialog::showEvent(event);
}

void TInfoForm::FormShow()
{
  if (parentWidget())
    setFont(parentWidget()->font());
}

void TInfoForm::keyPressEvent(QKeyEvent* event)
{
  // DialogKeyPress sees the key first; only a key it does not handle goes on to QDialog.
  if (!DialogKeyPress(*this, *event))
    QDialog::keyPressEvent(event);
}

} // namespace vm
