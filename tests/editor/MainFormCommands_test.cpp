/*
 * Checks the main window's menu keys and captions, and the way of the Open command from the menu
 * item through the dialog to OpenScene, which the test form replaces with one that only records
 * the name.
 */
#include "editor/MainForm.h"

#include "controls/OpenGraphicDialog.h"
#include "editor/MainFormFixture_support.h"

#include <QAction>
#include <QFile>
#include <QTimer>
#include <gtest/gtest.h>

namespace vm {
namespace {

TEST_F(MainFormTest, MenuCommandsAndTheirKeys)
{
  TTestMainForm form;
  EXPECT_EQ(form.New1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_N));
  EXPECT_EQ(form.Open1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
  EXPECT_EQ(form.Undo1->shortcut(), QKeySequence(Qt::ALT | Qt::Key_Backspace));
  EXPECT_EQ(form.Undo1->text().toStdString(), "&Undo");
  EXPECT_EQ(form.SoundsList1->text().toStdString(), "&Sounds List...");
  EXPECT_EQ(form.OpenDialog->nameFilters().front().toStdString(), "Animation data file (*.vmd)");
}

// Open runs the picture-open dialog, opens the chosen scene and keeps its folder.
TEST_F(MainFormTest, OpenGoesThroughThePreviewDialog)
{
  TTestMainForm form;
  const QString folder = QString::fromStdString(Path("scenes"));
  QDir().mkpath(folder);
  const QString file = folder + QStringLiteral("/a.vmd");
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  form.OpenDialog->setDirectory(folder);
  // The timer is set before the trigger because the dialog holds up that call until it is closed;
  // its event loop fires the timer, which picks the file and accepts. An empty file is enough, as
  // the replaced OpenScene does not read it.
  QTimer::singleShot(0, form.OpenDialog, [&] {
    form.OpenDialog->selectFile(file);
    QMetaObject::invokeMethod(form.OpenDialog, "accept");
  });
  form.Open1->trigger();
  ASSERT_EQ(form.Opened.size(), 1u);
  EXPECT_EQ(form.Opened[0], file.toStdString());
  EXPECT_EQ(form.OpenDialog->directory().absolutePath(), folder);
}

} // namespace
} // namespace vm
