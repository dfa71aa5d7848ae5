/*
 * Exercises window placement with real widgets: captions and tabs must fit, windows must land
 * inside the available area and clear of another window's title bar, and a closing file dialog
 * must hide its completion popup. Windows are shown and waited for until exposed before their
 * frame geometry is read, because the frame is not known earlier. The caption test gets its
 * windows from a helper that returns them still hidden.
 */
#include "platform/widgets/WindowPlacement.h"

#include "platform/WholeWindow_support.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

namespace vm {
namespace {

// A window whose least size is set by a caption that needs more than the given least size.
std::unique_ptr<QWidget> Window(const QString& caption, QSize least)
{
  auto w = std::make_unique<QWidget>(nullptr, Qt::Tool);
  auto* layout = new QVBoxLayout(w.get());
  auto* tabs = new QTabWidget(w.get());
  // The marks are not drawn, so the caption check measures "Mi&sc." as "Misc.".
  for (const char* name : {"&Frames", "&Motion", "&Appearance", "Mi&sc.", "Units"})
    tabs->addTab(new QLabel(caption), QString::fromLatin1(name));
  layout->addWidget(tabs);
  w->resize(least);
  KeepWindowWhole(w.get(), least);
  return w;
}

TEST(WindowPlacement, KeepsTabsAndCaptionsWhole)
{
  auto w = Window(QStringLiteral("Duration (steps/frame) of every frame"), QSize(120, 80));
  // Read before show(), so the larger minimum must already come from the helper and not from
  // showing the window.
  EXPECT_GT(w->minimumWidth(), 120);
  w->show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
  // Labels on the hidden pages are skipped, but all five tabs of the bar are measured. Joining the
  // list puts each cut caption into the failure message.
  EXPECT_EQ(vmtest::CutCaptions(w.get()).join(QStringLiteral("; ")).toStdString(), "");
  // A least size above the needs of the font stays.
  auto big = Window(QStringLiteral("x"), QSize(700, 500));
  EXPECT_EQ(big->minimumSize(), QSize(700, 500));
  EXPECT_EQ(big->size(), QSize(700, 500));
}

TEST(WindowPlacement, OpensInsideTheAvailableAreaAndBelowTitleBars)
{
  auto other = std::make_unique<QWidget>();
  const QRect area = AvailableArea(other.get());
  other->setGeometry(area.adjusted(20, 40, -20, -40));
  other->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(other.get()));
  const QRect f = other->frameGeometry();
  // The strip between the frame's top and the client area's top. Without window decorations its
  // height is 0, so the rectangle is empty and the overlap check below is skipped.
  const QRect title(f.left(), f.top(), f.width(), other->geometry().top() - f.top());

  struct Case {
    const char* what;
    QRect wanted;
    QSize least;
  };
  // With an area whose bottom is 1079, the first case asks for top 1059 and height 200, so it
  // would end at 1258 unless it is moved.
  const Case cases[] = {
      {"past the bottom", QRect(area.left() + 50, area.bottom() - 20, 300, 200), {200, 150}},
      {"past the right", QRect(area.right() - 10, area.top() + 200, 300, 200), {200, 150}},
      {"left of and above the area", QRect(area.left() - 90, area.top() - 70, 300, 200), {0, 0}},
      {"on the other's title bar", QRect(f.left() + 30, f.top(), 300, 200), {200, 150}},
      {"taller than the area", QRect(area.left(), area.top(), 300, area.height() + 300), {0, 0}},
      {"smaller than its least size",
       QRect(area.left() + 60, area.top() + 300, 50, 40),
       {200, 150}},
  };
  for (const Case& c : cases) {
    QWidget w(nullptr, Qt::Tool);
    // Set before placing, so that a wanted 50 x 40 has to give way to the least size of 200 x 150.
    w.setMinimumSize(c.least);
    PlaceWindow(&w, c.wanted);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const QRect got = w.frameGeometry();
    EXPECT_TRUE(area.contains(got)) << c.what;
    EXPECT_GE(w.width(), c.least.width()) << c.what;
    EXPECT_GE(w.height(), c.least.height()) << c.what;
    // A window about as tall as the area has no room to avoid the title bar, so only shorter ones
    // are held to this.
    if (got.height() < area.height() - title.height()) {
      EXPECT_FALSE(!title.isEmpty() && got.intersects(title)) << c.what;
    }
  }
}

TEST(WindowPlacement, AClosingFileDialogTakesItsCompleterPopupAlong)
{
  CloseCompletersWithTheirDialogs();
  QFileDialog dialog;
  // A native dialog would have no "fileNameEdit" child to find.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  ASSERT_NE(name, nullptr);
  QCompleter* completer = name->completer();
  ASSERT_NE(completer, nullptr);
  completer->popup()->show(); // as when the typed name has completions
  ASSERT_TRUE(completer->popup()->isVisible());
  // The popup is a window of its own, so closing the dialog need not hide it.
  dialog.reject();
  EXPECT_FALSE(completer->popup()->isVisible());
}

} // namespace
} // namespace vm
