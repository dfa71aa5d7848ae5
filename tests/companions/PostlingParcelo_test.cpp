/*
 * Tests the unpacking and starting of a card, a program packed behind a stub in the same file.
 * Small byte helpers build such files, which the CardPackage tests check and unpack in memory.
 * CardStub runs the file-based steps inside the test process, with a private temporary root and
 * recorded message boxes. CardStubProgram attaches a card to the built stub and runs it as a
 * process of its own. Where a checksum trailer is needed it is appended after any damage, because
 * the checksum has to match for the unpacking to be reached.
 */
#include "TestSupport.h"
#include "companions/postling_parcelo/CardPackage.h"
#include "companions/postling_parcelo/CardRunFolder.h"
#include "companions/postling_parcelo/PostlingParcelo.h"
#include "engine/codecs/Lzw.h"
#include "engine/utils/Checksum.h"
#include "engine/utils/Utils.h"
#include "platform/MessageBox.h"
#include "platform/Streams.h"
#include "platform/TempFolder.h"

#include "platform/widgets/CompanionWindow.h"

#include <QApplication>
#include <QProcess>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Text(const std::string& s)
{
  return Bytes(s.begin(), s.end());
}

// Appends the word low byte first, so 4096 becomes 00 10 00 00. Negative values go through
// unsigned, so -1 becomes four ff bytes.
void PutWord(Bytes& out, int32_t v)
{
  const auto u = static_cast<uint32_t>(v);
  for (int k = 0; k < 4; ++k)
    out.push_back(static_cast<uint8_t>(u >> (8 * k)));
}

// Overwrites a word in place, in the byte order of PutWord. The range is not checked: at + 4 must
// not exceed out.size().
void SetWord(Bytes& out, std::size_t at, int32_t v)
{
  for (int k = 0; k < 4; ++k)
    out[at + k] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * k));
}

// One LZH block from the project's coder; an empty input gives an empty entry (L = 0).
Bytes Pack(const Bytes& data)
{
  if (data.empty())
    return {};
  // Data that does not compress can come out longer than it went in, so 100 bytes of input get a
  // buffer of 264. The coder reports the real length in n.
  Bytes out(data.size() * 2 + 64);
  int32_t n = 0;
  vm::LzhPackMemory(data.data(), out.data(), static_cast<int32_t>(data.size()), n,
                    static_cast<int32_t>(out.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

// stub, then the package (P just behind the stub, X just behind the P word), then a trailer
// placeholder of four zero bytes.
Bytes Package(const Bytes& stub, const std::vector<Bytes>& blocks)
{
  Bytes out = stub;
  const auto p = static_cast<int32_t>(out.size());
  PutWord(out, static_cast<int32_t>(blocks.size()));
  PutWord(out, 4096);
  PutWord(out, 60);
  for (const auto& b : blocks) {
    PutWord(out, static_cast<int32_t>(b.size()));
    out.insert(out.end(), b.begin(), b.end());
  }
  PutWord(out, p);
  // The size is taken after the P word went in, so X is the offset at which X itself is stored.
  // Once the trailer follows, that is 8 bytes before the end, with P 12 before it.
  PutWord(out, static_cast<int32_t>(out.size()));
  PutWord(out, 0);
  return out;
}

struct TUnpacked {
  bool Ok = false;
  Bytes Data;
  std::vector<int> Bar;
};

TUnpacked Unpack(const Bytes& file)
{
  TUnpacked r;
  vm::TReadOnlyMemoryStream s(file.data(), static_cast<int64_t>(file.size()));
  // A refused layout ends here with Ok false and nothing in Data or Bar.
  if (!vm::CheckCardPackage(s))
    return r;
  r.Ok = vm::UnpackCardPackage(
      s,
      [&](const uint8_t* d, std::size_t n) {
        r.Data.insert(r.Data.end(), d, d + n);
        return true;
      },
      [&](int percent) { r.Bar.push_back(percent); });
  return r;
}

// Repeatable data: the same n and seed give the same bytes. The remainder is taken before the
// exclusive or, and i >> 9 changes the pattern every 512 bytes. With seed 3, byte 512 is 3587 %
// 251 = 73, then 73 ^ 1 = 72.
Bytes Pattern(std::size_t n, unsigned seed)
{
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i)
    b[i] = static_cast<uint8_t>((i * 7 + seed) % 251 ^ (i >> 9));
  return b;
}

// The bytes are written out by hand, so a mistake shared by Package and the unpacker would show
// here.
TEST(CardPackage, HandBuiltPackage)
{
  // "STUB", then P = 4: N = 2, ring 4096, lookahead 60; block 1 empty (L = 0); block 2 an LZH
  // block of nothing (L = 4, length 0); P word at 28; X = 32 at S - 8; trailer.
  const Bytes file = vmtest::Hex("53 54 55 42  02 00 00 00  00 10 00 00  3c 00 00 00"
                                 "00 00 00 00  04 00 00 00  00 00 00 00"
                                 "04 00 00 00  20 00 00 00  00 00 00 00");
  const auto r = Unpack(file);
  EXPECT_TRUE(r.Ok);
  EXPECT_TRUE(r.Data.empty());
  EXPECT_EQ(r.Bar, (std::vector<int>{100, 100}));
}

// The expected percentages fit k * 100 / (N - 1) after block k, capped at 100: five blocks give
// 25, 50, 75, 100 and then 125 cut to 100. For N = 1 the divisor would be zero, and no report is
// expected. The block named big fills the card buffer exactly.
TEST(CardPackage, BlocksUnpackInOrderAndMoveTheBar)
{
  const Bytes a = Text("#!/bin/sh\necho card\n"), big = Pattern(vm::CardBufferSize, 3),
              c = Pattern(5000, 9);
  struct Case {
    std::vector<Bytes> Blocks;
    std::vector<int> Bar;
  } cases[] = {
      {{}, {}},                     // N = 0: an empty program
      {{a}, {}},                    // N = 1: the bar is not moved
      {{a, {}, c}, {50, 100, 100}}, // an empty block still counts
      {{big, a, c, {}, a}, {25, 50, 75, 100, 100}},
  };
  for (const auto& k : cases) {
    std::vector<Bytes> packed;
    Bytes expected;
    for (const auto& b : k.Blocks) {
      packed.push_back(Pack(b));
      expected.insert(expected.end(), b.begin(), b.end());
    }
    const auto r = Unpack(Package(Text("stub bytes"), packed));
    EXPECT_TRUE(r.Ok) << k.Blocks.size();
    EXPECT_EQ(r.Data, expected) << k.Blocks.size();
    EXPECT_EQ(r.Bar, k.Bar) << k.Blocks.size();
  }
}

// Every damaged layout is refused before anything is unpacked.
TEST(CardPackage, DamagedLayoutsAreRefused)
{
  const Bytes block = Pack(Text("hello card"));
  const Bytes good = Package(Text("STUB"), {block});
  const std::size_t s = good.size(), n = 4, first = 16;
  ASSERT_TRUE(Unpack(good).Ok);

  // Several cases sit right at a limit. The three tail words alone take 12 bytes, so 11 is too
  // short. P at s - 15 leaves 3 bytes before the P word, where the header needs 12. With N = 2 the
  // P word would be read as a second L. Block data may end exactly at s - 12, so one byte more is
  // refused.
  struct Case {
    const char* What;
    std::function<void(Bytes&)> Damage;
  } cases[] = {
      {"too short", [](Bytes& f) { f.resize(11); }},
      {"X past its own word", [&](Bytes& f) { SetWord(f, s - 8, static_cast<int32_t>(s - 4)); }},
      {"X below 4", [&](Bytes& f) { SetWord(f, s - 8, 3); }},
      {"X negative", [&](Bytes& f) { SetWord(f, s - 8, -8); }},
      {"P negative", [&](Bytes& f) { SetWord(f, s - 12, -1); }},
      {"P past the data", [&](Bytes& f) { SetWord(f, s - 12, static_cast<int32_t>(s - 15)); }},
      {"N negative", [&](Bytes& f) { SetWord(f, n, -1); }},
      {"N more than there is", [&](Bytes& f) { SetWord(f, n, 2); }},
      {"N huge", [&](Bytes& f) { SetWord(f, n, 0x7fffffff); }},
      {"L negative", [&](Bytes& f) { SetWord(f, first, -4); }},
      {"L over the buffer", [&](Bytes& f) { SetWord(f, first, vm::CardBufferSize + 1); }},
      {"L into the P word",
       [&](Bytes& f) { SetWord(f, first, static_cast<int32_t>(s - 12 - first - 4 + 1)); }},
      {"L shorter than a block header", [&](Bytes& f) { SetWord(f, first, 3); }},
      {"unpacked length over the buffer",
       [&](Bytes& f) { SetWord(f, first + 4, vm::CardBufferSize + 1); }},
  };
  for (const auto& c : cases) {
    Bytes f = good;
    c.Damage(f);
    vm::TReadOnlyMemoryStream stream(f.data(), static_cast<int64_t>(f.size()));
    EXPECT_FALSE(vm::CheckCardPackage(stream)) << c.What;
  }
}

// The run folder, its lock and the sweep, in one process.
class CardStub : public ::testing::Test {
protected:
  void SetUp() override
  {
    ASSERT_TRUE(Dir.isValid());
    Root = Dir.path().toStdString();
    vm::TempFolder::SetRootForTests(Root + "/temp");
    vm::SetMessageBoxHandler(&Boxes);
  }
  void TearDown() override
  {
    // The handler points at a member of this fixture and the temporary root is a global setting,
    // so both are taken back before the fixture is destroyed.
    vm::SetMessageBoxHandler(nullptr);
    vm::TempFolder::SetRootForTests("");
  }
  std::vector<std::string> Runs() const
  {
    std::vector<std::string> out;
    // With an error code, a base folder that does not exist gives an empty list instead of an
    // exception.
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(vm::TCardRunFolder::Base(), ec))
      if (e.path().filename().string().rfind("run-", 0) == 0)
        out.push_back(e.path().string());
    return out;
  }
  QTemporaryDir Dir;
  std::string Root;
  vm::TRecordingMessageBox Boxes;
};

TEST_F(CardStub, UnpacksIntoAPrivateRunFolder)
{
  const Bytes program = Pattern(20000, 1);
  const std::string own = Root + "/card";
  vmtest::WriteFileBytes(own, Package(Text("STUB"), {Pack(program)}));

  vm::TFileStream ownFile(own, vm::fmOpenRead);
  // The trailer is still the zero placeholder, so this step has to work without a valid checksum.
  const std::string path = vm::UnpackCard(ownFile, [](int) {});
  ASSERT_FALSE(path.empty());
  EXPECT_TRUE(Boxes.Shown.empty());
  EXPECT_EQ(fs::path(path).filename(), "tmp.ovl");
  EXPECT_EQ(vmtest::ReadFileBytes(path), program);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat(fs::path(path).parent_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(fs::path(path).parent_path().parent_path().string(), vm::TCardRunFolder::Base());
}

TEST_F(CardStub, FailedUnpackingShowsTheErrorAndLeavesNothing)
{
  Bytes file = Package(Text("STUB"), {Pack(Text("abc"))});
  SetWord(file, 16, 100000); // the block runs past the file
  const std::string own = Root + "/card";
  vmtest::WriteFileBytes(own, file);
  vm::TFileStream ownFile(own, vm::fmOpenRead);
  EXPECT_EQ(vm::UnpackCard(ownFile, [](int) {}), "");
  ASSERT_EQ(Boxes.Shown.size(), 1u);
  EXPECT_EQ(Boxes.Shown[0].Text, vm::CardUnpackError);
  EXPECT_EQ(Boxes.Shown[0].Caption, "Error");
  EXPECT_EQ(Boxes.Shown[0].Icon(), unsigned(vm::MB_ICONSTOP));
  EXPECT_TRUE(Runs().empty());
}

TEST_F(CardStub, WindowShowsWhileUnpacking)
{
  Bytes file = Package(Text("STUB"), {Pack(Text("abc"))});
  // The placeholder goes and the damage is done before the real trailer is computed, so the
  // checksum matches the damaged bytes. The L of 3 then fails, because a block starts with a
  // length of four bytes.
  file.resize(file.size() - 4);
  SetWord(file, 16, 3); // too short for a block: the unpacking fails after the window is up
  const std::string own = Root + "/card";
  vmtest::WriteFileBytes(own, file);
  ASSERT_TRUE(vm::AppendChecksumTrailer(own));

  bool seen = false;
  // The window can be looked at only while PostlingParceloMain runs, hence from inside the message
  // box callback. The expectations in there are reached only if a visible window is found, which
  // is what seen proves.
  Boxes.OnShow = [&](const vm::TMessageBoxRequest&) {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* win = dynamic_cast<vm::TCompanionWindow*>(w); win && win->isVisible()) {
        seen = true;
        EXPECT_EQ(win->windowTitle(), "Free gift");
        EXPECT_EQ(win->size(), QSize(448, 120));
        EXPECT_EQ(win->Bar()->geometry(), QRect(10, 48, 426, 22));
        EXPECT_EQ(win->LineText(0), "Please wait. The process of data unpacking.");
        EXPECT_EQ(win->LineText(1), "Unpacking progress:");
      }
  };
  EXPECT_EQ(vm::PostlingParceloMain(own), 0);
  EXPECT_TRUE(seen);
  ASSERT_EQ(Boxes.Shown.size(), 1u);
  EXPECT_EQ(Boxes.Shown[0].Text, vm::CardUnpackError);
}

// The file that passed the checksum test is the one unpacked, even when another file takes its
// name in between (the window's first paint runs the event loop once).
TEST_F(CardStub, TheCheckedFileIsTheUnpackedFile)
{
  Bytes checked = Package(Text("STUB"), {Pack(Text("abc"))});
  checked.resize(checked.size() - 4);
  SetWord(checked, 16, 3); // passes the checksum test, fails to unpack
  const std::string own = Root + "/card";
  vmtest::WriteFileBytes(own, checked);
  ASSERT_TRUE(vm::AppendChecksumTrailer(own));
  vmtest::WriteFileBytes(Root + "/other", Package(Text("STUB"), {Pack(Text("not a program"))}));
  // A zero timer fires at the next turn of the event loop, which comes inside PostlingParceloMain.
  // The rename gives the name to another file but leaves one that is already open untouched. The
  // other package has a sound layout, so CardUnpackError points to the checked file.
  QTimer::singleShot(0, [&] { fs::rename(Root + "/other", own); });
  EXPECT_EQ(vm::PostlingParceloMain(own), 0);
  ASSERT_EQ(Boxes.Shown.size(), 1u);
  EXPECT_EQ(Boxes.Shown[0].Text, vm::CardUnpackError);
  EXPECT_TRUE(Runs().empty());
}

TEST_F(CardStub, SweepRemovesOnlyRunFoldersNobodyHolds)
{
  // Both holders live in this process, so a folder must count as held even when its own process
  // does the sweep.
  auto held = std::make_unique<vm::TCardRunFolder>();
  vm::TCardRunFolder other; // made after held: its sweep must have left held alone
  ASSERT_TRUE(fs::exists(held->Path()));
  const std::string stale = vm::TCardRunFolder::Base() + "/run-stale";
  fs::create_directory(stale);
  std::ofstream(stale + "/tmp.ovl") << "old";
  const std::string foreign = vm::TCardRunFolder::Base() + "/keep.txt";
  std::ofstream(foreign) << "not a run";

  EXPECT_EQ(vm::TCardRunFolder::Sweep(vm::TCardRunFolder::Base()), 1);
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_TRUE(fs::exists(held->Path()));
  EXPECT_TRUE(fs::exists(other.Path()));
  EXPECT_TRUE(fs::exists(foreign));

  const std::string heldPath = held->Path();
  held->Remove();
  EXPECT_FALSE(fs::exists(heldPath));
}

TEST(CardCommand, OwnPathIsOneArgument)
{
  // The program is quoted even without a blank, the argument only where it needs it. In the second
  // call the path holds a backslash before a quote: the backslash is doubled and the quote gets
  // one of its own, which makes three backslashes and a quote.
  EXPECT_EQ(vm::CardCommandLine("/run/a/tmp.ovl", "/home/u/card.bin"),
            "\"/run/a/tmp.ovl\" /home/u/card.bin");
  EXPECT_EQ(vm::CardCommandLine("/run/a b/tmp.ovl", "/home/u/my card\\\"x"),
            "\"/run/a b/tmp.ovl\" \"/home/u/my card\\\\\\\"x\"");
  // A backslash at the end of the path would swallow the closing quote if it were not escaped, so
  // the line is split again and must give back both arguments.
  const auto args = vm::SplitCommandLine(vm::CardCommandLine("/r/tmp.ovl", "/h/my \"card\\"));
  EXPECT_EQ(args, (std::vector<std::string>{"/r/tmp.ovl", "/h/my \"card\\"}));
}

// The real stub, copied into a folder with a blank in its name and carrying a card.
class CardStubProgram : public ::testing::Test {
protected:
  void SetUp() override
  {
    ASSERT_TRUE(Dir.isValid());
    Root = Dir.path().toStdString();
    Runtime = Root + "/runtime";
    fs::create_directories(Runtime);
    fs::permissions(Runtime, fs::perms::owner_all);
    // The temporary root set for tests does not reach another process, so the folder the stub will
    // use below XDG_RUNTIME_DIR is spelled out here.
    Cards = Runtime + "/vistamor-" + std::to_string(::getuid()) + "/cards";
    Stub = Root + "/my cards/card stub";
    fs::create_directories(Root + "/my cards");
    StubBytes = vmtest::ReadFileBytes(vmtest::TestProgramPath("postling_parcelo"));
  }

  // Writes the stub with the card and its trailer (or the bare stub), then runs it.
  std::string Run(const std::vector<Bytes>* blocks, bool damage = false)
  {
    // Null blocks mean the bare stub, while an empty list means a card with N = 0. The damage
    // needs at least one block: 12 bytes behind the stub lies the first L, but without blocks it
    // would be the P word. The result is the message box log, empty if no box was shown.
    Bytes file = StubBytes;
    if (blocks) {
      file = Package(StubBytes, *blocks);
      file.resize(file.size() - 4); // the trailer placeholder
      if (damage)
        SetWord(file, StubBytes.size() + 12, 0x7fff0000);
    }
    vmtest::WriteFileBytes(Stub, file);
    if (blocks) {
      EXPECT_TRUE(vm::AppendChecksumTrailer(Stub));
    }
    fs::permissions(Stub, fs::perms::owner_all);
    // Without this, the log of an earlier call could be read as the output of this one.
    fs::remove(Root + "/boxes.log");

    QProcess p;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(Runtime));
    env.insert("VISTAMOR_MESSAGEBOX_LOG", QString::fromStdString(Root + "/boxes.log"));
    p.setProcessEnvironment(env);
    p.start(QString::fromStdString(Stub), {});
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    if (!fs::exists(Root + "/boxes.log"))
      return {};
    const auto log = vmtest::ReadFileBytes(Root + "/boxes.log");
    return std::string(log.begin(), log.end());
  }

  std::vector<std::string> Runs() const
  {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(Cards, ec))
      if (e.path().filename().string().rfind("run-", 0) == 0)
        out.push_back(e.path().string());
    return out;
  }

  static bool WaitFor(const std::function<bool()>& done)
  {
    // Asks up to 600 times, 50 ms apart, so for about 30 seconds. done may have effects of its
    // own, such as a sweep, and is not called again once it returned true.
    for (int i = 0; i < 600; ++i) {
      if (done())
        return true;
      QThread::msleep(50);
    }
    return false;
  }

  QTemporaryDir Dir;
  std::string Root, Runtime, Cards, Stub;
  Bytes StubBytes;
};

// The script writes arg.part and then renames it, so arg.txt is complete as soon as it exists. If
// release never appears, it ends by itself after about a minute (600 * 0.1 s). The paths stand in
// single quotes, so Root must not contain one.
TEST_F(CardStubProgram, StartsTheCardWithItsOwnPath)
{
  // The card records its argument, then stays until the test lets it go.
  const std::string script = "#!/bin/sh\n"
                             "printf '%s' \"$1\" > '" +
                             Root +
                             "/arg.part'\n"
                             "mv '" +
                             Root + "/arg.part' '" + Root +
                             "/arg.txt'\n"
                             "i=0\n"
                             "while [ ! -e '" +
                             Root +
                             "/release' ] && [ $i -lt 600 ]; do\n"
                             "  sleep 0.1; i=$((i+1))\n"
                             "done\n";
  // The last piece takes all that is left, so the remainder of the division is kept: 200
  // characters would split into 66, 66 and 68.
  const std::size_t third = script.size() / 3;
  const std::vector<Bytes> blocks = {Pack(Text(script.substr(0, third))),
                                     {},
                                     Pack(Text(script.substr(third, third))),
                                     Pack(Text(script.substr(2 * third)))};
  // Run returns when the stub has ended, while the card still waits for release. The hold on the
  // run folder therefore has to outlast the stub.
  EXPECT_EQ(Run(&blocks), "");
  ASSERT_TRUE(WaitFor([&] { return fs::exists(Root + "/arg.txt"); }));
  const auto arg = vmtest::ReadFileBytes(Root + "/arg.txt");
  EXPECT_EQ(std::string(arg.begin(), arg.end()), Stub);

  // The card still runs: its folder is in use and survives a sweep.
  const auto runs = Runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(vmtest::ReadFileBytes(runs[0] + "/tmp.ovl"), Text(script));
  EXPECT_EQ(vm::TCardRunFolder::Sweep(Cards), 0);

  std::ofstream(Root + "/release") << "";
  // The card needs a moment to notice release, so the sweep is repeated. Its result is compared
  // inside the wait, because the one call that removes the folder returns 1 and a later one would
  // return 0.
  EXPECT_TRUE(WaitFor([&] { return vm::TCardRunFolder::Sweep(Cards) == 1; }));
  EXPECT_TRUE(Runs().empty());
}

// A log line holds the caption, the flags and the text, parted by tabs, with line breaks in the
// text written as \n. The stub reports failures this way and still exits with 0, which Run checks.
TEST_F(CardStubProgram, FailuresAreReportedAndNothingStarts)
{
  // A stub without a card fails its own checksum test before it makes anything.
  EXPECT_EQ(Run(nullptr), "Error\t16\tFile card stub is corrupted. \\nProbably you have not "
                          "completed file downloading or some errors occured during the download "
                          "process.\\nPlease try again to download the file.\n");
  EXPECT_FALSE(fs::exists(Cards));

  const std::vector<Bytes> blocks = {Pack(Text("#!/bin/sh\ntouch '" + Root + "/ran'\n"))};
  EXPECT_EQ(Run(&blocks, true), std::string("Error\t16\t") + vm::CardUnpackError + "\n");
  EXPECT_TRUE(Runs().empty());

  // N = 0: an empty program is made and cannot start.
  const std::vector<Bytes> none;
  const std::string log = Run(&none);
  // The test does not know the name of the run folder, so it compares the text before and after
  // it. The size is checked first because the unsigned subtraction for the suffix would otherwise
  // wrap round.
  const std::string prefix = "Error\t16\t\"" + Cards + "/run-";
  EXPECT_EQ(log.substr(0, prefix.size()), prefix);
  const std::string suffix = "/tmp.ovl\" \"" + Stub + "\". Execution error.\n";
  ASSERT_GE(log.size(), suffix.size());
  EXPECT_EQ(log.substr(log.size() - suffix.size()), suffix);
  EXPECT_FALSE(fs::exists(Root + "/ran"));
}

} // namespace
