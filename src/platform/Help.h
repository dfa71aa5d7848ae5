#pragma once

#include <functional>
#include <string>

namespace vm::Help {

// The folder of help pages beside the program ("help/", ending in "/").
std::string HelpFolder();

// Opens the page of a help topic ("<topic>.html" in the help folder) when it is present.
// Returns false when there is no such page or it could not be opened.
bool ShowTopic(const std::string& topic);

// Replaces the way topics are opened (tests record them); an empty function restores the
// default.
using TTopicOpener = std::function<bool(const std::string& topic)>;
void SetTopicOpener(TTopicOpener opener);

} // namespace vm::Help
