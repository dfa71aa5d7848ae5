/*
 * Checks what a caller wants opened or started, packs it into a TShellRequest and passes it to the
 * current handler: the installed one, or the Qt desktop shell while none is set. ShellOpenFile and
 * ShellOpenAddress build the open requests, and the other open functions decide which of the two a
 * text may reach. The stricter ones, for web addresses and link labels, test the text first and
 * return false without calling the handler when it does not qualify.
 */
#include "platform/Shell.h"

#include "platform/DataFolders.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QUrl>
#include <optional>

namespace vm {

namespace {

// Not owned: an installed handler has to live until it is replaced or reset with nullptr.
IShellHandler* CurrentHandler = nullptr;

bool OpenUrl(const QUrl& url)
{
  // The desktop services need a GUI application; without one, the freedesktop opener does
  // the same job.
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    return QDesktopServices::openUrl(url);
  // True here means only that the opener was started, not that it could open the address.
  return QProcess::startDetached(QStringLiteral("xdg-open"), {url.toString(QUrl::FullyEncoded)});
}

class TDesktopShell : public IShellHandler {
public:
  bool Execute(const TShellRequest& r) override
  {
    switch (r.Kind) {
    case TShellRequest::TKind::OpenFile: {
      // A missing file gives false before the desktop is asked. A relative path is made absolute,
      // since the file URL has to name it in full.
      const QFileInfo info(QString::fromStdString(r.Target));
      return info.exists() && OpenUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
    }
    case TShellRequest::TKind::OpenAddress:
      return OpenUrl(QUrl(QString::fromStdString(r.Target), QUrl::StrictMode));
    case TShellRequest::TKind::StartProgram: {
      QStringList args;
      for (const auto& a : r.Arguments)
        args << QString::fromStdString(a);
      // The arguments go over as a list with no shell to split them, so "a b" arrives as one
      // argument.
      return QProcess::startDetached(QString::fromStdString(r.Target), args,
                                     QString::fromStdString(r.Folder));
    }
    }
    return false;
  }

  std::string BrowserCommand() override
  {
    // Every link label asks when it is made: the desktop is asked once per run, on first use,
    // so that no window waits for a process again.
    if (!Browser)
      Browser = QueryBrowser();
    return *Browser;
  }

private:
  static std::string QueryBrowser()
  {
    // The freedesktop way of asking for the "http" handler; no shell in between.
    QProcess query;
    query.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"),
                                             QStringLiteral("x-scheme-handler/http")});
    // The wait also fails when xdg-mime cannot be started. The kill ends a query still running
    // after three seconds.
    if (!query.waitForFinished(3000) || query.exitStatus() != QProcess::NormalExit ||
        query.exitCode() != 0) {
      query.kill();
      return {};
    }
    // The answer is the name of a desktop entry with a line end, so "name.desktop\n" is returned
    // as "name.desktop".
    return QString::fromLocal8Bit(query.readAllStandardOutput()).trimmed().toStdString();
  }

  // Unset means not asked yet. An empty text inside means that the query gave nothing, and this is
  // remembered too, so a failed query is not repeated.
  std::optional<std::string> Browser;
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

bool IsWebAddress(const std::string& text)
{
  const QUrl url(QString::fromStdString(text), QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  // The host test turns away texts such as "http:page", which have the right scheme but name no
  // server.
  return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
         !url.host().isEmpty();
}

bool ShellOpenWebAddress(const std::string& address)
{
  return IsWebAddress(address) && ShellOpenAddress(address);
}

namespace {

bool IsInFolder(const QString& canonicalFile, const std::string& folder)
{
  // Both sides are canonical, so links and a trailing slash do not matter. Only files directly in
  // the folder match: with "/opt/app/help/", "/opt/app/help/a.htm" does and
  // "/opt/app/help/en/a.htm" does not. A folder that does not exist has an empty canonical path
  // and matches nothing.
  const QString dir = QFileInfo(QString::fromStdString(folder)).canonicalFilePath();
  return !dir.isEmpty() && QFileInfo(canonicalFile).absolutePath() == dir;
}

// One of the documents the program ships or writes itself; links to links count by where they
// lead.
bool IsOwnDocument(const std::string& path)
{
  const QFileInfo info(QString::fromStdString(path));
  if (path.empty() || !info.isAbsolute() || !info.isFile())
    return false;
  const QString file = info.canonicalFilePath();
  // The suffix is that of the file a link leads to: "a.txt" linked to "run.sh" is judged as "sh"
  // and refused.
  const QString suffix = QFileInfo(file).suffix().toLower();
  if (suffix != QLatin1String("txt") && suffix != QLatin1String("htm") &&
      suffix != QLatin1String("html"))
    return false;
  return IsInFolder(file, ProgramFolder()) || IsInFolder(file, ProgramFolder() + "help/") ||
         IsInFolder(file, DataFolder(TDataFolder::Reports));
}

} // namespace

bool ShellOpenUrl(const std::string& address)
{
  if (IsWebAddress(address))
    return ShellOpenAddress(address);
  // The canonical path is opened, the same form that the suffix and folder tests looked at, not
  // the link's own name.
  if (IsOwnDocument(address))
    return ShellOpenFile(
        QFileInfo(QString::fromStdString(address)).canonicalFilePath().toStdString());
  return false;
}

std::string BrowserCommand()
{
  return Handler().BrowserCommand();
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
