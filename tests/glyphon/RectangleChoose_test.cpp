// The image-size dialog: starting selection, the displays, the keys and the darkened picture.
#include "controls/DigitalDisplay.h"
#include "controls/SelectionBox.h"
#include "glyphon/RectangleChoose.h"
#include "platform/widgets/WindowPlacement.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace vm;

namespace {

// Red holds x and green holds y, each modulo 256, so within 256 x 256 pixels no two share a colour
// and a picture shifted by one pixel compares unequal. Pixel (3, 9) is (3, 9, 48), the blue coming
// from 3 * 7 + 9 * 3.
QImage Gradient(int w, int h)
{
  QImage picture(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      picture.setPixel(x, y, qRgb(x & 0xFF, y & 0xFF, (x * 7 + y * 3) & 0xFF));
  return picture;
}

// The order is left, top, width, height, the same as in the QRect that CropRect gives, so the two
// can be compared side by side.
QStringList Displays(const TFormRectangle& d)
{
  return {d.DigitalDisplayX->Caption(), d.DigitalDisplayY->Caption(),
          d.DigitalDisplayWidth->Caption(), d.DigitalDisplayHeight->Caption()};
}

} // namespace

TEST(FormRectangleTest, WholePictureSelectionShowsTheBoxPadded)
{
  TFormRectangle dialog;
  dialog.SetPicture(Gradient(200, 100));
  dialog.show();
  EXPECT_EQ(QRect(0, 0, 200, 100), dialog.Selection());
  // The selection includes a margin of 7 pixels on each side of the crop: 0 + 7 = 7, 200 - 14 =
  // 186 and 100 - 14 = 86.
  EXPECT_EQ(QRect(7, 7, 186, 86), dialog.CropRect());
  EXPECT_EQ((QStringList{"  7", "  7", "186", " 86"}), Displays(dialog));
  EXPECT_EQ("Image Size", dialog.windowTitle());
}

TEST(FormRectangleTest, StoredSelectionIsTakenAsItIs)
{
  TFormRectangle dialog;
  dialog.SetPicture(Gradient(1200, 100));
  // The selection ends at 1000 + 150 = 1150, inside the 1200 pixels, so it must survive unchanged.
  // The displays show the crop inside its margins: 1007, 10, 136 and 26.
  dialog.SelLeft = 1000;
  dialog.SelTop = 3;
  dialog.SelWidth = 150;
  dialog.SelHeight = 40;
  dialog.show();
  EXPECT_EQ(QRect(1000, 3, 150, 40), dialog.Selection());
  // Numbers longer than three characters are shown whole.
  EXPECT_EQ((QStringList{"1007", " 10", "136", " 26"}), Displays(dialog));
}

// A stored selection that no crop of a render could have left selects the whole picture.
TEST(FormRectangleTest, UnusableStoredSelectionSelectsTheWholePicture)
{
  // Two sizes far beyond the picture, a width of 3 that the two margins of 7 would turn into -11,
  // a left edge far off the picture, and a negative height.
  const struct {
    int32_t Left, Top, Width, Height;
  } cases[] = {{0, 0, 1000000000, 50},
               {0, 0, 50, 2000000000},
               {0, 0, 3, 50},
               {-2000000000, 0, 50, 50},
               {0, 0, 50, -7}};
  for (const auto& c : cases) {
    // A new dialog for each case keeps one case's replaced selection from reaching the next.
    TFormRectangle dialog;
    dialog.SetPicture(Gradient(200, 100));
    dialog.SelLeft = c.Left;
    dialog.SelTop = c.Top;
    dialog.SelWidth = c.Width;
    dialog.SelHeight = c.Height;
    dialog.show();
    EXPECT_EQ(QRect(0, 0, 200, 100), dialog.Selection()) << c.Left << " " << c.Width;
  }
}

TEST(FormRectangleTest, ArrowsMoveAndShiftArrowsResizeDownToOnePixel)
{
  TFormRectangle dialog;
  dialog.SetPicture(Gradient(200, 100));
  dialog.show();
  QWidget* target = dialog.SelectionBox1;
  for (int i = 0; i < 3; ++i)
    QTest::keyClick(target, Qt::Key_Left, Qt::ShiftModifier);
  // Three presses take the width from 186 to 183.
  EXPECT_EQ(QRect(7, 7, 183, 86), dialog.CropRect()) << "left edge kept";
  QTest::keyClick(target, Qt::Key_Right);
  QTest::keyClick(target, Qt::Key_Down);
  QTest::keyClick(target, Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_EQ(QRect(8, 8, 183, 87), dialog.CropRect());
  EXPECT_EQ((QStringList{"  8", "  8", "183", " 87"}), Displays(dialog));
  // 300 presses are more than either side has pixels (183 and 87), so the surplus ones must
  // neither shrink the box below 1 x 1 nor move its corner from (8, 8).
  for (int i = 0; i < 300; ++i) {
    QTest::keyClick(target, Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(target, Qt::Key_Up, Qt::ShiftModifier);
  }
  EXPECT_EQ(QRect(8, 8, 1, 1), dialog.CropRect());
  // The keys may take the box off the picture.
  for (int i = 0; i < 20; ++i)
    QTest::keyClick(target, Qt::Key_Left);
  // Twenty steps left from 8 give -12; nothing stops the box at the edge.
  EXPECT_EQ(-12, dialog.CropRect().left());
}

TEST(FormRectangleTest, OutsideTheBoxIsTheDarkNegative)
{
  const QImage picture = Gradient(60, 40);
  TFormRectangle dialog;
  dialog.SetPicture(picture);
  dialog.SelLeft = 10;
  dialog.SelTop = 5;
  dialog.SelWidth = 30;
  dialog.SelHeight = 25;
  dialog.show();
  const QImage shown = dialog.Shown();
  const QRect box = dialog.CropRect();
  // 10 + 7, 5 + 7, 30 - 14 and 25 - 14. A wrong box ends the test here, since every pixel compared
  // below depends on it.
  ASSERT_EQ(QRect(17, 12, 16, 11), box);
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) {
      const QRgb v = picture.pixel(x, y);
      // Setting the top bit before negating keeps each result between 0 and 127: 10 becomes 138
      // and then 117, while 200 already has the bit and becomes 55.
      const QRgb want = box.contains(x, y) ? v
                                           : qRgb(255 - (qRed(v) | 128), 255 - (qGreen(v) | 128),
                                                  255 - (qBlue(v) | 128));
      ASSERT_EQ(want, shown.pixel(x, y)) << x << "," << y;
    }
}

TEST(FormRectangleTest, PictureLargerThanTheScreenGivesACentredScrollingDialog)
{
  TFormRectangle dialog;
  const QRect area = AvailableArea(&dialog);
  // 300 pixels more than the available area both ways makes the picture too large on whatever
  // screen the test runs.
  dialog.SetPicture(Gradient(area.width() + 300, area.height() + 300));
  dialog.show();
  // Pending layout and window events have to be handled before the frame and the scroll bars are
  // read.
  QApplication::processEvents();
  const QRect frame = dialog.frameGeometry();
  EXPECT_LE(frame.width(), area.width());
  EXPECT_LE(frame.height(), area.height());
  EXPECT_NEAR(area.center().x(), frame.center().x(), 8);
  EXPECT_NEAR(area.center().y(), frame.center().y(), 30);
  EXPECT_TRUE(dialog.ScrollBox1->horizontalScrollBar()->isVisible());
  EXPECT_TRUE(dialog.ScrollBox1->verticalScrollBar()->isVisible());
}

TEST(CropPictureTest, BoxReachingOutsideTakesTheFillColour)
{
  const QImage picture = Gradient(20, 10);
  // Crop pixel (x, y) is picture pixel (x - 2, y + 5). So (0, 0) falls left of the picture and (3,
  // 6) lands on row 11, below its last row 9, while (2, 0) is picture pixel (0, 5) and (5, 4) is
  // (3, 9).
  const QImage crop = CropPicture(picture, QRect(-2, 5, 6, 8), Qt::blue);
  ASSERT_EQ(QSize(6, 8), crop.size());
  EXPECT_EQ(qRgb(0, 0, 255), crop.pixel(0, 0));
  EXPECT_EQ(qRgb(0, 0, 255), crop.pixel(3, 6));
  EXPECT_EQ(picture.pixel(0, 5), crop.pixel(2, 0));
  EXPECT_EQ(picture.pixel(3, 9), crop.pixel(5, 4));
}
