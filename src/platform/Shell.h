#pragma once

#include <string>
#include <vector>

namespace vm {

// What the programs ask of the desktop: open a document or an address with the user's chosen
// program, or start a program of their own without waiting for it.
struct TShellRequest {
  enum class TKind { OpenFile, OpenAddress, StartProgram };
  TKind Kind = TKind::OpenFile;
  std::string Target; // file path, address or program
  std::vector<std::string> Arguments;
  std::string Folder; // working folder of a started program; empty = the current one
};

// Carries the requests out. The desktop implementation is the default; tests install a
// TRecordingShell so that nothing is really opened.
class IShellHandler {
public:
  virtual ~IShellHandler() = default;
  virtual bool Execute(const TShellRequest& request) = 0;
  // The desktop's program for "http" addresses; empty when there is none.
  virtual std::string BrowserCommand() { return {}; }
};

// Opens a local file with the desktop's opener; the text is always taken as a path.
bool ShellOpenFile(const std::string& path);
// Opens an address that names its scheme ("http://...", "mailto:..."); false for anything else.
bool ShellOpenAddress(const std::string& address);
// Opens a path or an address as the desktop would for a double click: a text that names its
// scheme is an address, anything else a local file.
bool OpenWithShell(const std::string& pathOrAddress);
// An "http://" or "https://" address with a host.
bool IsWebAddress(const std::string& text);
// Opens text as an address only when it is a web address (false otherwise): for addresses that
// come from documents, which must never open a local file or start a program.
bool ShellOpenWebAddress(const std::string& address);
// What a link label opens: an "http://" or "https://" address as an address, and one of the
// program's own documents (a regular file in the program folder, its help folder or the reports
// folder, ending in ".txt", ".htm" or ".html") as a local document. Anything else is ignored
// (false): a link's text never starts a program.
bool ShellOpenUrl(const std::string& address);
// The desktop's program for "http" addresses (empty when none is set), through the handler.
std::string BrowserCommand();
// Starts a program detached from this one.
bool ShellStartDetached(const std::string& program, const std::vector<std::string>& arguments,
                        const std::string& folder = {});

void SetShellHandler(IShellHandler* handler); // nullptr: the desktop again
IShellHandler* GetShellHandler();

class TRecordingShell : public IShellHandler {
public:
  bool Execute(const TShellRequest& request) override
  {
    Requests.push_back(request);
    return Result;
  }
  std::string BrowserCommand() override { return Browser; }
  std::vector<TShellRequest> Requests;
  bool Result = true;
  std::string Browser = "browser";
};

} // namespace vm
