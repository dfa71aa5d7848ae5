/*
 * Builds a dialog with two radio buttons, a green explanatory note under each, and Ok and Cancel.
 * The constructor does all the layout and wiring. Afterwards the radio buttons alone hold the
 * answer: ItemIndex and SetItemIndex translate between their checked state and a number, so a
 * caller can preset the choice before showing the dialog and read it once it is accepted.
 */
#include "editor/sprite/NativeImageFrm.h"

#include "platform/widgets/WindowPlacement.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace vm {

namespace {

// The parent owns the label, so callers need not delete it. Wrapping makes its height depend on
// the width it is given.
QLabel* Note(const QString& text, QWidget* parent)
{
  auto* label = new QLabel(text, parent);
  label->setWordWrap(true);
  label->setStyleSheet(QStringLiteral("color: green"));
  return label;
}

} // namespace

TNativeImageFrm::TNativeImageFrm(QWidget* parent) : QDialog(parent)
{
  setWindowTitle(QStringLiteral("Frame sequence"));
  auto* layout = new QVBoxLayout(this);
  auto* text = new QLabel(QStringLiteral("The file contains a frame sequence. You can add the "
                                         "entire file to the animation or a part of file as "
                                         "separate frames."),
                          this);
  text->setWordWrap(true);
  layout->addWidget(text);
  OpenAs_RadioGroup = new QGroupBox(QStringLiteral(" Open as: "), this);
  auto* group = new QVBoxLayout(OpenAs_RadioGroup);
  EntireFile = new QRadioButton(QStringLiteral("&Entire file"), OpenAs_RadioGroup);
  SeparateFrames = new QRadioButton(QStringLiteral("&Separate frames"), OpenAs_RadioGroup);
  group->addWidget(EntireFile);
  group->addWidget(Note(QStringLiteral("Adding the entire file reduces size of animation because "
                                       "usually movie file has compressed size."),
                        OpenAs_RadioGroup));
  group->addWidget(SeparateFrames);
  group->addWidget(Note(QStringLiteral("Opening separate frames allows you delete frames, resize, "
                                       "move them etc."),
                        OpenAs_RadioGroup));
  // Both buttons are children of the group box, so Qt keeps them exclusive; checking one here
  // means an answer exists from the start.
  EntireFile->setChecked(true);
  layout->addWidget(OpenAs_RadioGroup);
  auto* buttons = new QDialogButtonBox(this);
  // The role, not the caption, decides whether a click raises accepted or rejected.
  QPushButton* ok = buttons->addButton(QStringLiteral("&Ok"), QDialogButtonBox::AcceptRole);
  buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
  ok->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  resize(306, 238);
  // The notes wrap at the dialog's width; it grows until they are whole.
  KeepWindowWhole(this, QSize(306, 238));
  // Follows the sizing, because a centred position depends on the window's size.
  CentreWindow(this);
  SettlePlacement(this);
}

int TNativeImageFrm::ItemIndex() const
{
  return SeparateFrames->isChecked() ? 1 : 0;
}

// Any index other than 1 selects the entire file: after SetItemIndex(7), ItemIndex returns 0.
void TNativeImageFrm::SetItemIndex(int index)
{
  (index == 1 ? SeparateFrames : EntireFile)->setChecked(true);
}

} // namespace vm
