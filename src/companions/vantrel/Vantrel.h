#pragma once

#include <string>
#include <vector>

namespace vm {

// The uninstaller program: asks, removes the package whose install key the arguments name
// (joined with single blanks) in a progress window, and reports. Needs a QApplication and an
// installed message box. Returns the program's exit code.
int VantrelMain(const std::vector<std::string>& args);

// Asks a running instance of the package (whose main window is known by the package name) to
// close. This platform has no such request between programs, so it does nothing.
void RequestProgramClose(const std::string& name);

} // namespace vm
