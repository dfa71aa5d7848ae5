#include "engine/AudioFile.h"

#include "TestSupport.h"
#include "engine/scenefile/SceneRecords.h"
#include "engine/scenefile/SceneVersion.h"
#include "platform/Exceptions.h"
#include "platform/MediaPlayer.h"
#include "platform/Streams.h"
#include "platform/StringList.h"
#include "platform/TempFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>

using namespace vm;
using vmtest::Hex;

namespace {

using TCallsByStep = std::map<int, std::vector<std::string>>;

// Runs the audio part of the ticks for steps first..last and collects the player's commands
// by the step that caused them.
TCallsByStep RunSteps(TAudioFiles& files, TRecordingMediaPlayer& player, int first, int last,
                      int32_t& next)
{
  TCallsByStep out;
  for (int step = first; step <= last; ++step) {
    const std::size_t before = player.Calls.size();
    PlayAudioStep(files, step, &player, next);
    for (std::size_t i = before; i < player.Calls.size(); ++i)
      out[step].push_back(player.Calls[i]);
  }
  return out;
}

struct UndoStreamingOff {
  ~UndoStreamingOff() { UndoStreaming = false; }
};

} // namespace

TEST(AudioTrack, RangesStartAndStopAtTheirSteps)
{
  struct Case {
    const char* What;
    std::string FileName;
    int32_t Start, Stop;
    uint8_t StopEnabled;
    TCallsByStep Expected;
  };
  const Case cases[] = {
      {"start and stop", "b.wav", 10, 20, 1, {{10, {"Open 12 b.wav", "Play"}}, {20, {"Stop"}}}},
      {"play to the end", "b.wav", 10, 0, 0, {{10, {"Open 12 b.wav", "Play"}}}},
      {"equal steps", "b.wav", 5, 5, 1, {{5, {"Open 12 b.wav", "Play", "Stop"}}}},
      {"no file", "", 3, 0, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    TAudioFiles files;
    TAudioFile* track = files.Emplace(&files);
    track->FileName = c.FileName;
    track->AddRange(c.Start, c.Stop, c.StopEnabled);
    TRecordingMediaPlayer player;
    int32_t next = 0;
    // Two passes of 25 steps: the same commands in each.
    EXPECT_EQ(RunSteps(files, player, 1, 25, next), c.Expected);
    player.FinishPlaying();
    EXPECT_EQ(RunSteps(files, player, 1, 25, next), c.Expected);
  }
}

TEST(AudioTrack, TracksWithoutRangesTakeTurnsOnAnIdlePlayer)
{
  TAudioFiles files;
  TAudioFile* a = files.Emplace(&files);
  a->FileName = "a.mid";
  a->DeviceType = 9;
  TAudioFile* b = files.Emplace(&files);
  b->FileName = "b.wav";
  TRecordingMediaPlayer player;
  int32_t next = 0;

  EXPECT_EQ(RunSteps(files, player, 1, 3, next),
            (TCallsByStep{{1, {"Open 9 a.mid", "Play"}}})); // nothing while it plays
  EXPECT_TRUE(a->Playing);
  player.FinishPlaying();
  EXPECT_EQ(RunSteps(files, player, 4, 4, next), (TCallsByStep{{4, {"Open 12 b.wav", "Play"}}}));
  EXPECT_FALSE(a->Playing);
  EXPECT_TRUE(b->Playing);
  player.FinishPlaying();
  EXPECT_EQ(RunSteps(files, player, 5, 5, next), (TCallsByStep{{5, {"Open 9 a.mid", "Play"}}}));

  // A range that starts while another track plays takes the player over and the mark.
  b->AddRange(7, 0, 0);
  EXPECT_EQ(RunSteps(files, player, 6, 7, next), (TCallsByStep{{7, {"Open 12 b.wav", "Play"}}}));
  EXPECT_FALSE(a->Playing);
  EXPECT_TRUE(b->Playing);
  RunSteps(files, player, 8, 9, next);
  EXPECT_TRUE(b->Playing); // the mark stays with the track that started last
}

TEST(AudioTrack, ARangeThatEndedLeavesTheNextTrackPlaying)
{
  // a plays 2..5 and stops; b starts at 7 and plays on. a's stop is due at step 5 only.
  TAudioFiles files;
  TAudioFile* a = files.Emplace(&files);
  a->FileName = "a.wav";
  a->AddRange(2, 5, 1);
  TAudioFile* b = files.Emplace(&files);
  b->FileName = "b.wav";
  b->AddRange(7, 0, 0);
  TRecordingMediaPlayer player;
  int32_t next = 0;
  EXPECT_EQ(RunSteps(files, player, 1, 12, next),
            (TCallsByStep{
                {2, {"Open 12 a.wav", "Play"}}, {5, {"Stop"}}, {7, {"Open 12 b.wav", "Play"}}}));
  EXPECT_TRUE(b->Playing);
}

TEST(AudioTrack, PlayerErrorsAreSwallowed)
{
  TAudioFiles files;
  TAudioFile* track = files.Emplace(&files);
  track->FileName = "missing.wav";
  TRecordingMediaPlayer player;
  player.FailOpen = true;
  int32_t next = 0;
  EXPECT_EQ(RunSteps(files, player, 1, 2, next),
            (TCallsByStep{{1, {"Open 12 missing.wav"}}, {2, {"Open 12 missing.wav"}}}));
  EXPECT_FALSE(track->Playing);

  PlayAudioStep(files, 1, nullptr, next); // silent scene
  StopAudioPlayer(nullptr);
  StopAudioPlayer(&player); // not playing: no command
  EXPECT_EQ(player.Calls.size(), 2u);
}

TEST(AudioTrack, RangeEditsIgnoreIndexesOutsideTheRanges)
{
  TAudioFile track;
  track.AddRange(10, 20, 1);
  track.ChangeRange(1, 1, 0, 2);
  track.ChangeRange(-1, 1, 0, 2);
  track.DeleteRange(5);
  ASSERT_EQ(track.Ranges.Count(), 1);
  EXPECT_EQ(track.Ranges[0]->StartStep, 10);
  EXPECT_EQ(track.Ranges[0]->Track, &track);
  track.ChangeRange(0, 30, 0, 40);
  EXPECT_EQ(track.Ranges[0]->StopStep, 40);
  EXPECT_EQ(track.Ranges[0]->StopEnabled, 0);
  EXPECT_TRUE(track.StartsAtStep(30));
  EXPECT_FALSE(track.StartsAtStep(10));
  track.DeleteRange(0);
  EXPECT_TRUE(track.StartsAtStep(10)); // without ranges it starts anywhere
}

// ---- Records ------------------------------------------------------------------------------

namespace {

// An audio track record worked out by hand: "C:\Sounds\bell.wav", MIDI, four sound bytes,
// ranges (10, 20, stop) and (30, 0, no stop).
const char* const TrackRecord = "12 43 3A 5C 53 6F 75 6E 64 73 5C 62 65 6C 6C 2E 77 61 76" // name
                                "09"                                                       // device
                                "04 00 00 00  52 49 46 46"                                 // sound
                                "02 00 00 00"                                              // ranges
                                "0A 00 00 00  14 00 00 00  01"
                                "1E 00 00 00  00 00 00 00  00";

// The same track as undo state: no sound bytes, and the ids of the ranges and the track.
const char* const TrackUndoRecord = "12 43 3A 5C 53 6F 75 6E 64 73 5C 62 65 6C 6C 2E 77 61 76"
                                    "09  00 00 00 00  02 00 00 00"
                                    "0A 00 00 00  14 00 00 00  01  11 00 00 00"
                                    "1E 00 00 00  00 00 00 00  00  22 00 00 00"
                                    "33 00 00 00";

std::unique_ptr<TAudioFile> ReadTrack(const std::vector<uint8_t>& bytes, uint8_t hasPlayer,
                                      const std::string& folder, int64_t* left = nullptr)
{
  auto track = std::make_unique<TAudioFile>();
  track->HasPlayer = hasPlayer;
  TReadOnlyMemoryStream in(bytes.data(), static_cast<int64_t>(bytes.size()));
  track->ReadFromStream(in, folder);
  if (left)
    *left = in.Remaining();
  return track;
}

std::vector<uint8_t> FileBytes(const QString& path)
{
  return vmtest::ReadFileBytes(path.toStdString());
}

} // namespace

TEST(AudioTrackRecord, HandBuiltRecordsRead)
{
  int64_t left = -1;
  const auto owned = ReadTrack(Hex(TrackRecord), 0, "", &left);
  const TAudioFile& track = *owned;
  EXPECT_EQ(left, 0);
  EXPECT_EQ(track.FileName, "C:\\Sounds\\bell.wav"); // no player: the bytes are skipped
  EXPECT_EQ(track.DeviceType, 9);
  ASSERT_EQ(track.Ranges.Count(), 2);
  EXPECT_EQ(track.Ranges[0]->StartStep, 10);
  EXPECT_EQ(track.Ranges[0]->StopStep, 20);
  EXPECT_EQ(track.Ranges[0]->StopEnabled, 1);
  EXPECT_EQ(track.Ranges[1]->StartStep, 30);
  EXPECT_EQ(track.Ranges[1]->StopEnabled, 0);
  EXPECT_EQ(track.Ranges[1]->Track, &track);

  UndoStreamingOff off;
  UndoStreaming = true;
  const auto undoneOwned = ReadTrack(Hex(TrackUndoRecord), 1, "", &left);
  const TAudioFile& undone = *undoneOwned;
  EXPECT_EQ(left, 0);
  EXPECT_EQ(undone.Id, 0x33);
  EXPECT_EQ(undone.Ranges[1]->Id, 0x22);
  TMemoryStream out;
  undone.WriteToStream(out);
  EXPECT_EQ(out.Bytes(), Hex(TrackUndoRecord));
}

TEST(AudioTrackRecord, StoredSoundsNeverReplaceTheUsersFiles)
{
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString sounds = dir.filePath("Sounds");
  ASSERT_TRUE(QDir().mkpath(sounds));
  const std::vector<uint8_t> record = Hex(TrackRecord);
  const std::vector<uint8_t> riff = {'R', 'I', 'F', 'F'};
  const std::string bell = (sounds + "/bell.wav").toStdString();

  // Read, the sound waits in memory; played, it is written under the stored name's last
  // component.
  const auto first = ReadTrack(record, 1, sounds.toStdString());
  EXPECT_EQ(first->FileName, "C:\\Sounds\\bell.wav");
  EXPECT_TRUE(QDir(sounds).isEmpty());
  EXPECT_EQ(first->PlayFileName(), bell);
  EXPECT_EQ(vmtest::ReadFileBytes(bell), riff);
  // Again: the same bytes are there already, so that file is used.
  EXPECT_EQ(ReadTrack(record, 1, sounds.toStdString() + "/")->PlayFileName(), bell);
  EXPECT_EQ(QDir(sounds).entryList(QDir::Files).size(), 1);

  // The user's own bell.wav with other bytes stays; the sound goes beside it, and is
  // removed with its track, while the user's file is not.
  vmtest::WriteFileBytes(bell, {'M', 'I', 'N', 'E'});
  auto beside = ReadTrack(record, 1, sounds.toStdString());
  const std::string other = beside->PlayFileName();
  EXPECT_EQ(other, (sounds + "/bell_2.wav").toStdString());
  EXPECT_EQ(vmtest::ReadFileBytes(bell), (std::vector<uint8_t>{'M', 'I', 'N', 'E'}));
  EXPECT_EQ(vmtest::ReadFileBytes(other), riff);
  beside.reset();
  EXPECT_FALSE(QFile::exists(QString::fromStdString(other)));
  EXPECT_TRUE(QFile::exists(QString::fromStdString(bell)));

  // A folder that cannot take the file: the process's temporary folder.
  auto elsewhereTrack = ReadTrack(record, 1, dir.filePath("missing").toStdString());
  const std::string elsewhere = elsewhereTrack->PlayFileName();
  EXPECT_EQ(elsewhere.rfind(TempFolder::Path() + "/", 0), 0u);
  EXPECT_EQ(vmtest::ReadFileBytes(elsewhere), riff);
  elsewhereTrack.reset();
  EXPECT_FALSE(QFile::exists(QString::fromStdString(elsewhere)));

  // A name that is only a folder cannot be written: the track loses its file.
  TMemoryStream folderOnly;
  folderOnly.WriteShortString("C:\\Sounds\\..");
  folderOnly.WriteByte(12);
  folderOnly.WriteInt32(2);
  folderOnly.WriteBuffer("XY", 2);
  folderOnly.WriteInt32(0);
  int64_t left = -1;
  const auto unwritable = ReadTrack(folderOnly.Bytes(), 1, sounds.toStdString(), &left);
  EXPECT_EQ(left, 0);
  EXPECT_EQ(unwritable->PlayFileName(), "");
}

// A scene file may name any local file: the name is taken only for a file holding exactly the
// sound the record carries.
TEST(AudioTrackRecord, StoredNamesAreTrustedOnlyWithTheirOwnBytes)
{
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string sounds = dir.filePath("sounds").toStdString();
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(sounds)));
  const std::string local = dir.filePath("secret.wav").toStdString();
  const std::string extracted = sounds + "/secret.wav";
  const std::vector<uint8_t> riff = {'R', 'I', 'F', 'F'};
  const std::vector<uint8_t> mine = {'M', 'I', 'N', 'E'};

  struct Case {
    const char* What;
    bool LocalFile;
    std::vector<uint8_t> Stored;
    uint8_t HasPlayer;
    uint8_t NameOnly;   // after the read
    std::string Played; // "": nothing
  };
  const Case cases[] = {
      {"same bytes", true, riff, 1, 0, local},
      {"different bytes", true, mine, 1, 1, extracted},
      {"different bytes, no player", true, mine, 0, 1, ""},
      {"no bytes", true, {}, 1, 1, ""},
      {"missing file", false, riff, 1, 1, extracted},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    QFile::remove(QString::fromStdString(extracted));
    QFile::remove(QString::fromStdString(local));
    if (c.LocalFile)
      vmtest::WriteFileBytes(local, riff);
    TMemoryStream record;
    record.WriteShortString(local);
    record.WriteByte(12);
    record.WriteInt32(static_cast<int32_t>(c.Stored.size()));
    if (!c.Stored.empty())
      record.WriteBuffer(c.Stored.data(), static_cast<int64_t>(c.Stored.size()));
    record.WriteInt32(0);

    const auto track = ReadTrack(record.Bytes(), c.HasPlayer, sounds);
    EXPECT_EQ(track->FileName, local); // nothing is written before it plays
    EXPECT_EQ(track->NameOnly, c.NameOnly);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(extracted)));

    // What the track plays and what its next save embeds.
    TRecordingMediaPlayer player;
    track->PlayStep(1, player);
    if (c.LocalFile) {
      EXPECT_EQ(vmtest::ReadFileBytes(local), riff); // the user's file is never touched
    }
    TMemoryStream saved;
    track->WriteToStream(saved);
    saved.SetPosition(static_cast<int64_t>(1 + track->FileName.size() + 1));
    const int32_t embedded = saved.ReadInt32();
    if (c.Played.empty()) {
      EXPECT_TRUE(player.Calls.empty());
      EXPECT_EQ(embedded, 0);
    } else {
      EXPECT_EQ(player.Calls.at(0), "Open 12 " + c.Played);
      EXPECT_EQ(track->FileName, c.Played);
      EXPECT_EQ(embedded, static_cast<int32_t>(c.Stored.size()));
    }
  }
}

TEST(AudioTrackRecord, SoundBytesRoundTrip)
{
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  std::vector<uint8_t> sound(70000);
  for (std::size_t i = 0; i < sound.size(); ++i)
    sound[i] = static_cast<uint8_t>(i * 31);
  const std::string source = dir.filePath("tune.wav").toStdString();
  vmtest::WriteFileBytes(source, sound);

  TAudioFiles files;
  TAudioFile* track = files.Emplace(&files);
  track->SetSource(source, 0);
  track->AddRange(3, 9, 1);
  files.Emplace(&files); // a track without file: length 0
  TMemoryStream stream;
  WriteAudioFiles(stream, files);

  ASSERT_TRUE(QDir().mkpath(dir.filePath("in")));
  TAudioFiles read;
  stream.SetPosition(0);
  ReadAudioFiles(stream, read, true, dir.filePath("in").toStdString());
  EXPECT_EQ(stream.Remaining(), 0);
  ASSERT_EQ(read.Count(), 2);
  EXPECT_EQ(read[0]->FileName, source); // the original is still there
  EXPECT_EQ(read[0]->Index(), 0);
  EXPECT_EQ(read[1]->Index(), 1);
  EXPECT_EQ(read[0]->DeviceType, 0);
  EXPECT_EQ(read[0]->HasPlayer, 1);
  ASSERT_EQ(read[0]->Ranges.Count(), 1);
  EXPECT_EQ(read[0]->Ranges[0]->StopStep, 9);

  QFile::remove(QString::fromStdString(source));
  stream.SetPosition(0);
  ReadAudioFiles(stream, read, true, dir.filePath("in").toStdString());
  EXPECT_EQ(FileBytes(QString::fromStdString(read[0]->PlayFileName())), sound);
  EXPECT_EQ(read[1]->FileName, "");
}

// A received scene of many tracks that share a name: identical sounds share one file, and no
// more than a fixed number of files is written; the sounds past it stay in the scene for its
// next save.
TEST(AudioTrackRecord, AReadWritesAFixedNumberOfSoundFiles)
{
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString sounds = dir.filePath("Sounds");
  ASSERT_TRUE(QDir().mkpath(sounds));
  constexpr int distinct = MaxSoundFilesPerScene + 40;
  const auto soundOf = [](int k) {
    return std::vector<uint8_t>{
        'R', 'I', 'F', 'F', static_cast<uint8_t>(k), static_cast<uint8_t>(k >> 8)};
  };
  TMemoryStream stream;
  stream.WriteInt32(2 * distinct);
  for (int i = 0; i < 2 * distinct; ++i) {
    // Every other track repeats the first sound.
    const std::vector<uint8_t> sound = soundOf(i % 2 ? 0 : i / 2 + 1);
    stream.WriteShortString("C:\\Sounds\\bell.wav");
    stream.WriteByte(12);
    stream.WriteInt32(static_cast<int32_t>(sound.size()));
    stream.WriteBuffer(sound.data(), static_cast<int64_t>(sound.size()));
    stream.WriteInt32(0);
  }
  TAudioFiles read;
  stream.SetPosition(0);
  ReadAudioFiles(stream, read, true, sounds.toStdString());
  ASSERT_EQ(read.Count(), 2 * distinct);
  EXPECT_TRUE(QDir(sounds).isEmpty()); // a file is written when its track plays

  for (const auto& track : read)
    track->PlayFileName();
  EXPECT_EQ(QDir(sounds).entryList(QDir::Files).size(), MaxSoundFilesPerScene);
  EXPECT_EQ(read[1]->FileName, read[3]->FileName);
  EXPECT_EQ(FileBytes(QString::fromStdString(read[1]->FileName)), soundOf(0));
  const TAudioFile& past = *read[2 * distinct - 2];
  EXPECT_EQ(past.NameOnly, 1);
  EXPECT_FALSE(past.Playable());

  // Saved again, every track carries its own sound.
  for (int i = 0; i < read.Count(); ++i) {
    TMemoryStream saved;
    read[i]->WriteToStream(saved);
    saved.SetPosition(0);
    saved.ReadShortString();
    saved.ReadByte();
    const int32_t n = saved.ReadInt32();
    ASSERT_EQ(saved.ReadBytes(n), soundOf(i % 2 ? 0 : i / 2 + 1)) << i;
  }

  // Closed, the scene leaves none of its files behind.
  read.Clear();
  EXPECT_TRUE(QDir(sounds).isEmpty());
}

TEST(AudioTrackRecord, BadCountsAndLengthsRaiseReadErrors)
{
  const std::vector<uint8_t> good = Hex(TrackRecord);
  struct Case {
    const char* What;
    std::size_t At;
    std::vector<uint8_t> Bytes;
  };
  const Case cases[] = {
      {"sound past the end", 20, {0x00, 0x00, 0x01, 0x00}},
      {"negative sound length", 20, {0xFF, 0xFF, 0xFF, 0xFF}},
      {"negative range count", 28, {0xFF, 0xFF, 0xFF, 0xFF}},
      {"absurd range count", 28, {0x00, 0x00, 0x00, 0x10}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = good;
    std::copy(c.Bytes.begin(), c.Bytes.end(), bytes.begin() + static_cast<std::ptrdiff_t>(c.At));
    for (uint8_t hasPlayer : {0, 1})
      EXPECT_THROW(ReadTrack(bytes, hasPlayer, ""), EReadError) << c.What;
  }
  for (std::size_t n = 0; n < good.size(); ++n) {
    const std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_THROW(ReadTrack(cut, 0, ""), EReadError) << "cut to " << n;
  }
  TAudioFiles files;
  const std::vector<uint8_t> count = Hex("00 00 00 01");
  TReadOnlyMemoryStream in(count.data(), 4);
  EXPECT_THROW(ReadAudioFiles(in, files, false, ""), EReadError);
}

TEST(StringListRecord, ReadsWritesAndChecksItsCount)
{
  // Two lines, "abc" and "caf\xe9" (Windows-1252), and an empty one.
  const std::vector<uint8_t> bytes = Hex("03 00 00 00  03 61 62 63  04 63 61 66 E9  00");
  TStringList list;
  list.Add("kept"); // the caller empties the list; the record appends
  TReadOnlyMemoryStream in(bytes.data(), static_cast<int64_t>(bytes.size()));
  ReadStringList(list, in);
  EXPECT_EQ(list.Lines, (std::vector<std::string>{"kept", "abc", "caf\xC3\xA9", ""}));
  list.Delete(0);
  TMemoryStream out;
  WriteStringList(list, out);
  EXPECT_EQ(out.Bytes(), bytes);

  for (const char* bad : {"FF FF FF FF", "05 00 00 00 00 00 00", "02 00 00 00 03 61"}) {
    const std::vector<uint8_t> b = Hex(bad);
    TReadOnlyMemoryStream s(b.data(), static_cast<int64_t>(b.size()));
    TStringList l;
    EXPECT_THROW(ReadStringList(l, s), EReadError) << bad;
  }
}
