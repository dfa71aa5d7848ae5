// The built module, loaded the way the builder loads it.
#include "engine/scenefile/Text3DRecords.h"
#include "engine/utils/MemMapStream.h"
#include "glyphon/Glyphon.h"
#include "platform/DynamicLibrary.h"
#include "platform/Graphics.h"

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <set>

using namespace vm;

namespace {

// The loader in SetUp and the nm run below both use this path, so the entries called and the names
// listed come from the same built file.
const std::string ModulePath = std::string(VM_BIN_DIR) + "/Glyphon.dll";

// Googletest builds a fresh fixture for each test. The entry pointers lead into the module's code,
// so they are good only while Library keeps it loaded and must not be kept past the fixture.
class GlyphonModuleTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    // A failed ASSERT in SetUp skips the test body, so tests may call the entries without asking
    // whether the module loaded. The pointers themselves are checked for null only in
    // TheFiveEntriesAreAllItExports.
    ASSERT_TRUE(Library.Load(ModulePath)) << Library.ErrorText();
    Light002 = reinterpret_cast<TLight002Entry>(Library.Symbol("Light002"));
    InitForm = reinterpret_cast<TInitFormEntry>(Library.Symbol("InitForm"));
    OpenMapFile = reinterpret_cast<TMapFileEntry>(Library.Symbol("OpenMapFile"));
    CloseMapFile = reinterpret_cast<TMapFileEntry>(Library.Symbol("CloseMapFile"));
    GetFormHandle = reinterpret_cast<TGetFormHandleEntry>(Library.Symbol("GetFormHandle"));
  }

  DynamicLibrary Library;
  TLight002Entry Light002 = nullptr;
  TInitFormEntry InitForm = nullptr;
  TMapFileEntry OpenMapFile = nullptr;
  TMapFileEntry CloseMapFile = nullptr;
  TGetFormHandleEntry GetFormHandle = nullptr;
};

// Grey text pixels; the axes' pure colours do not count.
int LitPixels(const QImage& picture)
{
  int n = 0;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) {
      const QRgb c = picture.pixel(x, y);
      // Brightness alone would not do: pure red (255, 0, 0) has a qGray of 87 and passes the first
      // test, but its red and green differ by 255, so it is left out. A text pixel such as (200,
      // 200, 200) passes all three.
      n += qGray(c) > 30 && std::abs(qRed(c) - qGreen(c)) < 40 &&
           std::abs(qGreen(c) - qBlue(c)) < 40;
    }
  return n;
}

int AxisPixels(const QImage& picture)
{
  int n = 0;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) {
      const QRgb c = picture.pixel(x, y);
      // Only strong red counts, so one axis stands for the axes as a whole. White text does not
      // count, because its green and blue are far above 60.
      n += qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60;
    }
  return n;
}

// Presses a button of whatever modal window is open once the event loop runs.
void ClickLater(int ms, const char* button, std::function<void(QWidget*)> before = {})
{
  // The lambda runs after ClickLater has returned, so it captures by value. Only the pointer of
  // the button name is copied, so pass a literal or a string that lives until the timer fires.
  QTimer::singleShot(ms, [button, before] {
    QWidget* modal = QApplication::activeModalWidget();
    // An ASSERT in here leaves the lambda only, not the test that armed the timer.
    ASSERT_NE(nullptr, modal);
    if (before)
      before(modal);
    modal->findChild<QPushButton*>(button)->click();
  });
}

// The picture the module hands over through the shared block.
QImage FetchPicture(const T3DTextOptionsBytes& options, TMapFileEntry open, TMapFileEntry close)
{
  // The size of the block comes from the options the module wrote back, so this works only after
  // Light002 has returned 1 with these same options.
  const T3DTextOptionsRecord o = ReadOptionsRecord(options);
  EXPECT_TRUE(open());
  QImage picture;
  {
    // The inner braces end the stream and the bitmap before close() is called; only the converted
    // picture outlives them. RGB32 is the format the caller converts its own picture to, since
    // QImage compares the format as well as the pixels.
    TMemMapStream block("", GlyphonBlockName, o.ImageSize);
    TBitmap bitmap;
    bitmap.LoadFromStream(block);
    EXPECT_EQ(pf24bit, bitmap.PixelFormat());
    picture = bitmap.ToImage().convertToFormat(QImage::Format_RGB32);
  }
  EXPECT_TRUE(close());
  return picture;
}

} // namespace

TEST_F(GlyphonModuleTest, TheFiveEntriesAreAllItExports)
{
  ASSERT_NE(nullptr, Light002);
  ASSERT_NE(nullptr, InitForm);
  ASSERT_NE(nullptr, OpenMapFile);
  ASSERT_NE(nullptr, CloseMapFile);
  ASSERT_NE(nullptr, GetFormHandle);
  QProcess nm;
  nm.start("nm", {"-D", "--defined-only", QString::fromStdString(ModulePath)});
  // This is false too when nm could not be started, so the test needs that tool on the path.
  ASSERT_TRUE(nm.waitForFinished(30000));
  ASSERT_EQ(0, nm.exitCode());
  std::set<std::string> names;
  for (const QString& line : QString::fromLocal8Bit(nm.readAllStandardOutput()).split('\n')) {
    // A line holds address, type letter and name, as in "0000000000012a40 T InitForm"; the empty
    // piece after the last newline gives no fields and is passed over. A version suffix is cut at
    // the first '@'.
    const QStringList fields = line.split(' ', Qt::SkipEmptyParts);
    // Global symbols have an upper-case type letter; local ones bind to nothing outside.
    if (fields.size() == 3 && fields[1].size() == 1 && fields[1][0].isUpper())
      names.insert(fields[2].section('@', 0, 0).toStdString());
  }
  // Comparing whole sets makes an extra export fail the test just as a missing one does.
  EXPECT_EQ((std::set<std::string>{"CloseMapFile", "GetFormHandle", "InitForm", "Light002",
                                   "OpenMapFile"}),
            names);
}

// Cancel hands nothing back: both records stay as they were, byte for byte.
TEST_F(GlyphonModuleTest, CancelReturnsZeroAndLeavesTheRecords)
{
  T3DTextSettingsRecord s = T3DTextSettingsRecord::Defaults();
  s.Text = "Kept as it was";
  s.Lights[0].Enabled = 7; // a byte the module never reads
  T3DTextSettingsBytes settings = WriteSettingsRecord(s);
  // This byte and options[0] are changed after the writers ran and before the copies are taken, so
  // the comparison covers raw bytes and not just the fields a record writer would produce.
  settings[1200] = 0x5A;
  T3DTextOptionsBytes options = WriteOptionsRecord(T3DTextOptionsRecord::Defaults(0, 0, 1024, 768));
  options[0] = 0xA5;
  const T3DTextSettingsBytes settingsBefore = settings;
  const T3DTextOptionsBytes optionsBefore = options;

  EXPECT_EQ(0, GetFormHandle());
  const intptr_t handle = InitForm();
  ASSERT_NE(0, handle);
  // The handle is the widget's address. The cast works because the module runs in this process and
  // shares its Qt.
  auto* window = reinterpret_cast<QWidget*>(handle);
  EXPECT_EQ("3D Text", window->windowTitle());
  EXPECT_FALSE(window->isVisible());

  int litBefore = 0, litAfter = 0;
  bool sawWindow = false;
  intptr_t handleWhileOpen = 0;
  QString shownText;
  // Light002 blocks until the window closes, so whatever acts on the window must be queued before
  // the call. The results go to locals and are checked once it has returned.
  QTimer::singleShot(300, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    sawWindow = modal == window;
    handleWhileOpen = GetFormHandle();
    if (modal == nullptr)
      return;
    if (auto* edit = modal->findChild<QLineEdit*>("EditNewText")) {
      shownText = edit->text();
      // The view shows the text, and follows its box.
      QWidget* view = modal->findChild<QWidget*>("VisView1");
      const QImage before = view->grab().toImage();
      edit->setText("");
      const QImage after = view->grab().toImage();
      litBefore = LitPixels(before);
      litAfter = LitPixels(after);
    }
    modal->findChild<QPushButton*>("CancelBtn")->click();
  });
  EXPECT_EQ(0, Light002(settings.data(), options.data()));
  EXPECT_TRUE(sawWindow);
  EXPECT_EQ(handle, handleWhileOpen);
  EXPECT_EQ("Kept as it was", shownText);
  EXPECT_GT(litBefore, 500);
  // The limit is relative, as a few grey pixels may remain without text: with 2000 lit pixels
  // before, fewer than 200 may be left.
  EXPECT_LT(litAfter, litBefore / 10);
  EXPECT_EQ(settingsBefore, settings);
  EXPECT_EQ(optionsBefore, options);
  // The window is gone, and with it the handle that would bring it forward.
  EXPECT_EQ(0, GetFormHandle());
  // Nothing was confirmed: there is no picture to hand over.
  EXPECT_FALSE(OpenMapFile());
  // Closing with nothing open counts as success, unlike opening, so a caller may close without
  // tracking whether the open worked.
  EXPECT_TRUE(CloseMapFile());
}

TEST_F(GlyphonModuleTest, EscapeClosesAsCancel)
{
  T3DTextSettingsBytes settings = WriteSettingsRecord(T3DTextSettingsRecord::Defaults());
  T3DTextOptionsBytes options = WriteOptionsRecord(T3DTextOptionsRecord::Defaults(0, 0, 800, 600));
  const T3DTextSettingsBytes before = settings;
  InitForm();
  QTimer::singleShot(300, [] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
      QApplication::sendEvent(modal, &escape);
    }
  });
  // The timer serves this call only. None is armed for the second call below, so a window shown
  // there would block the test instead of returning 0.
  EXPECT_EQ(0, Light002(settings.data(), options.data()));
  EXPECT_EQ(before, settings);
  // Without a window Light002 shows nothing and hands nothing back.
  EXPECT_EQ(0, Light002(settings.data(), options.data()));
}

// OK renders the view without axes, the crop dialog starts from the whole picture, and a
// cancelled crop leaves the designer as it was for a second OK.
TEST_F(GlyphonModuleTest, OkCropsTheRenderAndHandsItBack)
{
  T3DTextSettingsRecord s = T3DTextSettingsRecord::Defaults();
  s.Text = "Crop me";
  T3DTextOptionsRecord o = T3DTextOptionsRecord::Defaults(0, 0, 1024, 768);
  // The axes are on in the designer, so their absence from the crop dialog's picture must come
  // from the rendering done for OK.
  o.ShowAxes = 1;
  T3DTextSettingsBytes settings = WriteSettingsRecord(s);
  T3DTextOptionsBytes options = WriteOptionsRecord(o);
  ASSERT_NE(0, InitForm());

  QImage shownBefore, rendered;
  int axesInDialog = -1, axesAfterCancel = -1;
  QRect firstSelection, secondSelection;
  intptr_t handleOfDialog = 0, dialogAddress = 0;
  QTimer::singleShot(300, [&] {
    QWidget* designer = QApplication::activeModalWidget();
    ASSERT_NE(nullptr, designer);
    QWidget* view = designer->findChild<QWidget*>("VisView1");
    // The fixed size gives every later number its base: the first selection, the stored view size
    // and the cropped picture all follow from 400x300.
    view->setFixedSize(400, 300);
    QApplication::processEvents();
    shownBefore = view->grab().toImage();
    // Cancel the crop first.
    ClickLater(200, "CancelBtn", [&](QWidget* dialog) {
      dialogAddress = reinterpret_cast<intptr_t>(dialog);
      handleOfDialog = GetFormHandle();
      firstSelection = dialog->findChild<QWidget*>("SelectionBox1")->geometry();
      rendered = dialog->findChild<QLabel*>("Image1")->pixmap().toImage();
      axesInDialog = AxisPixels(rendered);
    });
    // The click returns only when the crop dialog has closed, so ClickLater has to come before it.
    // After the cancel the designer is still open and its view can be grabbed again.
    designer->findChild<QPushButton*>("OkBtn")->click();
    axesAfterCancel = AxisPixels(view->grab().toImage());
    // Then OK again, confirmed.
    ClickLater(200, "OkBtn", [&](QWidget* dialog) {
      secondSelection = dialog->findChild<QWidget*>("SelectionBox1")->geometry();
    });
    // This time the crop is confirmed, which closes the designer as well and lets Light002 return
    // 1.
    designer->findChild<QPushButton*>("OkBtn")->click();
  });
  EXPECT_EQ(1, Light002(settings.data(), options.data()));

  EXPECT_GT(AxisPixels(shownBefore), 50);
  EXPECT_EQ(0, axesInDialog);
  EXPECT_GT(axesAfterCancel, 50);
  // While the crop dialog is open the handle names that dialog and not the designer, so a caller
  // brings the front window forward.
  EXPECT_EQ(dialogAddress, handleOfDialog);
  EXPECT_EQ(QRect(0, 0, 400, 300), firstSelection);
  EXPECT_EQ(firstSelection, secondSelection);
  ASSERT_EQ(QSize(400, 300), rendered.size());

  const QImage picture = FetchPicture(options, OpenMapFile, CloseMapFile);
  // The picture is the inside of the selection box, 7 pixels in from each edge: 400 - 14 = 386 and
  // 300 - 14 = 286. The records keep the outer box, 400x300.
  ASSERT_EQ(QSize(386, 286), picture.size());
  EXPECT_EQ(rendered.convertToFormat(QImage::Format_RGB32).copy(7, 7, 386, 286), picture);
  EXPECT_GT(LitPixels(picture), 500);

  const T3DTextOptionsRecord out = ReadOptionsRecord(options);
  EXPECT_EQ(1, out.ShowAxes);
  EXPECT_EQ(QRect(0, 0, 400, 300), QRect(out.LastSelectionLeft, out.LastSelectionTop,
                                         out.LastSelectionWidth, out.LastSelectionHeight));
  EXPECT_EQ(0, out.WindowMaximized);
  const T3DTextSettingsRecord back = ReadSettingsRecord(settings);
  EXPECT_EQ("Crop me", back.Text);
  EXPECT_EQ(400, back.ViewWidth);
  EXPECT_EQ(300, back.ViewHeight);
  EXPECT_EQ(400, back.SelectionWidth);
  EXPECT_EQ(300, back.SelectionHeight);
  // What was not touched in the window must come back unchanged from its trip through the
  // controls.
  EXPECT_DOUBLE_EQ(s.Depth, back.Depth);
  EXPECT_EQ(s.TextPosition, back.TextPosition);
  EXPECT_EQ(s.CameraPosition, back.CameraPosition);
  EXPECT_DOUBLE_EQ(s.ViewAngle, back.ViewAngle);
  EXPECT_DOUBLE_EQ(s.BackgroundColor, back.BackgroundColor);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(s.Lights[i].Kind, back.Lights[i].Kind) << i;
    EXPECT_EQ(s.Lights[i].Enabled, back.Lights[i].Enabled) << i;
    EXPECT_DOUBLE_EQ(s.Lights[i].Color, back.Lights[i].Color) << i;
  }
}

// A maximized designer stores the default placement; the stored selection comes back.
TEST_F(GlyphonModuleTest, MaximizedDesignerStoresTheDefaultPlacement)
{
  T3DTextSettingsRecord s = T3DTextSettingsRecord::Defaults();
  s.SelectionLeft = 30;
  s.SelectionTop = 20;
  s.SelectionWidth = 100;
  s.SelectionHeight = 60;
  T3DTextSettingsBytes settings = WriteSettingsRecord(s);
  T3DTextOptionsBytes options = WriteOptionsRecord(T3DTextOptionsRecord::Defaults(0, 0, 1024, 768));
  ASSERT_NE(0, InitForm());
  QRect start;
  QTimer::singleShot(300, [&] {
    QWidget* designer = QApplication::activeModalWidget();
    ASSERT_NE(nullptr, designer);
    designer->showMaximized();
    QApplication::processEvents();
    ClickLater(200, "OkBtn", [&](QWidget* dialog) {
      QWidget* box = dialog->findChild<QWidget*>("SelectionBox1");
      start = box->geometry();
      // Shift+Left narrows the box by one pixel, so two presses take the width from 100 to 98.
      QTest::keyClick(box, Qt::Key_Left, Qt::ShiftModifier);
      QTest::keyClick(box, Qt::Key_Left, Qt::ShiftModifier);
    });
    designer->findChild<QPushButton*>("OkBtn")->click();
  });
  EXPECT_EQ(1, Light002(settings.data(), options.data()));
  EXPECT_EQ(QRect(30, 20, 100, 60), start);
  const T3DTextOptionsRecord out = ReadOptionsRecord(options);
  // These four are the default placement and not the maximized size; that the window was maximized
  // is kept only in the flag.
  EXPECT_EQ(20, out.WindowLeft);
  EXPECT_EQ(20, out.WindowTop);
  EXPECT_EQ(600, out.WindowWidth);
  EXPECT_EQ(448, out.WindowHeight);
  EXPECT_EQ(1, out.WindowMaximized);
  EXPECT_EQ(98, out.LastSelectionWidth);
  // The same 7-pixel edge applies here: 98 - 14 = 84 and 60 - 14 = 46.
  EXPECT_EQ(QSize(84, 46), FetchPicture(options, OpenMapFile, CloseMapFile).size());
}
