// Vistabuild, the builder.
#include "editor/ProgramEntry.h"
#include "platform/widgets/ProgramMessageBox.h"

#include <QApplication>

int main(int argc, char** argv)
{
  QApplication app(argc, argv);
  const auto messageBox = vm::InstallProgramMessageBox();
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i)
    args.emplace_back(argv[i]);
  return vm::RunBuilder(args);
}
