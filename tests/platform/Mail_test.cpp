/*
 * Checks SendFileAsAttachment on its two routes: through an installed handler object and, with
 * none installed, through an xdg-email program found on PATH. For the second route the fixture
 * puts a small shell script of that name in a temporary folder and tells it through environment
 * variables where to write and what status to return. The environment belongs to the whole
 * process, so TearDown puts it back.
 */
#include "platform/Mail.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace vm {
namespace {

TEST(Mail, TheInstalledHandlerGetsTheAbsolutePath)
{
  TRecordingMail mail;
  SetMailHandler(&mail);
  const QString cwd = QDir::currentPath();
  EXPECT_TRUE(SendFileAsAttachment("saver.scr"));
  // Refused before the handler is asked, which is why Sent holds two entries after three calls.
  EXPECT_FALSE(SendFileAsAttachment(""));
  mail.Result = false;
  EXPECT_FALSE(SendFileAsAttachment("/a/greeting.exe"));
  SetMailHandler(nullptr);
  ASSERT_EQ(mail.Sent.size(), 2u);
  EXPECT_EQ(mail.Sent[0], (cwd + "/saver.scr").toStdString());
  EXPECT_EQ(mail.Sent[1], "/a/greeting.exe");
}

// A stand-in mail helper first on PATH that records its arguments, NUL-separated, and exits
// with the status it is told.
class MailHelperTest : public testing::Test {
protected:
  void SetUp() override
  {
    const char* path = std::getenv("PATH");
    OldPath = path ? path : "";
    const QString script = Dir.filePath(QStringLiteral("xdg-email"));
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\nprintf '%s\\0' \"$@\" > \"$VM_MAIL_ARGS\"\nexit \"$VM_MAIL_STATUS\"\n");
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    setenv("PATH", (Dir.path().toStdString() + ":" + OldPath).c_str(), 1);
    setenv("VM_MAIL_ARGS", Dir.filePath(QStringLiteral("args")).toStdString().c_str(), 1);
  }
  void TearDown() override
  {
    setenv("PATH", OldPath.c_str(), 1);
    unsetenv("VM_MAIL_ARGS");
    unsetenv("VM_MAIL_STATUS");
  }
  QByteArray Arguments() const
  {
    QFile f(Dir.filePath(QStringLiteral("args")));
    // The marker tells a helper that never ran from one that wrote an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
  }
  QTemporaryDir Dir;
  std::string OldPath;
};

TEST_F(MailHelperTest, ThePathIsOneArgumentWhateverItHolds)
{
  setenv("VM_MAIL_STATUS", "0", 1);
  const std::string file = Dir.path().toStdString() + "/my \"card\" $(touch pwned); rm -x 'a'.exe";
  EXPECT_TRUE(SendFileAsAttachment(file));
  // The length 9 is needed to keep the NUL after the eight characters of --attach; without it the
  // array would end before the separator.
  EXPECT_EQ(Arguments(), QByteArray("--attach\0", 9) + QByteArray::fromStdString(file) + '\0');
  // The name is relative because a shell expanding the file name would run touch in the current
  // folder.
  EXPECT_FALSE(QFile::exists(QStringLiteral("pwned")));
}

TEST_F(MailHelperTest, AFailingOrMissingHelperMakesNoMessage)
{
  setenv("VM_MAIL_STATUS", "3", 1);
  EXPECT_FALSE(SendFileAsAttachment("/tmp/x.scr"));
  // No helper anywhere on the path.
  setenv("PATH", Dir.filePath(QStringLiteral("nothing")).toStdString().c_str(), 1);
  EXPECT_FALSE(SendFileAsAttachment("/tmp/x.scr"));
}

} // namespace
} // namespace vm
