#pragma once

// The full-screen preview of a scene, shared by the main window and the creation wizard. With
// a palette display the preview plays a copy read back from memory; otherwise the scene itself
// is lent to the preview window and gets its window, size and background back afterwards,
// however the preview ends.

#include <string>

class QWidget;

namespace vm {

class IMediaPlayer;
class TPreviewFrm;
class TVistamorScene;

struct TFullScreenPreviewRun {
  TVistamorScene* Scene = nullptr; // stopped by the caller
  QWidget* Parent = nullptr;
  std::string TempFolder;              // of the copy
  IMediaPlayer* MediaPlayer = nullptr; // of the copy
  bool Mute = false;                   // the copy's sound off
  // When not empty, a scene that reports a failed write for the copy raises this text; when
  // empty, such a scene shows no preview.
  std::string CopyFailedText;
  // Points at the preview window while it is shown.
  TPreviewFrm** Shown = nullptr;
};

// Shows the preview modally; errors reach the caller, the scene restored first.
void RunFullScreenPreview(const TFullScreenPreviewRun& run);

} // namespace vm
