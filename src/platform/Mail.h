#pragma once

#include <string>
#include <vector>

namespace vm {

// Hands one file to the user's mail program as the attachment of a new message, which the
// user then addresses and sends there. The desktop implementation runs the freedesktop mail
// helper; tests install a TRecordingMail so that no mail program starts.
class IMailHandler {
public:
  virtual ~IMailHandler() = default;
  // absolutePath names the file; false when no message could be made.
  virtual bool SendAttachment(const std::string& absolutePath) = 0;
};

// The file (made absolute) as the one attachment of a new message; false when no mail program
// could be started or it reported a failure.
bool SendFileAsAttachment(const std::string& fileName);

void SetMailHandler(IMailHandler* handler); // nullptr: the desktop again
IMailHandler* GetMailHandler();

class TRecordingMail : public IMailHandler {
public:
  bool SendAttachment(const std::string& absolutePath) override
  {
    Sent.push_back(absolutePath);
    return Result;
  }
  std::vector<std::string> Sent;
  bool Result = true;
};

} // namespace vm
