#pragma once

#include <functional>
#include <string>

namespace vm::Help {

// The folder of help pages beside the program ("help/", ending in "/").
std::string HelpFolder();

// The topic of the help contents.
inline const std::string ContentsTopic = "Main_index";

// Opens the page of a help topic ("<topic>.html" in the help folder) through the shell layer;
// a topic without a page opens the contents page. Returns false when neither is there or the
// page could not be opened.
bool ShowTopic(const std::string& topic);

// Replaces the way topics are opened (tests record them); an empty function restores the
// default.
using TTopicOpener = std::function<bool(const std::string& topic)>;
void SetTopicOpener(TTopicOpener opener);

} // namespace vm::Help
