/*
 * Checks how the program registers itself for *.vmd files: what it writes to the user's data
 * folder, which database tools it starts, and when it must change nothing. The fixture redirects
 * the environment to a temporary folder and collects shell requests in Shell. A test plants files
 * if it needs them, calls RegisterFileAssociation, then looks at the files and at Shell.Requests.
 */
#include "platform/FileAssociation.h"

#include "platform/Shell.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <gtest/gtest.h>

namespace vm {
namespace {

// Points the user's and the system's data folders and the program search path at a temporary
// folder, where two stand-ins of the database tools live.
class FileAssociationTest : public testing::Test {
protected:
  void SetUp() override
  {
    // Saving has to come before the first setenv, or TearDown would put back the temporary paths.
    Save("XDG_DATA_HOME");
    Save("XDG_DATA_DIRS");
    Save("PATH");
    setenv("XDG_DATA_HOME", Path("home").c_str(), 1);
    setenv("XDG_DATA_DIRS", Path("system").c_str(), 1);
    // Replaces the search path rather than extending it, so that tools installed on the machine
    // are not found.
    setenv("PATH", Path("bin").c_str(), 1);
    QDir().mkpath(QString::fromStdString(Path("bin")));
    for (const char* tool : {"update-mime-database", "update-desktop-database"}) {
      QFile f(QString::fromStdString(Path("bin/") + tool));
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write("#!/bin/sh\n");
      f.close();
      // A program search passes over files without the execute permission.
      f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    SetShellHandler(&Shell);
  }
  void TearDown() override
  {
    // Detaches the recorder before the fixture, which owns it, is destroyed.
    SetShellHandler(nullptr);
    for (const auto& [name, value] : Saved)
      value.empty() ? unsetenv(name.c_str()) : setenv(name.c_str(), value.c_str(), 1);
  }

  std::string Path(const std::string& sub) const { return Dir.path().toStdString() + "/" + sub; }
  void Save(const std::string& name)
  {
    const char* v = std::getenv(name.c_str());
    // Copies the text at once, because a later setenv may invalidate the pointer from getenv.
    Saved.emplace_back(name, v ? v : "");
  }
  void WriteFile(const std::string& sub, const std::string& text)
  {
    // Drops the last part of the path: for system/mime/globs2 the folder system/mime is created.
    QDir().mkpath(QString::fromStdString(Path(sub)).section('/', 0, -2));
    QFile f(QString::fromStdString(Path(sub)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.c_str());
  }
  std::string ReadFile(const std::string& sub) const
  {
    QFile f(QString::fromStdString(Path(sub)));
    // The marker tells a missing file from an empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : "<absent>";
  }

  QTemporaryDir Dir;
  TRecordingShell Shell;
  std::vector<std::pair<std::string, std::string>> Saved;
};

TEST_F(FileAssociationTest, WrittenWhenAbsentThenLeftAsItIs)
{
  ASSERT_EQ(RegisterFileAssociation("/opt/vista mor/vistabuild"), TAssociationResult::Written);
  const std::string package = ReadFile("home/mime/packages/" + VmdPackageFile);
  EXPECT_NE(package.find("<mime-type type=\"application/x-vistamor-data-file\">"),
            std::string::npos);
  EXPECT_NE(package.find("<glob pattern=\"*.vmd\"/>"), std::string::npos);
  EXPECT_NE(package.find("<comment>Vistamor File</comment>"), std::string::npos);
  const std::string entry = ReadFile("home/applications/" + VmdDesktopFile);
  // The line breaks on both sides make sure that the whole line matches. The space in the path is
  // why it has to be quoted.
  EXPECT_NE(entry.find("\nExec=\"/opt/vista mor/vistabuild\" %f\n"), std::string::npos);
  EXPECT_NE(entry.find("\nMimeType=application/x-vistamor-data-file;\n"), std::string::npos);

  // Both databases are refreshed by running the tools themselves on the user's folders.
  ASSERT_EQ(Shell.Requests.size(), 2u);
  EXPECT_EQ(Shell.Requests[0].Kind, TShellRequest::TKind::StartProgram);
  EXPECT_EQ(Shell.Requests[0].Target, Path("bin/update-mime-database"));
  EXPECT_EQ(Shell.Requests[0].Arguments, std::vector<std::string>{Path("home/mime")});
  EXPECT_EQ(Shell.Requests[1].Arguments, std::vector<std::string>{Path("home/applications")});

  // Cleared so that the next checks see only the requests of the later calls.
  Shell.Requests.clear();
  EXPECT_EQ(RegisterFileAssociation("/opt/vista mor/vistabuild"),
            TAssociationResult::AlreadyCurrent);
  EXPECT_TRUE(Shell.Requests.empty());
  // A moved program rewrites only the desktop entry.
  EXPECT_EQ(RegisterFileAssociation("/usr/bin/vistabuild"), TAssociationResult::Written);
  ASSERT_EQ(Shell.Requests.size(), 1u);
  EXPECT_EQ(Shell.Requests[0].Target, Path("bin/update-desktop-database"));
}

TEST_F(FileAssociationTest, AnotherProgramsExtensionIsLeftAlone)
{
  // Each line is weight, type and pattern. The upper-case pattern shows that the extension is
  // compared without regard to case.
  WriteFile("system/mime/globs2", "# comment\n50:text/plain:*.txt\n50:application/x-other:*.VMD\n");
  EXPECT_EQ(RegisterFileAssociation("/usr/bin/vistabuild"), TAssociationResult::OwnedByOther);
  EXPECT_EQ(ReadFile("home/applications/" + VmdDesktopFile), "<absent>");
  EXPECT_EQ(ReadFile("home/mime/packages/" + VmdPackageFile), "<absent>");
  EXPECT_TRUE(Shell.Requests.empty());
}

TEST_F(FileAssociationTest, OurOwnCompiledClaimIsRewritten)
{
  // The last two lines are malformed and must be skipped without losing the first.
  WriteFile("home/mime/globs2", "50:application/x-vistamor-data-file:*.vmd\n:::\nbroken\n");
  WriteFile("system/mime/globs", "application/x-vistamor-data-file:*.vmd\n");
  // Both files name the same type, yet it is listed once.
  EXPECT_EQ(MimeTypesForGlob("*.vmd"), std::vector<std::string>{VmdMimeType});
  // A claim under our own type does not count as another program's, so the missing files are
  // written.
  EXPECT_EQ(RegisterFileAssociation("/usr/bin/vistabuild"), TAssociationResult::Written);
}

// Escaping happens in two layers, first for the quoted argument and then for the entry's string
// value, so one backslash in the path ends up as four. A percent sign is doubled because a single
// one starts a field code such as %f.
TEST(DesktopExecLine, QuotesAndEscapesThePath)
{
  EXPECT_EQ(DesktopExecLine("/a b/prog"), "\"/a b/prog\" %f");
  // '"' -> \" -> \\" ; '$' -> \$ -> \\$ ; '\' -> \\ -> \\\\ ; '%' -> %%
  EXPECT_EQ(DesktopExecLine("/x\"y$z\\w%v"), "\"/x\\\\\"y\\\\$z\\\\\\\\w%%v\" %f");
  EXPECT_EQ(DesktopExecLine("/bad\nname"), "");
}

} // namespace
} // namespace vm
