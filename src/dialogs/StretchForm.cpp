/*
 * Asks for a size through the shared size controls and hands it back in ResultWidth and
 * ResultHeight. Showing the dialog loads the base and the starting size into Size, whose rules
 * keep pixels and percents in step during editing. OkBtnClick stores the result before accepting,
 * while Cancel leaves the caller's values as they were. Set those values after construction,
 * because FormCreate resets them to 1.
 */
#include "dialogs/StretchForm.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace vm {

TStretchForm::TStretchForm(QWidget* parent) : QDialog(parent)
{
  setWindowTitle(QStringLiteral("Resize"));
  TSizeControls size = NewSizeControls(this, 65000, QStringLiteral("Maintain aspect ratio"));
  PercentOfStretch = size.PercentOfStretch;
  PercentOfHeight = size.PercentOfHeight;
  WidthPixels = size.WidthPixels;
  HeightPixels = size.HeightPixels;
  MaintainRatio = size.MaintainRatio;
  // The spins' handlers hold a plain pointer to this object; left in the local variable, it would
  // be destroyed when the constructor ends.
  Size = std::move(size.Spins);

  TypeOfResizeRadio = new QGroupBox(QStringLiteral(" Resample Process: "), this);
  AntiAliasRadio = new QRadioButton(QStringLiteral("Anti-Alias"), TypeOfResizeRadio);
  StretchTruncateRadio = new QRadioButton(QStringLiteral("Stretch/Truncate"), TypeOfResizeRadio);
  ResizeGroup = new QButtonGroup(this);
  ResizeGroup->addButton(AntiAliasRadio, 0);
  ResizeGroup->addButton(StretchTruncateRadio, 1);
  auto* radios = new QHBoxLayout(TypeOfResizeRadio);
  radios->addWidget(AntiAliasRadio);
  radios->addWidget(StretchTruncateRadio);
  TypeOfResizeRadio->hide();

  OkBtn = new QPushButton(QStringLiteral("&Ok"), this);
  OkBtn->setDefault(true);
  CancelBtn = new QPushButton(QStringLiteral("&Cancel"), this);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(OkBtn);
  buttons->addWidget(CancelBtn);
  auto* all = new QVBoxLayout(this);
  all->addLayout(size.Grid);
  all->addWidget(TypeOfResizeRadio);
  all->addStretch();
  all->addLayout(buttons);
  resize(264, 187);

  connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  FormCreate();
}

TStretchForm::~TStretchForm() = default;

void TStretchForm::FormCreate()
{
  ResultWidth = 1;
  ResultHeight = 1;
  AntiAliasRadio->setChecked(true);
}

int TStretchForm::TypeOfResizeIndex() const
{
  return ResizeGroup->checkedId();
}

void TStretchForm::SetTypeOfResizeIndex(int index)
{
  // An index other than 0 or 1 finds no button and leaves the choice as it is.
  if (QAbstractButton* b = ResizeGroup->button(index))
    b->setChecked(true);
}

void TStretchForm::showEvent(QShowEvent* event)
{
  FormShow();
  QDialog::showEvent(event);
}

void TStretchForm::FormShow()
{
  // The base has to be in place first, because the percents are worked out from it: a width of 200
  // on a base of 400 shows as 50 %.
  Size->SetBase(BaseWidth, BaseHeight);
  Size->ShowSize(ResultWidth, ResultHeight);
  if (parentWidget())
    setFont(parentWidget()->font());
}

void TStretchForm::PercentOfStretchChange()
{
  // The spin's own signal reaches Size directly; this runs the same rule when called on the form.
  Size->PercentOfStretchChange();
}

void TStretchForm::PercentOfHeightChange()
{
  Size->PercentOfHeightChange();
}

void TStretchForm::WidthPixelsChange()
{
  Size->WidthPixelsChange();
}

void TStretchForm::HeightPixelsChange()
{
  Size->HeightPixelsChange();
}

void TStretchForm::OkBtnClick()
{
  ResultWidth = WidthPixels->value();
  ResultHeight = HeightPixels->value();
  accept();
}

} // namespace vm
