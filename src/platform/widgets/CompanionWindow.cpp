/*
 * Shows text lines and a progress bar in a window of fixed size. The lines are kept in a list and
 * drawn by paintEvent, while the bar is a child widget that paints itself. Changing a line or the
 * bar repaints at once, without waiting for the event loop; adding a line only schedules a paint.
 */
#include "platform/widgets/CompanionWindow.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>

namespace vm {

TCompanionWindow::TCompanionWindow(const std::string& title, int width, int height,
                                   const QRect& barRect)
    : QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      ProgressBar(new QProgressBar(this))
{
  setWindowTitle(QString::fromStdString(title));
  setFixedSize(width, height);
  setAutoFillBackground(false);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect full = screen->geometry();
    // Centres on the full screen geometry: 400 wide on a 1920 wide screen at 0 gives x = 960 - 200
    // = 760.
    move(full.x() + full.width() / 2 - width / 2, full.y() + full.height() / 2 - height / 2);
  }
  ProgressBar->setGeometry(barRect);
  ProgressBar->setRange(0, 100);
  ProgressBar->setValue(0);
  ProgressBar->setTextVisible(false);
}

int TCompanionWindow::AddLine(int x, int y, const std::string& text)
{
  Lines.push_back({x, y, text});
  update();
  // Lines are only ever appended, so an index stays valid.
  return static_cast<int>(Lines.size()) - 1;
}

void TCompanionWindow::SetLineText(int index, const std::string& text)
{
  // at() throws std::out_of_range for an index that AddLine has not returned.
  Lines.at(index).Text = text;
  repaint();
}

int TCompanionWindow::FontHeight() const
{
  const int h = QFontMetrics(QApplication::font()).height();
  return h > 0 ? h : 15;
}

void TCompanionWindow::SetProgress(int percent)
{
  // QProgressBar ignores a value outside 0..100.
  ProgressBar->setValue(percent);
  ProgressBar->repaint();
}

int TCompanionWindow::Progress() const
{
  return ProgressBar->value();
}

void TCompanionWindow::ShowAndPaint()
{
  show();
  repaint();
  QCoreApplication::processEvents();
}

void TCompanionWindow::paintEvent(QPaintEvent*)
{
  QPainter p(this);
  const QPalette& pal = palette();
  // Automatic filling is switched off in the constructor, so the background is painted here.
  p.fillRect(rect(), pal.color(QPalette::Button));
  p.setFont(QApplication::font());
  p.setPen(pal.color(QPalette::ButtonText));
  const int lineHeight = FontHeight();
  for (const auto& line : Lines) {
    if (line.Text.empty())
      continue;
    p.drawText(QRect(line.X, line.Y, width() - line.X, lineHeight), Qt::AlignLeft | Qt::AlignTop,
               QString::fromStdString(line.Text));
  }
}

} // namespace vm
