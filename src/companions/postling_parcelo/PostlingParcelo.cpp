#include "companions/postling_parcelo/PostlingParcelo.h"

#include "companions/postling_parcelo/CardPackage.h"
#include "companions/postling_parcelo/CardRunFolder.h"
#include "engine/utils/Checksum.h"
#include "engine/utils/Utils.h"
#include "platform/Exceptions.h"
#include "platform/MessageBox.h"
#include "platform/Streams.h"
#include "platform/widgets/CompanionWindow.h"

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace vm {

const char* const CardUnpackError =
    "An error occured during unpacking data. Probably disk is full or permission denied.";

namespace {

void StopBox(const std::string& text)
{
  MessageBox(text, "Error", MB_OK | MB_ICONSTOP);
}

bool WriteAll(int fd, const uint8_t* data, std::size_t size)
{
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// An argument in the quoting the command line is split by: as it is when it holds no blank,
// tab or quote, else in quotes with backslashes before a quote doubled and quotes escaped.
std::string QuoteArgument(const std::string& arg, bool always)
{
  if (!always && !arg.empty() && arg.find_first_of(" \t\"") == std::string::npos)
    return arg;
  std::string out = "\"";
  std::size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, '\\');
  return out + "\"";
}

} // namespace

std::string CardCommandLine(const std::string& programPath, const std::string& ownPath)
{
  // The own path is quoted when it needs it, so that it arrives as the one argument it is.
  return QuoteArgument(programPath, true) + " " + QuoteArgument(ownPath, false);
}

std::string UnpackCard(TStream& own, const std::function<void(int)>& progress)
{
  // The stub starts what it unpacks: nothing is written before the whole package checks out.
  if (!CheckCardPackage(own)) {
    StopBox(CardUnpackError);
    return {};
  }
  std::unique_ptr<TCardRunFolder> run;
  try {
    run = std::make_unique<TCardRunFolder>();
  } catch (const Exception&) {
    StopBox(CardUnpackError);
    return {};
  }
  const std::string program = run->Path() + "/tmp.ovl";
  const int fd =
      ::open(program.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
  bool ok = fd >= 0;
  if (ok) {
    ok = UnpackCardPackage(
        own, [fd](const uint8_t* data, std::size_t size) { return WriteAll(fd, data, size); },
        progress);
    if (::close(fd) != 0)
      ok = false;
  }
  if (!ok) {
    run->Remove();
    StopBox(CardUnpackError);
    return {};
  }
  return program;
}

int PostlingParceloMain(const std::string& ownPath)
{
  // One open of the own file serves the checksum test and the unpacking, so both see the
  // same file even if the path is replaced meanwhile.
  std::unique_ptr<TFileStream> own;
  try {
    own = std::make_unique<TFileStream>(ownPath, fmOpenRead | fmShareDenyNone);
  } catch (const EFOpenError&) {
    ShowErrorBox("Cannot open " + ownPath + " file.");
    return 0;
  }
  if (!CheckStreamChecksum(*own, ownPath, 1))
    return 0;

  TCompanionWindow window("Free gift", 448, 120, QRect(10, 48, 426, 22));
  window.AddLine(10, 10, "Please wait. The process of data unpacking.");
  window.AddLine(10, 43 - window.FontHeight(), "Unpacking progress:");
  window.ShowAndPaint();
  const std::string program =
      UnpackCard(*own, [&window](int percent) { window.SetProgress(percent); });
  window.hide();
  if (program.empty())
    return 0;

  const std::string commandLine = CardCommandLine(program, ownPath);
  const std::string failure = RunProgram(commandLine, "");
  if (!failure.empty()) {
    // Only the three commonest causes are told apart.
    std::string text = "Execution error.";
    for (int code : {0, 2, 3})
      if (failure == ExecErrorText(code))
        text = failure;
    StopBox(commandLine + ". " + text);
  }
  return 0;
}

} // namespace vm
