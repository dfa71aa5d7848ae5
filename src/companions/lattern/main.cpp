// Lattern: the update checker the builder starts. No window of its own; it counts the
// installation once, checks for a newer version when one is due, and ends.
#include "companions/lattern/Lattern.h"
#include "platform/widgets/ProgramMessageBox.h"

#include <QApplication>

int main(int argc, char** argv)
{
  QApplication app(argc, argv);
  const auto boxes = vm::InstallProgramMessageBox();
  vm::lattern::RunLattern(vm::lattern::BuildSettings());
  vm::SetMessageBoxHandler(nullptr);
  return 0;
}
