#pragma once

#include "platform/MessageBox.h"

#include <memory>

namespace vm {

// Installs the message box of a small program (the real box). The handler lives as long as the
// returned object.
std::unique_ptr<IMessageBoxHandler> InstallProgramMessageBox();

} // namespace vm
