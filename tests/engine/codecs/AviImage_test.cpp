#include "engine/codecs/AviImage.h"

#include "TestSupport.h"
#include "engine/codecs/AviTest_support.h"
#include "platform/Streams.h"
#include "platform/TempFolder.h"

#include <QDir>
#include <filesystem>
#include <gtest/gtest.h>

using namespace vm;
using namespace vmtest;
namespace fs = std::filesystem;

namespace {

std::vector<TColor> Colors(int n)
{
  std::vector<TColor> out;
  for (int k = 0; k < n; ++k)
    out.push_back(FrameColor(k));
  return out;
}

// Files with the temporary marker in the process's temporary folder.
std::vector<std::string> TemporaryCopies()
{
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(TempFolder::Path()))
    if (e.path().filename().string().find(TemporaryMarker) != std::string::npos)
      out.push_back(e.path().string());
  return out;
}

Bytes Record(const std::string& name, const Bytes& data)
{
  return Cat({Bytes{static_cast<uint8_t>(name.size())}, Str(name),
              LE32(static_cast<uint32_t>(data.size())), data});
}

} // namespace

TEST(AviImage, DrawingPastTheEndWrapsToFrameOne)
{
  QTemporaryDir dir;
  const std::string path = PathIn(dir, "three.avi");
  const auto colors = Colors(3);
  WriteAvi(path, colors, 10);
  TAVIImage img;
  img.OpenAVIFile(path);
  ASSERT_NE(img.VideoStream, 0);
  ASSERT_EQ(img.FirstFrame, 0);
  ASSERT_EQ(img.FrameCount, 3);
  TBitmap bmp;
  ASSERT_TRUE(img.DrawFrame(2, bmp));
  EXPECT_EQ(bmp.Pixel(1, 1), colors[2]);
  EXPECT_FALSE(img.TakeWrapped());

  ASSERT_TRUE(img.DrawFrame(img.FirstFrame + img.FrameCount, bmp));
  EXPECT_EQ(img.CurrentFrame, 1);
  EXPECT_EQ(bmp.Pixel(1, 1), colors[1]);
  EXPECT_TRUE(img.TakeWrapped());
  EXPECT_FALSE(img.TakeWrapped());

  // Before the first frame: the first frame.
  ASSERT_TRUE(img.DrawFrame(-4, bmp));
  EXPECT_EQ(img.CurrentFrame, 0);
  EXPECT_EQ(bmp.Pixel(1, 1), colors[0]);

  // The next frame after the last one wraps as well.
  ASSERT_TRUE(img.DrawFrame(2, bmp));
  ASSERT_TRUE(img.DrawNextFrame(bmp));
  EXPECT_EQ(img.CurrentFrame, 1);
  EXPECT_TRUE(img.TakeWrapped());

  // A closed picture draws nothing and leaves the bitmap alone.
  img.CloseAVIFile();
  EXPECT_FALSE(img.DrawNextFrame(bmp));
  EXPECT_EQ(img.CurrentFrame, 0);
  EXPECT_EQ(bmp.Pixel(1, 1), colors[1]);
}

TEST(AviImage, SoundStartsOncePerPlayerAssignment)
{
  QTemporaryDir dir;
  const std::string wav = PathIn(dir, "s.wav");
  WriteFileBytes(wav, MakeWav(8000, 800));
  const std::string path = PathIn(dir, "sound.avi");
  WriteAvi(path, Colors(3), 10, wav, 0);

  TAVIImage img;
  img.OpenAVIFile(path);
  ASSERT_EQ(img.AudioStreamCount, 1);
  const std::string sound = img.SoundFile;
  ASSERT_FALSE(sound.empty());
  EXPECT_EQ(fs::path(sound).parent_path(), fs::path(TempFolder::Path()));
  EXPECT_NE(sound.find(TemporaryMarker), std::string::npos);
  EXPECT_EQ(ReadFileBytes(sound), ReadFileBytes(path));

  TRecordingMediaPlayer player;
  TBitmap bmp;
  img.MediaPlayer = &player;
  img.DrawFrame(1, bmp);
  EXPECT_TRUE(player.Calls.empty()); // frame 1 is drawn, the sound waits for the next one
  img.DrawNextFrame(bmp);
  ASSERT_EQ(player.Calls.size(), 2u);
  EXPECT_EQ(player.FileName(), sound);
  EXPECT_EQ(player.Calls[1], "Play");
  EXPECT_EQ(img.MediaPlayer, nullptr);
  img.DrawFrame(1, bmp);
  img.DrawNextFrame(bmp);
  EXPECT_EQ(player.Calls.size(), 2u);
  img.MediaPlayer = &player; // the next assignment starts it again
  img.DrawNextFrame(bmp);
  img.DrawFrame(1, bmp);
  img.DrawNextFrame(bmp);
  EXPECT_EQ(player.Calls.size(), 4u);

  img.CloseAVIFile();
  EXPECT_FALSE(fs::exists(sound));
  EXPECT_TRUE(img.SoundFile.empty());

  // Without sound there is no copy and nothing is started on the player.
  const std::string silent = PathIn(dir, "silent.avi");
  WriteAvi(silent, Colors(2), 10);
  img.OpenAVIFile(silent);
  EXPECT_TRUE(img.SoundFile.empty());
  img.MediaPlayer = &player;
  img.DrawFrame(1, bmp);
  img.DrawNextFrame(bmp);
  EXPECT_EQ(player.Calls.size(), 4u);
  EXPECT_EQ(img.MediaPlayer, nullptr);
}

// The record as worked out by hand: name length, name, 32-bit count, the file's bytes.
TEST(AviImage, HandBuiltRecordLoadsAndSavesTheSameBytes)
{
  QTemporaryDir dir;
  const std::string path = PathIn(dir, "ff.avi");
  ASSERT_TRUE(RunFfmpeg({"-f", "lavfi", "-i", "color=c=0x20A040:s=16x8:r=5", "-frames:v", "4",
                         "-c:v", "mjpeg", QString::fromStdString(path)}));
  const Bytes avi = ReadFileBytes(path);
  const Bytes record = Record(path, avi);
  const Bytes stream = Cat({record, LE32(0x5EA1ED)});

  TMemoryStream in(stream);
  TAVIImage img;
  img.LoadFromStream(in);
  EXPECT_EQ(in.ReadInt32(), 0x5EA1ED);
  ASSERT_NE(img.VideoStream, 0);
  EXPECT_EQ(img.FrameCount, 4);
  EXPECT_EQ(img.FramesPerSecond, 5);
  EXPECT_TRUE(img.TempOwned);
  const std::string copy = img.FileName;
  EXPECT_EQ(fs::path(copy).parent_path(), fs::path(TempFolder::Path()));
  EXPECT_NE(copy.find(std::string(TemporaryMarker)), std::string::npos);
  EXPECT_EQ(copy.substr(copy.size() - 6), "ff.avi");
  TBitmap bmp;
  ASSERT_TRUE(img.DrawFrame(1, bmp));
  EXPECT_NEAR(GetGValue(bmp.Pixel(3, 3)), 0xA0, 16);

  // Saved from the user's file the picture writes the same record.
  TAVIImage original;
  original.OpenAVIFile(path);
  TMemoryStream out;
  original.SaveToStream(out);
  EXPECT_EQ(out.Bytes(), record);
  EXPECT_EQ(original.GetStoredSize(), static_cast<int32_t>(record.size()));

  img.CloseAVIFile();
  EXPECT_FALSE(fs::exists(copy));
}

TEST(AviImage, RecordOfADeletedFileHasCountZeroAndTheNextRecordStillReads)
{
  QTemporaryDir dir;
  const std::string path = PathIn(dir, "gone.avi");
  WriteAvi(path, Colors(2), 10);
  TAVIImage img;
  img.OpenAVIFile(path);
  ASSERT_NE(img.VideoStream, 0);
  img.CloseAVIFile();
  ASSERT_TRUE(fs::remove(path));

  TMemoryStream out;
  img.SaveToStream(out);
  EXPECT_EQ(out.Bytes(), Record(path, {}));
  EXPECT_EQ(img.GetStoredSize(), static_cast<int32_t>(out.Size()));
  out.WriteInt32(77);

  out.SetPosition(0);
  TAVIImage loaded;
  loaded.LoadFromStream(out);
  EXPECT_EQ(loaded.VideoStream, 0);
  EXPECT_EQ(out.ReadInt32(), 77);

  // A picture that never had a file writes nothing at all.
  TAVIImage empty;
  TMemoryStream none;
  empty.SaveToStream(none);
  EXPECT_EQ(none.Size(), 0);
  EXPECT_EQ(empty.GetStoredSize(), 0);
}

TEST(AviImage, StoredSizeAlwaysMatchesWhatIsWritten)
{
  QTemporaryDir dir;
  const QString previous = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(dir.path()));
  WriteFileBytes("test.avi", Bytes(1000, 0x55));
  // A path of more than 255 characters, through nested folders.
  std::string deep = dir.path().toStdString();
  for (int i = 0; i < 3; ++i) {
    deep += "/" + std::string(100, static_cast<char>('a' + i));
    fs::create_directory(deep);
  }
  deep += "/long.avi";
  WriteFileBytes(deep, Bytes(10, 1));
  const std::string accented = PathIn(dir, "caf\xc3\xa9.avi");
  WriteFileBytes(accented, Bytes(3, 2));
  const std::string missing = PathIn(dir, "missing.avi");

  struct TCase {
    std::string Name;
    int32_t Size;
  };
  const TCase cases[] = {
      {"test.avi", 1013},   // 8 characters, 1000 bytes
      {deep, 255 + 5 + 10}, // the name is cut to 255 characters
      // One stored character for the two bytes of the accent.
      {accented, static_cast<int32_t>(accented.size() - 1 + 5 + 3)},
      // Stored with a count of 0.
      {missing, static_cast<int32_t>(missing.size() + 5)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TAVIImage img;
    img.FileName = c.Name;
    TMemoryStream out;
    img.SaveToStream(out);
    EXPECT_EQ(img.GetStoredSize(), static_cast<int32_t>(out.Size()));
    EXPECT_EQ(img.GetStoredSize(), c.Size);
    // And it reads back to its end.
    out.SetPosition(0);
    TAVIImage back;
    back.LoadFromStream(out);
    EXPECT_EQ(out.Position(), out.Size());
  }
  EXPECT_TRUE(QDir::setCurrent(previous));
}

TEST(AviImage, StoredNamesCannotPlaceTheCopyOutsideTheTemporaryFolder)
{
  QTemporaryDir dir;
  const std::string path = PathIn(dir, "x.avi");
  WriteAvi(path, Colors(2), 10);
  const Bytes avi = ReadFileBytes(path);
  const std::string names[] = {
      "..\\..\\evil.avi", "../../evil.avi", "C:evil.avi", "/etc/evil.avi", "..", ""};
  for (const auto& name : names) {
    SCOPED_TRACE(name);
    TMemoryStream in(Record(name, avi));
    TAVIImage img;
    img.LoadFromStream(in);
    ASSERT_NE(img.VideoStream, 0);
    EXPECT_EQ(fs::path(img.FileName).parent_path(), fs::path(TempFolder::Path()));
    const std::string file = fs::path(img.FileName).filename().string();
    if (name.find("evil") != std::string::npos) {
      EXPECT_EQ(file.substr(file.size() - 8), "evil.avi");
    }
  }
  EXPECT_TRUE(TemporaryCopies().empty());
}

TEST(AviImage, DamagedRecordsAreSkippedWithoutExtracting)
{
  const auto before = TemporaryCopies();
  struct TCase {
    const char* Name;
    Bytes Data;
    int64_t EndsAt; // -1: the stream's end
  };
  const TCase cases[] = {
      {"count beyond the stream", Cat({Bytes{5}, Str("a.avi"), LE32(255), LE32(0)}), -1},
      {"negative count", Cat({Bytes{1}, Str("a"), LE32(0xFFFFFFF0), LE32(9)}), 6},
      {"cut inside the name", Cat({Bytes{20}, Str("abc")}), -1},
      {"cut inside the count", Cat({Bytes{1}, Str("a"), Bytes{5, 0}}), -1},
      {"bytes that are no AVI", Cat({Record("b.avi", Bytes(40, 7)), LE32(3)}), 50},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TMemoryStream in(c.Data);
    TAVIImage img;
    img.LoadFromStream(in);
    EXPECT_EQ(img.VideoStream, 0);
    EXPECT_EQ(in.Position(), c.EndsAt < 0 ? in.Size() : c.EndsAt);
    img.CloseAVIFile();
    EXPECT_EQ(TemporaryCopies(), before);
  }
}

// MPEG-4 files with B-frames and sound whose first chunks hand out no picture (the sound's
// start delay leaves an empty chunk, or the encoder several): the picture plays from its first
// frame at its own size, and the sound starts.
TEST(AviImage, BFrameFilesWithSoundPlayFromTheStart)
{
  for (const char* name : {"avi/mpeg4_bframes_mp3.avi", "avi/xvid_bframes_mp3.avi"}) {
    SCOPED_TRACE(name);
    TAVIImage img;
    img.OpenAVIFile(FixturePath(name));
    ASSERT_FALSE(img.SoundFile.empty());
    TRecordingMediaPlayer player;
    img.MediaPlayer = &player;
    TBitmap bmp;
    for (int k = 1; k <= 6; ++k) {
      SCOPED_TRACE(k);
      ASSERT_TRUE(img.DrawNextFrame(bmp));
      EXPECT_EQ(img.CurrentFrame, k);
      EXPECT_EQ(bmp.Width(), 32);
      EXPECT_EQ(bmp.Height(), 24);
    }
    ASSERT_EQ(player.Calls.size(), 2u);
    EXPECT_EQ(player.Calls[1], "Play");
  }
}
