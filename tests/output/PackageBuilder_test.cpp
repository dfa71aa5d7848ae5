/*
 * Tests the builder that joins a program stub, a payload and a 12-byte trailer into one output
 * file, and a stream that only counts what is written. The fixture lays a stub and an icon
 * template in a temporary folder, points a TPackageContext at them and replaces its hooks, so a
 * test can choose where a build goes wrong. Expected files are worked out apart from the builder:
 * Patched applies the icon and texts to a copy of the stub, and ExpectPackage compares the parts
 * of the written file. Failure cases check that an earlier output survives.
 */
#include "output/PackageBuilder.h"

#include "engine/Scene.h"
#include "engine/codecs/Cancel.h"
#include "engine/utils/Checksum.h"
#include "engine/utils/Utils.h"
#include "output/FailingStream_support.h"
#include "output/Package_support.h"
#include "output/ProgressFrm.h"
#include "platform/Exceptions.h"
#include "platform/MessageBox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace vm {
namespace {

using namespace vmtest;

// A scene whose body write fails from a given write on, or whose given scene write reports its
// failure through Failed alone.
class TFailingScene : public TVistamorScene_VM {
public:
  // Body writes allowed before WriteBody throws; the count falls with each one, so 1 lets the
  // first through and fails the second. The start value is far more than a test uses.
  int WritesLeft = 1 << 30;
  // Counts down once per SaveToStream and strikes when it reaches exactly 0: with 2 the second
  // call reports failure. Starting at -1 it moves away from 0 and does not strike.
  int QuietFailureAt = -1;
  void SaveToStream(TStream& stream, uint8_t compress, int32_t blockSize) override
  {
    TVistamorScene_VM::SaveToStream(stream, compress, blockSize);
    if (--QuietFailureAt == 0) {
      // The base class has done its write by now and nothing is thrown here, so Failed is the one
      // sign the builder gets.
      Failed = 1;
      CancelRequested = 0;
    }
  }
  void WriteBody(TStream& stream) override
  {
    if (WritesLeft-- <= 0)
      throw EWriteError("Stream write error");
    TVistamorScene_VM::WriteBody(stream);
  }
};

// One scene, context and box recorder serve all builds of a test, so a test that builds several
// times has to clear Boxes.Shown and undo its own changes to the hooks.
class PackageBuilderTest : public testing::Test {
protected:
  void SetUp() override
  {
    SetMessageBoxHandler(&Boxes);
    QDir().mkpath(QString::fromStdString(Program));
    QDir().mkpath(QString::fromStdString(OutDir));
    Scene.Width = 8;
    Scene.Height = 8;
    // With the empty owner name these give an empty, a short, a long and a non-ASCII text. Patched
    // holds the same four as UTF-16.
    Scene.Comments = "abc";
    Scene.CompanyName = std::string(120, 'C');
    Scene.LegalTrademarks = "\xC3\x9C \xE2\x82\xAC"; // "Ü €"
    Context.Scene = &Scene;
    Context.ProgramFolder = Program;
    Context.OwnerName = "";
    // The job runs at once, as the dialog's timer would start it.
    Context.RunProgress = [](TProgressFrm& dlg) { dlg.Timer1Timer(); };
    Context.FreeSpace = [](const std::string&) { return std::optional<uint64_t>(); };
  }
  void TearDown() override
  {
    SetMessageBoxHandler(nullptr);
    CancelRequested = 0;
  }

  void PlaceStub(const Bytes& stub, bool withTemplate = true)
  {
    WriteFileBytes(Program + "Nimbrel.ovl", stub);
    if (withTemplate)
      WriteFileBytes(Program + "Nimbrel_ico.ovl", TemplateIcon());
  }
  bool Build(const TIcon* icon, const std::string& iconTemplate = "Nimbrel_ico.ovl",
             bool packed = false, TStream* embedded = nullptr)
  {
    return BuildOutputFile(Context, Output, "Nimbrel.ovl", icon, iconTemplate, packed, embedded);
  }
  // The scene stream as the plain payload holds it: no preview.
  Bytes PlainScene()
  {
    TMemoryStream s;
    // The preview flag is switched off for this write only and put back, so working out the
    // expected bytes does not change what a later build sees.
    const uint8_t preview = Scene.WritePreview;
    Scene.WritePreview = 0;
    Scene.SaveToStream(s, 0, PackedBlockSize);
    Scene.WritePreview = preview;
    return s.Bytes();
  }
  // Checks the layout around stubImage and payload.
  void ExpectPackage(const Bytes& stubImage, const Bytes& payload)
  {
    const Bytes out = ReadFileBytes(Output);
    // The size comes first and stops the checks on a mismatch, since the iterators below are only
    // in range when stub, payload and 12 bytes are all there.
    ASSERT_EQ(out.size(), stubImage.size() + payload.size() + 12);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + static_cast<long>(stubImage.size())), stubImage);
    EXPECT_EQ(Bytes(out.begin() + static_cast<long>(stubImage.size()), out.end() - 12), payload);
    // The trailer's first two words both hold the stub's size, which is also where the payload
    // begins. The last four bytes are left to CheckFileChecksum.
    EXPECT_EQ(Word(out, out.size() - 12), stubImage.size());
    EXPECT_EQ(Word(out, out.size() - 8), stubImage.size());
    EXPECT_TRUE(CheckFileChecksum(Output, 0));
  }
  Bytes Patched(const TStubLayout& l, bool icon, bool texts)
  {
    Bytes b = l.Stub;
    // IconAt is where offset 22 of the icon file lies in the stub, so offset 43 lies at IconAt +
    // 21. From there 723 bytes reach offset 765, the last of the 766.
    if (icon)
      Put(b, l.IconAt + 21, IconBytes(NewIcon), 43, 723);
    if (texts) {
      Put(b, l.ValueAt[0], ValueBytes(u""));
      Put(b, l.ValueAt[1], ValueBytes(u"abc"));
      Put(b, l.ValueAt[2], ValueBytes(std::u16string(120, u'C')));
      Put(b, l.ValueAt[3], ValueBytes(u"\u00DC \u20AC"));
    }
    return b;
  }
  std::vector<std::string> OutFolder() const
  {
    std::vector<std::string> names;
    for (const QString& n : QDir(QString::fromStdString(OutDir)).entryList(QDir::Files))
      names.push_back(n.toStdString());
    return names;
  }

  // Declared first because the paths below are built from it, and members are initialised in the
  // order of their declaration.
  QTemporaryDir Dir;
  std::string Program = Dir.path().toStdString() + "/program/";
  std::string OutDir = Dir.path().toStdString() + "/out";
  std::string Output = OutDir + "/made.scr";
  TRecordingMessageBox Boxes;
  TFailingScene Scene;
  TPackageContext Context;
  // Clear at the top: the last four bytes (the top row of the mask) differ from the template's.
  TIcon NewIcon = TwoColourIcon(qRgba(0, 0, 0, 0), qRgba(255, 0, 0, 255), 12);
};

TEST_F(PackageBuilderTest, PlainPackageFromTheHandWorkedStub)
{
  const TStubLayout l = MakeStub(Filler(100), true);
  PlaceStub(l.Stub);
  ASSERT_TRUE(Build(&NewIcon));
  EXPECT_TRUE(Boxes.Shown.empty());
  const Bytes image = Patched(l, true, true);
  // The template's bytes 22 to 42 stay; 43 to 765 are the new icon's.
  const Bytes iconTemplate = TemplateIcon();
  EXPECT_EQ(Bytes(image.begin() + static_cast<long>(l.IconAt),
                  image.begin() + static_cast<long>(l.IconAt) + 21),
            Bytes(iconTemplate.begin() + 22, iconTemplate.begin() + 43));
  ExpectPackage(image, PlainScene());
}

// Where the stub, the icon or the template do not allow a patch, the rest is still done.
TEST_F(PackageBuilderTest, PatchCases)
{
  struct Case {
    const char* Name;
    bool StubHasIcon;
    const TIcon* Icon;
    bool TemplatePresent;
    bool IconPatched;
    bool TextsPatched;
  };
  const TIcon empty;
  TIcon large = NewIcon;
  large.Image = large.Image.scaled(48, 48);
  // A stub without the icon or an unusable icon costs only the icon patch and shows no box; a
  // missing template costs the texts too and is reported.
  for (const Case& c : {Case{"stub without the icon", false, &NewIcon, true, false, true},
                        Case{"empty icon", true, &empty, true, false, true},
                        Case{"icon not 32 x 32", true, &large, true, false, true},
                        Case{"missing template", true, &NewIcon, false, false, false}}) {
    SCOPED_TRACE(c.Name);
    Boxes.Shown.clear();
    // PlaceStub does not delete, so the template of the previous case has to go before the case
    // that runs without one.
    QFile::remove(QString::fromStdString(Program + "Nimbrel_ico.ovl"));
    const TStubLayout l = MakeStub(Filler(64), c.StubHasIcon);
    PlaceStub(l.Stub, c.TemplatePresent);
    ASSERT_TRUE(Build(c.Icon));
    ExpectPackage(Patched(l, c.IconPatched, c.TextsPatched), PlainScene());
    if (c.TemplatePresent) {
      EXPECT_TRUE(Boxes.Shown.empty());
    } else {
      ASSERT_EQ(Boxes.Shown.size(), 1u);
      EXPECT_EQ(Boxes.Shown[0].Text, "The " + Program +
                                         "Nimbrel_ico.ovl file is not found.\r\rYou need to "
                                         "reinstall Vistamor.");
      EXPECT_EQ(Boxes.Shown[0].Caption, "Error");
    }
  }
}

// A failure inside the icon patch (the stub unreadable, the output refusing the write) ends the
// patching quietly instead of failing the build: the build then skips the version texts.
TEST_F(PackageBuilderTest, AFailingIconPatchEndsThePatchingQuietly)
{
  class TRefusingStream : public TMemoryStream {
  public:
    int64_t Write(const void*, int64_t) override { throw EWriteError("Stream write error"); }
  };
  const TStubLayout l = MakeStub(Filler(64), true);
  PlaceStub(l.Stub);
  struct Case {
    const char* Name;
    std::string Stub;
  };
  for (const Case& c : {Case{"stub unreadable", Program + "gone.ovl"},
                        Case{"output refuses the write", Program + "Nimbrel.ovl"}}) {
    SCOPED_TRACE(c.Name);
    TRefusingStream out;
    bool patched = true;
    EXPECT_NO_THROW(patched = PatchStubIcon(Context, c.Stub, "Nimbrel_ico.ovl", out, &NewIcon));
    EXPECT_FALSE(patched);
    EXPECT_TRUE(Boxes.Shown.empty());
  }
}

// A template cut short counts as missing; a stub that ends inside the icon's mask row gets the
// icon up to byte 761 only; a key without 200 bytes behind it stays as it is.
TEST_F(PackageBuilderTest, EdgesOfTheStub)
{
  // The stub ends three bytes into the mask's top row.
  TStubLayout l = MakeStub(Filler(30), true, 220, 763);
  l.Stub.resize(l.IconAt + (763 - 22)); // keys dropped: the icon ends the stub
  PlaceStub(l.Stub);
  ASSERT_TRUE(Build(&NewIcon));
  Bytes image = l.Stub;
  // Offsets 43 to 761 are 719 bytes. The stub still holds offset 762, and that byte has to stay
  // the stub's own.
  Put(image, l.IconAt + 21, IconBytes(NewIcon), 43, 761 - 43 + 1);
  ExpectPackage(image, PlainScene());

  // Only 199 bytes behind the last key.
  TStubLayout k = MakeStub(Filler(10), false);
  // One byte fewer than the 200 needed, so only the first three texts are expected in the result.
  k.Stub.resize(k.ValueAt[3] + 199);
  PlaceStub(k.Stub);
  ASSERT_TRUE(Build(&NewIcon));
  Bytes texts = k.Stub;
  Put(texts, k.ValueAt[0], ValueBytes(u""));
  Put(texts, k.ValueAt[1], ValueBytes(u"abc"));
  Put(texts, k.ValueAt[2], ValueBytes(std::u16string(120, u'C')));
  ExpectPackage(texts, PlainScene());

  // A template of 765 bytes.
  Bytes shortTemplate = TemplateIcon();
  // One byte short of the full 766 is enough to be treated as missing, so one box appears and
  // neither icon nor texts are patched.
  shortTemplate.pop_back();
  const TStubLayout s = MakeStub(Filler(10), true);
  PlaceStub(s.Stub, false);
  WriteFileBytes(Program + "Nimbrel_ico.ovl", shortTemplate);
  Boxes.Shown.clear();
  ASSERT_TRUE(Build(&NewIcon));
  EXPECT_EQ(Boxes.Shown.size(), 1u);
  ExpectPackage(s.Stub, PlainScene());
}

TEST_F(PackageBuilderTest, PackedAndEmbeddedPayloads)
{
  const TStubLayout l = MakeStub(Filler(16), false);
  PlaceStub(l.Stub);
  const Bytes image = Patched(l, false, true);

  // Packed: the scene stream written packed by the progress dialog.
  ASSERT_TRUE(Build(&NewIcon, "Nimbrel_ico.ovl", true));
  TMemoryStream packedScene;
  // Here the preview flag is left as it is, unlike in PlainScene: the packed payload is the scene
  // as it stands.
  Scene.SaveToStream(packedScene, 1, PackedBlockSize);
  ExpectPackage(image, packedScene.Bytes());

  // An embedded file, plain and packed: its PackedDataStream.
  const Bytes file = Filler(70000, 0x42);
  for (const bool packed : {false, true}) {
    SCOPED_TRACE(packed);
    TMemoryStream embedded(file);
    ASSERT_TRUE(Build(&NewIcon, "Nimbrel_ico.ovl", packed, &embedded));
    TProgressFrm writer;
    TMemoryStream expected, source(file);
    writer.SourceStream = &source;
    writer.TargetStream = &expected;
    writer.PackData = packed ? 1 : 0;
    // The expected bytes come from TProgressFrm's own writer, so this checks that the right
    // payload is in its place, not the packed format itself.
    writer.WritePackedData();
    ExpectPackage(image, expected.Bytes());
  }
  EXPECT_TRUE(Boxes.Shown.empty());
}

// Every failure leaves the previous output as it was and no file of the build behind.
TEST_F(PackageBuilderTest, FailuresKeepThePreviousOutput)
{
  const TStubLayout l = MakeStub(Filler(16), true);
  const Bytes previous = Str("the previous screensaver");
  struct Case {
    const char* Name;
    std::function<bool()> Run;
    std::vector<std::string> Boxes; // texts
  };
  const std::string writeError = "An error occured during writing to the file.";
  TFailingStream failing(Filler(200000, 7));
  const std::vector<Case> cases = {
      {"missing stub",
       [&] {
         QFile::remove(QString::fromStdString(Program + "Nimbrel.ovl"));
         return Build(&NewIcon);
       },
       {"The " + Program + "Nimbrel.ovl file is not found.\r\rYou need to reinstall Vistamor."}},
      {"abort in the progress dialog",
       [&] {
         // The dialog runs for real here, so that its event loop can deliver the presses timer. A
         // zero interval fires whenever the loop has nothing else to do.
         Context.RunProgress = [](TProgressFrm& dlg) {
           dlg.Timer1.SetInterval(1);
           // Abort is pressed over and over; the job sees it at its first report.
           QTimer presses;
           QObject::connect(&presses, &QTimer::timeout, dlg.AbortBtn, &QPushButton::click);
           presses.start(0);
           dlg.exec();
         };
         TMemoryStream big(Filler(5 * PackedBlockSize, 9));
         return Build(&NewIcon, "Nimbrel_ico.ovl", true, &big);
       },
       {}},
      {"failing embedded stream, plain",
       [&] {
         failing.SetPosition(0);
         return Build(&NewIcon, "Nimbrel_ico.ovl", false, &failing);
       },
       {writeError}},
      {"failing embedded stream, packed",
       [&] {
         failing.SetPosition(0);
         return Build(&NewIcon, "Nimbrel_ico.ovl", true, &failing);
       },
       {writeError}},
      {"failing scene write",
       [&] {
         Scene.WritesLeft = 1; // the size count passes, the payload fails
         return Build(&NewIcon);
       },
       {writeError}}, // the scene writer's own box, nothing after it
      {"scene write that only reports Failed",
       [&] {
         Scene.QuietFailureAt = 2; // the size count passes, the payload fails
         return Build(&NewIcon);
       },
       {}},
      {"trailer failure",
       [&] {
         // The trailer hook reports failure by returning false, without a throw or a box of its
         // own, so the box expected is the builder's.
         Context.AppendTrailer = [](const std::string&) { return false; };
         return Build(&NewIcon);
       },
       {writeError}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case starts from a complete stub, a previous output, working hooks and counters out of
    // reach, whatever the case before it changed.
    PlaceStub(l.Stub);
    WriteFileBytes(Output, previous);
    Boxes.Shown.clear();
    Context.RunProgress = [](TProgressFrm& dlg) { dlg.Timer1Timer(); };
    Context.AppendTrailer = nullptr;
    Scene.WritesLeft = 1 << 30;
    Scene.QuietFailureAt = -1;
    Scene.BodySize = 0;
    EXPECT_FALSE(c.Run());
    std::vector<std::string> texts;
    for (const auto& b : Boxes.Shown)
      texts.push_back(b.Text);
    EXPECT_EQ(texts, c.Boxes);
    EXPECT_EQ(ReadFileBytes(Output), previous);
    EXPECT_EQ(OutFolder(), std::vector<std::string>{"made.scr"});
  }
}

TEST_F(PackageBuilderTest, TooLittleFreeSpaceWarnsAndBuilds)
{
  const TStubLayout l = MakeStub(Filler(16), false);
  PlaceStub(l.Stub);
  std::string askedFor;
  Context.FreeSpace = [&](const std::string& folder) {
    askedFor = folder;
    return std::optional<uint64_t>(100);
  };
  ASSERT_TRUE(Build(nullptr));
  EXPECT_EQ(askedFor, OutDir);
  ASSERT_EQ(Boxes.Shown.size(), 1u);
  EXPECT_EQ(Boxes.Shown[0].Caption, "Error writing to " + Output);
  // The size asked for is stub plus scene body; the 12 trailer bytes are not counted in. The
  // patches overwrite in place and leave the stub's length alone.
  EXPECT_EQ(Boxes.Shown[0].Text,
            "There is no room on drive " + OutDir + "\r\rSpace available: 100 bytes\r\r" +
                "Space required: " +
                FormatByteSize(static_cast<int32_t>(l.Stub.size()) + Scene.BodySize));
  EXPECT_TRUE(CheckFileChecksum(Output, 0));

  // Enough space, or none known: no box.
  for (const std::optional<uint64_t> space :
       {std::optional<uint64_t>(1u << 30), std::optional<uint64_t>(), std::optional<uint64_t>(0)}) {
    // The third value, 0, is treated like an unknown space: no box, though the 100 bytes above
    // gave one.
    Boxes.Shown.clear();
    Context.FreeSpace = [space](const std::string&) { return space; };
    ASSERT_TRUE(Build(nullptr));
    EXPECT_TRUE(Boxes.Shown.empty());
  }
  EXPECT_TRUE(FreeSpaceOf(OutDir).has_value());
  EXPECT_FALSE(FreeSpaceOf(OutDir + "/no such folder").has_value());
}

// The output keeps the stub's permission bits: an executable stub gives an executable file.
TEST_F(PackageBuilderTest, OutputKeepsTheStubsPermissions)
{
  PlaceStub(MakeStub(Filler(16), false).Stub);
  // The bit is set on the stub alone, so an executable output has to have taken it from there.
  QFile::setPermissions(QString::fromStdString(Program + "Nimbrel.ovl"),
                        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  ASSERT_TRUE(Build(nullptr, ""));
  EXPECT_TRUE(QFileInfo(QString::fromStdString(Output)).isExecutable());
}

TEST(GetSizeStreamTest, CountsWritesAndSeeks)
{
  TGetSizeStream s;
  char buf[8] = {};
  struct Step {
    const char* Name;
    std::function<int64_t()> Do;
    int64_t Result;
    int32_t Position;
    int32_t Size;
  };
  // The steps share one stream, so each starts from the state the one before left. The seek to 7
  // keeps the size at 5; the write of 3 from there raises it to 10. At -3 a write does nothing.
  // INT32_MAX - 1 plus 4 wraps to INT32_MIN + 2: the position moves there, yet the write returns 0
  // and the size stays 10.
  const std::vector<Step> steps = {
      {"write 5", [&] { return s.Write(buf, 5); }, 5, 5, 5},
      {"write 0 at 5", [&] { return s.Write(buf, 0); }, 0, 5, 5},
      {"negative count", [&] { return s.Write(buf, -1); }, 0, 5, 5},
      {"seek from start", [&] { return s.Seek(2, TSeekOrigin::soBeginning); }, 2, 2, 5},
      {"write inside", [&] { return s.Write(buf, 1); }, 1, 3, 5},
      {"seek from current", [&] { return s.Seek(4, TSeekOrigin::soCurrent); }, 7, 7, 5},
      {"write past the end", [&] { return s.Write(buf, 3); }, 3, 10, 10},
      {"seek from end", [&] { return s.Seek(-4, TSeekOrigin::soEnd); }, 6, 6, 10},
      {"seek before start", [&] { return s.Seek(-3, TSeekOrigin::soBeginning); }, -3, -3, 10},
      {"write at a negative position", [&] { return s.Write(buf, 8); }, 0, -3, 10},
      {"back to 0", [&] { return s.Seek(0, TSeekOrigin::soBeginning); }, 0, 0, 10},
      {"write reaching position 0", [&] { return s.Write(buf, 0); }, 0, 0, 10},
      {"near the 32-bit end", [&] { return s.Seek(INT32_MAX - 1, TSeekOrigin::soBeginning); },
       INT32_MAX - 1, INT32_MAX - 1, 10},
      {"write wrapping past it", [&] { return s.Write(buf, 4); }, 0, INT32_MIN + 2, 10},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.Name);
    EXPECT_EQ(step.Do(), step.Result);
    EXPECT_EQ(s.PositionNow, step.Position);
    EXPECT_EQ(s.SizeReached, step.Size);
  }
  // Read gives 0 bytes without an error, while ReadByte, which must have one, throws.
  EXPECT_EQ(s.Read(buf, 4), 0);
  EXPECT_THROW(s.ReadByte(), EReadError);
}

} // namespace
} // namespace vm
