#pragma once

#include <string>
#include <vector>

namespace vm {

// The free-resources gate of the builder: false, after the error box, when fewer than 50 per
// cent of the system resources are free.
constexpr int MinimumFreeResources = 50;
bool EnoughFreeResources();

// The scene file named on the command line (the first argument), made absolute so that the
// recent files keep a path that works from any folder; "" without arguments.
std::string CommandLineSceneFile(const std::vector<std::string>& args);

// What a request to end the program (SIGTERM from the desktop session) does: a modal box that
// is open (a start-up warning) is ended first, then the windows close as the user would close
// them, so the close sequence runs.
void CloseProgramWindows();

// The builder's entry after the application object exists: the gate, the long-lived windows,
// the message loop. args are the program arguments without the program name.
int RunBuilder(const std::vector<std::string>& args);

} // namespace vm
