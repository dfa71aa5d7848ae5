#include "platform/Shell.h"

#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace vm {
namespace {

TEST(Shell, RequestsReachTheInstalledHandler)
{
  TRecordingShell shell;
  SetShellHandler(&shell);
  EXPECT_TRUE(ShellOpenFile("/some/page.html"));
  EXPECT_TRUE(ShellOpenAddress("http://example.com/a?b"));
  // Texts without a scheme are not addresses; a drive letter is no scheme.
  EXPECT_FALSE(ShellOpenAddress("example.com/a"));
  EXPECT_FALSE(ShellOpenAddress("C:/page.html"));
  EXPECT_FALSE(ShellOpenFile(""));
  SetShellHandler(nullptr);
  ASSERT_EQ(shell.Requests.size(), 2u);
  EXPECT_EQ(shell.Requests[0].Kind, TShellRequest::TKind::OpenFile);
  EXPECT_EQ(shell.Requests[0].Target, "/some/page.html");
  EXPECT_EQ(shell.Requests[1].Kind, TShellRequest::TKind::OpenAddress);

  // The update checker's one call takes either.
  shell.Requests.clear();
  SetShellHandler(&shell);
  OpenWithShell("/data/NewVersion.html");
  OpenWithShell("http://www.example.com/new.html");
  SetShellHandler(nullptr);
  ASSERT_EQ(shell.Requests.size(), 2u);
  EXPECT_EQ(shell.Requests[0].Kind, TShellRequest::TKind::OpenFile);
  EXPECT_EQ(shell.Requests[1].Kind, TShellRequest::TKind::OpenAddress);
}

TEST(Shell, StartsAProgramDetachedInItsFolder)
{
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  ASSERT_TRUE(ShellStartDetached("sh", {"-c", "echo started > out.txt"}, dir.path().toStdString()));
  const QString out = dir.filePath("out.txt");
  for (int i = 0; i < 500 && !QFile::exists(out); ++i)
    QThread::msleep(10);
  EXPECT_TRUE(QFile::exists(out));
}

} // namespace
} // namespace vm
