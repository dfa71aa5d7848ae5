/*
 * Checks the text dialog in three ways: the extrusion offsets as plain numbers, the picture drawn
 * with and without an effect, and the controls for fonts, colours, hints and help. Text,
 * background, shadow and extrusion have four different colours, so a picture can be judged by the
 * bounding box of each colour instead of by a stored image. Expected boxes are the plain text's
 * box moved by the effect's width, and expected sizes come from the metrics of the dialog's own
 * font. The screenshot tests run only when VM_SCREENSHOT_DIR names a folder.
 */
#include "dialogs/EditTextFrm.h"

#include "Modal_support.h"
#include "controls/BitmapButton.h"
#include "controls/ColorPicker.h"
#include "controls/Knob.h"
#include "controls/WPopOutFntCBox.h"
#include "dialogs/TextExtrusion.h"
#include "engine/Frame.h"
#include "platform/Help.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFontDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

using namespace vm;

namespace {

// One width and angle with both expected results: Steps are offsets from the text, and Copies are
// the places where the text is written for them. At width 3 and angle 90 the step (0, -2) is
// written at (3, 1).
struct ExtrusionCase {
  int Width;
  int Angle;
  std::vector<TExtrusionStep> Steps;
  std::vector<TPoint> Copies; // relative to the picture's top-left corner
};

// The offsets and the copies written for them; the main text then goes to (W, W).
TEST(TextExtrusionTest, OffsetsAndCopiesByAngle)
{
  // A width of W gives W + 1 steps, starting with (0, 0). Angles run anticlockwise from the right
  // while y grows downwards, so 90 degrees gives negative dy. A gap-closing copy comes just before
  // the copy of its own step: at width 3 and angle 0, (4, 3) is repeated ahead of (5, 3).
  const std::vector<ExtrusionCase> cases = {
      // Round(0.7071) = 1 and Round(1.4142) = 1.
      {2, 315, {{0, 0}, {1, 1}, {1, 1}}, {{2, 2}, {3, 3}, {3, 3}}},
      // t = 0: straight right; the steps at dx 2 and 3 get a copy one pixel to the left.
      {3, 0, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}, {{3, 3}, {4, 3}, {4, 3}, {5, 3}, {5, 3}, {6, 3}}},
      // The value under Round lies just above one half in extended precision: dx = 1.
      {2, 60, {{0, 0}, {1, -1}, {1, -2}}, {{2, 2}, {3, 1}, {3, 0}}},
      // The cosine is tiny but not zero: straight up, no gap-closing copies.
      {3, 90, {{0, 0}, {0, -1}, {0, -2}, {0, -3}}, {{3, 3}, {3, 2}, {3, 1}, {3, 0}}},
      {3, 135, {{0, 0}, {-1, -1}, {-1, -1}, {-2, -2}}, {{3, 3}, {2, 2}, {2, 2}, {1, 1}}},
      // In double precision the first step would round to dy = 0.
      {1, 30, {{0, 0}, {1, -1}}, {{1, 1}, {2, 0}}},
      // 180 and 360: t is tiny but not zero, so dy rounds to 0.
      {2, 180, {{0, 0}, {-1, 0}, {-2, 0}}, {{2, 2}, {1, 2}, {0, 2}}},
      {2, 270, {{0, 0}, {0, 1}, {0, 2}}, {{2, 2}, {2, 3}, {2, 3}, {2, 4}}},
      {0, 315, {{0, 0}}, {{0, 0}}},
  };
  for (const ExtrusionCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "width " << c.Width << ", angle " << c.Angle);
    EXPECT_EQ(ExtrusionSteps(c.Width, c.Angle), c.Steps);
    EXPECT_EQ(ExtrusionCopies(c.Width, c.Angle), c.Copies);
  }
}

// Back and Fore are the colours the dialog starts with; the other two are set in SetUp. All four
// must differ, or the bounding boxes would mix.
constexpr TColor Back = clWhite, Fore = clBlack, ShadowC = clRed, ExtrusionC = clBlue;

class EditTextFrmTest : public ::testing::Test {
protected:
  // Gives the effects their colours but leaves both unchecked, so each test starts from plain
  // text.
  void SetUp() override
  {
    Form = std::make_unique<TEditTextFrm>();
    Form->TextEdit->setText("IH");
    Form->ShadowColor->SetButtonColor(ShadowC);
    Form->ExtrusionColor->SetButtonColor(ExtrusionC);
  }
  // The opener outlives the form, and the one set by the help test refers to a local vector.
  // Clearing it here keeps a later test from calling into that vector.
  void TearDown() override { Help::SetTopicOpener({}); }

  // The picture as the caller makes it: a bitmap of the measured size, drawn at (0, 0).
  QImage Render()
  {
    int w = 0, h = 0;
    Form->MeasureText(w, h);
    QImage picture(w, h, QImage::Format_RGB32);
    // Magenta marks the pixels that RenderText leaves unpainted; the plain picture test looks for
    // it under its other name, clFuchsia.
    picture.fill(Qt::magenta);
    QPainter p(&picture);
    Form->RenderText(p, 0, 0);
    return picture;
  }
  // The bounding box of the pixels of one colour.
  static QRect Box(const QImage& picture, TColor color)
  {
    // Starts empty, and uniting it with a pixel gives just that pixel, so the box stays empty when
    // the colour does not occur. Only exact matches count; a blended pixel belongs to no colour.
    QRect box;
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x)
        if (picture.pixelColor(x, y) == ToQColor(color))
          box |= QRect(x, y, 1, 1);
    return box;
  }
  QSize Extent(const QString& text) const
  {
    // Measured with the dialog's current font, so the expected sizes hold whichever font the
    // system puts in place of the named one.
    const QFontMetrics fm(Form->FontHandle);
    return {fm.horizontalAdvance(text), fm.height()};
  }

  std::unique_ptr<TEditTextFrm> Form;
};

TEST_F(EditTextFrmTest, StartsWithItsDefaults)
{
  EXPECT_EQ(Form->windowTitle(), "Text");
  EXPECT_EQ(Form->TextFont.Name, "Arial");
  // A negative height is the character size in pixels. At 96 dots per inch 26 points are 26 * 96 /
  // 72 = 34.67, rounded to 35.
  EXPECT_EQ(Form->TextFont.Height, -35);
  EXPECT_EQ(Form->ComboBoxSize->currentText(), "26");
  EXPECT_EQ(Form->BackColor, clWhite);
  EXPECT_EQ(Form->SetTextColorBtn->ButtonColor(), clBlack);
  EXPECT_TRUE(Form->RightBottom->isChecked());
  EXPECT_EQ(Form->ShadowWidth->value(), 2);
  EXPECT_EQ(Form->ExtrusionWidth->value(), 2);
  EXPECT_EQ(Form->Angle->value(), 315);
  EXPECT_EQ(Form->Angle_Knob->Position(), 315);
  // The codes are 1 for plain text, 2 for a shadow and 3 for an extrusion.
  EXPECT_EQ(Form->TextEffect(), 1);
  // Widths are limited so that a picture stays within the bitmap limits.
  Form->ShadowWidth->setValue(100000);
  EXPECT_EQ(Form->ShadowWidth->value(), 1000);
}

TEST_F(EditTextFrmTest, PlainPictureIsTheTextAndOneDigitOfMargin)
{
  const QImage picture = Render();
  const QSize text = Extent("IH0");
  EXPECT_EQ(picture.size(), text);
  EXPECT_FALSE(Box(picture, Fore).isEmpty());
  EXPECT_TRUE(Box(picture, clFuchsia).isEmpty()); // the background covers the whole picture
  // The margin on the right stays background.
  EXPECT_LT(Box(picture, Fore).right(), Extent("IH").width());
}

TEST_F(EditTextFrmTest, EmptyTextIsOneDigitOfBackground)
{
  Form->TextEdit->clear();
  // Yellow is neither the fill colour of Render nor one of the fixture's colours, so its box shows
  // that the background reaches all four edges.
  Form->BackgroundColorChange(clYellow);
  const QImage picture = Render();
  EXPECT_EQ(picture.size(), Extent("0"));
  EXPECT_EQ(Box(picture, clYellow), picture.rect());
}

TEST_F(EditTextFrmTest, ShadowLeftTopIsBehindAndAboveTheText)
{
  // Has to be drawn before the effect is switched on, because the expected positions are measured
  // from it.
  const QRect plain = Box(Render(), Fore);
  Form->ShadowCheckBox->setChecked(true);
  Form->ShadowWidth->setValue(4);
  Form->LeftTop->setChecked(true);
  const QImage picture = Render();
  // Width 4 leaves 4 pixels on each side, so the picture grows by 8 both ways. The text moves to
  // (4, 4) and the shadow takes (0, 0), where the plain text was.
  EXPECT_EQ(picture.size(), Extent("IH0") + QSize(8, 8));
  EXPECT_EQ(Box(picture, Fore), plain.translated(4, 4));
  // The text at (4, 4) never covers the shadow's top row and left column.
  EXPECT_EQ(Box(picture, ShadowC).topLeft(), plain.topLeft());
  EXPECT_EQ(Form->TextEffect(), 2);
  EXPECT_EQ(Form->ShadowDirection(), 1);
}

TEST_F(EditTextFrmTest, ShadowDirectionsPlaceTheShadow)
{
  const QRect plain = Box(Render(), Fore);
  Form->ShadowCheckBox->setChecked(true);
  Form->ShadowWidth->setValue(3);
  // Offset is where the shadow goes for width 3: 0 or 2 * 3 = 6 on each axis, with the text
  // between at (3, 3). The codes run clockwise from the top left.
  const struct {
    QRadioButton* Button;
    QPoint Offset;
    int Code;
  } cases[] = {{Form->LeftTop, {0, 0}, 1},
               {Form->RightTop, {6, 0}, 2},
               {Form->RightBottom, {6, 6}, 3},
               {Form->LeftBottom, {0, 6}, 4}};
  for (const auto& c : cases) {
    c.Button->setChecked(true);
    const QImage picture = Render();
    EXPECT_EQ(Form->ShadowDirection(), c.Code);
    // The shadow's outer corner is uncovered by the text at (3, 3).
    const QRect shadow = Box(picture, ShadowC);
    // The offset tells which edges to compare. For RightBottom they are the shadow's right and
    // bottom edges, each expected 6 pixels beyond those of the plain text.
    const QPoint corner(c.Offset.x() ? shadow.right() : shadow.left(),
                        c.Offset.y() ? shadow.bottom() : shadow.top());
    const QPoint plainCorner(c.Offset.x() ? plain.right() : plain.left(),
                             c.Offset.y() ? plain.bottom() : plain.top());
    EXPECT_EQ(corner, plainCorner + c.Offset) << c.Code;
  }
}

TEST_F(EditTextFrmTest, ExtrusionRunsAlongItsAngle)
{
  const QRect plain = Box(Render(), Fore);
  Form->ExtrusionCheckBox->setChecked(true);
  Form->ExtrusionWidth->setValue(3);
  Form->Angle->setValue(0);
  QImage picture = Render();
  // The margin is the full width on each side whatever the angle, so the text stands at (3, 3) and
  // the picture is 6 pixels larger both ways.
  EXPECT_EQ(picture.size(), Extent("IH0") + QSize(6, 6));
  EXPECT_EQ(Box(picture, Fore), plain.translated(3, 3));
  // Copies at dx = 0..3 to the right of the text: the side ends three pixels right of it.
  EXPECT_EQ(Box(picture, ExtrusionC).right(), plain.right() + 6);
  // At angle 0 the side runs level, so its top edge is that of the text, 3 pixels down.
  EXPECT_EQ(Box(picture, ExtrusionC).top(), plain.top() + 3);

  Form->Angle->setValue(90); // straight up
  picture = Render();
  // The last copy lies 3 pixels above the text at (3, 3), which is the height of the plain text
  // again. There is no sideways shift, so the left edge stays at 3.
  EXPECT_EQ(Box(picture, ExtrusionC).top(), plain.top());
  EXPECT_EQ(Box(picture, ExtrusionC).left(), plain.left() + 3);
  EXPECT_EQ(Form->TextEffect(), 3);
}

TEST_F(EditTextFrmTest, OneEffectAtATime)
{
  Form->show();
  Form->ShadowCheckBox->setChecked(true);
  // Checking one effect has to uncheck the other, since the dialog reports a single effect code.
  QTest::mouseClick(Form->ExtrusionCheckBox, Qt::LeftButton);
  EXPECT_TRUE(Form->ExtrusionCheckBox->isChecked());
  EXPECT_FALSE(Form->ShadowCheckBox->isChecked());

  // Picking a shadow colour checks "Shadow", which unchecks "Extrusion".
  QTest::mouseClick(Form->ShadowColor, Qt::LeftButton);
  // The click on a colour button installs this callback, and calling it stands for choosing a
  // swatch. It is tested first because calling an empty std::function throws.
  ASSERT_TRUE(Form->ColorPicker1->OnColorChange);
  Form->ColorPicker1->OnColorChange(Form->ColorPicker1, clGreen);
  EXPECT_EQ(Form->ShadowColor->ButtonColor(), clGreen);
  EXPECT_TRUE(Form->ShadowCheckBox->isChecked());
  EXPECT_FALSE(Form->ExtrusionCheckBox->isChecked());

  // The same colour again changes nothing: "Shadow" unchecked by hand stays so.
  Form->ShadowCheckBox->setChecked(false);
  Form->ShadowColorChange(clGreen);
  EXPECT_FALSE(Form->ShadowCheckBox->isChecked());

  // Maroon differs from the blue set in SetUp, so this is a real change and checks the effect.
  Form->ExtrusionColorChange(clMaroon);
  EXPECT_TRUE(Form->ExtrusionCheckBox->isChecked());
}

TEST_F(EditTextFrmTest, ColourButtonsChangeTheTextAndBackground)
{
  Form->show();
  QTest::mouseClick(Form->SetTextColorBtn, Qt::LeftButton);
  Form->ColorPicker1->OnColorChange(Form->ColorPicker1, clNavy);
  // The buttons share one picker. This click has to redirect it, or silver would end up as the
  // text colour.
  QTest::mouseClick(Form->SetBgColor, Qt::LeftButton);
  Form->ColorPicker1->OnColorChange(Form->ColorPicker1, clSilver);
  EXPECT_EQ(Form->TextFont.Color, clNavy);
  EXPECT_EQ(Form->SetTextColorBtn->ButtonColor(), clNavy);
  EXPECT_EQ(Form->BackColor, clSilver);
  const QImage picture = Render();
  EXPECT_FALSE(Box(picture, clNavy).isEmpty());
  EXPECT_EQ(picture.pixelColor(0, 0), ToQColor(clSilver));
}

TEST_F(EditTextFrmTest, FontControlsChangeThePreviewFont)
{
  Form->ComboBoxSize->setCurrentText("72");
  // 72 points at 96 dots per inch are 72 * 96 / 72 = 96 pixels.
  EXPECT_EQ(Form->TextFont.Height, -96);
  EXPECT_EQ(Form->FontHandle.pixelSize(), 96);
  // Texts below one point (empty, half-typed, not a number) keep the size.
  for (const char* text : {"", "0", "-5", "abc"}) {
    Form->ComboBoxSize->setCurrentText(text);
    EXPECT_EQ(Form->TextFont.Height, -96) << text;
  }
  QTest::mouseClick(Form->Bold_TextButton, Qt::LeftButton);
  QTest::mouseClick(Form->Italic_Font_Button, Qt::LeftButton);
  // Style is a set of bits. Each button changes its own bit only, so releasing Bold below leaves
  // fsItalic in place.
  EXPECT_EQ(Form->TextFont.Style, fsBold | fsItalic);
  EXPECT_TRUE(Form->FontHandle.bold());
  QTest::mouseClick(Form->Bold_TextButton, Qt::LeftButton);
  EXPECT_EQ(Form->TextFont.Style, fsItalic);
  EXPECT_FALSE(Form->FontHandle.bold());

  Form->TextEdit->setText("Hello");
  // The text being edited also serves as the sample in the font list's preview.
  EXPECT_EQ(Form->FontsList->PreviewText(), "Hello");
}

TEST_F(EditTextFrmTest, FontDialogSetsTheFontAndTheStyleButtons)
{
  Form->show();
  // The font dialog is modal, so its answer has to be ready before the button is clicked.
  vmtest::OnNextModal<QFontDialog>([](QFontDialog& dialog) {
    QFont chosen("Liberation Sans");
    chosen.setPointSize(15); // 20 pixels
    chosen.setBold(true);
    dialog.setCurrentFont(chosen);
    dialog.accept();
  });
  QTest::mouseClick(Form->TextFontBtn, Qt::LeftButton);
  EXPECT_EQ(Form->TextFont.Name, "Liberation Sans");
  EXPECT_EQ(Form->TextFont.Height, -20);
  EXPECT_EQ(Form->TextFont.Style, fsBold);
  // The style is held both in TextFont and in the two buttons, so a font chosen elsewhere has to
  // update the buttons as well.
  EXPECT_TRUE(Form->Bold_TextButton->isChecked());
  EXPECT_FALSE(Form->Italic_Font_Button->isChecked());
  EXPECT_EQ(Form->FontHandle.pixelSize(), 20);
}

TEST_F(EditTextFrmTest, AngleAndKnobFollowEachOther)
{
  Form->Angle->setValue(45);
  EXPECT_EQ(Form->Angle_Knob->Position(), 45);
  // Each control sets the other, so the exchange must end once both hold the same value.
  Form->Angle_Knob->SetPosition(200);
  EXPECT_EQ(Form->Angle->value(), 200);
}

TEST_F(EditTextFrmTest, PreviewIsGuardedAgainstReentry)
{
  Form->resize(600, 400);
  Form->show();
  // Lets the resize and the first paint be processed, because the positions below depend on the
  // final height of the paint box.
  QTest::qWait(20);
  // Kept as a copy, so later repaints cannot alter the picture they are compared with.
  const QImage before = Form->PreviewPicture();
  const int h = QFontMetrics(Form->FontHandle).height();
  // The picture is one line high, centred vertically and starts at x = 6, so column 2 still
  // belongs to the panel.
  const int top = (Form->TextPaintBox->height() - h) / 2;
  // The picture at (6, top) in the panel's colour all round.
  EXPECT_EQ(before.pixelColor(6, top + 1), ToQColor(clWhite));
  EXPECT_EQ(before.pixelColor(2, top + 1),
            Form->PicturePanelBig->palette().color(QPalette::Window));
  // While Painting is not zero a repaint request returns without drawing: the new colour is stored
  // but the preview stays as it was. Resetting the field draws nothing by itself, so RepaintText
  // is called afterwards.
  Form->Painting = 1;
  Form->BackgroundColorChange(clYellow);
  EXPECT_EQ(Form->PreviewPicture(), before);
  Form->Painting = 0;
  Form->RepaintText();
  EXPECT_EQ(Form->PreviewPicture().pixelColor(6, top + 1), ToQColor(clYellow));
}

TEST_F(EditTextFrmTest, HelpAndHints)
{
  std::vector<std::string> topics;
  // Records the topic instead of opening a help window. The button and F1 must each ask for the
  // same topic, hence the two equal entries.
  Help::SetTopicOpener([&](const std::string& topic) {
    topics.push_back(topic);
    return true;
  });
  Form->show();
  QTest::mouseClick(Form->HelpBtn, Qt::LeftButton);
  QTest::keyClick(Form.get(), Qt::Key_F1);
  EXPECT_EQ(topics, (std::vector<std::string>{"Maketext", "Maketext"}));

  const std::pair<QWidget*, const char*> hints[] = {
      {Form->TextEdit, "Please type in"},
      {Form->TextPaintBox, "Your text is saved"},
      {Form->SetTextColorBtn, "Set Text Color"},
      {Form->SetBgColor, "Set Background Color"},
      {Form->LeftBottom, "direction of the shadow"},
      {Form->Angle_Knob, "3-D feature"},
  };
  for (const auto& [control, text] : hints) {
    // A move without a pressed button, as a control gets when the mouse passes over it. sendEvent
    // delivers it at once, so the hint can be read on return.
    QMouseEvent move(QEvent::MouseMove, QPointF(2, 2), QPointF(2, 2), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(control, &move);
    EXPECT_TRUE(Form->Hints1->text().contains(text)) << text;
  }
  // Escape must end the dialog as Cancel does, with a rejected result and a hidden window.
  QTest::keyClick(Form.get(), Qt::Key_Escape);
  EXPECT_EQ(Form->result(), QDialog::Rejected);
  EXPECT_FALSE(Form->isVisible());
}

TEST_F(EditTextFrmTest, EffectValuesGoToTheFrameAndBack)
{
  // The shadow values are set too, although extrusion is the active effect, to show that the frame
  // keeps both groups whichever one is in use.
  Form->ExtrusionCheckBox->setChecked(true);
  Form->ExtrusionWidth->setValue(7);
  Form->Angle->setValue(120);
  Form->ShadowWidth->setValue(5);
  Form->LeftBottom->setChecked(true);
  TFrame frame;
  Form->StoreTextEffects(frame);
  EXPECT_EQ((std::vector<int32_t>{frame.TextEffect, frame.ShadowWidth, frame.ShadowDirection,
                                  frame.ExtrusionWidth, frame.ExtrusionAngle}),
            (std::vector<int32_t>{3, 5, 4, 7, 120}));
  EXPECT_EQ(frame.ShadowColor, ShadowC);
  EXPECT_EQ(frame.ExtrusionColor, ExtrusionC);

  // A new dialog starts with widths of 2 and an angle of 315, so the 5, 7 and 120 found below can
  // only have come through the frame.
  TEditTextFrm other;
  other.LoadTextEffects(frame);
  TFrame again;
  other.StoreTextEffects(again);
  EXPECT_EQ((std::vector<int32_t>{again.TextEffect, again.ShadowWidth, again.ShadowDirection,
                                  again.ExtrusionWidth, again.ExtrusionAngle,
                                  static_cast<int32_t>(again.ShadowColor),
                                  static_cast<int32_t>(again.ExtrusionColor)}),
            (std::vector<int32_t>{3, 5, 4, 7, 120, static_cast<int32_t>(ShadowC),
                                  static_cast<int32_t>(ExtrusionC)}));
}

TEST_F(EditTextFrmTest, ScreenshotOfAnExtrudedText)
{
  const char* artefacts = std::getenv("VM_SCREENSHOT_DIR");
  // An unset and an empty variable both skip the test.
  if (!artefacts || !*artefacts)
    GTEST_SKIP() << "only under the virtual display";
  Form->TextEdit->setText("Vistamor");
  Form->ExtrusionCheckBox->setChecked(true);
  Form->ExtrusionWidth->setValue(6);
  Form->Angle->setValue(315);
  Form->show();
  // Gives the window time to reach the screen, since the grab takes what the display shows and not
  // the widget's own drawing.
  QTest::qWait(500);
  QDir().mkpath(QString::fromUtf8(artefacts));
  const QPixmap shot = Form->screen()->grabWindow(0);
  ASSERT_TRUE(shot.save(QString::fromUtf8(artefacts) + "/text-dialog-extrusion.png"));
  // The preview's picture is on the screen, extrusion colour included.
  const QImage image = shot.toImage();
  const QImage& preview = Form->PreviewPicture();
  // A negative x means not found yet. Both loops test it, so the search stops at the first
  // extrusion pixel, and the ASSERT below catches a preview that has none.
  QPoint side(-1, -1);
  for (int y = 0; y < preview.height() && side.x() < 0; ++y)
    for (int x = 0; x < preview.width() && side.x() < 0; ++x)
      if (preview.pixelColor(x, y) == ToQColor(ExtrusionC))
        side = QPoint(x, y);
  ASSERT_GE(side.x(), 0);
  // One point lies on the extrusion, the other near the corner of the paint box, to the left of
  // the picture.
  for (const QPoint p : {side, QPoint(1, 1)}) {
    // The screen position is used directly as a pixel position in the grab, which needs a screen
    // that starts at (0, 0) and has one image pixel per logical pixel.
    const QPoint onScreen = Form->TextPaintBox->mapToGlobal(p);
    EXPECT_EQ(image.pixelColor(onScreen), preview.pixelColor(p));
  }
}

} // namespace

namespace {

// The text dialog as the program runs it (modally) with the text colour's pop-up opened by a
// click through the dialog's window: the pop-up is up, on screen, and takes the Escape key.
TEST_F(EditTextFrmTest, ScreenshotOfTheColourPopupOverTheModalDialog)
{
  const char* artefacts = std::getenv("VM_SCREENSHOT_DIR");
  if (!artefacts || !*artefacts)
    GTEST_SKIP() << "only under the virtual display";
  QWidget* popup = Form->ColorPicker1->Popup();
  bool shown = false;
  bool onScreen = false;
  bool escapeClosedIt = false;
  vmtest::OnNextModal<QDialog>([&](QDialog& dialog) {
    QWidget* top = Form->SetTextColorBtn->window();
    // The position is mapped to the window because the click is given to the window, where Qt's
    // modality rules apply to it.
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {},
                      Form->SetTextColorBtn->mapTo(top, Form->SetTextColorBtn->rect().center()));
    QTest::qWait(500);
    shown = popup->isVisible();
    // The whole frame has to fit into the usable area of the pop-up's own screen, not just its
    // corner.
    onScreen = popup->screen()->availableGeometry().contains(popup->frameGeometry());
    QDir().mkpath(QString::fromUtf8(artefacts));
    const QPixmap shot = dialog.screen()->grabWindow(0);
    shot.save(QString::fromUtf8(artefacts) + "/text-dialog-colour-popup.png");
    // The key is sent only to a visible pop-up; otherwise its window handle might be null.
    if (shown) {
      QTest::keyClick(popup->windowHandle(), Qt::Key_Escape);
      escapeClosedIt = !popup->isVisible() && dialog.isVisible();
    }
    // Runs in every case, because exec returns only when the dialog closes. The findings are kept
    // in the flags and checked after that.
    dialog.reject();
  });
  Form->exec();
  EXPECT_TRUE(shown);
  EXPECT_TRUE(onScreen);
  EXPECT_TRUE(escapeClosedIt);
}

} // namespace
