/*
 * Records message boxes and shell requests as lines in a log file. Show and Execute each build one
 * escaped line for Append, and Show then takes the next answer from the front of Answers.
 */
#include "companions/lattern/TestHooks.h"

#include <cstdio>
#include <cstdlib>

namespace vm::lattern {

namespace {
std::string Escaped(const std::string& text)
{
  std::string out;
  for (char c : text) {
    if (c == '\r')
      out += "\\r";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\t')
      out += "\\t";
    else
      out += c;
  }
  return out;
}
} // namespace

TFileRecordingHooks::TFileRecordingHooks(std::string logFile, const std::string& answers)
    : LogFile(std::move(logFile))
{
  // For "6,7" the first comma is at 1, which gives 6 and moves i to 2; the rest gives 7 and i
  // becomes 4, past the end. An empty text leaves Answers empty.
  for (std::size_t i = 0; i < answers.size();) {
    auto comma = answers.find(',', i);
    if (comma == std::string::npos)
      comma = answers.size();
    Answers.push_back(std::atoi(answers.substr(i, comma - i).c_str()));
    i = comma + 1;
  }
}

int TFileRecordingHooks::Show(const TMessageBoxRequest& request)
{
  Append("box\t" + Escaped(request.Caption) + "\t" + std::to_string(request.Flags) + "\t" +
         Escaped(request.Text));
  if (Answers.empty())
    return DefaultResultFor(request.Flags);
  const int answer = Answers.front();
  Answers.erase(Answers.begin());
  return answer;
}

bool TFileRecordingHooks::Execute(const TShellRequest& request)
{
  // Indexed by the numeric value of Kind, so the order must match that enumeration.
  static const char* kinds[] = {"file", "address", "program"};
  Append(std::string("shell\t") + kinds[static_cast<int>(request.Kind)] + "\t" +
         Escaped(request.Target));
  return true;
}

void TFileRecordingHooks::Append(const std::string& line)
{
  if (FILE* f = std::fopen(LogFile.c_str(), "a")) {
    std::fputs((line + "\n").c_str(), f);
    std::fclose(f);
  }
}

} // namespace vm::lattern
