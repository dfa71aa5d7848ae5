#pragma once

#include <string>
#include <vector>

namespace vm {

// The free-resources gate of the builder: false, after the error box, when fewer than 50 per
// cent of the system resources are free.
constexpr int MinimumFreeResources = 50;
bool EnoughFreeResources();

// The builder's entry after the application object exists: the gate, the long-lived windows,
// the message loop. args are the program arguments without the program name.
int RunBuilder(const std::vector<std::string>& args);

} // namespace vm
