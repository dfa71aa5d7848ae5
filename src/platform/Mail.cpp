#include "platform/Mail.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>

namespace vm {

namespace {

IMailHandler* CurrentHandler = nullptr;
// How long the mail helper may take to answer (milliseconds). One still running then has opened
// the composer and is left to it.
constexpr int HelperTimeout = 10000;

class TDesktopMail : public IMailHandler {
public:
  bool SendAttachment(const std::string& absolutePath) override
  {
    // The path goes as one argument of the program, never through a shell, so nothing in a
    // file name can change what runs.
    auto* helper = new QProcess;
    helper->setProgram(QStringLiteral("xdg-email"));
    helper->setArguments({QStringLiteral("--attach"), QString::fromStdString(absolutePath)});
    helper->setStandardInputFile(QProcess::nullDevice());
    helper->setStandardOutputFile(QProcess::nullDevice());
    helper->setStandardErrorFile(QProcess::nullDevice());
    helper->start();
    if (!helper->waitForStarted()) {
      delete helper;
      return false;
    }
    if (!helper->waitForFinished(HelperTimeout)) {
      // Some mail programs keep the helper until their composer closes: the message is made.
      QObject::connect(helper, &QProcess::finished, helper, &QObject::deleteLater);
      if (QCoreApplication* app = QCoreApplication::instance())
        helper->setParent(app);
      return true;
    }
    const bool made = helper->exitStatus() == QProcess::NormalExit && helper->exitCode() == 0;
    delete helper;
    return made;
  }
};

TDesktopMail DesktopMail;

} // namespace

bool SendFileAsAttachment(const std::string& fileName)
{
  if (fileName.empty())
    return false;
  const std::string path =
      QFileInfo(QString::fromStdString(fileName)).absoluteFilePath().toStdString();
  return (CurrentHandler ? *CurrentHandler : static_cast<IMailHandler&>(DesktopMail))
      .SendAttachment(path);
}

void SetMailHandler(IMailHandler* handler)
{
  CurrentHandler = handler;
}

IMailHandler* GetMailHandler()
{
  return CurrentHandler;
}

} // namespace vm
