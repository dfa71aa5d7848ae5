/*
 * Builds a frameless window that stays on top and never takes the focus, filled by one label in a
 * large bold font.
 */
#include "controls/PForm.h"

#include "controls/ControlColors.h"
#include "platform/Graphics.h"

#include <QLabel>

namespace vm {

TPForm::TPForm(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowDoesNotAcceptFocus)
{
  setAttribute(Qt::WA_ShowWithoutActivating);
  Panel1 = new QLabel(this);
  Panel1->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  Panel1->setMargin(6);
  Panel1->setAutoFillBackground(true);
  QPalette pal = Panel1->palette();
  pal.setColor(QPalette::Window, ControlColor(clWindow));
  Panel1->setPalette(pal);
  TFont font;
  font.Height = -32;
  font.Style = fsBold;
  Panel1->setFont(font.ToQFont());
}

void TPForm::SetFace(const QString& family)
{
  // Starting from the current font keeps the size and bold style; only the family changes.
  QFont f = Panel1->font();
  f.setFamily(family);
  Panel1->setFont(f);
}

QString TPForm::Face() const
{
  return Panel1->font().family();
}

void TPForm::resizeEvent(QResizeEvent*)
{
  // No layout manages the label, so it has to follow the window's size here.
  Panel1->setGeometry(rect());
}

} // namespace vm
