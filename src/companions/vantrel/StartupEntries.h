#pragma once

// The user's Startup folder: the freedesktop autostart folder, whose ".desktop" entries start
// programs at log-in as the Startup folder's shortcuts do elsewhere.

#include <string>

namespace vm {

// $XDG_CONFIG_HOME/autostart, or ~/.config/autostart when the variable is unset or relative.
std::string StartupFolder();

// The program that the Exec line of a desktop entry's [Desktop Entry] group starts: its first
// argument, with the entry's escapes and the Exec quoting undone. "" when there is none.
std::string DesktopEntryProgram(const std::string& contents);

// The canonical path of the program a desktop entry file starts; "" on any failure (unreadable
// or oversized file, no Exec line, a program given without an absolute path, a target that
// does not exist).
std::string StartupEntryTarget(const std::string& desktopFile);

} // namespace vm
