/*
 * Tests a push button with a bitmap by driving it with simulated mouse and key events and by
 * reading the pixels it paints. The button tests set known colours, grab the widget and compare
 * single pixels or whole glyph areas with images built by hand. The layout tests call the glyph
 * object directly with a client rectangle, so their positions can be worked out on paper. The last
 * test covers the image lists and the cache that glyph objects share, and it needs all earlier
 * glyphs to be gone.
 */
#include "controls/BitmapButton.h"

#include "controls/ControlColors.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace vm;

namespace {

// The first three must stay in step with UseTestColours(), which sets the same colours on the
// button; pixel comparisons fail if only one side is changed.
constexpr QRgb Face = qRgb(0, 0, 255);
constexpr QRgb Light = qRgb(255, 255, 255);
constexpr QRgb Dark = qRgb(128, 128, 128);
constexpr QRgb Olive = qRgb(128, 128, 0);

void UseTestColours(TBitmapButton& b)
{
  b.SetButtonColor(RGB(0, 0, 255));
  b.SetShadowLight(RGB(255, 255, 255));
  b.SetShadowDark(RGB(128, 128, 128));
}

// A 16 x 16 glyph: olive (transparent) with a black 6 x 6 square at (5, 5) and one red pixel.
QImage TestGlyph()
{
  QImage g(16, 16, QImage::Format_RGB32);
  g.fill(Olive);
  for (int y = 5; y < 11; ++y)
    for (int x = 5; x < 11; ++x)
      g.setPixel(x, y, qRgb(0, 0, 0));
  g.setPixel(2, 2, qRgb(255, 0, 0));
  return g;
}

// Cuts a piece out of a grab and brings it to the format of the hand-built images, so the two can
// be compared as whole images.
QImage Region(const QImage& shot, QPoint at, QSize size)
{
  return shot.copy(QRect(at, size)).convertToFormat(QImage::Format_RGB32);
}

// Three buttons side by side at x = 10, 40 and 70; with the default width of 25 they don't
// overlap. The first two share group 1 and the third is alone in group 2. Host is the parent and
// deletes them, so the pointers are good for as long as the struct lives.
struct TGroup {
  TGroup()
  {
    Host.resize(200, 60);
    for (int i = 0; i < 3; ++i) {
      Buttons[i] = new TBitmapButton(&Host);
      Buttons[i]->move(10 + 30 * i, 10);
      Buttons[i]->SetGroupIndex(i < 2 ? 1 : 2);
    }
    Host.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&Host));
  }
  QWidget Host;
  TBitmapButton* Buttons[3];
};

} // namespace

TEST(BitmapButton, DefaultsAndIgnoredValues)
{
  TBitmapButton b;
  EXPECT_EQ(b.geometry(), QRect(0, 0, 25, 25));
  EXPECT_EQ(b.ButtonColor(), clBtnFace);
  EXPECT_EQ(b.ShadowLight(), clWindow);
  EXPECT_EQ(b.ShadowDark(), clBtnShadow);
  EXPECT_EQ(b.ShadowWidth(), 2);
  EXPECT_EQ(b.TextColor(), clWindow);
  EXPECT_EQ(b.TextShadowColor(), clBtnText);
  EXPECT_EQ(b.TextShadowShift(), 1);
  EXPECT_EQ(b.Margin(), -1);
  EXPECT_EQ(b.Spacing(), 4);
  EXPECT_EQ(b.Layout(), blGlyphLeft);
  EXPECT_EQ(b.NumGlyphs(), 1);

  // A negative shift is ignored and the old value stays, while 0 is a valid shift.
  b.SetTextShadowShift(-3);
  EXPECT_EQ(b.TextShadowShift(), 1);
  b.SetTextShadowShift(0);
  EXPECT_EQ(b.TextShadowShift(), 0);
  // -1 is the lowest margin accepted and means centred; anything below it is ignored.
  b.SetMargin(-2);
  EXPECT_EQ(b.Margin(), -1);
  // Unlike the values above, the glyph count is not ignored when out of range but moved to the
  // nearest limit, 1 or 4.
  b.SetNumGlyphs(9);
  EXPECT_EQ(b.NumGlyphs(), 4);
  b.SetNumGlyphs(0);
  EXPECT_EQ(b.NumGlyphs(), 1);
  // Without a group a button cannot be down.
  b.SetDown(true);
  EXPECT_FALSE(b.Down());
}

TEST(BitmapButton, StripSizeSetsNumGlyphs)
{
  // The order of the cases matters. 64 / 16 gives 4 images; 80 / 16 would give 5, more than the
  // limit of 4, so the count falls back to 1. 70 is no multiple of 16 and leaves the count as it
  // was, which is why it expects 1 after the 80 case and 2 after the 32 case.
  struct Case {
    int Width;
    int Expected;
  } cases[] = {{64, 4}, {80, 1}, {70, 1}, {32, 2}, {70, 2}, {48, 3}};
  TBitmapButton b; // each case starts from the count the previous one left
  for (const Case& c : cases) {
    QImage strip(c.Width, 16, QImage::Format_RGB32);
    strip.fill(Olive);
    b.SetGlyph(strip);
    EXPECT_EQ(b.NumGlyphs(), c.Expected) << c.Width;
  }
}

TEST(BitmapButton, FaceAndBevelUpAndPressed)
{
  QWidget host;
  auto* b = new TBitmapButton(&host);
  b->resize(30, 20);
  UseTestColours(*b);
  host.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
  const int w = 30, h = 20;

  // The bevel is two pixels wide, so the pixels at 0 and 1 carry it and the one at 2 is already
  // face. Where the light and dark edges meet, at the top right and bottom left corners, the
  // outermost pixel is dark. Pressing swaps the two colours and leaves the face alone.
  struct Probe {
    QPoint At;
    QRgb Up;
    QRgb Pressed;
  } probes[] = {
      {{0, 0}, Light, Dark},         {{1, 1}, Light, Dark},         {{2, 2}, Face, Face},
      {{w - 1, h - 1}, Dark, Light}, {{w - 2, h - 2}, Dark, Light}, {{w - 3, h - 3}, Face, Face},
      {{w - 1, 0}, Dark, Light},     {{0, h - 1}, Dark, Light},     {{w - 3, 1}, Light, Dark},
      {{1, h - 3}, Light, Dark},
  };
  const QImage up = b->grab().toImage();
  QTest::mousePress(b, Qt::LeftButton, {}, QPoint(10, 10));
  ASSERT_EQ(b->State(), bsDown);
  // Grabbed while the mouse button is still held, since the release brings back the raised look.
  const QImage pressed = b->grab().toImage();
  QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(10, 10));
  for (const Probe& p : probes) {
    EXPECT_EQ(up.pixel(p.At), p.Up) << p.At.x() << "," << p.At.y();
    EXPECT_EQ(pressed.pixel(p.At), p.Pressed) << p.At.x() << "," << p.At.y();
  }
}

TEST(BitmapButton, GlyphImagesPerState)
{
  QWidget host;
  auto* b = new TBitmapButton(&host);
  b->resize(30, 30);
  UseTestColours(*b);
  b->SetGlyph(TestGlyph());
  host.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));

  // Centred: content 27 x 27 from (1, 1), margin (27 - 16 + 1) div 2 = 6.
  const QPoint at(7, 7);
  ASSERT_EQ(b->CurrentLayout().GlyphPos, at);

  // The expected picture is the glyph with its transparent olive replaced by the face colour;
  // black and red pixels stay as they are.
  QImage up = TestGlyph();
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      if (up.pixel(x, y) == Olive)
        up.setPixel(x, y, Face);
  EXPECT_EQ(Region(b->grab().toImage(), at, {16, 16}), up);

  QTest::mousePress(b, Qt::LeftButton, {}, QPoint(10, 10));
  // The pressed button draws the same picture, moved one pixel right and down.
  EXPECT_EQ(Region(b->grab().toImage(), at + QPoint(1, 1), {16, 16}), up);
  QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(10, 10));

  // Disabled, one image: the black square embossed, highlight one pixel right and down.
  QImage embossed(16, 16, QImage::Format_RGB32);
  embossed.fill(Face);
  for (int y = 6; y < 12; ++y)
    for (int x = 6; x < 12; ++x)
      embossed.setPixel(x, y, Light);
  // Painted over the light square, so light remains visible only in column 11 and row 11. The red
  // pixel of the glyph has no counterpart here: only the black part is embossed.
  for (int y = 5; y < 11; ++y)
    for (int x = 5; x < 11; ++x)
      embossed.setPixel(x, y, Dark);
  b->setEnabled(false);
  EXPECT_EQ(Region(b->grab().toImage(), at, {16, 16}), embossed);
  EXPECT_EQ(b->State(), bsDisabled);
  b->setEnabled(true);
  // The grab makes the button paint itself before its state is read.
  b->grab();
  EXPECT_EQ(b->State(), bsUp);
}

TEST(BitmapButton, OwnDisabledImageKeepsItsPixels)
{
  // Two images: up (a red square) and disabled (a green and a ShadowDark pixel), both on the
  // transparent colour, which the strip's bottom-left pixel gives.
  QImage strip(32, 16, QImage::Format_RGB32);
  strip.fill(Olive);
  for (int y = 2; y < 14; ++y)
    for (int x = 2; x < 14; ++x)
      strip.setPixel(x, y, qRgb(255, 0, 0));
  // The second image starts at x = 16, so these are its pixels (4, 4) and (5, 4).
  strip.setPixel(16 + 4, 4, qRgb(0, 255, 0));
  strip.setPixel(16 + 5, 4, Dark);

  TBitmapButton b;
  b.resize(30, 30);
  UseTestColours(b);
  b.SetGlyph(strip);
  ASSERT_EQ(b.NumGlyphs(), 2);
  b.setEnabled(false);
  const QImage glyph = Region(b.grab().toImage(), b.CurrentLayout().GlyphPos, {16, 16});
  // A supplied disabled image is drawn in its own colours instead of being embossed. The pixel in
  // ShadowDark must survive too, though it has the colour used for embossing, and only the
  // transparent corner turns into face.
  EXPECT_EQ(glyph.pixel(4, 4), qRgb(0, 255, 0));
  EXPECT_EQ(glyph.pixel(5, 4), Dark);
  EXPECT_EQ(glyph.pixel(0, 0), Face);
}

TEST(BitmapButton, MouseStatesAndClick)
{
  QWidget host;
  host.resize(100, 100);
  auto* b = new TBitmapButton(&host);
  b->move(20, 20);
  host.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
  QSignalSpy clicks(b, &TBitmapButton::clicked);

  QTest::mousePress(b, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(b->State(), bsDown);
  // The button is 25 wide, so x = 40 is outside. While the mouse button is held, leaving raises
  // the button and coming back presses it again.
  QTest::mouseMove(b, QPoint(40, 5));
  EXPECT_EQ(b->State(), bsUp);
  QTest::mouseMove(b, QPoint(5, 5));
  EXPECT_EQ(b->State(), bsDown);
  QTest::mouseMove(b, QPoint(5, -4));
  // A release outside the button cancels the press, so no click is counted.
  QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(5, -4));
  EXPECT_EQ(b->State(), bsUp);
  EXPECT_EQ(clicks.count(), 0);

  QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(clicks.count(), 1);
  EXPECT_EQ(b->State(), bsUp);
  QTest::mouseClick(b, Qt::RightButton, {}, QPoint(5, 5));
  EXPECT_EQ(clicks.count(), 1);
}

TEST(BitmapButton, GroupKeepsOneButtonDown)
{
  TGroup g;
  auto [a, b, other] = g.Buttons;
  // Put down first, so that the clicks in group 1 have something in group 2 they could wrongly
  // raise.
  other->SetDown(true);

  QTest::mouseClick(a, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_TRUE(a->Down());
  EXPECT_EQ(a->State(), bsExclusive);

  QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_TRUE(b->Down());
  EXPECT_FALSE(a->Down());
  EXPECT_EQ(a->State(), bsUp);
  EXPECT_TRUE(other->Down()); // another group

  // Without AllowAllUp a second press leaves it down, and drawn down.
  QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_TRUE(b->Down());
  EXPECT_EQ(b->State(), bsExclusive);
  // Repainting must not reset the state to up while the button is down.
  b->grab();
  EXPECT_EQ(b->State(), bsExclusive);

  // AllowAllUp spreads to the group; then the down button may be released.
  a->SetAllowAllUp(true);
  EXPECT_TRUE(b->AllowAllUp());
  QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_FALSE(b->Down());
  EXPECT_FALSE(a->Down());
}

TEST(BitmapButton, DoubleClickOnlyWhileDown)
{
  TGroup g;
  TBitmapButton* a = g.Buttons[0];
  QSignalSpy dbl(a, &TBitmapButton::doubleClicked);
  QTest::mouseDClick(a, Qt::LeftButton, {}, QPoint(5, 5));
  // The count is kept here because the spy goes on adding: 0 after the first double click and 1 in
  // total show that the signal came from the second one.
  const int whileUp = dbl.count();
  a->SetDown(true);
  QTest::mouseDClick(a, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(whileUp, 0);
  EXPECT_EQ(dbl.count(), 1);
}

TEST(BitmapButton, AcceleratorClicksWhenEnabled)
{
  QWidget host;
  auto* b = new TBitmapButton(&host);
  b->resize(80, 25);
  b->SetCaption(QStringLiteral("&Color..."));
  host.show();
  host.activateWindow();
  // Shortcuts are delivered to the active window, so being visible is not enough here.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
  QSignalSpy clicks(b, &TBitmapButton::clicked);
  QTest::keyClick(&host, Qt::Key_C, Qt::AltModifier);
  EXPECT_EQ(clicks.count(), 1);
  b->setEnabled(false);
  QTest::keyClick(&host, Qt::Key_C, Qt::AltModifier);
  EXPECT_EQ(clicks.count(), 1);
}

TEST(BitmapButton, CaptionShadowFollowsTheShift)
{
  TBitmapButton b;
  b.resize(80, 30);
  b.SetButtonColor(clBlack);
  b.SetTextColor(RGB(255, 255, 255));
  b.SetTextShadowColor(RGB(255, 0, 0));
  QFont f = b.font();
  // Without antialiasing each text pixel has exactly the text or shadow colour; blended edge
  // pixels would make the counts below useless.
  f.setStyleStrategy(QFont::NoAntialias);
  f.setPixelSize(14);
  b.setFont(f);
  b.SetCaption(QStringLiteral("Color..."));

  auto count = [](const QImage& img, QRgb c) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x)
        n += img.pixel(x, y) == c;
    return n;
  };
  b.SetTextShadowShift(0);
  const QImage plain = b.grab().toImage();
  EXPECT_GT(count(plain, qRgb(255, 255, 255)), 10);
  EXPECT_EQ(count(plain, qRgb(255, 0, 0)), 0);

  b.SetTextShadowShift(1);
  const QImage shadowed = b.grab().toImage();
  // The text is painted over its shadow, so the shadow takes no white pixel away.
  EXPECT_EQ(count(shadowed, qRgb(255, 255, 255)), count(plain, qRgb(255, 255, 255)));
  int red = 0;
  // Starts at 1 because each red pixel is compared with its neighbour up and to the left.
  for (int y = 1; y < shadowed.height(); ++y)
    for (int x = 1; x < shadowed.width(); ++x)
      if (shadowed.pixel(x, y) == qRgb(255, 0, 0)) {
        ++red;
        // A shift of 1 puts the shadow one pixel right and down, so a red pixel at (x, y) must
        // have text at (x - 1, y - 1).
        EXPECT_EQ(plain.pixel(x - 1, y - 1), qRgb(255, 255, 255)) << x << "," << y;
      }
  EXPECT_GT(red, 0);
}

TEST(BitmapButton, GlyphLayoutWithoutCaption)
{
  // Content rectangle of a 30 x 30 button: (1, 1) to (28, 28), 27 x 27; glyph 16 x 16.
  // Without a caption the spacing counts as 0, even when it is -1 (spread evenly).
  struct Case {
    TButtonLayout Layout;
    int Margin;
    int Spacing;
    QPoint Glyph;
  } cases[] = {
      {blGlyphLeft, -1, 4, {7, 7}},   {blGlyphRight, 2, 4, {10, 7}}, {blGlyphTop, 3, 4, {7, 4}},
      {blGlyphBottom, 0, 4, {7, 12}}, {blGlyphLeft, -1, -1, {7, 7}}, {blGlyphTop, 5, -1, {7, 6}},
  };
  TButtonGlyph glyph;
  glyph.SetGlyph(TestGlyph());
  const QRect client(1, 1, 27, 27);
  // Traced by hand: centred, (27 - 16 + 1) div 2 = 6 and 1 + 6 = 7. At the right with margin 2, 1
  // + 27 - 2 - 16 = 10. At the bottom with margin 0, 1 + 27 - 16 = 12. At the top with margins 3
  // and 5, 1 + 3 = 4 and 1 + 5 = 6.
  for (const Case& c : cases) {
    const TGlyphLayout at =
        glyph.CalcButtonLayout(client, QString(), QFont(), c.Layout, c.Margin, c.Spacing);
    EXPECT_EQ(at.GlyphPos, c.Glyph) << c.Layout << " " << c.Margin << " " << c.Spacing;
    EXPECT_EQ(at.TextBounds.size(), QSize(0, 0));
  }
}

TEST(BitmapButton, CaptionStandsSpacingAwayFromTheGlyph)
{
  TButtonGlyph glyph;
  glyph.SetGlyph(TestGlyph());
  const QRect client(1, 1, 97, 47);
  const QString caption = QStringLiteral("Color...");
  for (TButtonLayout layout : {blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom}) {
    const TGlyphLayout at = glyph.CalcButtonLayout(client, caption, QFont(), layout, -1, 4);
    const QRect g(at.GlyphPos, QSize(16, 16));
    const QRect& t = at.TextBounds;
    SCOPED_TRACE(layout);
    ASSERT_FALSE(t.isEmpty());
    switch (layout) {
    case blGlyphLeft:
      // QRect::right() is the last column inside the rectangle, so the first free column is one
      // further on and the spacing of 4 counts from there. The cases below do the same for the
      // other sides.
      EXPECT_EQ(t.left(), g.right() + 1 + 4);
      break;
    case blGlyphRight:
      EXPECT_EQ(t.right() + 1 + 4, g.left());
      break;
    case blGlyphTop:
      EXPECT_EQ(t.top(), g.bottom() + 1 + 4);
      break;
    case blGlyphBottom:
      EXPECT_EQ(t.bottom() + 1 + 4, g.top());
      break;
    }
    // Glyph and caption together sit in the middle (margins differ by at most one pixel).
    const QRect both = g.united(t);
    EXPECT_LE(std::abs((both.left() - client.left()) - (client.right() - both.right())), 1);
    EXPECT_LE(std::abs((both.top() - client.top()) - (client.bottom() - both.bottom())), 1);
  }
}

TEST(BitmapButton, SpreadEvenlyGivesEqualMarginAndSpacing)
{
  TButtonGlyph glyph;
  glyph.SetGlyph(TestGlyph());
  const QRect client(1, 1, 97, 27);
  const TGlyphLayout at =
      glyph.CalcButtonLayout(client, QStringLiteral("Color..."), QFont(), blGlyphLeft, -1, -1);
  const int margin = at.GlyphPos.x() - client.left();
  EXPECT_GT(margin, 0);
  // With margin and spacing both -1, the gap from glyph to caption must equal the gap from the
  // left edge to the glyph.
  EXPECT_EQ(at.TextBounds.left() - (at.GlyphPos.x() + 16), margin);
}

TEST(BitmapButton, GlyphListsReuseSlotsAndTheCacheGoesWithTheLastGlyph)
{
  TGlyphList list(4, 4);
  QImage img(4, 4, QImage::Format_RGB32);
  img.fill(Qt::red);
  EXPECT_EQ(list.Add(img), 0);
  EXPECT_EQ(list.Add(img), 1);
  EXPECT_EQ(list.AddMasked(img, qRgb(255, 0, 0)), 2);
  // AddMasked makes pixels of the given colour transparent, and this image is red throughout.
  EXPECT_EQ(qAlpha(list.Image(2).pixel(0, 0)), 0);
  list.Delete(1);
  list.Delete(1); // not in use any more: no change
  EXPECT_EQ(list.Count(), 2);
  // Slot 1 was freed above, so it is filled again before the list grows; indexes 0 and 2 stay
  // valid for those who hold them.
  EXPECT_EQ(list.Add(img), 1);
  EXPECT_EQ(list.Count(), 3);

  // The cache belongs to all glyph objects together, so this holds only if no button or glyph of
  // an earlier test is still alive.
  ASSERT_EQ(TButtonGlyph::Cache(), nullptr);
  {
    TButtonGlyph a, b;
    a.SetGlyph(TestGlyph());
    b.SetGlyph(TestGlyph());
    ASSERT_NE(TButtonGlyph::Cache(), nullptr);
    // Both glyphs are 16 x 16 and so draw from the same list. The pointer leads into the cache and
    // must not be used after the block ends.
    TGlyphList* shared = TButtonGlyph::Cache()->GetList(16, 16);
    a.CreateButtonGlyph(bsUp);
    b.CreateButtonGlyph(bsUp);
    b.CreateButtonGlyph(bsDisabled);
    // One image for a and two for b. Invalidating b gives back its two and leaves the one of a.
    EXPECT_EQ(shared->Count(), 3);
    b.Invalidate();
    EXPECT_EQ(shared->Count(), 1);
  }
  EXPECT_EQ(TButtonGlyph::Cache(), nullptr);
}
