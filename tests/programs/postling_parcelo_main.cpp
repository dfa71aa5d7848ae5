// The greeting-card stub as the tests run it: the program's own run with logged message boxes.
#include "companions/postling_parcelo/PostlingParcelo.h"
#include "programs/LoggedMessageBox.h"

#include <QApplication>
#include <filesystem>

int main(int argc, char** argv)
{
  QApplication app(argc, argv);
  const auto boxes = vmtest::InstallLoggedMessageBox();
  std::error_code ec;
  const std::string ownPath = std::filesystem::read_symlink("/proc/self/exe", ec).string();
  return vm::PostlingParceloMain(ec ? std::string(argv[0]) : ownPath);
}
