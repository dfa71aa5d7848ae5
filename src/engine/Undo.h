#pragma once

// The undo history of the scene being edited: a stack of records in one memory stream. Each
// record is a fixed-size header (which window to refresh, the caption, the action that reverses
// the edit, the object and index concerned) followed by the object's state as the scene file
// records write it while UndoStreaming is set. There is no redo.
//
// The model records its own edits through the global UndoJournal (null: nothing records):
//   AddUndoRecord(1, "Change Duration", 1, frame.Index(), frame.Id, uaReadFrame,
//                 [&frame](TStream& s) { frame.WriteUndoState(s); });
// Edits that change or delete record before they touch anything (the state is the old one);
// additions record after the object exists (the record carries its id).

#include "platform/Messages.h"
#include "platform/Streams.h"

#include <cstdint>
#include <functional>
#include <string>

namespace vm {

class TVistamorScene;

// How an undo record is reversed. Sprites, frames, motions and tracks are found in the current
// scene by their ids; a record whose object has gone does nothing.
enum TUndoAction : int32_t {
  uaRestoreSprite = 1,        // a sprite record inserted at Index (Replace: frees Index + 1)
  uaRestoreFrame = 2,         // a frame record put back at Index of sprite ObjectId
  uaRestoreMotion = 3,        // motion ObjectId reads its record
  uaRestoreAppearance = 4,    // sprite ObjectId reads its intervals and flags
  uaRestoreSceneSettings = 5, // the scene reads its settings (no sprites)
  uaRestoreScene = 6,         // the scene reads itself whole
  uaRestoreAudioFile = 7,     // track ObjectId reads its record
  uaRemoveSprite = 101,       // sprite ObjectId is freed
  uaRemoveFrame = 102,        // frame ObjectId is freed unless it is its sprite's only one
  uaReadSprite = 201,         // sprite ObjectId reads its record in place
  uaMoveFrame = 202,          // frame ObjectId moves to Index
  uaSpriteToNext = 301,       // the sprite at Index moves to Index + 1
  uaReadFrame = 302,          // frame ObjectId reads its record in place
  uaFirstSpriteTo = 311,      // the first sprite moves to Index
  uaSpriteToPrevious = 401,   // the sprite at Index moves to Index - 1
  uaLastSpriteTo = 411,       // the last sprite moves to Index
  uaRemoveAudioFile = 701,    // track ObjectId is freed
  uaInsertAudioFile = 702,    // a track record inserted at Index
};

// The fixed part of every record, stored field by field in little-endian order.
struct TUndoRecordHeader {
  static constexpr int32_t CaptionFieldSize = 260; // length byte, up to 255 characters, zeros
  static constexpr int32_t Size = 4 + 4 + CaptionFieldSize + 4 + 4 + 4 + 1;

  int32_t Scope = 0;      // 1 sprite editor, 2 sprite list, 3 main window, 4 sound list
  int32_t PrevRecord = 0; // position of the record below (unused for the bottom one)
  std::string Caption;    // UTF-8 in memory, Windows-1252 in the journal, cut to 255 bytes
  int32_t Action = 0;     // a TUndoAction
  int32_t ObjectId = 0;
  int32_t Index = 0;
  uint8_t Replace = 0;

  void WriteTo(TStream& stream) const;
  void ReadFrom(TStream& stream); // a short stream raises EReadError
};

class TUndo {
public:
  // Writes an object's state after the record's header.
  using TStateWriter = std::function<void(TStream& stream)>;

  // owner: the main window (may be null).
  explicit TUndo(HWND owner = nullptr);
  virtual ~TUndo();
  TUndo(const TUndo&) = delete;
  TUndo& operator=(const TUndo&) = delete;

  // Adds a record while Enabled and Recording are both set. A journal grown past one eighth of
  // the physical memory is emptied first. When the state writer raises, the record is dropped
  // and the error passes on.
  virtual void AddRecord(int32_t scope, const std::string& caption, uint8_t replace, int32_t index,
                         int32_t objectId, int32_t action,
                         const TStateWriter& writeState = nullptr);
  // Reverses the newest record on the current scene and removes it; Current then holds the
  // next record's header (zero when none is left). Nothing happens on an empty journal. When
  // the reversal raises, the record is removed all the same and the error passes on.
  virtual void UndoLast();
  // Nothing here; the builder's journal empties itself and its Undo command.
  virtual void Clear();

  // Nothing when unchanged; switching off calls Clear.
  void SetEnabled(bool flag);
  bool Enabled() const { return EnabledFlag != 0; }
  bool Recording() const { return RecordingFlag != 0; }
  // Code that must not record (reading audio ranges, the AVI import) clears this for a while.
  void SetRecording(bool flag) { RecordingFlag = flag ? 1 : 0; }
  bool IsEmpty() { return Journal.Size() == 0; }

  TMemoryStream Journal;
  int32_t Top = 0; // position of the newest record's header
  TUndoRecordHeader Current;
  // The main window's current-scene pointer: records always apply to the scene shown now.
  TVistamorScene* const* SceneRef = nullptr;
  HWND Owner;

protected:
  // Drops every record.
  void EmptyJournal();

private:
  void Reverse(TVistamorScene& scene, const TUndoRecordHeader& header);

  uint8_t EnabledFlag = 1;
  uint8_t RecordingFlag = 1;
  bool Undoing = false;
};

// The builder's journal; null when nothing is to record.
extern TUndo* UndoJournal;

// TUndo::AddRecord on UndoJournal when there is one.
void AddUndoRecord(int32_t scope, const std::string& caption, uint8_t replace, int32_t index,
                   int32_t objectId, int32_t action,
                   const TUndo::TStateWriter& writeState = nullptr);

// UndoJournal's recording off for a scope, back as it was however the scope ends: a scope
// inside another one leaves recording off for the outer one's rest.
class TUndoRecordingOff {
public:
  TUndoRecordingOff() : Was(UndoJournal && UndoJournal->Recording())
  {
    if (UndoJournal)
      UndoJournal->SetRecording(false);
  }
  ~TUndoRecordingOff()
  {
    if (UndoJournal)
      UndoJournal->SetRecording(Was);
  }
  TUndoRecordingOff(const TUndoRecordingOff&) = delete;
  TUndoRecordingOff& operator=(const TUndoRecordingOff&) = delete;

private:
  bool Was;
};

} // namespace vm
