/*
 * Checks how the colour picker keeps its swatch grid, three bars and current colour in step, and
 * when it reports a colour. The fixture collects the reported colours in a vector, so a test can
 * tell one report from two or none. A pop-up is opened at a small helper widget, then closed by
 * key, swatch, button, lost activation or colour dialog.
 */
#include "controls/ColorPicker.h"

#include <QColorDialog>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <vector>

using namespace vm;

namespace {

struct PickerFixture : ::testing::Test {
  PickerFixture()
  {
    picker.OnColorChange = [this](TColorPicker* sender, TColor c) {
      EXPECT_EQ(sender, &picker);
      fired.push_back(c);
    };
    button.setGeometry(100, 100, 40, 20);
    button.show();
  }
  // Swatches are numbered row by row, 7 to a row: 18 is row 2, column 4. The click goes to the
  // viewport, since that is the widget of an item view that receives mouse events.
  void ClickSwatch(int i)
  {
    QTableWidget* grid = picker.Grid();
    const QRect r = grid->visualRect(grid->model()->index(i / 7, i % 7));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, r.center());
  }
  int Bar(int ch) const { return picker.Bar(ch)->value(); }

  TColorPicker picker;
  QWidget button;
  std::vector<TColor> fired;
};

} // namespace

TEST_F(PickerFixture, SetColorMovesTheBarsAndSelectsOnlyASwatch)
{
  picker.SetColor(RGB(255, 128, 0)); // swatch 8
  EXPECT_EQ(picker.SelectedSwatch(), 8);
  EXPECT_EQ((std::vector<int>{Bar(0), Bar(1), Bar(2)}), (std::vector<int>{255, 128, 0}));
  picker.SetColor(RGB(10, 20, 30)); // no swatch: the bars move, the selection stays
  EXPECT_EQ(picker.SelectedSwatch(), 8);
  EXPECT_EQ((std::vector<int>{Bar(0), Bar(1), Bar(2)}), (std::vector<int>{10, 20, 30}));
  EXPECT_EQ(picker.Color(), RGB(10, 20, 30));
  EXPECT_TRUE(fired.empty());
  // The swatch cells sit 16 pixels apart in the 112 x 64 grid.
  EXPECT_EQ(picker.Grid()->geometry(), QRect(20, 2, 112, 64));
  EXPECT_EQ(picker.Grid()->visualRect(picker.Grid()->model()->index(3, 6)).topLeft(),
            QPoint(96, 48));
}

TEST_F(PickerFixture, OpensAtTheControlsCentreInsideTheDesktop)
{
  picker.PopupAt(&button);
  EXPECT_TRUE(picker.Popup()->isVisible());
  EXPECT_EQ(picker.Popup()->pos(), button.mapToGlobal(QPoint(20, 10)));
  EXPECT_EQ(picker.Popup()->size(), QSize(136, 163));
  picker.Popup()->hide();

  const QRect desk = QGuiApplication::primaryScreen()->virtualGeometry();
  // The widget's centre is now 30 pixels from the right edge and 20 from the bottom. A 136 x 163
  // pop-up opened there would stick out, so it has to be pushed back until its edges meet the
  // desktop's.
  button.move(desk.right() - 50, desk.bottom() - 30);
  picker.PopupAt(&button);
  EXPECT_EQ(picker.Popup()->frameGeometry().right(), desk.right());
  EXPECT_EQ(picker.Popup()->frameGeometry().bottom(), desk.bottom());
}

TEST_F(PickerFixture, EscapeOrASwatchClosesAndReportsOnce)
{
  picker.SetColor(RGB(1, 2, 3));
  picker.PopupAt(&button);
  QTest::keyClick(picker.Grid(), Qt::Key_Escape); // seen by the pop-up first
  EXPECT_FALSE(picker.Popup()->isVisible());
  QEvent deactivate(QEvent::WindowDeactivate); // the lost activation that follows
  QCoreApplication::sendEvent(picker.Popup(), &deactivate);
  // One entry: the deactivation after Escape must not report the colour a second time.
  EXPECT_EQ(fired, std::vector<TColor>{RGB(1, 2, 3)});

  fired.clear();
  picker.PopupAt(&button);
  ClickSwatch(18);
  EXPECT_FALSE(picker.Popup()->isVisible());
  EXPECT_EQ(fired, std::vector<TColor>{RGB(0, 0, 255)});
  EXPECT_EQ(picker.SelectedSwatch(), 18);

  fired.clear();
  picker.PopupAt(&button);
  // Here losing activation is itself what closes the pop-up, and it reports the current colour,
  // still the blue of swatch 18. The event can be sent again because sendEvent does not take
  // ownership.
  QCoreApplication::sendEvent(picker.Popup(), &deactivate);
  EXPECT_FALSE(picker.Popup()->isVisible());
  EXPECT_EQ(fired, std::vector<TColor>{RGB(0, 0, 255)});
}

TEST_F(PickerFixture, BarsReportOnlyWhileShown)
{
  picker.Bar(1)->setValue(200); // hidden: the colour follows silently
  EXPECT_EQ(picker.Color(), RGB(0, 200, 0));
  EXPECT_TRUE(fired.empty());
  picker.PopupAt(&button);
  picker.Bar(0)->setValue(50);
  EXPECT_EQ(fired, std::vector<TColor>{RGB(50, 200, 0)});
  QTest::mouseClick(picker.OkButton(), Qt::LeftButton);
  // The OK button reports again even though the colour has not changed since the bar moved, hence
  // two equal entries.
  EXPECT_EQ(fired, (std::vector<TColor>{RGB(50, 200, 0), RGB(50, 200, 0)}));
}

TEST_F(PickerFixture, MoreColorsTakesTheDialogsColourOrNothing)
{
  picker.SetColor(clRed);
  picker.PopupAt(&button);
  // The answer is queued before the click because the dialog runs while the click is being
  // handled; the timer fires inside that wait. A rejected dialog leaves the pop-up open and
  // reports nothing.
  QTimer::singleShot(0, [this] { picker.ColorDialog()->reject(); });
  QTest::mouseClick(picker.MoreColorsButton(), Qt::LeftButton);
  EXPECT_TRUE(picker.Popup()->isVisible());
  EXPECT_TRUE(fired.empty());

  QTimer::singleShot(0, [this] {
    EXPECT_EQ(picker.ColorDialog()->currentColor(), QColor(255, 0, 0));
    picker.ColorDialog()->setCurrentColor(QColor(1, 2, 3));
    picker.ColorDialog()->accept();
  });
  QTest::mouseClick(picker.MoreColorsButton(), Qt::LeftButton);
  EXPECT_FALSE(picker.Popup()->isVisible());
  EXPECT_EQ(fired, std::vector<TColor>{RGB(1, 2, 3)});
}
