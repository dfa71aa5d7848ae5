/*
 * Registers a Qt message box handler by plain pointer and hands its ownership to the caller.
 */
#include "platform/widgets/ProgramMessageBox.h"

#include "platform/widgets/QtMessageBox.h"

namespace vm {

std::unique_ptr<IMessageBoxHandler> InstallProgramMessageBox()
{
  auto handler = std::make_unique<TQtMessageBox>();
  SetMessageBoxHandler(handler.get());
  return handler;
}

} // namespace vm
