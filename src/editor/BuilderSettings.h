#pragma once

#include "platform/Graphics.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vm {

class TRegistry;

// Where the builder keeps its preferences (shared with the update checker).
inline const std::string BuilderSettingsKey = "SOFTWARE\\Orvane\\Vistamor";
inline const std::string BuilderFontsSection = "Fonts";

enum TWindowState { wsNormal = 0, wsMinimized = 1, wsMaximized = 2 };

struct TWindowBounds {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
  bool operator==(const TWindowBounds&) const = default;
};

// The screen areas that stored window positions are checked against: the primary monitor and
// the virtual screen spanning all monitors.
struct TScreenAreas {
  TRect Screen;
  TRect Desktop;
};

// The main window: a window that starts beyond the screen's right or bottom edge is pulled back
// so that its far edge meets the screen's; one that starts above or left of the screen is
// moved to its edge. The second rule wins, so the caption stays reachable.
TWindowBounds ClampMainWindowBounds(TWindowBounds bounds, int screenWidth, int screenHeight);
// A tool window is kept wholly inside area where it fits; where it does not, its top-left
// corner is kept inside.
TWindowBounds ClampToArea(TWindowBounds bounds, const TRect& area);

// Recent-file list update: with the list on, path goes to the top and an older equal entry
// (exact comparison) goes away; then the list is cut to maxCount entries. An empty path only
// cuts.
void AddRecentFileEntry(std::vector<std::string>& list, const std::string& path, bool enabled,
                        int maxCount);

// Limits that stored values are brought into before use.
constexpr int MinPanelFramePreview = 30;
constexpr int MinSpritePanelWidth = 100;
constexpr int MinAutosaveInterval = 1;
constexpr int MaxAutosaveInterval = 120;
constexpr int MinLastOpened = 1;
constexpr int MaxLastOpenedLimit = 9;
// Entries beyond this index are never read, whatever NumberOfLastOpened claims.
constexpr int MaxStoredRecentFiles = 100;

// The builder's preferences. Before Load the fields hold the current values of the windows
// and fields (their design and creation defaults); Load replaces them with what is stored,
// where it is stored and usable, and Save writes them all.
class TBuilderSettings {
public:
  // Main window.
  TWindowBounds MainBounds;
  int WindowState = wsMaximized;
  // Sprite editor.
  TWindowBounds EditPictureFrmBounds;
  int EditPictureFrmPanelFramePreview = 100;
  TColor EditPictureFrmPanelColor = clBtnFace;
  // Sound list.
  TWindowBounds SoundFrmBounds;
  // Export window.
  TWindowBounds ExportFrmBounds;
  int ExportFrmPanelFramePreview = 100;
  TColor ExportFrmPanelColor = clBtnFace;
  // Packing.
  bool WritePacking = false;
  bool CreatePacking = false;
  bool CreatePackedGift = true;
  bool CompressDistrib = true;
  // Font of every window; Load sets its character set to 0 first.
  TFont DialogFont;
  bool ShowWizardAtStartup = true;
  bool ShowExportTips = true;
  bool ShowSoundTips = true;
  bool NeverAskAboutColors = false;
  bool NeverAskAbout24BitColors = false;
  bool NeverAskAboutComCtlVersion = false;
  bool NeverAskAboutSizeConsultant = false;
  bool CreateBackup = false;
  // Folders, each ending in "/" when not empty.
  std::string DataDirectory;
  std::string ExeDirectory;
  std::string PicturesDirectory;
  std::string ScrSavDirectory;
  std::string SoundDirectory;
  std::string SSDistributives;
  bool Autosave = false;
  int AutosaveInterval = 10; // minutes
  bool Mute = false;
  bool ShowCursorCoordinates = false;
  int StringBufferSize = 128;
  int LookAheadBufferSize = 64;
  bool ShowExportMenu = true;
  bool PreviewPicture = true;
  bool PreviewAnimation = true;
  bool AutocreateEffect = false;
  int OptimizeGifImages = 0;
  int TypeOfResize = 1;
  bool CheckNewVersion = true;
  bool UndoEnabled = true;
  TColor DigitalDisplayColor = clLime;
  bool PanelSpriteVisible = false;
  int SpritePanelWidth = 300; // stored as "LastPanelSpriteWidth"
  TColor WorkspaceColor = clAppWorkSpace;
  std::vector<std::string> RecentFiles; // most recent first
  bool LastOpenedEnabled = true;
  int MaxLastOpened = 4;
  bool AutoHideSpriteProperties = false;
  // Where the OpenGL libraries come from, linked from "OpenGL not found"; web addresses only.
  std::string OpenGLDownloadAddress = "https://www.mesa3d.org/";

  // Reads the stored values. False when the key is absent (first run): then only the window
  // state changes (to maximized). Damaged or unusable values keep their defaults.
  bool Load(const TScreenAreas& areas);
  // Writes the values into the stored key as it is at that moment, under its lock: a value
  // that differs from what this object last read or wrote is written; one that does not only
  // fills in a value that is absent, so that what another builder stored meanwhile stays.
  // Without a Load every value counts as changed. False (and nothing more) when the key cannot
  // be opened or written.
  bool Save();

  // The stored text of every value as this object last read or wrote it ("Fonts\\" before the
  // names of that section); a value that was absent has the text of what it was read as.
  std::map<std::string, std::string> KnownTexts;
  void RememberStoredTexts(const std::map<std::string, std::string>& stored);

  // The rules of the text forms, shared with the tests.
  static std::optional<int> ParseInteger(const std::string& text);
  static std::string ColorToText(TColor color);
  static std::optional<TColor> TextToColor(const std::string& text);
};

} // namespace vm
