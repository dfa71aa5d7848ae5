// Lattern: the update checker the builder starts. No window of its own; it counts the
// installation once, checks for a newer version when one is due, and ends.
#include "companions/lattern/Lattern.h"
#include "companions/lattern/TestHooks.h"
#include "platform/widgets/QtMessageBox.h"

#include <QApplication>
#include <cstdlib>
#include <memory>

int main(int argc, char** argv)
{
  QApplication app(argc, argv);
  vm::lattern::TLatternSettings settings = vm::lattern::BuildSettings();

  vm::TQtMessageBox boxes;
  std::unique_ptr<vm::lattern::TFileRecordingHooks> hooks;
  if (const char* log = std::getenv("LATTERN_TEST_LOG"); log && *log) {
    const char* answers = std::getenv("LATTERN_TEST_ANSWERS");
    hooks = std::make_unique<vm::lattern::TFileRecordingHooks>(log, answers ? answers : "");
    vm::SetMessageBoxHandler(hooks.get());
    vm::SetShellHandler(hooks.get());
    vm::lattern::ApplyTestOverrides(settings);
  } else {
    vm::SetMessageBoxHandler(&boxes);
  }
  vm::lattern::RunLattern(settings);
  vm::SetMessageBoxHandler(nullptr);
  vm::SetShellHandler(nullptr);
  return 0;
}
