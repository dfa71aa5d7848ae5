/*
 * Checks how a help topic name turns into a page to open: through an installed opener callback, or
 * through the default route, which hands a file in the program folder's help directory to the
 * shell handler. The opener, the shell handler and the program folder outlive a single test, so
 * they have to be put back before the next one runs.
 */
#include "platform/Help.h"

#include "platform/DataFolders.h"
#include "platform/Shell.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vm {

TEST(Help, TopicsGoToTheInstalledOpenerAndMissingPagesReportFalse)
{
  std::vector<std::string> topics;
  Help::SetTopicOpener([&](const std::string& topic) {
    topics.push_back(topic);
    return true;
  });
  EXPECT_TRUE(Help::ShowTopic("background"));
  EXPECT_EQ(topics, std::vector<std::string>{"background"});
  // An empty function removes the lambda, which refers to the local topics, and brings back the
  // default opener for the checks below.
  Help::SetTopicOpener({});
  // No help folder beside the test program: the default opener finds no page, and a topic
  // naming another folder is never looked up.
  EXPECT_FALSE(Help::ShowTopic("NoSuchTopic"));
  EXPECT_FALSE(Help::ShowTopic("../secret"));
}

} // namespace vm

namespace vm {
namespace {

TEST(Help, TopicsOpenTheirPageAndAMissingPageOpensTheContents)
{
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  SetProgramFolderForTests(dir.path().toStdString());
  ASSERT_TRUE(QDir().mkpath(dir.path() + "/help"));
  for (const char* page : {"Main_index.html", "FAQs.html"}) {
    QFile f(dir.path() + "/help/" + page);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  TRecordingShell shell;
  SetShellHandler(&shell);
  EXPECT_TRUE(Help::ShowTopic("FAQs"));
  EXPECT_TRUE(Help::ShowTopic("NoSuchTopic"));
  // A name with a folder part gets the contents page; the folder is not stripped to reach the
  // existing FAQs.html.
  EXPECT_TRUE(Help::ShowTopic("../FAQs"));
  SetShellHandler(nullptr);
  const std::string help = dir.path().toStdString() + "/help/";
  ASSERT_EQ(shell.Requests.size(), 3u);
  EXPECT_EQ(shell.Requests[0].Target, help + "FAQs.html");
  EXPECT_EQ(shell.Requests[1].Target, help + "Main_index.html");
  EXPECT_EQ(shell.Requests[2].Target, help + "Main_index.html");
  for (const auto& r : shell.Requests)
    EXPECT_EQ(r.Kind, TShellRequest::TKind::OpenFile);
  SetProgramFolderForTests("");
}

} // namespace
} // namespace vm
