#pragma once

// Pictures straight from the scene: step by step into an export image list, or into an AVI file
// with one WAV sound track. Both borrow the scene's output bitmap, current step, sound switch
// and pass counters for their run and give them back on every exit.

#include "engine/imaging/CreatePalette.h"
#include "output/ExportWriters.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vm {

class TVistamorScene;

struct TCaptureOptions {
  int32_t FirstStep = 1;
  int32_t ImageCount = 1;
  // The export size; 0 takes the scene's.
  int32_t ExportWidth = 0;
  int32_t ExportHeight = 0;
  // Only the changed rectangle after the first image ("Optimize Size of Images").
  bool Optimize = true;
  // 0: smooth resampling when an image changes size, otherwise stretching.
  int32_t TypeOfResize = 1;
};

// The capture's memory estimate (images x width x height x 3 bytes) and the refusal above a
// quarter of physical memory: the message, empty when it fits.
std::string CaptureMemoryRefusal(int32_t count, int32_t width, int32_t height);

// Replaces the list with images of the scene's steps from FirstStep on: the first image (and
// every image without Optimize) the whole scene, the others the rectangle that changed, each
// scaled to the export size; a step where nothing changed lengthens the image before. Raises
// (with the memory message) before touching the scene when the images would not fit.
void CaptureSceneImages(TVistamorScene& scene, const TCaptureOptions& options, TSetOfBitmaps& list,
                        const TExportProgress& progress);

struct TSceneAviOptions {
  int32_t FirstStep = 1;
  int32_t StepCount = 1;
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t TypeOfResize = 1;
  // The display text of the file; empty for none.
  std::string Comment;
  // Frames made 8-bit with this palette when the scene is shown with one; empty for 24 bits.
  std::vector<TColor> Palette;
};

struct TSceneAviResult {
  bool Written = false; // false when cancelled
  // Sound files of tracks that start within the film but were not written.
  std::vector<std::string> SoundsNotWritten;
};

// Writes the steps FirstStep .. FirstStep + StepCount - 1 as frames 0, 1, ... at the scene's
// step rate, and the first WAV track that starts within them at its step. progress hears
// (step done, count - 1) and (1, 1) at the end. A failed frame raises "Could not write frame."
// once the file is closed (and dropped).
TSceneAviResult WriteSceneAvi(TVistamorScene& scene, const std::string& fileName,
                              const TSceneAviOptions& options, const TExportProgress& progress);
// The warning that lists the tracks left out.
std::string SoundsNotWrittenText(const std::vector<std::string>& files);

} // namespace vm
