#include "platform/Help.h"

#include "platform/DataFolders.h"

#include <QDesktopServices>
#include <QUrl>
#include <filesystem>

namespace vm::Help {

namespace {

TTopicOpener& Opener()
{
  static TTopicOpener opener;
  return opener;
}

bool OpenPage(const std::string& topic)
{
  // A topic is a plain page name; anything that could reach outside the folder is no topic.
  if (topic.empty() || topic.find('/') != std::string::npos ||
      topic.find("..") != std::string::npos)
    return false;
  const std::filesystem::path page = std::filesystem::path(HelpFolder()) / (topic + ".html");
  std::error_code ec;
  if (!std::filesystem::is_regular_file(page, ec))
    return false;
  return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(page.string())));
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
