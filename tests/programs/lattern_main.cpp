// The update checker as the tests run it: the program's own run, with the message boxes and
// the shell written to logs and the servers and waits taken from the environment.
#include "companions/lattern/Lattern.h"
#include "programs/LatternSeams.h"
#include "programs/LoggedMessageBox.h"
#include "programs/ShellLog.h"

#include <QApplication>
#include <cstdlib>
#include <memory>

int main(int argc, char** argv)
{
  QApplication app(argc, argv);
  const auto boxes = vmtest::InstallLoggedMessageBox();
  std::unique_ptr<vmtest::TShellLog> shellLog;
  if (const char* log = std::getenv("LATTERN_TEST_SHELL_LOG"); log && *log) {
    shellLog = std::make_unique<vmtest::TShellLog>(log);
    vm::SetShellHandler(shellLog.get());
  }
  vm::lattern::TLatternSettings settings = vm::lattern::BuildSettings();
  vmtest::ApplyTestOverrides(settings);
  vm::lattern::RunLattern(settings);
  vm::SetShellHandler(nullptr);
  vm::SetMessageBoxHandler(nullptr);
  return 0;
}
