// Lattern: the update checker the builder starts. No window of its own; it counts the
// installation once, checks for a newer version when one is due, and ends.
#include "companions/lattern/Lattern.h"
#include "companions/lattern/ShellLog.h"
#include "platform/widgets/ProgramMessageBox.h"

#include <QApplication>
#include <cstdlib>
#include <memory>

int main(int argc, char** argv)
{
  QApplication app(argc, argv);
  const auto boxes = vm::InstallProgramMessageBox();
  std::unique_ptr<vm::lattern::TShellLog> shellLog;
  if (const char* log = std::getenv("LATTERN_TEST_SHELL_LOG"); log && *log) {
    shellLog = std::make_unique<vm::lattern::TShellLog>(log);
    vm::SetShellHandler(shellLog.get());
  }
  vm::lattern::TLatternSettings settings = vm::lattern::BuildSettings();
  vm::lattern::ApplyTestOverrides(settings);
  vm::lattern::RunLattern(settings);
  vm::SetShellHandler(nullptr);
  vm::SetMessageBoxHandler(nullptr);
  return 0;
}
