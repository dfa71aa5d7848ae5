/*
 * Asks for a new picture size, in pixels or in percent. All four spin boxes pass their changes to
 * one TSizeSpins, which also holds the aspect ratio box. The caller sets the base and result sizes
 * after construction and before showing the dialog, because showing it fills the boxes from them.
 * Ok writes the pixel values back into the results, while Cancel leaves them alone.
 */
#include "editor/dialogs/StretchForm.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace vm {

TStretchForm::TStretchForm(QWidget* parent) : QDialog(parent)
{
  setWindowTitle(QStringLiteral("Resize"));
  // The lower limit of 1 in all four boxes keeps a side from becoming zero.
  PercentOfStretch = NewSizeSpin(this, 1, 10000, 100);
  PercentOfHeight = NewSizeSpin(this, 1, 10000, 100);
  WidthPixels = NewSizeSpin(this, 1, 65000, 1);
  HeightPixels = NewSizeSpin(this, 1, 65000, 1);
  MaintainRatio = new QCheckBox(QStringLiteral("Maintain aspect ratio"), this);
  MaintainRatio->setChecked(true);
  // Needs the five controls above and must exist before the connections below, as their handlers
  // use it unchecked.
  Size = std::make_unique<TSizeSpins>(WidthPixels, HeightPixels, PercentOfStretch, PercentOfHeight,
                                      MaintainRatio);

  TypeOfResizeRadio = new QGroupBox(QStringLiteral(" Resample Process: "), this);
  AntiAliasRadio = new QRadioButton(QStringLiteral("Anti-Alias"), TypeOfResizeRadio);
  StretchTruncateRadio = new QRadioButton(QStringLiteral("Stretch/Truncate"), TypeOfResizeRadio);
  ResizeGroup = new QButtonGroup(this);
  // These ids are the values that TypeOfResizeIndex and SetTypeOfResizeIndex deal in: 0 for
  // Anti-Alias, 1 for Stretch/Truncate.
  ResizeGroup->addButton(AntiAliasRadio, 0);
  ResizeGroup->addButton(StretchTruncateRadio, 1);
  auto* radios = new QHBoxLayout(TypeOfResizeRadio);
  radios->addWidget(AntiAliasRadio);
  radios->addWidget(StretchTruncateRadio);
  // Hidden explicitly, the group stays out of sight when the dialog opens; a caller that offers
  // the choice has to show it.
  TypeOfResizeRadio->hide();

  OkBtn = new QPushButton(QStringLiteral("&Ok"), this);
  OkBtn->setDefault(true);
  CancelBtn = new QPushButton(QStringLiteral("&Cancel"), this);

  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(QStringLiteral("Width:"), this), 0, 0);
  grid->addWidget(PercentOfStretch, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("%"), this), 0, 2);
  grid->addWidget(WidthPixels, 0, 3);
  grid->addWidget(new QLabel(QStringLiteral("pixels"), this), 0, 4);
  grid->addWidget(new QLabel(QStringLiteral("Height:"), this), 1, 0);
  grid->addWidget(PercentOfHeight, 1, 1);
  grid->addWidget(new QLabel(QStringLiteral("%"), this), 1, 2);
  grid->addWidget(HeightPixels, 1, 3);
  grid->addWidget(new QLabel(QStringLiteral("pixels"), this), 1, 4);
  grid->addWidget(MaintainRatio, 2, 0, 1, 5);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(OkBtn);
  buttons->addWidget(CancelBtn);
  auto* all = new QVBoxLayout(this);
  all->addLayout(grid);
  all->addWidget(TypeOfResizeRadio);
  all->addStretch();
  all->addLayout(buttons);
  resize(264, 187);

  // Connected last, so setting up the boxes above triggers no recalculation.
  connect(PercentOfStretch, &QSpinBox::valueChanged, this, [this] { PercentOfStretchChange(); });
  connect(PercentOfHeight, &QSpinBox::valueChanged, this, [this] { PercentOfHeightChange(); });
  connect(WidthPixels, &QSpinBox::valueChanged, this, [this] { WidthPixelsChange(); });
  connect(HeightPixels, &QSpinBox::valueChanged, this, [this] { HeightPixelsChange(); });
  connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  FormCreate();
}

TStretchForm::~TStretchForm() = default;

void TStretchForm::FormCreate()
{
  // Placeholders only: the constructor ends with this call, so sizes set by the caller afterwards
  // are kept.
  ResultWidth = 1;
  ResultHeight = 1;
  AntiAliasRadio->setChecked(true);
}

int TStretchForm::TypeOfResizeIndex() const
{
  // Would be -1 with no button checked, but FormCreate checks the first one, so a new dialog gives
  // 0.
  return ResizeGroup->checkedId();
}

void TStretchForm::SetTypeOfResizeIndex(int index)
{
  // An index other than 0 or 1 finds no button and leaves the choice unchanged.
  if (QAbstractButton* b = ResizeGroup->button(index))
    b->setChecked(true);
}

void TStretchForm::showEvent(QShowEvent* event)
{
  // The boxes are filled before the base class handles the event, and again at each later showing,
  // so a reused dialog starts from its current results.
  FormShow();
  QDialog::showEvent(event);
}

void TStretchForm::FormShow()
{
  Size->SetBase(BaseWidth, BaseHeight);
  Size->ShowSize(ResultWidth, ResultHeight);
  if (parentWidget())
    setFont(parentWidget()->font());
}

void TStretchForm::PercentOfStretchChange()
{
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
  // Only the pixel boxes count for the result; the percentages are not handed back.
  ResultWidth = WidthPixels->value();
  ResultHeight = HeightPixels->value();
  accept();
}

} // namespace vm
