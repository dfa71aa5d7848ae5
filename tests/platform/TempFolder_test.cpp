/*
 * Checks that temporary files live in a folder per process below a common root, that a sweep
 * removes the folder of an ended process but keeps the running one's, and that a path is cut down
 * to its bare file name.
 */
#include "platform/TempFolder.h"

#include <QProcess>
#include <QTemporaryDir>
#include <filesystem>
#include <gtest/gtest.h>
#include <fstream>
#include <sys/stat.h>

using namespace vm;
namespace fs = std::filesystem;

TEST(TempFolder, PrivateFolderPerProcessAndSweepOfTheGone)
{
  QTemporaryDir base;
  // This folder does not exist yet; asking for the path must create it, open to its owner alone.
  const std::string root = base.path().toStdString() + "/root";
  TempFolder::SetRootForTests(root);
  const std::string own = TempFolder::Path();
  struct stat st {};
  ASSERT_EQ(::stat(root.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(fs::path(own).parent_path(), fs::path(root));

  const std::string f1 = TempFolder::CreateUniqueFile("x(QX_temporary)", ".avi");
  const std::string f2 = TempFolder::CreateUniqueFile("x(QX_temporary)", ".avi");
  EXPECT_NE(f1, f2);
  EXPECT_TRUE(fs::exists(f1));

  // A folder of a process that is gone (pid of a finished child), and one that never was ours.
  QProcess p;
  p.start("true");
  ASSERT_TRUE(p.waitForStarted());
  // Read the pid before waiting for the end: once the process has finished, processId returns 0.
  const qint64 pid = p.processId();
  ASSERT_TRUE(p.waitForFinished());
  const std::string gone = root + "/" + std::to_string(pid) + "-1";
  fs::create_directories(gone);
  // A file inside means the sweep must remove the folder's contents too, not just an empty folder.
  std::ofstream(gone + "/left(QX_temporary).wav") << "x";
  EXPECT_EQ(TempFolder::SweepLeftovers(), 1);
  EXPECT_FALSE(fs::exists(gone));
  EXPECT_TRUE(fs::exists(f1)); // our own folder stays
  TempFolder::SetRootForTests("");
}

TEST(TempFolder, SafeFileNameKeepsOnlyTheLastComponent)
{
  struct Case {
    const char* In;
    const char* Out;
  };
  // Slash, backslash and the drive colon each end a component, so mixed separators in one path
  // still leave just "c.avi".
  for (const Case& c : {Case{"C:\\Sounds\\boom.wav", "boom.wav"}, Case{"../../etc/passwd", "passwd"},
                        Case{"a/b\\c.avi", "c.avi"}, Case{"..", ""}, Case{"dir/", ""},
                        Case{"C:evil.wav", "evil.wav"}, Case{"plain.wav", "plain.wav"}})
    EXPECT_EQ(SafeFileName(c.In), c.Out) << c.In;
}
