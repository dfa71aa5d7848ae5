#pragma once

#include "platform/Shell.h"

#include <string>

namespace vmtest {

// For test runs of the update checker (LATTERN_TEST_SHELL_LOG names a file): shell requests are
// appended to the file, one line each, kind ("file", "address", "program"), tab, target, instead
// of opening anything.
class TShellLog : public vm::IShellHandler {
public:
  explicit TShellLog(std::string logFile) : LogFile(std::move(logFile)) {}
  bool Execute(const vm::TShellRequest& request) override;

private:
  std::string LogFile;
};

} // namespace vmtest
