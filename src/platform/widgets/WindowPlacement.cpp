/*
 * Works out the size and position of top-level windows. Positions are computed on outer
 * rectangles, frame included, and the frame is taken off again for the size given to Qt.
 * AlignWindow and SettlePlacement only work out a rectangle and leave the rest to PlaceWindow.
 * KeepWindowWhole belongs before them, since the minimum size it sets is a lower limit in
 * PlaceWindow. Apart from that, an event filter on the application hides the completer pop-ups of
 * closing file dialogs.
 */
#include "platform/widgets/WindowPlacement.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLayout>
#include <QMargins>
#include <QPointer>
#include <QScreen>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <vector>

namespace vm {

namespace {

constexpr int SettleDelayMs = 150;

// Each margin is the distance between the same edges of both rectangles: a frame top at 100 and a
// client top at 130 give 30.
QMargins FrameOf(const QWidget* w)
{
  const QRect f = w->frameGeometry();
  const QRect g = w->geometry();
  return {g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom()};
}

// Compares the exact type, so pop-ups, tool tips and splash screens do not count.
bool IsPlainWindow(const QWidget* w)
{
  const Qt::WindowType type = w->windowType();
  return type == Qt::Window || type == Qt::Dialog || type == Qt::Tool;
}

// The frame the window manager will give the window: its own once it has been shown, else the
// largest frame of the program's shown windows (a guess on the safe side).
QMargins ExpectedFrame(const QWidget* window)
{
  // Empty margins of a hidden window mean that its frame is not known yet; a visible window
  // without a frame really has none.
  QMargins m = FrameOf(window);
  if (!m.isNull() || window->isVisible())
    return m;
  for (const QWidget* w : QApplication::topLevelWidgets()) {
    if (w == window || !w->isVisible() || !IsPlainWindow(w))
      continue;
    const QMargins o = FrameOf(w);
    m = QMargins(std::max(m.left(), o.left()), std::max(m.top(), o.top()),
                 std::max(m.right(), o.right()), std::max(m.bottom(), o.bottom()));
  }
  return m;
}

// The title bars (the frame above the client area) of the program's other shown windows.
std::vector<QRect> TitleBars(const QWidget* window)
{
  std::vector<QRect> bars;
  for (const QWidget* w : QApplication::topLevelWidgets()) {
    if (w == window || !w->isVisible() || !IsPlainWindow(w))
      continue;
    const QRect f = w->frameGeometry();
    const int height = w->geometry().top() - f.top();
    if (height > 0)
      bars.emplace_back(f.left(), f.top(), f.width(), height);
  }
  return bars;
}

// Right goes before left and bottom before top, so the top left corner wins when r is larger than
// the area: 1200 wide in an area 1000 wide from 0, its left edge goes to -200 and then back to 0.
QRect KeptInside(QRect r, const QRect& area)
{
  if (r.right() > area.right())
    r.moveRight(area.right());
  if (r.left() < area.left())
    r.moveLeft(area.left());
  if (r.bottom() > area.bottom())
    r.moveBottom(area.bottom());
  if (r.top() < area.top())
    r.moveTop(area.top());
  return r;
}

} // namespace

QRect AvailableArea(const QWidget* window)
{
  const QScreen* screen = window ? window->screen() : nullptr;
  if (!screen)
    screen = QGuiApplication::primaryScreen();
  // Without any screen a fixed area stands in, so callers always get a usable rectangle.
  return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

QSize WholeSize(const QWidget* window, QSize least)
{
  QSize size = least;
  QLayout* layout = window->layout();
  if (!layout)
    return size.expandedTo(window->minimumSizeHint());
  const QSize minimum = layout->totalMinimumSize();
  size.setWidth(std::max(size.width(), minimum.width()));
  int height = minimum.height();
  // The width has to be settled first, because the height of wrapped texts depends on it.
  if (layout->hasHeightForWidth())
    height = std::max(height, layout->totalHeightForWidth(size.width()));
  size.setHeight(std::max(size.height(), height));
  return size;
}

void KeepWindowWhole(QWidget* window, QSize least)
{
  // Applies the style and fonts before anything is measured, since the size hints depend on them.
  window->ensurePolished();
  for (QTabWidget* tabs : window->findChildren<QTabWidget*>()) {
    tabs->setUsesScrollButtons(false);
    tabs->setElideMode(Qt::ElideNone);
  }
  for (QSplitter* splitter : window->findChildren<QSplitter*>())
    splitter->setChildrenCollapsible(false);
  // The layouts keep sizes from before; all of them ask again.
  for (QWidget* w : window->findChildren<QWidget*>())
    w->updateGeometry();
  for (QLayout* layout : window->findChildren<QLayout*>())
    layout->invalidate();
  // Measured only after the tab settings and the invalidation above; sooner, the result could rest
  // on old sizes.
  const QSize whole = WholeSize(window, least);
  window->setMinimumSize(whole);
  if (window->width() < whole.width() || window->height() < whole.height())
    window->resize(window->size().expandedTo(whole));
}

void PlaceWindow(QWidget* window, QRect wanted)
{
  const QRect area = AvailableArea(window);
  const QMargins frame = ExpectedFrame(window);
  const QSize room = area.size().shrunkBy(frame);
  // With a frame of 4 left, right and bottom and 30 on top, a wanted 800x600 gives a client of
  // 792x566. The room is applied after the minimum, so it decides the computed size where the two
  // conflict.
  QSize client = wanted.size().shrunkBy(frame).expandedTo(window->minimumSize());
  client = client.boundedTo(room.expandedTo(QSize(1, 1)));
  QRect outer(wanted.topLeft(), client.grownBy(frame));
  outer = KeptInside(outer, area);

  // Below the title bars it would cover; each move goes down, so the loop ends.
  const std::vector<QRect> bars = TitleBars(window);
  // A move can land on a bar already checked in this pass, hence the repetition. A bar once passed
  // is never met again, so at most bars.size() passes move the window and one more finds it clear.
  for (size_t pass = 0; pass <= bars.size(); ++pass) {
    bool moved = false;
    for (const QRect& bar : bars) {
      if (bar.intersects(outer)) {
        outer.moveTop(bar.bottom() + 1);
        moved = true;
      }
    }
    if (!moved)
      break;
  }
  if (outer.bottom() > area.bottom()) {
    // Shorter where it may be, then back up inside the area: the screen comes first.
    const int spare =
        std::max(0, outer.height() - frame.top() - frame.bottom() - window->minimumHeight());
    // If the window reaches 100 too low and can spare 60, it loses 60 in height and KeptInside
    // lifts it by the other 40, even if that covers a title bar again.
    outer.setBottom(outer.bottom() - std::min(spare, outer.bottom() - area.bottom()));
    outer = KeptInside(outer, area);
  }
  window->resize(outer.size().shrunkBy(frame));
  window->move(outer.topLeft());
}

namespace {

// Sees the events of the whole application but acts only when a QFileDialog hides; returning false
// lets each event go on to its receiver.
class TCompleterCloser : public QObject {
public:
  using QObject::QObject;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override
  {
    if (event->type() == QEvent::Hide) {
      if (auto* dialog = qobject_cast<QFileDialog*>(watched)) {
        for (QCompleter* completer : dialog->findChildren<QCompleter*>()) {
          if (QAbstractItemView* popup = completer->popup(); popup && popup->isVisible())
            popup->hide();
        }
      }
    }
    return false;
  }
};

} // namespace

void CloseCompletersWithTheirDialogs()
{
  // The pointer clears itself when the application deletes the filter, so repeated calls install
  // one filter and a later application object gets its own. Before an application exists the call
  // does nothing.
  static QPointer<TCompleterCloser> closer;
  if (!closer && qApp) {
    closer = new TCompleterCloser(qApp);
    qApp->installEventFilter(closer);
  }
}

void SettlePlacement(QWidget* window)
{
  // The window is the timer's context object, so the call is dropped if the window is destroyed
  // first.
  QTimer::singleShot(SettleDelayMs, window, [window] {
    if (!window->isVisible())
      return;
    const QRect outer = window->frameGeometry();
    bool misplaced = !AvailableArea(window).contains(outer);
    for (const QRect& bar : TitleBars(window))
      misplaced = misplaced || bar.intersects(outer);
    // A window that already stands well is not touched.
    if (misplaced)
      PlaceWindow(window, outer);
  });
}

void AlignWindow(QWidget* window, Qt::Alignment where)
{
  const QRect area = AvailableArea(window);
  QRect outer(QPoint(0, 0), window->size().grownBy(ExpectedFrame(window)));
  // Centring comes first, so a direction without an edge flag stays centred: Qt::AlignTop alone
  // gives the middle of the top edge.
  outer.moveCenter(area.center());
  if (where & Qt::AlignLeft)
    outer.moveLeft(area.left());
  else if (where & Qt::AlignRight)
    outer.moveRight(area.right());
  if (where & Qt::AlignTop)
    outer.moveTop(area.top());
  else if (where & Qt::AlignBottom)
    outer.moveBottom(area.bottom());
  PlaceWindow(window, outer);
}

} // namespace vm
