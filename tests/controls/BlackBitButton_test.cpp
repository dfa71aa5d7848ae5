/*
 * Drives the button with synthetic mouse and key events and compares its state, click count and
 * painted pixels with fixed expectations. Tests that need real input use a button inside a shown
 * host window; the drawing test grabs an unshown one. State is read back through ButtonState, Down
 * and IsOn, while a QSignalSpy counts clicks.
 */
#include "controls/BlackBitButton.h"

#include "controls/ControlColors.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace vm;

namespace {

// Host owns Button as its Qt parent, so there is no delete. The button is created before
// Host.show(), because a child added to a visible parent stays hidden until it is shown itself.
// The ampersand in the caption is what makes Alt+G its shortcut.
struct TShownButton {
  TShownButton()
  {
    Host.resize(200, 100);
    Button = new TBlackBitButton(&Host);
    Button->move(20, 20);
    Button->SetCaption(QStringLiteral("&Go"));
    Host.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&Host));
  }
  QWidget Host;
  TBlackBitButton* Button;
};

QRgb Rgb(TColor c)
{
  return ControlColor(c).rgb();
}

} // namespace

TEST(BlackBitButton, Defaults)
{
  TBlackBitButton b;
  EXPECT_EQ(b.size(), QSize(65, 35));
  EXPECT_EQ(b.OnColor(), clLime);
  EXPECT_EQ(b.OffColor(), clLime);
  EXPECT_EQ(b.LightWidth(), 15);
  EXPECT_EQ(b.LightHeight(), 8);
  EXPECT_EQ(b.ButtonState(), TBlackBitButton::StateUp);
}

TEST(BlackBitButton, PressFollowsThePointerAndOnlyAReleaseInsideClicks)
{
  TShownButton s;
  TBlackBitButton* b = s.Button;
  QSignalSpy clicks(b, &TBlackBitButton::clicked);

  QTest::mousePress(b, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(b->ButtonState(), TBlackBitButton::StatePressed);
  // The button is 65 x 35, so x = 100 lies outside it. The press is still held, which is why
  // coming back to (12, 12) presses it again.
  QTest::mouseMove(b, QPoint(100, 10));
  EXPECT_EQ(b->ButtonState(), TBlackBitButton::StateUp);
  QTest::mouseMove(b, QPoint(12, 12));
  EXPECT_EQ(b->ButtonState(), TBlackBitButton::StatePressed);
  // Released outside: the button comes up and the click count stays at 0.
  QTest::mouseMove(b, QPoint(-5, 12));
  QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(-5, 12));
  EXPECT_EQ(clicks.count(), 0);
  EXPECT_EQ(b->ButtonState(), TBlackBitButton::StateUp);

  QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(30, 20));
  EXPECT_EQ(clicks.count(), 1);
  EXPECT_EQ(b->ButtonState(), TBlackBitButton::StateUp);
  // Without SetFixed a click leaves the lamp as it was.
  EXPECT_FALSE(b->IsOn());

  b->setEnabled(false);
  QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(30, 20));
  EXPECT_EQ(clicks.count(), 1);
}

TEST(BlackBitButton, FixedButtonTogglesDownAndLamp)
{
  TShownButton s;
  TBlackBitButton* b = s.Button;
  b->SetFixed(true);
  QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(30, 20));
  EXPECT_TRUE(b->Down());
  EXPECT_TRUE(b->IsOn());
  EXPECT_EQ(b->ButtonState(), TBlackBitButton::StatePressed);
  QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(30, 20));
  EXPECT_FALSE(b->Down());
  EXPECT_FALSE(b->IsOn());
  EXPECT_EQ(b->ButtonState(), TBlackBitButton::StateUp);
}

TEST(BlackBitButton, DrawsEdgesAndLampForEachState)
{
  TBlackBitButton b;
  b.SetBtnColor(RGB(40, 40, 40));
  b.SetOnColor(RGB(255, 0, 0));
  b.SetOffColor(RGB(0, 0, 255));
  const int w = b.width(), h = b.height();
  // Lamp of 15 x 8 at x = 32 - 7 = 25, y = 6; its inside is x 26..39, y 7..13.
  struct Case {
    bool Down;
    bool On;
    bool Enabled;
    QPoint LampInside;
    // A pressed button shifts its lamp by 2 pixels right and down, so (26, 7) becomes (28, 9). A
    // disabled one paints the lamp in the face colour even when it is on.
    TColor Lamp;
    TColor TopLeftEdge;
  } cases[] = {
      {false, false, true, {26, 7}, RGB(0, 0, 255), clBtnHighlight},
      {false, true, true, {26, 7}, RGB(255, 0, 0), clBtnHighlight},
      {true, true, true, {28, 9}, RGB(255, 0, 0), clBtnShadow},
      {false, true, false, {26, 7}, clBtnFace, clBtnHighlight},
  };
  for (const Case& c : cases) {
    b.SetDown(c.Down);
    b.SetIsOn(c.On);
    b.setEnabled(c.Enabled);
    const QImage img = b.grab().toImage();
    SCOPED_TRACE(testing::Message()
                 << "down " << c.Down << " on " << c.On << " enabled " << c.Enabled);
    EXPECT_EQ(img.pixel(0, 0), Rgb(clWindowFrame));
    EXPECT_EQ(img.pixel(w - 1, h - 1), Rgb(clWindowFrame));
    EXPECT_EQ(img.pixel(1, 1), Rgb(c.TopLeftEdge));
    EXPECT_EQ(img.pixel(2, 10), Rgb(c.TopLeftEdge));
    EXPECT_EQ(img.pixel(w - 2, 10), Rgb(clBtnShadow));
    EXPECT_EQ(img.pixel(c.LampInside.x(), c.LampInside.y()), Rgb(c.Lamp));
    // The opposite corner of the lamp's inside: 26 + 13 = 39 and 7 + 6 = 13.
    EXPECT_EQ(img.pixel(c.LampInside.x() + 13, c.LampInside.y() + 6), Rgb(c.Lamp));
    // The lamp's edges: shadow left and top, highlight at the bottom.
    EXPECT_EQ(img.pixel(c.LampInside.x() - 1, c.LampInside.y()), Rgb(clBtnShadow));
    EXPECT_EQ(img.pixel(c.LampInside.x() + 3, c.LampInside.y() + 7), Rgb(clBtnHighlight));
    EXPECT_EQ(img.pixel(w / 2, 3), Rgb(RGB(40, 40, 40))); // face
  }
}

TEST(BlackBitButton, AcceleratorClicksWhenEnabled)
{
  TShownButton s;
  // Qt matches shortcuts in the active window, so without activation the key would do nothing and
  // the first count would fail.
  s.Host.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&s.Host));
  QSignalSpy clicks(s.Button, &TBlackBitButton::clicked);
  QTest::keyClick(&s.Host, Qt::Key_G, Qt::AltModifier);
  EXPECT_EQ(clicks.count(), 1);
  s.Button->setEnabled(false);
  QTest::keyClick(&s.Host, Qt::Key_G, Qt::AltModifier);
  EXPECT_EQ(clicks.count(), 1);
}
