/*
 * Routes message boxes to one installed handler, or prints them to the standard error stream and
 * answers with the first button when none is installed. The handler is a borrowed pointer, so its
 * owner must keep it alive until another is set or null clears it.
 */
#include "platform/MessageBox.h"

#include <cstdio>

namespace vm {

namespace {
IMessageBoxHandler* CurrentHandler = nullptr;
}

int DefaultResultFor(unsigned flags)
{
  switch (flags & 0xF) {
  case MB_ABORTRETRYIGNORE:
    return IDABORT;
  case MB_YESNOCANCEL:
  case MB_YESNO:
    return IDYES;
  case MB_RETRYCANCEL:
    return IDRETRY;
  default:
    return IDOK;
  }
}

int MessageBox(const std::string& text, const std::string& caption, unsigned flags)
{
  TMessageBoxRequest r{text, caption, flags};
  if (CurrentHandler)
    return CurrentHandler->Show(r);
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  return DefaultResultFor(flags);
}

void ShowErrorBox(const std::string& text)
{
  MessageBox(text, "Error", MB_OK | MB_ICONERROR);
}

void SetMessageBoxHandler(IMessageBoxHandler* handler)
{
  CurrentHandler = handler;
}

IMessageBoxHandler* GetMessageBoxHandler()
{
  return CurrentHandler;
}

int TRecordingMessageBox::Show(const TMessageBoxRequest& request)
{
  Shown.push_back(request);
  if (OnShow)
    OnShow(request);
  // Read after OnShow has run, so the callback can still queue the answer for this very box.
  if (!Answers.empty()) {
    const int a = Answers.front();
    Answers.erase(Answers.begin());
    return a;
  }
  return DefaultAnswer ? DefaultAnswer : DefaultResultFor(request.Flags);
}

} // namespace vm
