#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vm {

// Buttons, icons and results of the system message box, with the system's values so that
// flags can be combined as the callers do (MB_YESNO | MB_ICONQUESTION).
enum : unsigned {
  MB_OK = 0x0,
  MB_OKCANCEL = 0x1,
  MB_ABORTRETRYIGNORE = 0x2,
  MB_YESNOCANCEL = 0x3,
  MB_YESNO = 0x4,
  MB_RETRYCANCEL = 0x5,
  MB_ICONERROR = 0x10,
  MB_ICONSTOP = 0x10,
  MB_ICONQUESTION = 0x20,
  MB_ICONWARNING = 0x30,
  MB_ICONEXCLAMATION = 0x30,
  MB_ICONINFORMATION = 0x40,
  MB_DEFBUTTON2 = 0x100,
  MB_DEFBUTTON3 = 0x200,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

struct TMessageBoxRequest {
  std::string Text;
  std::string Caption;
  unsigned Flags = MB_OK;
  unsigned Buttons() const { return Flags & 0xF; }
  unsigned Icon() const { return Flags & 0xF0; }
};

// Shows message boxes. Programs install the widget implementation at start
// (platform/widgets/QtMessageBox.h); tests install a TRecordingMessageBox.
class IMessageBoxHandler {
public:
  virtual ~IMessageBoxHandler() = default;
  virtual int Show(const TMessageBoxRequest& request) = 0;
};

// The system message box: returns IDOK, IDYES, ... With no handler installed the text goes to
// the standard error stream and the first button's result comes back.
int MessageBox(const std::string& text, const std::string& caption, unsigned flags);
// The error box the Parts use everywhere: title "Error", error icon, OK.
void ShowErrorBox(const std::string& text);

void SetMessageBoxHandler(IMessageBoxHandler* handler);
IMessageBoxHandler* GetMessageBoxHandler();

// Result of the first button of a button set (what a box that nobody answers returns).
int DefaultResultFor(unsigned flags);

// Records every box and answers from a queue (or the default answer when it is empty).
class TRecordingMessageBox : public IMessageBoxHandler {
public:
  int Show(const TMessageBoxRequest& request) override;
  std::vector<TMessageBoxRequest> Shown;
  std::vector<int> Answers; // taken front first
  int DefaultAnswer = 0;    // 0: the first button's result
  std::function<void(const TMessageBoxRequest&)> OnShow;
};

// Installs a handler for a scope and puts the previous one back.
class TScopedMessageBoxHandler {
public:
  explicit TScopedMessageBoxHandler(IMessageBoxHandler* h) : Previous(GetMessageBoxHandler())
  {
    SetMessageBoxHandler(h);
  }
  ~TScopedMessageBoxHandler() { SetMessageBoxHandler(Previous); }

private:
  IMessageBoxHandler* Previous;
};

} // namespace vm
