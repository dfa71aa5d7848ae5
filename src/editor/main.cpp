// Vistabuild, the builder.
#include "editor/ProgramEntry.h"
#include "platform/widgets/ProgramMessageBox.h"
#include "platform/widgets/QtAviSaveOptions.h"

#include <QApplication>
#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int SignalPipe[2] = {-1, -1};

void OnTerminate(int)
{
  const char c = 1;
  const ssize_t n = ::write(SignalPipe[1], &c, 1);
  (void)n;
}

// A desktop session ends programs with SIGTERM: end an open box and close the windows as the
// user would, so the close sequence (save question, settings) runs instead of a hard stop.
void CloseWindowsOnTerminate(QApplication& app)
{
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, SignalPipe) != 0)
    return;
  auto* notifier = new QSocketNotifier(SignalPipe[0], QSocketNotifier::Read, &app);
  QObject::connect(notifier, &QSocketNotifier::activated, &app, [] {
    char c;
    const ssize_t n = ::read(SignalPipe[0], &c, 1);
    (void)n;
    vm::CloseProgramWindows();
  });
  struct sigaction sa {};
  sa.sa_handler = OnTerminate;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &sa, nullptr);
}

} // namespace

int main(int argc, char** argv)
{
  QApplication app(argc, argv);
  CloseWindowsOnTerminate(app);
  const auto messageBox = vm::InstallProgramMessageBox();
  // AVI writers ask for the compression in the "Video Compression" dialog.
  vm::TQtAviSaveOptions aviOptions;
  vm::SetAviSaveOptionsHandler(&aviOptions);
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i)
    args.emplace_back(argv[i]);
  return vm::RunBuilder(args);
}
