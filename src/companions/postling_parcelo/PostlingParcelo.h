#pragma once

#include <functional>
#include <string>

namespace vm {

class TStream;

// The unpacking error, shown for any failure between opening the own file and closing
// "tmp.ovl".
extern const char* const CardUnpackError;

// Unpacks the card carried by the stub's own file, open as own, into "tmp.ovl" in a new run
// folder and returns that file's path (with the execute bit), or "" after showing the
// unpacking error; nothing is left behind on failure. progress receives the bar positions.
std::string UnpackCard(TStream& own, const std::function<void(int)>& progress);

// The command line that starts the card with the stub's own path as its argument.
std::string CardCommandLine(const std::string& programPath, const std::string& ownPath);

// The greeting-card stub: checks its own file, unpacks the card in the "Free gift" window and
// starts it. Needs a QApplication and an installed message box; returns the exit code.
int PostlingParceloMain(const std::string& ownPath);

} // namespace vm
