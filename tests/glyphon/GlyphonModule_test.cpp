// The built module, loaded the way the builder loads it.
#include "engine/scenefile/Text3DRecords.h"
#include "glyphon/Glyphon.h"
#include "platform/DynamicLibrary.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>
#include <set>

using namespace vm;

namespace {

const std::string ModulePath = std::string(VM_BIN_DIR) + "/Glyphon.dll";

class GlyphonModuleTest : public ::testing::Test {
protected:
  void SetUp() override
  {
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
      n += qGray(c) > 30 && std::abs(qRed(c) - qGreen(c)) < 40 &&
           std::abs(qGreen(c) - qBlue(c)) < 40;
    }
  return n;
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
  ASSERT_TRUE(nm.waitForFinished(30000));
  ASSERT_EQ(0, nm.exitCode());
  std::set<std::string> names;
  for (const QString& line : QString::fromLocal8Bit(nm.readAllStandardOutput()).split('\n')) {
    const QStringList fields = line.split(' ', Qt::SkipEmptyParts);
    // Global symbols have an upper-case type letter; local ones bind to nothing outside.
    if (fields.size() == 3 && fields[1].size() == 1 && fields[1][0].isUpper())
      names.insert(fields[2].section('@', 0, 0).toStdString());
  }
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
  settings[1200] = 0x5A;
  T3DTextOptionsBytes options = WriteOptionsRecord(T3DTextOptionsRecord::Defaults(0, 0, 1024, 768));
  options[0] = 0xA5;
  const T3DTextSettingsBytes settingsBefore = settings;
  const T3DTextOptionsBytes optionsBefore = options;

  EXPECT_EQ(0, GetFormHandle());
  const intptr_t handle = InitForm();
  ASSERT_NE(0, handle);
  auto* window = reinterpret_cast<QWidget*>(handle);
  EXPECT_EQ("3D Text", window->windowTitle());
  EXPECT_FALSE(window->isVisible());

  int litBefore = 0, litAfter = 0;
  bool sawWindow = false;
  intptr_t handleWhileOpen = 0;
  QString shownText;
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
  EXPECT_LT(litAfter, litBefore / 10);
  EXPECT_EQ(settingsBefore, settings);
  EXPECT_EQ(optionsBefore, options);
  // The window is gone, and with it the handle that would bring it forward.
  EXPECT_EQ(0, GetFormHandle());
  // Nothing was confirmed: there is no picture to hand over.
  EXPECT_FALSE(OpenMapFile());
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
  EXPECT_EQ(0, Light002(settings.data(), options.data()));
  EXPECT_EQ(before, settings);
  // Without a window Light002 shows nothing and hands nothing back.
  EXPECT_EQ(0, Light002(settings.data(), options.data()));
}
