#pragma once

#include <string>

namespace vm {

// The folders the builder keeps its documents and products in. They sit below the program
// folder, as the installed program ships them; when that folder is not writable (a system-wide
// install) the same names are used below the user's data folder ($XDG_DATA_HOME/vistamor).
enum class TDataFolder { Animations, ScreenSavers, Greetings, Sounds, Pictures, Reports };

// The folder's own name: "Animations", "Screen Savers", "Greetings", "Sounds", "Pictures",
// "Reports".
std::string DataFolderName(TDataFolder kind);

// Full path of the running program, and its folder with a trailing "/".
std::string ProgramPath();
std::string ProgramFolder();

// The folder for kind, with a trailing "/", created when missing. When it cannot be created
// anywhere the per-user path is still returned, so that later writes report the failure.
std::string DataFolder(TDataFolder kind);

// The per-user root of the data folders, with a trailing "/".
std::string UserDataFolder();

// Tests point the program folder elsewhere ("" restores the real one).
void SetProgramFolderForTests(const std::string& folder);

} // namespace vm
