#pragma once

// What a user sees of a window: every caption whole in the window's font, the window inside the
// screen's available area. The checks look at the current page of each tab widget; tests turn
// the pages they want looked at.

#include "platform/widgets/WindowPlacement.h"

#include <QAbstractButton>
#include <QDir>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QStringList>
#include <QTabBar>
#include <QToolButton>
#include <QWidget>
#include <algorithm>
#include <cstdlib>

namespace vmtest {

// The text as drawn: without the mnemonic marks, "&&" as one "&".
inline QString DrawnText(QString text)
{
  text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
  text.remove(QLatin1Char('&'));
  text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
  return text;
}

inline int TextWidth(const QWidget* w, const QString& text)
{
  const QFontMetrics fm(w->font());
  int widest = 0;
  for (const QString& line : DrawnText(text).split(QLatin1Char('\n')))
    widest = std::max(widest, fm.horizontalAdvance(line));
  return widest;
}

// The controls below root (root itself included) whose caption is cut, each with what it needs.
inline QStringList CutCaptions(const QWidget* root)
{
  QStringList cut;
  const QWidget* window = root->window();
  auto shown = [window](const QWidget* w) { return w->isVisibleTo(window) && w->isVisible(); };
  for (const QLabel* label : root->findChildren<QLabel*>()) {
    if (!shown(label) || label->text().isEmpty() || label->textFormat() == Qt::RichText)
      continue;
    const QRect inside = label->contentsRect().marginsRemoved(
        QMargins(label->margin(), label->margin(), label->margin(), label->margin()));
    if (label->wordWrap()) {
      if (label->height() < label->heightForWidth(label->width()))
        cut << QStringLiteral("%1: height %2 < %3")
                   .arg(label->text())
                   .arg(label->height())
                   .arg(label->heightForWidth(label->width()));
    } else if (inside.width() < TextWidth(label, label->text())) {
      cut << QStringLiteral("%1: width %2 < %3")
                 .arg(label->text())
                 .arg(inside.width())
                 .arg(TextWidth(label, label->text()));
    }
  }
  for (const QAbstractButton* b : root->findChildren<QAbstractButton*>()) {
    if (!shown(b) || b->text().isEmpty())
      continue;
    if (auto* tool = qobject_cast<const QToolButton*>(b);
        tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly)
      continue; // its text is only the hint
    if (b->width() < b->minimumSizeHint().width() || b->width() <= TextWidth(b, b->text()))
      cut << QStringLiteral("%1: width %2 < %3")
                 .arg(b->text())
                 .arg(b->width())
                 .arg(b->minimumSizeHint().width());
  }
  for (const QGroupBox* g : root->findChildren<QGroupBox*>()) {
    if (shown(g) && g->width() < g->minimumSizeHint().width())
      cut << QStringLiteral("%1: width %2 < %3")
                 .arg(g->title())
                 .arg(g->width())
                 .arg(g->minimumSizeHint().width());
  }
  for (const QTabBar* bar : root->findChildren<QTabBar*>()) {
    if (!shown(bar))
      continue;
    for (int i = 0; i < bar->count(); ++i) {
      const QRect r = bar->tabRect(i);
      if (r.left() < 0 || r.right() >= bar->width() || r.width() < TextWidth(bar, bar->tabText(i)))
        cut << QStringLiteral("tab %1: %2 px at %3 in a bar of %4")
                   .arg(bar->tabText(i))
                   .arg(r.width())
                   .arg(r.left())
                   .arg(bar->width());
    }
  }
  return cut;
}

// Under a real X server (VM_SCREENSHOT_DIR set) the whole screen is kept as name.png among the
// artefacts; elsewhere nothing happens. False when the picture could not be written.
inline bool KeepScreenshot(const QWidget* window, const QString& name)
{
  const char* artefacts = std::getenv("VM_SCREENSHOT_DIR");
  if (!artefacts || !*artefacts || !window->screen())
    return true;
  const QString folder = QString::fromUtf8(artefacts);
  QDir().mkpath(folder);
  return window->screen()->grabWindow(0).save(folder + QLatin1Char('/') + name +
                                              QStringLiteral(".png"));
}

// The window's outer rectangle lies in the available area of its screen.
inline bool OnScreen(const QWidget* window)
{
  return vm::AvailableArea(window).contains(window->frameGeometry());
}

} // namespace vmtest
