#include "platform/Exceptions.h"
#include "platform/SaveBeside.h"
#include "platform/Streams.h"
#include "platform/Text.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vm;

TEST(Streams, LittleEndianValuesRoundTrip)
{
  TMemoryStream s;
  s.WriteInt32(-2);
  s.WriteUInt16(0xABCD);
  s.WriteByte(7);
  s.WriteInt64(0x0102030405060708LL);
  EXPECT_EQ(s.Bytes()[0], 0xFE);
  EXPECT_EQ(s.Bytes()[3], 0xFF);
  EXPECT_EQ(s.Bytes()[4], 0xCD);
  EXPECT_EQ(s.Bytes()[5], 0xAB);
  EXPECT_EQ(s.Bytes()[7], 0x08);
  s.SetPosition(0);
  EXPECT_EQ(s.ReadInt32(), -2);
  EXPECT_EQ(s.ReadUInt16(), 0xABCD);
  EXPECT_EQ(s.ReadByte(), 7);
  EXPECT_EQ(s.ReadInt64(), 0x0102030405060708LL);
  EXPECT_THROW(s.ReadByte(), EReadError);
}

TEST(Streams, ShortStringKeepsEveryByteValue)
{
  std::string all;
  for (int i = 1; i < 256; ++i)
    all += static_cast<char>(i);
  TMemoryStream s;
  // A 255-character ShortString of every non-zero byte, written as stored bytes.
  s.WriteByte(255);
  s.WriteBuffer(all.data(), 255);
  s.SetPosition(0);
  const std::string utf8 = s.ReadShortString();
  TMemoryStream again;
  again.WriteShortString(utf8);
  ASSERT_EQ(again.Size(), 256);
  EXPECT_EQ(std::string(again.Bytes().begin() + 1, again.Bytes().end()), all);
  EXPECT_EQ(Cp1252ToUtf8("\x80"), "\xE2\x82\xAC"); // euro sign
}

TEST(Streams, ShortStringIsCutAt255AndTruncationRaises)
{
  TMemoryStream s;
  s.WriteShortString(std::string(300, 'x'));
  EXPECT_EQ(s.Size(), 256);
  EXPECT_EQ(s.Bytes()[0], 255);
  TMemoryStream cut(std::vector<uint8_t>{5, 'a', 'b'});
  EXPECT_THROW(cut.ReadShortString(), EReadError);
}

TEST(Streams, ReadBytesRefusesCountsBeyondTheData)
{
  TMemoryStream s(std::vector<uint8_t>(10, 1));
  EXPECT_THROW(s.ReadBytes(11), EReadError);
  EXPECT_THROW(s.ReadBytes(-1), EReadError);
  EXPECT_EQ(s.ReadBytes(10).size(), 10u);
}

TEST(Streams, MemoryStreamGrowsPastGapsAndOverwritesInside)
{
  TMemoryStream s;
  s.WriteBuffer("abcd", 4);
  s.SetPosition(2);
  s.WriteBuffer("XYZ", 3); // half inside, half appended
  s.SetPosition(7);        // past the end: the gap reads as zeros
  s.WriteByte('!');
  EXPECT_EQ(s.Bytes(), (std::vector<uint8_t>{'a', 'b', 'X', 'Y', 'Z', 0, 0, '!'}));
  for (int i = 0; i < 100000; ++i)
    s.WriteByte(static_cast<uint8_t>(i));
  EXPECT_EQ(s.Size(), 100008);
  EXPECT_EQ(s.Bytes()[100007], static_cast<uint8_t>(99999));
}

namespace {

class SaveModes : public testing::Test {
protected:
  void TearDown() override { ::umask(Saved); }
  std::string Path(const std::string& name) const { return Dir.path().toStdString() + "/" + name; }
  static mode_t ModeOf(const std::string& path)
  {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0);
    return st.st_mode & 07777;
  }
  static void Save(const std::string& path, const std::string& text)
  {
    WriteWholeFileAtomic(path, text.data(), static_cast<int64_t>(text.size()));
  }
  static std::string Text(const std::string& path)
  {
    const auto b = ReadWholeFile(path);
    return std::string(b.begin(), b.end());
  }
  QTemporaryDir Dir;
  mode_t Saved = ::umask(022);
};

} // namespace

TEST_F(SaveModes, NewFilesFollowTheUmaskAndReplacedFilesKeepTheirMode)
{
  for (const mode_t mask : {mode_t{022}, mode_t{077}}) {
    ::umask(mask);
    const std::string fresh = Path("new" + std::to_string(mask));
    Save(fresh, "one");
    EXPECT_EQ(ModeOf(fresh), 0666 & ~mask) << "umask " << mask;
  }
  const std::string kept = Path("kept");
  Save(kept, "old");
  ASSERT_EQ(::chmod(kept.c_str(), 0640), 0);
  ::umask(077);
  Save(kept, "new");
  EXPECT_EQ(ModeOf(kept), 0640u);
  EXPECT_EQ(Text(kept), "new");
  // Nothing is left beside it.
  EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files).size(), 3);
}

TEST_F(SaveModes, SavingThroughALinkWritesItsTarget)
{
  ASSERT_TRUE(QDir(Dir.path()).mkdir("real"));
  const std::string target = Path("real/file");
  Save(target, "old");
  ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
  const std::string link = Path("link");
  ASSERT_EQ(::symlink("real/file", link.c_str()), 0); // relative to the link's folder
  Save(link, "new");
  struct stat st {};
  ASSERT_EQ(::lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(Text(target), "new");
  EXPECT_EQ(ModeOf(target), 0600u);
  // A link whose target does not exist yet creates the target.
  const std::string dangling = Path("dangling");
  ASSERT_EQ(::symlink(Path("real/later").c_str(), dangling.c_str()), 0);
  Save(dangling, "x");
  EXPECT_EQ(Text(Path("real/later")), "x");
}

TEST(Streams, OpensRefuseWhatIsNotARegularFile)
{
  QTemporaryDir dir;
  const std::string fifo = dir.path().toStdString() + "/fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Each of these would block for ever on the FIFO, or give it a size of -1.
  EXPECT_THROW(ReadWholeFile(fifo), EFOpenError);
  EXPECT_THROW(TFileStream(fifo, fmOpenRead), EFOpenError);
  EXPECT_THROW(TFileStream(fifo, fmOpenWrite), EFOpenError);
  EXPECT_THROW(TFileStream(fifo, fmCreate), EFOpenError);
  EXPECT_THROW(ReadWholeFile("/dev/zero"), EFOpenError);
  EXPECT_THROW(ReadWholeFile(dir.path().toStdString()), EFOpenError);
}

namespace {

std::set<std::string> Names(const std::string& folder)
{
  std::set<std::string> out;
  for (const QString& n :
       QDir(QString::fromStdString(folder))
           .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
    out.insert(n.toStdString());
  return out;
}

// The pid of a process that has certainly ended.
pid_t GonePid()
{
  const pid_t child = ::fork();
  if (child == 0)
    ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

} // namespace

// A name near the file system's limit still saves: the temporary name does not grow with it.
// Leftovers of killed writers are recognisable, and a sweep removes exactly those of gone
// processes of this user on this machine.
TEST_F(SaveModes, TemporaryFilesAreShortAndOnlyThoseOfGoneProcessesAreSwept)
{
  const std::string longName = Path(std::string(250, 'd') + ".vmd");
  Save(longName, "long");
  EXPECT_EQ(Text(longName), "long");

  // A file being written now shows the pattern: ".vmtmp.<machine>.<pid>.<n>".
  const std::string live = CreateFileBeside(Path("doc.vmd"));
  const std::string liveName = live.substr(live.rfind('/') + 1);
  ASSERT_LT(liveName.size(), 40u);
  const std::string own = "." + std::to_string(::getpid()) + ".";
  const auto at = liveName.rfind(own);
  ASSERT_NE(at, std::string::npos) << liveName;
  const std::string machine = liveName.substr(0, at); // ".vmtmp.<machine>"
  ASSERT_EQ(machine.rfind(".vmtmp.", 0), 0u);
  const std::string gone = std::to_string(GonePid());
  const bool root = ::geteuid() == 0;

  struct Case {
    std::string Name;
    bool Removed;
    enum { File, Link, Folder, OtherUsersFile } Kind = File;
  };
  std::vector<Case> cases = {
      {machine + "." + gone + ".1", true},
      {machine + "." + gone + ".22", true},
      {machine + "." + std::to_string(::getpid()) + ".999", false}, // this process
      {machine + ".1.3", false},                                    // a running process
      {".vmtmp.zzzzzzzz." + gone + ".1", false},                    // another machine's
      {machine + "." + gone + ".1x", false},
      {machine + "." + gone, false},
      {"doc.vmd.tmp" + gone + "_1", false},
      {machine + "." + gone + ".7", false, Case::Link},
      {machine + "." + gone + ".8", false, Case::Folder},
  };
  if (root)
    cases.push_back({machine + "." + gone + ".9", false, Case::OtherUsersFile});
  std::set<std::string> expected = {liveName, std::string(250, 'd') + ".vmd"};
  for (const Case& c : cases) {
    const std::string path = Path(c.Name);
    switch (c.Kind) {
    case Case::Link:
      ASSERT_EQ(::symlink(live.c_str(), path.c_str()), 0);
      break;
    case Case::Folder:
      ASSERT_TRUE(QDir().mkdir(QString::fromStdString(path)));
      break;
    default:
      Save(path, "x");
      if (c.Kind == Case::OtherUsersFile) {
        ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
      }
    }
    if (!c.Removed)
      expected.insert(c.Name);
  }
  // A writer killed in the middle of its save: its file goes too.
  const pid_t killed = ::fork();
  if (killed == 0) {
    CreateFileBeside(Path("doc.vmd"));
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(killed, &status, 0), killed);
  ASSERT_EQ(Names(Dir.path().toStdString()).size(), expected.size() + 3);
  EXPECT_EQ(SweepStaleTemporaries(Dir.path().toStdString()), 3);
  EXPECT_EQ(Names(Dir.path().toStdString()), expected);
  ::unlink(live.c_str());
}

// Replacing with a backup: the replaced file itself (the same inode, never a copy) takes the
// backup's name before the new file takes the document's; the older backup is replaced only
// by that, and stays when the backup cannot be made.
TEST_F(SaveModes, TheReplacedFileItselfBecomesTheBackup)
{
  auto inode = [](const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return st.st_ino;
  };
  auto replace = [](const std::string& doc, const std::string& text, const std::string& backup) {
    const std::string fresh = CreateFileBeside(doc);
    WriteWholeFileAtomic(fresh, text.data(), static_cast<int64_t>(text.size()));
    ReplaceFileKeepingBackup(doc, fresh, backup);
  };
  const std::string doc = Path("a.vmd");
  const std::string backup = Path("a.~vm");
  Save(doc, "old");
  Save(backup, "older");
  const auto oldInode = inode(doc);
  replace(doc, "new", backup);
  EXPECT_EQ(Text(doc), "new");
  EXPECT_EQ(Text(backup), "old");
  EXPECT_EQ(inode(backup), oldInode);
  EXPECT_EQ(Names(Dir.path().toStdString()), (std::set<std::string>{"a.vmd", "a.~vm"}));

  // A document under the backup's own name is replaced, not lost.
  replace(backup, "self", backup);
  EXPECT_EQ(Text(backup), "self");
  // No previous file: the older backup stays.
  replace(Path("b.vmd"), "first", backup);
  EXPECT_EQ(Text(backup), "self");
  EXPECT_EQ(Names(Dir.path().toStdString()), (std::set<std::string>{"a.vmd", "a.~vm", "b.vmd"}));

  // A backup that can be neither linked nor renamed (on another file system): the older one
  // stays, the document is replaced all the same.
  QTemporaryDir elsewhere(QStringLiteral("/dev/shm/vmbackup-XXXXXX"));
  struct stat here {
  }, there{};
  if (elsewhere.isValid() && ::stat(Dir.path().toUtf8().constData(), &here) == 0 &&
      ::stat(elsewhere.path().toUtf8().constData(), &there) == 0 && here.st_dev != there.st_dev) {
    const std::string far = elsewhere.path().toStdString() + "/a.~vm";
    Save(far, "far older");
    replace(doc, "newest", far);
    EXPECT_EQ(Text(doc), "newest");
    EXPECT_EQ(Text(far), "far older");
  }
}
