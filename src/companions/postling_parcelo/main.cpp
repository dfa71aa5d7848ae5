// Postling_Parcelo: unpacks the greeting card appended to its own file and starts it.
#include "companions/postling_parcelo/PostlingParcelo.h"
#include "platform/widgets/ProgramMessageBox.h"

#include <QApplication>
#include <filesystem>

int main(int argc, char** argv)
{
  QApplication app(argc, argv);
  const auto messageBox = vm::InstallProgramMessageBox();
  std::error_code ec;
  const std::string ownPath = std::filesystem::read_symlink("/proc/self/exe", ec).string();
  return vm::PostlingParceloMain(ec ? std::string(argv[0]) : ownPath);
}
