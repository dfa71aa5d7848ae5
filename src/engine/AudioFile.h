#pragma once

// Audio tracks of a scene. A TAudioFile is one sound file played through the scene's media
// player; its TAudioItem ranges name the steps at which it starts and, optionally, stops. A
// track without ranges plays whenever the player is idle, so it repeats while the scene plays.
// One player serves every track: whichever track opened its file last is the one heard.
//
// What the scene uses:
//   TAudioFiles AudioFiles;              the owned tracks (each has its own Id)
//   PlayAudioStep(AudioFiles, CurrentStep, MediaPlayer, NextAudioIndex)
//                                        the audio part of one tick (sound on, not draw-only)
//   StopAudioPlayer(MediaPlayer)         stops the player when it plays (destroy, delete track)
//   NextAudioIndex = 0                   is all a rewind needs
//   WriteAudioFiles / ReadAudioFiles     the track count and records of the scene body
// No call here raises because of the player: every player error is swallowed.

#include "platform/Collection.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vm {

class IMediaPlayer;
class TStream;
class TAudioFile;
struct TSoundPlacement;

// Sound files one scene may write out; a received scene must not fill the folder.
constexpr int MaxSoundFilesPerScene = 64;

// The sound files a scene wrote out of its tracks, shared by the scene and its tracks: names
// taken, files written by their bytes, and what undo states leave out (a track's kept sound,
// and that its name is only a name). The files it wrote are removed when the last of them
// lets go (the scene is closed).
std::shared_ptr<TSoundPlacement> NewSoundPlacement();

// Device type of a track that the scene files store: 12 wave audio, 9 MIDI sequencer,
// 0 automatic, 1 the sound of an AVI file (the values of TMPDeviceTypes).
constexpr uint8_t DefaultAudioDeviceType = 12;

class TAudioItem {
public:
  explicit TAudioItem(TAudioFile* track = nullptr);

  void SetRange(int32_t start, int32_t stop, uint8_t stopEnabled);
  bool StartsAt(int32_t step) const { return StartStep == step; }
  // Opens the track's file on the player and plays it; errors are swallowed.
  void StartPlaying(IMediaPlayer& player);
  // Stops the player when it plays, whatever track it plays; errors are swallowed.
  void StopPlaying(IMediaPlayer& player);
  // Starts at StartStep (marking the track as playing), then stops at StopStep when enabled;
  // equal steps start and stop at once.
  void CheckStep(int32_t step, IMediaPlayer& player);

  // The audio range record: StartStep, StopStep, StopEnabled [, Id while undo streams].
  void WriteToStream(TStream& stream) const;
  void ReadFromStream(TStream& stream);

  int32_t StartStep = 0;
  int32_t StopStep = 0;
  uint8_t StopEnabled = 0;
  TAudioFile* Track; // the owning track, not owned
  int32_t Id;
};

class TAudioFile {
public:
  // owner: the collection that holds the track, for its index in undo records.
  explicit TAudioFile(TCollection<TAudioFile>* owner = nullptr);
  // The ranges point back at their track, so a track stays where it was made.
  TAudioFile(const TAudioFile&) = delete;
  TAudioFile& operator=(const TAudioFile&) = delete;

  // Undo-recorded edits of the sound list.
  void SetSource(const std::string& fileName, uint8_t deviceType);
  TAudioItem* AddRange(int32_t start, int32_t stop, uint8_t stopEnabled);
  // Nothing (and no undo record) when n is outside the ranges.
  void ChangeRange(int32_t n, int32_t start, uint8_t stopEnabled, int32_t stop);
  // Records the undo state even when n is outside the ranges, which then stay unchanged.
  void DeleteRange(int32_t n);

  // True without ranges or when one of them starts at step.
  bool StartsAtStep(int32_t step) const;
  // The track's part of one tick: ranges check the step; a track without ranges starts when
  // the player is idle. Errors are swallowed.
  void PlayStep(int32_t step, IMediaPlayer& player);

  // The audio track record. Outside undo streaming it carries the whole sound file (length 0
  // when the file cannot be read).
  void WriteToStream(TStream& stream) const;
  // The stored name is used as a local file only when that file holds exactly the stored
  // sound bytes. Otherwise, when HasPlayer is set, the sound is kept in memory (KeptSound,
  // NameOnly set) and written out only when the track is played (PlayFileName): into
  // soundFolder (else the process's temporary folder) under the stored name's last component.
  // A file already there is never replaced: one with the same bytes is used as it is,
  // otherwise the sound gets a new name beside it. A record without sound bytes (or with
  // bytes but no player) keeps its name with NameOnly set and nothing to play. Undo states
  // take the name as it stands, with what the placement kept of the track when the state was
  // written. Bad counts or lengths raise EReadError.
  void ReadFromStream(TStream& stream, const std::string& soundFolder);
  // The same, with the scene's sound files: sounds with the same bytes share one file, and
  // past MaxSoundFilesPerScene files a sound stays in memory only (kept for the next save,
  // played as nothing).
  void ReadFromStream(TStream& stream, const std::string& soundFolder,
                      const std::shared_ptr<TSoundPlacement>& placement);

  // The file to open on the player: the track's own, or its kept sound written out now; ""
  // when there is nothing to play or the sound cannot be written.
  std::string PlayFileName();
  // Something to play: a file, or a kept sound that can still be written out.
  bool Playable() const;
  // A sound in memory that has not been written out yet.
  bool SoundPending() const { return NameOnly && !KeptSound.empty() && Placement != nullptr; }

  int Index() const { return Owner ? Owner->IndexOf(this) : -1; }

  std::string FileName;
  uint8_t DeviceType = DefaultAudioDeviceType;
  TCollection<TAudioItem> Ranges;
  int32_t Id;
  uint8_t Playing = 0;
  uint8_t HasPlayer = 0;
  // Set by the record reader when the stored name could not be tied to the stored sound: the
  // track shows the name but plays nothing and its record carries no sound. SetSource clears
  // it.
  uint8_t NameOnly = 0;
  // A sound the record carried that is not written out (not played yet, or the scene wrote
  // its limit of sound files): it goes into the next save as it came. SetSource drops it.
  std::vector<uint8_t> KeptSound;
  // The sound files of the scene the track was read into; null for a track made here.
  // Mutable: writing an undo state leaves there what the state does not carry.
  mutable std::shared_ptr<TSoundPlacement> Placement;

private:
  void RecordUndo(const char* caption);
  void OpenAndPlay(IMediaPlayer& player);

  TCollection<TAudioFile>* Owner;
};

using TAudioFiles = TCollection<TAudioFile>;

// The audio part of a scene tick. With the player busy, every track checks the step and the
// track started last keeps the playing mark; with the player idle, the tracks from
// nextAudioIndex on are offered the step one after another until one plays, each at most
// once per tick. Nothing happens without a player; errors are swallowed.
void PlayAudioStep(TAudioFiles& files, int32_t step, IMediaPlayer* player, int32_t& nextAudioIndex);
// Stops the player when it is playing; errors are swallowed.
void StopAudioPlayer(IMediaPlayer* player);

// The body's track list: int32 count, then the records. Reading empties the list first and
// tells every track whether the scene has a player before its record is read.
void WriteAudioFiles(TStream& stream, const TAudioFiles& files);
void ReadAudioFiles(TStream& stream, TAudioFiles& files, bool hasPlayer,
                    const std::string& soundFolder);
void ReadAudioFiles(TStream& stream, TAudioFiles& files, bool hasPlayer,
                    const std::string& soundFolder,
                    const std::shared_ptr<TSoundPlacement>& placement);

} // namespace vm
