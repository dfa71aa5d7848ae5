#include "platform/Shell.h"

#include "platform/DataFolders.h"

#include <QDir>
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

namespace vm {
namespace {

// A link's text reaches the desktop only as a web address or as one of the program's own
// documents; nothing else is opened, and nothing is ever run.
TEST(Shell, ShellOpenUrlOpensAddressesAndTheProgramsOwnDocumentsOnly)
{
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string program = dir.path().toStdString() + "/program folder";
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(program + "/help")));
  SetProgramFolderForTests(program);
  const auto touch = [](const std::string& path) {
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  };
  touch(program + "/readme.txt");
  touch(program + "/help/FAQs.html");
  touch(program + "/tool.sh");
  const std::string report = DataFolder(TDataFolder::Reports) + "SizeReport.htm";
  touch(report);
  touch(dir.path().toStdString() + "/elsewhere.txt");
  // A link inside the program folder that leads out counts by where it leads.
  ASSERT_TRUE(
      QFile::link(dir.path() + "/elsewhere.txt", QString::fromStdString(program + "/notes.txt")));

  using K = TShellRequest::TKind;
  struct Case {
    std::string Text;
    bool Opens;
    K Kind;
  } cases[] = {
      {"https://example.invalid/", true, K::OpenAddress},
      {"http://www.example.invalid/page.html?a=1", true, K::OpenAddress},
      {program + "/readme.txt", true, K::OpenFile},
      {program + "/help/FAQs.html", true, K::OpenFile},
      {report, true, K::OpenFile},
      {"file:///bin/sh", false, {}},
      {"/usr/bin/xterm", false, {}},
      {"javascript:alert(1)", false, {}},
      {"mailto:someone@example.invalid", false, {}},
      {"", false, {}},
      {"http://", false, {}},
      {"readme.txt", false, {}}, // relative: not a document of ours
      {program + "/tool.sh", false, {}},
      {program + "/missing.txt", false, {}},
      {program + "/notes.txt", false, {}},
      {dir.path().toStdString() + "/elsewhere.txt", false, {}},
      {program + "/help/../../elsewhere.txt", false, {}},
  };
  for (const auto& c : cases) {
    TRecordingShell shell;
    SetShellHandler(&shell);
    const bool opened = ShellOpenUrl(c.Text);
    SetShellHandler(nullptr);
    EXPECT_EQ(opened, c.Opens) << c.Text;
    ASSERT_EQ(shell.Requests.size(), c.Opens ? 1u : 0u) << c.Text;
    if (c.Opens) {
      EXPECT_EQ(shell.Requests[0].Kind, c.Kind) << c.Text;
      EXPECT_TRUE(shell.Requests[0].Arguments.empty());
    }
  }
  SetProgramFolderForTests("");
}

} // namespace
} // namespace vm
