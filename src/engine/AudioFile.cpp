#include "engine/AudioFile.h"

#include "engine/Random.h"
#include "engine/Undo.h"
#include "engine/scenefile/SceneRecords.h"
#include "engine/scenefile/SceneVersion.h"
#include "platform/Exceptions.h"
#include "platform/MediaPlayer.h"
#include "platform/Streams.h"
#include "platform/TempFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <climits>
#include <map>
#include <set>

namespace vm {

// ---- Ranges -------------------------------------------------------------------------------

TAudioItem::TAudioItem(TAudioFile* track) : Track(track), Id(NewObjectId()) {}

void TAudioItem::SetRange(int32_t start, int32_t stop, uint8_t stopEnabled)
{
  StartStep = start;
  StopStep = stop;
  StopEnabled = stopEnabled;
}

void TAudioItem::StartPlaying(IMediaPlayer& player)
{
  if (!Track)
    return;
  player.SetDeviceType(Track->DeviceType);
  if (!Track->Playable())
    return; // nothing to play: treated like any other player error
  player.SetFileName(Track->FileName);
  if (player.Open())
    player.Play();
}

void TAudioItem::StopPlaying(IMediaPlayer& player)
{
  if (player.Mode() == mpPlaying)
    player.Stop();
}

void TAudioItem::CheckStep(int32_t step, IMediaPlayer& player)
{
  if (step == StartStep) {
    StartPlaying(player);
    if (Track)
      Track->Playing = 1;
  }
  if (StopEnabled && step == StopStep)
    StopPlaying(player);
}

void TAudioItem::WriteToStream(TStream& stream) const
{
  stream.WriteInt32(StartStep);
  stream.WriteInt32(StopStep);
  stream.WriteByte(StopEnabled);
  if (UndoStreaming)
    stream.WriteInt32(Id);
}

void TAudioItem::ReadFromStream(TStream& stream)
{
  StartStep = stream.ReadInt32();
  StopStep = stream.ReadInt32();
  StopEnabled = stream.ReadByte();
  if (UndoStreaming)
    Id = stream.ReadInt32();
}

// ---- Tracks -------------------------------------------------------------------------------

TAudioFile::TAudioFile(TCollection<TAudioFile>* owner) : Id(NewObjectId()), Owner(owner) {}

void TAudioFile::RecordUndo(const char* caption)
{
  AddUndoRecord(4, caption, 1, Index(), Id, uaRestoreAudioFile,
                [this](TStream& stream) { WriteToStream(stream); });
}

void TAudioFile::SetSource(const std::string& fileName, uint8_t deviceType)
{
  RecordUndo("Change Playing");
  FileName = fileName;
  DeviceType = deviceType;
  NameOnly = 0;
  KeptSound.clear();
}

TAudioItem* TAudioFile::AddRange(int32_t start, int32_t stop, uint8_t stopEnabled)
{
  RecordUndo("Add Start/Stop position");
  TAudioItem* item = Ranges.Emplace(this);
  item->SetRange(start, stop, stopEnabled);
  return item;
}

void TAudioFile::ChangeRange(int32_t n, int32_t start, uint8_t stopEnabled, int32_t stop)
{
  if (n < 0 || n >= Ranges.Count())
    return;
  RecordUndo("Change Playing Position");
  Ranges[n]->SetRange(start, stop, stopEnabled);
}

void TAudioFile::DeleteRange(int32_t n)
{
  RecordUndo("Delete Start/Stop position");
  if (n >= 0 && n < Ranges.Count())
    Ranges.Delete(n);
}

bool TAudioFile::StartsAtStep(int32_t step) const
{
  if (Ranges.Count() == 0)
    return true;
  for (const auto& range : Ranges)
    if (range->StartsAt(step))
      return true;
  return false;
}

void TAudioFile::OpenAndPlay(IMediaPlayer& player)
{
  player.SetDeviceType(DeviceType);
  const std::string file = PlayFileName();
  if (file.empty())
    return;
  player.SetFileName(file);
  if (player.Open() && player.Play())
    Playing = 1;
}

void TAudioFile::PlayStep(int32_t step, IMediaPlayer& player)
{
  try {
    if (Ranges.Count() > 0 || player.Mode() == mpPlaying) {
      for (const auto& range : Ranges)
        range->CheckStep(step, player);
    } else {
      OpenAndPlay(player);
    }
  } catch (...) {
    // A sound that cannot play never stops the animation.
  }
}

// ---- Track record -------------------------------------------------------------------------

namespace {

bool SameBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
  if (path.empty() || !FileExists(path) || FileSizeOf(path) != static_cast<int64_t>(bytes.size()))
    return false;
  try {
    return ReadWholeFile(path) == bytes;
  } catch (const Exception&) {
    return false;
  }
}

std::string JoinPath(const std::string& folder, const std::string& name)
{
  if (!folder.empty() && folder.back() == '/')
    return folder + name;
  return folder + "/" + name;
}

// The names taken in one folder: listed once, then kept up to date with what is written.
struct TFolderNames {
  std::set<std::string> Names;
  // Per stored name, the suffix number to try next: later tracks of that name skip the ones
  // tried already.
  std::map<std::string, int> NextTry;
};

} // namespace

struct TSoundPlacement {
  // Where the scene's sounds go first (else the process's temporary folder).
  std::string SoundFolder;
  std::map<std::string, TFolderNames> Folders;
  // Files written for the scene, by their bytes.
  std::map<std::vector<uint8_t>, std::string> Written;
  // The files among them that the scene made (not ones that were there with the same bytes).
  std::set<std::string> Made;
  int Count = 0;
  // What undo states leave out, by track id and name: the tracks whose name was only a name
  // when a state was written, with the sound they kept in memory.
  std::map<std::pair<int32_t, std::string>, std::vector<uint8_t>> NameOnlyStates;

  TSoundPlacement() = default;
  TSoundPlacement(const TSoundPlacement&) = delete;
  TSoundPlacement& operator=(const TSoundPlacement&) = delete;
  ~TSoundPlacement()
  {
    // Only what still holds the sound written: a file replaced since is someone else's.
    for (const auto& [bytes, path] : Written)
      if (Made.count(path) && SameBytes(path, bytes))
        QFile::remove(QString::fromStdString(path));
  }

  TFolderNames& NamesIn(const std::string& folder)
  {
    auto [at, added] = Folders.try_emplace(folder);
    if (added) {
      const QDir dir(QString::fromStdString(folder));
      for (const QString& name :
           dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        at->second.Names.insert(name.toStdString());
    }
    return at->second;
  }
};

std::shared_ptr<TSoundPlacement> NewSoundPlacement()
{
  return std::make_shared<TSoundPlacement>();
}

namespace {

// Writes bytes into folder under name, never replacing a file that is there: a file with the
// same bytes is taken as it is, otherwise "stem_2.ext", "stem_3.ext", ... are tried. Files are
// created exclusively, and a write that fails removes what it made. "" when nothing worked.
std::string PlaceSoundFile(const std::string& folder, const std::string& name,
                           const std::vector<uint8_t>& bytes, TSoundPlacement& placement)
{
  if (folder.empty() || name.empty())
    return {};
  TFolderNames& taken = placement.NamesIn(folder);
  const QFileInfo info(QString::fromStdString(name));
  const std::string stem = info.completeBaseName().toStdString();
  const std::string suffix = info.suffix().isEmpty() ? "" : "." + info.suffix().toStdString();
  constexpr int MaxTries = 1000;
  int& next = taken.NextTry[name];
  for (int k = std::max(next, 1); k <= MaxTries; ++k) {
    const std::string leaf = k == 1 ? name : stem + "_" + std::to_string(k) + suffix;
    const std::string candidate = JoinPath(folder, leaf);
    QFile file(QString::fromStdString(candidate));
    if (taken.Names.count(leaf) || file.exists() || QFileInfo(file).isSymLink()) {
      taken.Names.insert(leaf);
      if (QFileInfo(file).isFile() && SameBytes(candidate, bytes))
        return candidate;
      next = k + 1;
      continue;
    }
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
      if (file.exists())
        continue; // someone made it just now
      return {};  // the folder cannot take files
    }
    const auto size = static_cast<qint64>(bytes.size());
    const bool ok =
        file.write(reinterpret_cast<const char*>(bytes.data()), size) == size && file.flush();
    file.close();
    if (!ok) {
      file.remove();
      return {};
    }
    taken.Names.insert(leaf);
    placement.Made.insert(candidate);
    next = k + 1;
    return candidate;
  }
  return {};
}

// The stored sound written out under the stored name's last component, into soundFolder or
// else the process's temporary folder; "" when neither can take it.
std::string ExtractSound(const std::string& storedName, const std::vector<uint8_t>& sound,
                         const std::string& soundFolder, TSoundPlacement& placement)
{
  const std::string name = SafeFileName(storedName);
  std::string placed = PlaceSoundFile(soundFolder, name, sound, placement);
  if (placed.empty()) {
    try {
      placed = PlaceSoundFile(TempFolder::Path(), name, sound, placement);
    } catch (const Exception&) {
      placed.clear();
    }
  }
  return placed;
}

} // namespace

void TAudioFile::WriteToStream(TStream& stream) const
{
  stream.WriteShortString(FileName);
  stream.WriteByte(DeviceType);
  std::vector<uint8_t> sound;
  // A file that cannot be read, or is too large for the length field, is stored without its
  // sound.
  const int64_t size = UndoStreaming || NameOnly || FileName.empty() ? -1 : FileSizeOf(FileName);
  if (!UndoStreaming && !KeptSound.empty()) {
    sound = KeptSound;
  } else if (size > 0 && size <= INT32_MAX) {
    try {
      sound = ReadWholeFile(FileName);
    } catch (const Exception&) {
      sound.clear();
    }
  }
  WriteSizedBytes(stream, sound);
  stream.WriteInt32(Ranges.Count());
  for (const auto& range : Ranges)
    range->WriteToStream(stream);
  if (UndoStreaming) {
    stream.WriteInt32(Id);
    if (NameOnly && Placement)
      Placement->NameOnlyStates[{Id, FileName}] = KeptSound;
  }
}

void TAudioFile::ReadFromStream(TStream& stream, const std::string& soundFolder)
{
  ReadFromStream(stream, soundFolder, NewSoundPlacement());
}

void TAudioFile::ReadFromStream(TStream& stream, const std::string& soundFolder,
                                const std::shared_ptr<TSoundPlacement>& placement)
{
  FileName = stream.ReadShortString();
  DeviceType = stream.ReadByte();
  const int32_t n = stream.ReadInt32();
  CheckRecordCount(stream, n, 1);
  if (UndoStreaming) {
    // Undo states carry no sound: the name is the track's own, as it was.
    stream.Seek(n, TSeekOrigin::soCurrent);
  } else if (n == 0) {
    // A scene file can name any local file; without the sound to compare it with, the name
    // stays only a name.
    NameOnly = 1;
  } else {
    // The named file is used only when it holds exactly the stored sound; any other file
    // of that name stays untouched, and the stored sound waits in memory until it is played.
    std::vector<uint8_t> sound = stream.ReadBytes(n);
    NameOnly = 0;
    KeptSound.clear();
    if (!SameBytes(FileName, sound)) {
      NameOnly = 1;
      if (HasPlayer) {
        KeptSound = std::move(sound);
        placement->SoundFolder = soundFolder;
      }
    }
  }

  // Restoring a track from the undo journal reads into a track that has ranges already.
  Ranges.Clear();
  const int32_t count = stream.ReadInt32();
  CheckRecordCount(stream, count, 9);
  for (int32_t i = 0; i < count; ++i) {
    // Appended directly: reading is never an edit the journal records.
    Ranges.Emplace(this)->ReadFromStream(stream);
  }
  if (UndoStreaming) {
    Id = stream.ReadInt32();
    // The state carried the name alone: whether it was only a name, and the sound kept with
    // it, come from when the state was written.
    const auto kept = placement->NameOnlyStates.find({Id, FileName});
    NameOnly = kept != placement->NameOnlyStates.end() ? 1 : 0;
    KeptSound = NameOnly ? kept->second : std::vector<uint8_t>{};
  }
  Placement = placement;
}

bool TAudioFile::Playable() const
{
  if (FileName.empty())
    return false;
  if (!NameOnly)
    return true;
  return SoundPending() &&
         (Placement->Count < MaxSoundFilesPerScene || Placement->Written.count(KeptSound) > 0);
}

std::string TAudioFile::PlayFileName()
{
  if (!NameOnly)
    return FileName;
  if (!SoundPending())
    return {};
  TSoundPlacement& placement = *Placement;
  std::string placed;
  if (const auto same = placement.Written.find(KeptSound); same != placement.Written.end()) {
    placed = same->second;
  } else if (placement.Count < MaxSoundFilesPerScene) {
    placed = ExtractSound(FileName, KeptSound, placement.SoundFolder, placement);
    if (placed.empty())
      return {};
    ++placement.Count;
    placement.Written.emplace(KeptSound, placed);
  } else {
    return {}; // past the scene's files: the sound stays for the next save only
  }
  FileName = placed;
  NameOnly = 0;
  KeptSound = {};
  return FileName;
}

// ---- The scene's tracks -------------------------------------------------------------------

void PlayAudioStep(TAudioFiles& files, int32_t step, IMediaPlayer* player, int32_t& nextAudioIndex)
{
  if (!player)
    return;
  try {
    if (player->Mode() == mpPlaying) {
      int marked = -1;
      for (int i = 0; i < files.Count(); ++i) {
        if (files[i]->Playing)
          marked = i;
        files[i]->Playing = 0;
      }
      for (int i = 0; i < files.Count(); ++i) {
        files[i]->PlayStep(step, *player);
        if (files[i]->Playing)
          marked = i;
      }
      if (marked >= 0)
        files[marked]->Playing = 1;
    } else {
      for (const auto& file : files)
        file->Playing = 0;
      if (nextAudioIndex < 0)
        nextAudioIndex = 0;
      while (nextAudioIndex < files.Count() && player->Mode() != mpPlaying) {
        files[nextAudioIndex]->PlayStep(step, *player);
        ++nextAudioIndex;
      }
      if (nextAudioIndex >= files.Count())
        nextAudioIndex = 0;
    }
  } catch (...) {
    // Audio never stops a tick.
  }
}

void StopAudioPlayer(IMediaPlayer* player)
{
  try {
    if (player && player->Mode() == mpPlaying)
      player->Stop();
  } catch (...) {
  }
}

void WriteAudioFiles(TStream& stream, const TAudioFiles& files)
{
  stream.WriteInt32(files.Count());
  for (const auto& file : files)
    file->WriteToStream(stream);
}

void ReadAudioFiles(TStream& stream, TAudioFiles& files, bool hasPlayer,
                    const std::string& soundFolder)
{
  ReadAudioFiles(stream, files, hasPlayer, soundFolder, NewSoundPlacement());
}

void ReadAudioFiles(TStream& stream, TAudioFiles& files, bool hasPlayer,
                    const std::string& soundFolder,
                    const std::shared_ptr<TSoundPlacement>& placement)
{
  files.Clear();
  const int32_t count = stream.ReadInt32();
  // A track record takes at least 10 bytes: name length, device type, two int32 counts.
  CheckRecordCount(stream, count, 10);
  for (int32_t i = 0; i < count; ++i) {
    TAudioFile* file = files.Emplace(&files);
    file->HasPlayer = hasPlayer ? 1 : 0;
    file->ReadFromStream(stream, soundFolder, placement);
  }
}

} // namespace vm
