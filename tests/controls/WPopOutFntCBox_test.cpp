/*
 * Drives the font combo box with a fixed list of family names, so the results do not depend on the
 * installed fonts. The fixture supplies the names and the TrueType test through callbacks and
 * counts the font changes. Its helpers either click an item in the open list or draw one into an
 * image to look for the separator. The tests cover the block of used fonts at the top, the
 * TrueType filter, the preview window and selection by name or key.
 */
#include "controls/WPopOutFntCBox.h"

#include "controls/PForm.h"

#include <QAbstractItemView>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

using namespace vm;

namespace {

// The tests choose by position, so the order matters: index 4 is Epsilon until a choice reorders
// the list.
const QStringList Families = {"Alpha", "Beta", "Gamma", "Delta", "Epsilon", "Fixed Bitmap", "Zeta"};

struct FontBoxFixture : ::testing::Test {
  FontBoxFixture()
  {
    box.FontFamilies = [] { return Families; };
    box.IsTrueType = [](const QString& f) { return f != "Fixed Bitmap"; };
    box.OnFontChange = [this](TWPopOutFntCBox*) { ++fontChanges; };
    // The preview test works out its expected positions from this width of 150 and height of 22.
    box.setGeometry(10, 10, 150, 22);
    box.show();
  }
  QStringList Items() const
  {
    QStringList names;
    for (int i = 0; i < box.count(); ++i)
      names << box.itemText(i);
    return names;
  }
  // Opens the list and clicks the item at index i.
  void Choose(int i)
  {
    // The list has to be open before the view can tell where an item lies. The events run after
    // the click let anything posted during closing finish before a test looks at the box.
    box.showPopup();
    QAbstractItemView* view = box.view();
    const QRect r = view->visualRect(view->model()->index(i, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.center());
    QCoreApplication::processEvents();
  }
  // The pixel rows of item i's own drawing that carry its text colour at the far right.
  std::vector<int> MarkedRows(int i)
  {
    // The names are short, so text colour in column 148 of a 150 pixel wide item comes from
    // separator lines and not from letters.
    QImage img(150, 20, QImage::Format_RGB32);
    QPainter p(&img);
    box.DrawItem(p, i, img.rect(), false);
    p.end();
    std::vector<int> rows;
    for (int y = 0; y < img.height(); ++y)
      if (img.pixel(148, y) == box.palette().color(QPalette::Text).rgb())
        rows.push_back(y);
    return rows;
  }

  TWPopOutFntCBox box;
  int fontChanges = 0;
};

} // namespace

TEST_F(FontBoxFixture, AChosenFontMovesToTheTopAboveASeparator)
{
  EXPECT_EQ(box.FontName(), QStringLiteral("MS Sans Serif"));
  Choose(4);
  EXPECT_FALSE(box.DroppedDown());
  EXPECT_EQ(Items(),
            (QStringList{"Epsilon", "Alpha", "Beta", "Gamma", "Delta", "Fixed Bitmap", "Zeta"}));
  EXPECT_EQ(box.FontName(), QStringLiteral("Epsilon"));
  EXPECT_EQ(box.Overlay()->text(), QStringLiteral("Epsilon"));
  EXPECT_EQ(fontChanges, 1);
  // This is the index of the last item in the block of used fonts: one font gives 0, two give 1.
  // The double line at rows 17 and 19 is drawn under that item alone.
  EXPECT_EQ(box.LastUsedIndex(), 0);
  EXPECT_EQ(MarkedRows(0), (std::vector<int>{17, 19}));
  EXPECT_TRUE(MarkedRows(1).empty());

  Choose(0); // again: the order stays
  EXPECT_EQ(Items().first(), QStringLiteral("Epsilon"));
  EXPECT_EQ(Items().at(4), QStringLiteral("Delta"));
  EXPECT_EQ(box.LastUsedIndex(), 0);
  EXPECT_EQ(fontChanges, 2);

  // Epsilon's move to the top left Zeta at index 6. Once Zeta has moved up too, Epsilon is at
  // index 1.
  Choose(6); // a second one joins the block
  EXPECT_EQ(Items().first(), QStringLiteral("Zeta"));
  EXPECT_EQ(box.LastUsedIndex(), 1);
  Choose(1); // one from inside the block: the block keeps its size
  EXPECT_EQ(Items().mid(0, 2), (QStringList{"Epsilon", "Zeta"}));
  EXPECT_EQ(box.LastUsedIndex(), 1);
}

TEST_F(FontBoxFixture, TrueTypeOnlyLeavesOutOtherFonts)
{
  box.showPopup();
  box.hidePopup();
  EXPECT_TRUE(Items().contains("Fixed Bitmap"));

  TWPopOutFntCBox outline;
  outline.FontFamilies = box.FontFamilies;
  outline.IsTrueType = box.IsTrueType;
  // Set before the list is first opened; 7 families less the bitmap font leave 6.
  outline.TrueTypeOnly = true;
  outline.show();
  outline.showPopup();
  EXPECT_EQ(outline.count(), Families.size() - 1);
  EXPECT_EQ(outline.findText("Fixed Bitmap"), -1);
  outline.hidePopup();
}

TEST_F(FontBoxFixture, PreviewShowsTheSelectedTextBesideTheBox)
{
  QLineEdit edit(QStringLiteral("Hello world"));
  box.AttachedEdit = &edit;
  box.showPopup();
  EXPECT_EQ(box.PreviewText(), QStringLiteral("AaBbYyZz"));
  EXPECT_TRUE(box.Preview()->isVisible());
  // The preview's top left corner meets the bottom right corner of the box.
  EXPECT_EQ(box.Preview()->pos(), box.mapToGlobal(QPoint(150, 22)));
  EXPECT_EQ(box.Preview()->size(), QSize(300, 75));
  box.hidePopup();
  QCoreApplication::processEvents();
  EXPECT_FALSE(box.Preview()->isVisible());
  // Closing the list reports a font change even though nothing was picked.
  EXPECT_EQ(fontChanges, 1);
  EXPECT_EQ(box.FontName(), QStringLiteral("MS Sans Serif")); // not in the list: kept

  edit.setSelection(6, 5);
  const QRect desk = QGuiApplication::primaryScreen()->geometry();
  // So close to the corner of the screen a preview of 300 by 75 does not fit below and to the
  // right. It flips over, and its bottom right corner meets the top left corner of the box.
  box.move(desk.right() - 200, desk.bottom() - 40);
  box.showPopup();
  EXPECT_EQ(box.PreviewText(), QStringLiteral("world"));
  EXPECT_EQ(box.Preview()->Panel1->text(), QStringLiteral("world"));
  EXPECT_EQ(box.Preview()->pos(), box.mapToGlobal(QPoint(-300, -75)));
  box.hidePopup();
}

TEST_F(FontBoxFixture, SetFontNameSelectsAndPreviews)
{
  box.showPopup();
  box.hidePopup();
  QCoreApplication::processEvents();
  int changes = 0;
  box.OnChange = [&](TWPopOutFntCBox*) { ++changes; };
  box.SetFontName(QStringLiteral("Gamma"));
  EXPECT_EQ(box.currentText(), QStringLiteral("Gamma"));
  EXPECT_EQ(box.Preview()->Face(), QStringLiteral("Gamma"));
  EXPECT_EQ(box.Overlay()->text(), QStringLiteral("Gamma"));
  // An unknown name clears the selection but is still kept as the font name, and OnChange runs for
  // it as well.
  box.SetFontName(QStringLiteral("Nowhere"));
  EXPECT_EQ(box.currentIndex(), -1);
  EXPECT_EQ(box.FontName(), QStringLiteral("Nowhere"));
  EXPECT_EQ(changes, 2);

  int clicks = 0;
  box.OnClick = [&](TWPopOutFntCBox*) { ++clicks; };
  // Selecting by name did not reorder the list, so index 0 is still Alpha and Down moves on to
  // Beta. The key reports a click but no font change.
  box.setCurrentIndex(0);
  QTest::keyClick(&box, Qt::Key_Down); // a choice with the list closed
  EXPECT_EQ(box.FontName(), QStringLiteral("Beta"));
  EXPECT_EQ(box.Overlay()->text(), QStringLiteral("Beta"));
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(fontChanges, 1); // only the close-up above
}
