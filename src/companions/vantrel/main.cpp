// Vantrel: removes an installed package; started with the install key's registry path.
#include "companions/vantrel/Vantrel.h"
#include "platform/widgets/ProgramMessageBox.h"

#include <QApplication>

int main(int argc, char** argv)
{
  // Taken before Qt sees the arguments: it would remove any that look like its own options.
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i)
    args.emplace_back(argv[i]);
  QApplication app(argc, argv);
  const auto messageBox = vm::InstallProgramMessageBox();
  return vm::VantrelMain(args);
}
