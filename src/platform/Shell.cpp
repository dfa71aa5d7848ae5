#include "platform/Shell.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QUrl>

namespace vm {

namespace {

IShellHandler* CurrentHandler = nullptr;

bool OpenUrl(const QUrl& url)
{
  // The desktop services need a GUI application; without one, the freedesktop opener does
  // the same job.
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    return QDesktopServices::openUrl(url);
  return QProcess::startDetached(QStringLiteral("xdg-open"), {url.toString(QUrl::FullyEncoded)});
}

class TDesktopShell : public IShellHandler {
public:
  bool Execute(const TShellRequest& r) override
  {
    switch (r.Kind) {
    case TShellRequest::TKind::OpenFile: {
      const QFileInfo info(QString::fromStdString(r.Target));
      return info.exists() && OpenUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
    }
    case TShellRequest::TKind::OpenAddress:
      return OpenUrl(QUrl(QString::fromStdString(r.Target), QUrl::StrictMode));
    case TShellRequest::TKind::StartProgram: {
      QStringList args;
      for (const auto& a : r.Arguments)
        args << QString::fromStdString(a);
      return QProcess::startDetached(QString::fromStdString(r.Target), args,
                                     QString::fromStdString(r.Folder));
    }
    }
    return false;
  }
};

TDesktopShell DesktopShell;

IShellHandler& Handler()
{
  return CurrentHandler ? *CurrentHandler : DesktopShell;
}

} // namespace

bool ShellOpenFile(const std::string& path)
{
  if (path.empty())
    return false;
  return Handler().Execute({TShellRequest::TKind::OpenFile, path, {}, {}});
}

namespace {
bool IsAddress(const std::string& text)
{
  const QUrl url(QString::fromStdString(text), QUrl::StrictMode);
  // A scheme of one letter is a drive letter, not an address.
  return url.isValid() && url.scheme().size() >= 2 && !url.isLocalFile();
}
} // namespace

bool ShellOpenAddress(const std::string& address)
{
  if (!IsAddress(address))
    return false;
  return Handler().Execute({TShellRequest::TKind::OpenAddress, address, {}, {}});
}

bool OpenWithShell(const std::string& pathOrAddress)
{
  return IsAddress(pathOrAddress) ? ShellOpenAddress(pathOrAddress) : ShellOpenFile(pathOrAddress);
}

bool ShellStartDetached(const std::string& program, const std::vector<std::string>& arguments,
                        const std::string& folder)
{
  if (program.empty())
    return false;
  return Handler().Execute({TShellRequest::TKind::StartProgram, program, arguments, folder});
}

void SetShellHandler(IShellHandler* handler)
{
  CurrentHandler = handler;
}

IShellHandler* GetShellHandler()
{
  return CurrentHandler;
}

} // namespace vm
