/*
 * Appends each shell request to the log as one line and returns false if the file cannot be
 * opened.
 */
#include "programs/ShellLog.h"

#include <fstream>

namespace vmtest {

bool TShellLog::Execute(const vm::TShellRequest& request)
{
  // Indexed by the numeric value of Kind, so the order must match that enumeration.
  static const char* kinds[] = {"file", "address", "program"};
  std::ofstream out(LogFile, std::ios::app | std::ios::binary);
  out << kinds[static_cast<int>(request.Kind)] << '\t' << request.Target << '\n';
  return static_cast<bool>(out);
}

} // namespace vmtest
