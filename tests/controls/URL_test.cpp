#include "controls/URL.h"

#include "platform/DataFolders.h"
#include "platform/Shell.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace vm {
namespace {

class URLTest : public testing::Test {
protected:
  void SetUp() override { SetShellHandler(&Shell); }
  void TearDown() override { SetShellHandler(nullptr); }
  TRecordingShell Shell;
};

TEST_F(URLTest, LooksLikeALinkAndAClickOpensItsAddress)
{
  QWidget parent;
  TURL link(&parent);
  EXPECT_TRUE(link.isReadOnly());
  EXPECT_FALSE(link.hasFrame());
  EXPECT_TRUE(link.font().underline());
  EXPECT_EQ(link.palette().color(QPalette::Text), QColor(Qt::blue));
  EXPECT_EQ(link.BrowserCommand, "browser");
  EXPECT_EQ(link.cursor().shape(), Qt::PointingHandCursor);

  int clicks = 0;
  link.OnClick = [&] { ++clicks; };
  link.SetText("https://www.example.invalid/");
  link.resize(200, 20);
  QTest::mouseClick(&link, Qt::LeftButton);
  EXPECT_EQ(clicks, 1);
  ASSERT_EQ(Shell.Requests.size(), 1u);
  EXPECT_EQ(Shell.Requests[0].Kind, TShellRequest::TKind::OpenAddress);
  EXPECT_EQ(Shell.Requests[0].Target, "https://www.example.invalid/");
}

// Without a web browser on the desktop a link does nothing, also for a local document; the
// click event itself still runs.
TEST_F(URLTest, WithoutABrowserNothingOpens)
{
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  SetProgramFolderForTests(dir.path().toStdString());
  QFile readme(dir.path() + "/readme.txt");
  ASSERT_TRUE(readme.open(QIODevice::WriteOnly));
  Shell.Browser.clear();
  TURL link;
  EXPECT_NE(link.cursor().shape(), Qt::PointingHandCursor);
  int clicks = 0;
  link.OnClick = [&] { ++clicks; };
  for (const QString& text : {QStringLiteral("https://www.example.invalid/"), readme.fileName()}) {
    link.setText(text);
    link.Click();
  }
  EXPECT_EQ(clicks, 2);
  EXPECT_TRUE(Shell.Requests.empty());

  // With a browser the same document opens, and an empty link opens nothing.
  Shell.Browser = "browser";
  TURL withBrowser;
  withBrowser.setText(readme.fileName());
  withBrowser.Click();
  withBrowser.setText(QString());
  withBrowser.Click();
  ASSERT_EQ(Shell.Requests.size(), 1u);
  EXPECT_EQ(Shell.Requests[0].Kind, TShellRequest::TKind::OpenFile);
  SetProgramFolderForTests("");
}

// The desktop is asked for its browser once per run: the second link made takes the first
// answer without starting the query again.
TEST(URLDesktopTest, OnlyTheFirstLinkAsksTheDesktop)
{
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString log = dir.path() + "/asked";
  QFile query(dir.path() + "/xdg-mime");
  ASSERT_TRUE(query.open(QIODevice::WriteOnly));
  query.write(
      QStringLiteral("#!/bin/sh\necho \"$*\" >>'%1'\necho web.desktop\n").arg(log).toUtf8());
  query.close();
  query.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  const QByteArray path = qgetenv("PATH");
  qputenv("PATH", dir.path().toLocal8Bit() + ":" + path);
  SetShellHandler(nullptr);
  TURL first;
  TURL second;
  qputenv("PATH", path);
  EXPECT_EQ(first.BrowserCommand, "web.desktop");
  EXPECT_EQ(second.BrowserCommand, "web.desktop");
  QFile asked(log);
  ASSERT_TRUE(asked.open(QIODevice::ReadOnly));
  EXPECT_EQ(asked.readAll(), "query default x-scheme-handler/http\n");
}

} // namespace
} // namespace vm
