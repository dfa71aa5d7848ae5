/*
 * Checks that data folders are placed beside the program when its folder can be written, and
 * otherwise below the user's data folder. SetProgramFolderForTests redirects the lookup, so
 * DataFolder has to be called while the redirection is in force.
 */
#include "platform/DataFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace vm {
namespace {

TEST(DataFolders, BesideAWritableProgramFolder)
{
  QTemporaryDir dir;
  SetProgramFolderForTests(dir.path().toStdString());
  const std::string folder = DataFolder(TDataFolder::ScreenSavers);
  SetProgramFolderForTests("");
  EXPECT_EQ(folder, dir.path().toStdString() + "/Screen Savers/");
  // The temporary folder started out empty, so DataFolder itself must have created this one.
  EXPECT_TRUE(QFileInfo(QString::fromStdString(folder)).isDir());
}

TEST(DataFolders, InTheUsersDataFolderWhenTheProgramFolderCannotTakeThem)
{
  // A program "folder" below a plain file can hold nothing, whoever runs the test.
  QTemporaryDir dir;
  QFile file(dir.filePath("plain"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  SetProgramFolderForTests(dir.filePath("plain/bin").toStdString());
  const std::string folder = DataFolder(TDataFolder::Reports);
  SetProgramFolderForTests("");
  const std::string user =
      QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString();
  EXPECT_EQ(folder, user + "/vistamor/Reports/");
  EXPECT_TRUE(QFileInfo(QString::fromStdString(folder)).isDir());
}

TEST(DataFolders, ProgramFolderEndsInASeparator)
{
  const std::string folder = ProgramFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), '/');
  // Searching backwards from position 0 can match only there, which makes this a prefix test.
  EXPECT_EQ(ProgramPath().rfind(folder, 0), 0u);
}

} // namespace
} // namespace vm
