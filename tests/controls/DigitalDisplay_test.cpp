/*
 * Compares the digits the display paints with the cell images in its resources, pixel by pixel.
 * The helpers cut one cell out of a grabbed picture and build the expected cell, recoloured if
 * needed. The first test establishes that cells hold nothing but pure red and pure black, which
 * the recolouring helper relies on.
 */
#include "controls/DigitalDisplay.h"

#include "controls/ControlColors.h"

#include <QImage>
#include <gtest/gtest.h>

using namespace vm;

namespace {

constexpr int W = TDigitalDisplay::CellWidth;
constexpr int H = TDigitalDisplay::CellHeight;

// The resource cell as loaded, independent of the control.
QImage ResourceCell(int i)
{
  // Both sides of a comparison are brought to RGB32, because QImage treats images of different
  // formats as unequal.
  return QImage(QStringLiteral(":/controls/D%1").arg(i)).convertToFormat(QImage::Format_RGB32);
}

QImage CellOf(const QImage& shot, int index)
{
  return shot.copy(index * W, 0, W, H).convertToFormat(QImage::Format_RGB32);
}

// The resource cell with its red and black pixels in the given colours.
QImage Recoloured(int i, QRgb text, QRgb back)
{
  QImage img = ResourceCell(i);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      img.setPixel(x, y, img.pixel(x, y) == qRgb(255, 0, 0) ? text : back);
  return img;
}

} // namespace

TEST(DigitalDisplay, CellsAreSevenByThirteenRedOnBlackAndDistinct)
{
  TDigitalDisplay probe; // loads the resources of the library
  for (int i = 0; i < TDigitalDisplay::CellCount; ++i) {
    const QImage cell = ResourceCell(i);
    // Fatal on purpose: the loops below read W x H pixels and need a cell of that size.
    ASSERT_EQ(cell.size(), QSize(W, H)) << "D" << i;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        const QRgb p = cell.pixel(x, y);
        EXPECT_TRUE(p == qRgb(0, 0, 0) || p == qRgb(255, 0, 0)) << "D" << i;
      }
  }
  for (int a = 0; a < 10; ++a)
    for (int b = a + 1; b < 10; ++b)
      EXPECT_NE(ResourceCell(a), ResourceCell(b)) << a << " vs " << b;
}

TEST(DigitalDisplay, CaptionDrawsOneCellPerCharacter)
{
  TDigitalDisplay d;
  // With a black background and the text colour left at its default, painted cells must equal the
  // resource cells unchanged.
  d.SetColor(clBlack);
  d.SetCaption(QStringLiteral(" 00001"));
  // Eight cells for six characters leaves room to look past the end of the caption, at index 6.
  d.resize(8 * W, H);
  const QImage shot = d.grab().toImage();

  // The blank is drawn with the font: nothing in the text colour on the background.
  QImage blank(W, H, QImage::Format_RGB32);
  blank.fill(qRgb(0, 0, 0));
  EXPECT_EQ(CellOf(shot, 0), blank);
  for (int i = 1; i <= 4; ++i)
    EXPECT_EQ(CellOf(shot, i), ResourceCell(0)) << "cell " << i;
  EXPECT_EQ(CellOf(shot, 5), ResourceCell(1));
  // Beyond the caption the control shows its colour.
  EXPECT_EQ(CellOf(shot, 6), blank);
}

TEST(DigitalDisplay, PunctuationUsesItsCells)
{
  // A result of -1 means the character has no cell, as for the blank and the letter.
  struct Case {
    QChar Ch;
    int Cell;
  } cases[] = {{u'7', 7}, {u',', 11}, {u'.', 12}, {u':', 13}, {u' ', -1}, {u'A', -1}};
  for (const Case& c : cases)
    EXPECT_EQ(TDigitalDisplay::CellFor(c.Ch), c.Cell) << QString(c.Ch).toStdString();

  TDigitalDisplay d;
  d.SetColor(clBlack);
  d.SetCaption(QStringLiteral("1,2.3:4"));
  d.resize(7 * W, H);
  const QImage shot = d.grab().toImage();
  const int expected[] = {1, 11, 2, 12, 3, 13, 4};
  for (int i = 0; i < 7; ++i)
    EXPECT_EQ(CellOf(shot, i), ResourceCell(expected[i])) << "cell " << i;
}

TEST(DigitalDisplay, RecolouringTouchesOnlyItsOwnPixels)
{
  TDigitalDisplay d;
  d.SetColor(RGB(0, 0, 128));
  d.SetColorOfText(clLime);
  const QRgb navy = qRgb(0, 0, 128), lime = qRgb(0, 255, 0);
  for (int i = 0; i < TDigitalDisplay::CellCount; ++i)
    EXPECT_EQ(d.DigitBitmap(i), Recoloured(i, lime, navy)) << "D" << i;

  // A later background leaves the digits lime, and the other way round.
  d.SetColor(RGB(10, 20, 30));
  // Each setter must keep the colour given by the other, so the expected cell combines the latest
  // of both: lime text from before, the new background from now.
  EXPECT_EQ(d.DigitBitmap(8), Recoloured(8, lime, qRgb(10, 20, 30)));
  d.SetColorOfText(RGB(200, 100, 0));
  EXPECT_EQ(d.DigitBitmap(8), Recoloured(8, qRgb(200, 100, 0), qRgb(10, 20, 30)));

  d.SetCaption(QStringLiteral("8"));
  EXPECT_EQ(CellOf(d.grab().toImage(), 0), Recoloured(8, qRgb(200, 100, 0), qRgb(10, 20, 30)));
}

TEST(DigitalDisplay, FontColourBecomesTheDigitColour)
{
  TDigitalDisplay d;
  d.SetColor(clBlack);
  QFont f = d.font();
  f.setPointSize(20);
  // A QFont carries no colour, so it is passed separately. The 20 point size reaches the widget's
  // font but does not scale the cells: the bitmap below is still compared at 7 x 13.
  d.SetFont(f, clYellow);
  EXPECT_EQ(d.ColorOfText(), clYellow);
  EXPECT_EQ(d.font().pointSize(), 20);
  EXPECT_EQ(d.DigitBitmap(3), Recoloured(3, qRgb(255, 255, 0), qRgb(0, 0, 0)));
}
