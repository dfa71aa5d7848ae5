#pragma once

#include "platform/MessageBox.h"
#include "platform/Shell.h"

#include <string>
#include <vector>

namespace vm::lattern {

// For test runs of the program (LATTERN_TEST_LOG names a file): instead of showing message
// boxes and opening pages, every box and every shell request is appended to the file as one
// line of tab-separated fields, "box", caption, flags, text (CR written as "\r") or "shell",
// kind, target. Boxes are answered from LATTERN_TEST_ANSWERS ("6,7": IDYES, then IDNO) and
// then with their first button.
class TFileRecordingHooks : public IMessageBoxHandler, public IShellHandler {
public:
  TFileRecordingHooks(std::string logFile, const std::string& answers);
  int Show(const TMessageBoxRequest& request) override;
  bool Execute(const TShellRequest& request) override;

private:
  void Append(const std::string& line);
  std::string LogFile;
  std::vector<int> Answers;
};

} // namespace vm::lattern
