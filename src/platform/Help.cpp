#include "platform/Help.h"

#include "platform/DataFolders.h"
#include "platform/Shell.h"

#include <filesystem>

namespace vm::Help {

namespace {

TTopicOpener& Opener()
{
  static TTopicOpener opener;
  return opener;
}

// The page of a topic, "" when there is none. A topic is a plain page name; anything that could
// reach outside the folder is no topic.
std::string PageOf(const std::string& topic)
{
  if (topic.empty() || topic.find('/') != std::string::npos ||
      topic.find("..") != std::string::npos)
    return {};
  const std::filesystem::path page = std::filesystem::path(HelpFolder()) / (topic + ".html");
  std::error_code ec;
  return std::filesystem::is_regular_file(page, ec) ? page.string() : std::string();
}

bool OpenPage(const std::string& topic)
{
  // A topic without its page opens the contents, as a help file opens at its index.
  std::string page = PageOf(topic);
  if (page.empty())
    page = PageOf(ContentsTopic);
  return !page.empty() && ShellOpenFile(page);
}

} // namespace

std::string HelpFolder()
{
  return ProgramFolder() + "help/";
}

bool ShowTopic(const std::string& topic)
{
  if (Opener())
    return Opener()(topic);
  return OpenPage(topic);
}

void SetTopicOpener(TTopicOpener opener)
{
  Opener() = std::move(opener);
}

} // namespace vm::Help
