#pragma once

#include "platform/MessageBox.h"

#include <memory>
#include <string>

namespace vmtest {

// The message box of the test builds of the programs: every box is appended to the file that
// VISTAMOR_MESSAGEBOX_LOG names and answered without a window, from VISTAMOR_MESSAGEBOX_ANSWERS,
// a comma-separated list of results (6 = Yes, 7 = No, ...) taken in order; once it is used up,
// every box gets its default button's result. Without a log file the real box is installed.
//
// Each box is one line: caption, tab, flags in decimal, tab, text, with backslash, CR, LF and
// tab in caption and text written as \\, \r, \n and \t.
std::unique_ptr<vm::IMessageBoxHandler> InstallLoggedMessageBox();

// The line written for a box (without the line end).
std::string MessageBoxLogLine(const vm::TMessageBoxRequest& request);

} // namespace vmtest
