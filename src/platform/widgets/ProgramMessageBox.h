#pragma once

#include "platform/MessageBox.h"

#include <memory>
#include <string>

namespace vm {

// Installs the message box of a small program: the real box, or, when the environment variable
// VISTAMOR_MESSAGEBOX_LOG names a file, a stand-in that appends every box to that file and
// answers it without showing a window (so a test can run the real program). The answers come
// from VISTAMOR_MESSAGEBOX_ANSWERS, a comma-separated list of results (6 = Yes, 7 = No, ...)
// taken in order; once it is used up, every box gets its default button's result.
//
// Each box is one line: caption, tab, flags in decimal, tab, text, with backslash, CR, LF and
// tab in caption and text written as \\, \r, \n and \t.
//
// The handler lives as long as the returned object.
std::unique_ptr<IMessageBoxHandler> InstallProgramMessageBox();

// The line written for a box (without the line end).
std::string MessageBoxLogLine(const TMessageBoxRequest& request);

} // namespace vm
