// The uninstaller as the tests run it: the program's own run with logged message boxes.
#include "companions/vantrel/Vantrel.h"
#include "programs/LoggedMessageBox.h"

#include <QApplication>

int main(int argc, char** argv)
{
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i)
    args.emplace_back(argv[i]);
  QApplication app(argc, argv);
  const auto boxes = vmtest::InstallLoggedMessageBox();
  return vm::VantrelMain(args);
}
