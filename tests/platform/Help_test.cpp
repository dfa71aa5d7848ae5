#include "platform/Help.h"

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
  Help::SetTopicOpener({});
  // No help folder beside the test program: the default opener finds no page, and a topic
  // naming another folder is never looked up.
  EXPECT_FALSE(Help::ShowTopic("NoSuchTopic"));
  EXPECT_FALSE(Help::ShowTopic("../secret"));
}

} // namespace vm
