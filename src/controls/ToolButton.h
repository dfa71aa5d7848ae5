#pragma once

#include <QStyle>
#include <QToolButton>

namespace vm {

// A flat tool button showing a standard icon, with its hint as text and tool tip.
QToolButton* ToolButton(QWidget* parent, const QString& hint, QStyle::StandardPixmap icon);

} // namespace vm
