#pragma once

#include "engine/Undo.h"

namespace vm {

// Undo recording off for a scope, on again however the scope ends.
struct TRecordingOff {
  TRecordingOff()
  {
    if (UndoJournal)
      UndoJournal->SetRecording(false);
  }
  ~TRecordingOff()
  {
    if (UndoJournal)
      UndoJournal->SetRecording(true);
  }
  TRecordingOff(const TRecordingOff&) = delete;
  TRecordingOff& operator=(const TRecordingOff&) = delete;
};

} // namespace vm
