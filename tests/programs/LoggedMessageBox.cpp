/*
 * Answers message boxes without showing them, provided a log file is named in the environment.
 * Each request is first written as one escaped line, then answered from a queue filled at
 * construction, or with the default button's result once the queue is empty.
 */
#include "programs/LoggedMessageBox.h"

#include "platform/widgets/ProgramMessageBox.h"

#include <cstdlib>
#include <deque>
#include <fstream>
#include <vector>

namespace vmtest {

using namespace vm;

namespace {

// The result of the box's default button, as pressing Enter would give.
int DefaultButtonResult(unsigned flags)
{
  std::vector<int> buttons;
  // The low four bits of the flags select the set of buttons.
  switch (flags & 0xF) {
  case MB_OKCANCEL:
    buttons = {IDOK, IDCANCEL};
    break;
  case MB_ABORTRETRYIGNORE:
    buttons = {IDABORT, IDRETRY, IDIGNORE};
    break;
  case MB_YESNOCANCEL:
    buttons = {IDYES, IDNO, IDCANCEL};
    break;
  case MB_YESNO:
    buttons = {IDYES, IDNO};
    break;
  case MB_RETRYCANCEL:
    buttons = {IDRETRY, IDCANCEL};
    break;
  default:
    buttons = {IDOK};
  }
  // MB_YESNO with MB_DEFBUTTON2 gives index 1, so IDNO. An index past the last button, as for
  // MB_OK with MB_DEFBUTTON2, falls back to the first.
  const std::size_t index = (flags & MB_DEFBUTTON3) ? 2 : (flags & MB_DEFBUTTON2) ? 1 : 0;
  return index < buttons.size() ? buttons[index] : buttons.front();
}

std::string Escaped(const std::string& text)
{
  std::string out;
  for (char c : text) {
    // Backslashes are doubled so that a typed "\n" in a text stays distinct from an escaped line
    // feed.
    if (c == '\\')
      out += "\\\\";
    else if (c == '\r')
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

class TFileLogMessageBox : public IMessageBoxHandler {
public:
  TFileLogMessageBox(std::string logFile, const char* answers) : LogFile(std::move(logFile))
  {
    std::string item;
    // The loop also handles the terminating zero, which stores the last item. Empty items are
    // dropped: "6,,7" queues 6 and 7.
    for (const char* p = answers ? answers : "";; ++p) {
      if (*p == ',' || *p == 0) {
        if (!item.empty())
          Answers.push_back(std::atoi(item.c_str()));
        item.clear();
        if (*p == 0)
          break;
      } else {
        item += *p;
      }
    }
  }

  int Show(const TMessageBoxRequest& request) override
  {
    // Opened anew for each box and closed on return, so the line is written out before the caller
    // goes on, and append mode keeps earlier lines.
    std::ofstream out(LogFile, std::ios::app | std::ios::binary);
    out << MessageBoxLogLine(request) << '\n';
    if (Answers.empty())
      return DefaultButtonResult(request.Flags);
    const int a = Answers.front();
    Answers.pop_front();
    return a;
  }

private:
  std::string LogFile;
  std::deque<int> Answers;
};

} // namespace

std::string MessageBoxLogLine(const TMessageBoxRequest& request)
{
  return Escaped(request.Caption) + "\t" + std::to_string(request.Flags) + "\t" +
         Escaped(request.Text);
}

std::unique_ptr<IMessageBoxHandler> InstallLoggedMessageBox()
{
  const char* log = std::getenv("VISTAMOR_MESSAGEBOX_LOG");
  if (!log || !*log)
    return InstallProgramMessageBox();
  auto handler =
      std::make_unique<TFileLogMessageBox>(log, std::getenv("VISTAMOR_MESSAGEBOX_ANSWERS"));
  // Only a raw pointer is registered; the caller owns the handler and must keep it alive while
  // boxes can still be requested.
  SetMessageBoxHandler(handler.get());
  return handler;
}

} // namespace vmtest
