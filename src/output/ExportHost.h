#pragma once

// What the export window needs of the window that owns it: the scene and a few of the
// builder's settings. The owner implements it; the export window keeps no other link to it.

#include "engine/imaging/CreatePalette.h"
#include "platform/Messages.h"

#include <cstdint>
#include <string>

namespace vm {

class TVistamorScene;

class IExportHost {
public:
  virtual ~IExportHost() = default;
  // The current scene; null when there is none.
  virtual TVistamorScene* ExportScene() = 0;
  // The resample choice of the builder (0 anti-alias, 1 stretch).
  virtual int32_t TypeOfResize() const = 0;
  virtual void SetTypeOfResize(int32_t value) = 0;
  virtual bool ShowCursorCoordinates() const = 0;
  virtual bool NeverAskAboutColors() const = 0;
  virtual void SetNeverAskAboutColors(bool value) = 0;
  // The folder the export window's file dialogs start in (ends in "/" when not empty).
  virtual std::string PicturesDirectory() const = 0;
  virtual void SetPicturesDirectory(const std::string& folder) = 0;
  // Where the window's progress and notices go besides its own display; may be null.
  virtual HWND NotifyWindow() = 0;
  // The JPEG dialog's compression value, kept while the builder runs (quality = 101 - value).
  virtual int32_t JpegCompression() const { return 25; }
  virtual void SetJpegCompression(int32_t value) { (void)value; }
  // The palette choice of the last conversion to 256 colours, whichever window made it; the
  // export window and the optimisation wizard read and change this one value.
  virtual TPaletteSettings& PaletteChoice() { return OwnPaletteChoice; }
  // Pauses and resumes the main window's playback around modal work.
  virtual void PausePlayback() {}
  virtual void ResumePlayback() {}

private:
  TPaletteSettings OwnPaletteChoice{256, pkOptimized};
};

} // namespace vm
