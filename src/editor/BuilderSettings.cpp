/*
 * Loads the builder's preferences from the current user's registry, repairs values that are out of
 * range, and writes them back without undoing what another builder stored meanwhile. Load reads
 * through TSection, where a field's present value or a fixed default stands in for absent or
 * unusable text, and then keeps the raw stored texts in KnownTexts. Save turns the fields into
 * text again and compares it with KnownTexts to choose between overwriting a value and filling in
 * an absent one. TextsOf supplies the texts for both steps, so its value names must match those
 * Load reads.
 */
#include "editor/BuilderSettings.h"

#include "platform/Exceptions.h"
#include "platform/Registry.h"

#include <algorithm>
#include <climits>
#include <cstdio>

namespace vm {

namespace {

// Value names are compared as the registry compares them, without regard to case.
std::string LowerCaseId(std::string id)
{
  // Only the ASCII letters A to Z are folded; other bytes pass through unchanged, so the result
  // does not depend on the locale.
  for (char& c : id)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  return id;
}

// Values are read through one open key per section; a section that is absent reads as empty.
class TSection {
public:
  TSection(const std::string& path, bool create)
  {
    // A key that fails to open with an exception counts as absent, so Load goes on with defaults
    // instead of stopping.
    try {
      Open = Reg.OpenKey("\\" + path, create);
    } catch (const Exception&) {
      Open = false;
    }
  }
  bool IsOpen() const { return Open; }

  std::optional<std::string> Text(const std::string& name) const
  {
    // Open is tested first so that the registry is not asked about a value when no key was opened.
    if (!Open || !Reg.ValueExists(name))
      return std::nullopt;
    return Reg.ReadString(name);
  }
  int Integer(const std::string& name, int def) const
  {
    // Absent text and text that ParseInteger refuses, such as "12a", both end in def, so a caller
    // cannot tell them apart.
    const auto t = Text(name);
    const auto v = t ? TBuilderSettings::ParseInteger(*t) : std::nullopt;
    return v ? *v : def;
  }
  // Any non-zero number is true; what is not a number keeps the default.
  bool Boolean(const std::string& name, bool def) const { return Integer(name, def ? 1 : 0) != 0; }
  TColor Color(const std::string& name, TColor def) const
  {
    // Works like Integer, but accepts the three colour forms of TextToColor.
    const auto t = Text(name);
    const auto c = t ? TBuilderSettings::TextToColor(*t) : std::nullopt;
    return c ? *c : def;
  }
  std::string String(const std::string& name, const std::string& def) const
  {
    const auto t = Text(name);
    return t ? *t : def;
  }
  // Every stored text of the section, by lower-cased id.
  void Collect(const std::string& section, std::map<std::string, std::string>& out) const
  {
    if (!Open)
      return;
    // The ids built here must have the same shape as TStoredText::Id, since RememberStoredTexts
    // looks them up by that id in lower case. "Dialog Text Font Bold" in "Fonts" becomes
    // "fonts\dialog text font bold".
    for (const std::string& name : Reg.GetValueNames())
      out[LowerCaseId(section.empty() ? name : section + "\\" + name)] = Reg.ReadString(name);
  }

private:
  TRegistry Reg{THive::CurrentUser};
  bool Open = false;
};

// One stored value in its text form; Section is "" for the key itself or "Fonts".
struct TStoredText {
  std::string Section;
  std::string Name;
  std::string Text;
  std::string Id() const { return Section.empty() ? Name : Section + "\\" + Name; }
};

// Values are gathered in the order the key lists them, then written in one batch.
class TSectionWriter {
public:
  TSectionWriter(std::vector<TStoredText>& out, std::string section)
      : Out(out), Section(std::move(section))
  {
  }
  void Put(const std::string& name, const std::string& text)
  {
    Out.push_back({Section, name, text});
  }
  void PutInteger(const std::string& name, int value) { Put(name, std::to_string(value)); }
  // A stored "5" reads as true but is written as "1", so the two texts differ and Save treats the
  // value as changed.
  void PutBoolean(const std::string& name, bool value) { Put(name, value ? "1" : "0"); }
  void PutColor(const std::string& name, TColor c) { Put(name, TBuilderSettings::ColorToText(c)); }

private:
  // Held by reference so that the writers for the main key and for "Fonts" append to one list in
  // call order. The vector must outlive the writer.
  std::vector<TStoredText>& Out;
  std::string Section;
};

// Window sizes outside this range are taken as damage and keep the current size.
constexpr int MaxWindowExtent = 32767;

void ReadBounds(const TSection& s, const std::string& prefix, TWindowBounds& b)
{
  // A width of 0 or 40000 gives back the current one, just as an absent value does. Falling back
  // instead of clamping avoids a window one pixel wide or far too large.
  auto extent = [&](const std::string& name, int current) {
    const int v = s.Integer(prefix + name, current);
    return v >= 1 && v <= MaxWindowExtent ? v : current;
  };
  b.Width = extent("Width", b.Width);
  b.Height = extent("Height", b.Height);
  // Negative positions are legitimate with several monitors, so no range is checked here; Load
  // clamps the bounds after reading them.
  b.Top = s.Integer(prefix + "Top", b.Top);
  b.Left = s.Integer(prefix + "Left", b.Left);
}

void WriteBounds(TSectionWriter& s, const std::string& prefix, const TWindowBounds& b)
{
  s.PutInteger(prefix + "Width", b.Width);
  s.PutInteger(prefix + "Height", b.Height);
  s.PutInteger(prefix + "Top", b.Top);
  s.PutInteger(prefix + "Left", b.Left);
}

std::string WithTrailingSeparator(std::string folder)
{
  // An empty folder stays empty, because a lone "/" would turn "not set" into the root folder.
  if (!folder.empty() && folder.back() != '/')
    folder += '/';
  return folder;
}

// The older LZH coder's ring must be a power of two of at most 4096 and its look-ahead 3 to
// 2048 and smaller than the ring; an unusable pair falls back to the defaults.
void SanitizeRing(int& ring, int& lookAhead)
{
  // A power of two has a single bit set, so clearing its lowest bit leaves zero: 128 & 127 is 0,
  // while 96 & 95 is 64. The test for ring > 0 is needed because 0 would pass the bit test too.
  const bool powerOfTwo = ring > 0 && (ring & (ring - 1)) == 0;
  if (!powerOfTwo || ring > 4096 || ring <= 3) {
    ring = 128;
    lookAhead = 64;
    return;
  }
  // The ring is at least 4 here, so the upper limit is never below the lower one, which std::clamp
  // requires. A ring of 4 forces the look-ahead to 3; a ring of 4096 allows up to 2048.
  lookAhead = std::clamp(lookAhead, 3, std::min(2048, ring - 1));
}

} // namespace

TWindowBounds ClampMainWindowBounds(TWindowBounds b, int screenWidth, int screenHeight)
{
  // On a screen 1080 high, a window 600 high stored at 1200 moves to 480. A window that starts on
  // the screen and merely runs past the edge is left where it is, unlike in ClampToArea.
  if (b.Top > screenHeight)
    b.Top = screenHeight - b.Height;
  if (b.Top < 0)
    b.Top = 0;
  if (b.Left > screenWidth)
    b.Left = screenWidth - b.Width;
  if (b.Left < 0)
    b.Left = 0;
  return b;
}

TWindowBounds ClampToArea(TWindowBounds b, const TRect& area)
{
  // The far edge is handled before the near one so that the near one wins when the window does not
  // fit. With an area from 0 to 1080 and a height of 1200, Top first becomes -120 and then 0.
  if (b.Top > area.Bottom - b.Height)
    b.Top = area.Bottom - b.Height;
  if (b.Top < area.Top)
    b.Top = area.Top;
  if (b.Left > area.Right - b.Width)
    b.Left = area.Right - b.Width;
  if (b.Left < area.Left)
    b.Left = area.Left;
  return b;
}

void AddRecentFileEntry(std::vector<std::string>& list, const std::string& path, bool enabled,
                        int maxCount)
{
  if (enabled && !path.empty()) {
    // Inserting first and searching from the second entry keeps the new entry out of the search.
    // With {a, b} and path b the list becomes {b, a, b} and then {b, a}. One older copy is
    // removed, which is enough as long as the list had no duplicates before.
    list.insert(list.begin(), path);
    const auto older = std::find(list.begin() + 1, list.end(), path);
    if (older != list.end())
      list.erase(older);
  }
  // Runs even when nothing was added, so lowering the maximum shortens the list at the next call.
  // The test for an empty list ends the loop when maxCount is negative.
  while (!list.empty() && static_cast<int>(list.size()) > maxCount)
    list.pop_back();
}

std::optional<int> TBuilderSettings::ParseInteger(const std::string& text)
{
  std::size_t i = 0;
  bool negative = false;
  // One leading sign is accepted. Empty text, a sign alone, spaces and trailing characters are all
  // refused, so a damaged number is not read in part.
  if (i < text.size() && (text[i] == '-' || text[i] == '+'))
    negative = text[i++] == '-';
  if (i == text.size())
    return std::nullopt;
  long long value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9')
      return std::nullopt;
    value = value * 10 + (text[i] - '0');
    // One more than INT_MAX is let through for now because "-2147483648" needs it before the sign
    // is applied. Stopping here also keeps a long row of digits from overflowing value.
    if (value > static_cast<long long>(INT_MAX) + 1)
      return std::nullopt;
  }
  if (negative)
    value = -value;
  // Refuses 2147483648 without a minus sign, which the check inside the loop let pass.
  if (value < INT_MIN || value > INT_MAX)
    return std::nullopt;
  return static_cast<int>(value);
}

std::string TBuilderSettings::ColorToText(TColor color)
{
  std::string name;
  // A colour with a name is stored by that name; others become "$" and eight hexadecimal digits,
  // for example "$00FF8040". TextToColor reads both forms back.
  if (ColorToIdent(color, name))
    return name;
  char buf[16];
  std::snprintf(buf, sizeof buf, "$%08X", static_cast<unsigned>(color));
  return buf;
}

std::optional<TColor> TBuilderSettings::TextToColor(const std::string& text)
{
  TColor c = 0;
  // Names are tried first, then "$" with hexadecimal digits, then a decimal number, so "$FF" and
  // "255" give the same colour.
  if (IdentToColor(text, c))
    return c;
  if (!text.empty() && text[0] == '$') {
    // Demands one to eight digits after the "$". Eight digits fill 32 bits exactly, so the sum
    // below cannot overflow.
    if (text.size() < 2 || text.size() > 9)
      return std::nullopt;
    uint32_t v = 0;
    for (std::size_t i = 1; i < text.size(); ++i) {
      const char ch = text[i];
      int d;
      if (ch >= '0' && ch <= '9')
        d = ch - '0';
      else if (ch >= 'a' && ch <= 'f')
        d = ch - 'a' + 10;
      else if (ch >= 'A' && ch <= 'F')
        d = ch - 'A' + 10;
      else
        return std::nullopt;
      v = v * 16 + static_cast<uint32_t>(d);
    }
    return v;
  }
  if (const auto n = ParseInteger(text))
    return static_cast<TColor>(*n);
  return std::nullopt;
}

bool TBuilderSettings::Load(const TScreenAreas& areas)
{
  // Set before the key is opened, so these two hold on a first run as well, whatever the fields
  // contained.
  DialogFont.Charset = 0;
  ShowWizardAtStartup = true;

  const TSection s(BuilderSettingsKey, false);
  if (!s.IsOpen()) {
    WindowState = wsMaximized;
    // With nothing stored, the known texts become those of the present fields. A later Save then
    // overwrites just what was changed since, and fills in the rest where it is still absent.
    RememberStoredTexts({});
    return false;
  }
  // This section can be missing while the main key exists; its reads then return their defaults.
  const TSection fonts(BuilderSettingsKey + "\\" + BuilderFontsSection, false);

  WindowState = s.Integer("WindowState", wsMaximized);
  if (WindowState < wsNormal || WindowState > wsMaximized)
    WindowState = wsMaximized;
  // A maximized window leaves MainBounds as it was before Load; the stored size and position are
  // not read in that case.
  if (WindowState != wsMaximized) {
    ReadBounds(s, "", MainBounds);
    MainBounds = ClampMainWindowBounds(MainBounds, areas.Screen.Width(), areas.Screen.Height());
  }

  ReadBounds(s, "EditPictureFrm_", EditPictureFrmBounds);
  EditPictureFrmPanelColor = s.Color("EditPictureFrm_PanelColor", EditPictureFrmPanelColor);
  EditPictureFrmPanelFramePreview =
      std::max(MinPanelFramePreview,
               s.Integer("EditPictureFrm_PanelFramePreview", EditPictureFrmPanelFramePreview));
  // Clamping has to follow ReadBounds, because it needs the final width and height to work out the
  // far edges. The whole desktop is allowed here, including monitors left of or above the primary
  // one.
  EditPictureFrmBounds = ClampToArea(EditPictureFrmBounds, areas.Desktop);

  // The sound list and the export window are kept right of and below the primary monitor's
  // corner, within the desktop's far edges.
  const TRect toolArea = Rect(0, 0, areas.Desktop.Right, areas.Desktop.Bottom);
  ReadBounds(s, "SoundFrm_", SoundFrmBounds);
  SoundFrmBounds = ClampToArea(SoundFrmBounds, toolArea);

  ReadBounds(s, "ExportFrm_", ExportFrmBounds);
  // The lower limit here is 0, not the MinPanelFramePreview that applies to the sprite editor.
  ExportFrmPanelFramePreview =
      std::max(0, s.Integer("ExportFrm_PanelFramePreview", ExportFrmPanelFramePreview));
  ExportFrmPanelColor = s.Color("ExportFrm_PanelColor", ExportFrmPanelColor);
  ExportFrmBounds = ClampToArea(ExportFrmBounds, toolArea);

  WritePacking = s.Boolean("WritePacking", WritePacking);
  CreatePacking = s.Boolean("CreatePacking", CreatePacking);
  CreatePackedGift = s.Boolean("CreatePackedGift", CreatePackedGift);
  CompressDistrib = s.Boolean("CompressDistrib", CompressDistrib);

  const std::string fontName = fonts.String("Dialog Text Font Name", DialogFont.Name);
  // An empty stored name would leave the font without a face, so the present name is kept.
  if (!fontName.empty())
    DialogFont.Name = fontName;
  const int fontSize = fonts.Integer("Dialog Text Font Size", DialogFont.Size());
  // Sizes outside 1 to 200 are ignored rather than clamped, so a stored 0 or 5000 leaves the font
  // at its present size.
  if (fontSize >= 1 && fontSize <= 200 && fontSize != DialogFont.Size())
    DialogFont.SetSize(fontSize);
  // The stored flags only ever add a style: a font that is bold stays bold.
  if (fonts.Boolean("Dialog Text Font Bold", (DialogFont.Style & fsBold) != 0))
    DialogFont.Style |= fsBold;
  if (fonts.Boolean("Dialog Text Font Italic", (DialogFont.Style & fsItalic) != 0))
    DialogFont.Style |= fsItalic;
  DialogFont.Color = fonts.Color("Dialog Text Font Color", clBtnText);
  const int charset = fonts.Integer("Dialog Text Font Charset", 0);
  DialogFont.Charset = charset >= 0 && charset <= 255 ? charset : 0;

  // Calls with a literal default reset the field to it when the value is absent, whatever the
  // field held; calls that pass the field itself keep its value. The choice matters when Load runs
  // on an object whose fields were already set.
  ShowWizardAtStartup = s.Boolean("ShowWizardAtStartup", true);
  ShowExportTips = s.Boolean("ShowExportTips", true);
  ShowSoundTips = s.Boolean("ShowSoundTips", true);
  NeverAskAboutColors = s.Boolean("NeverAskAboutColors", false);
  NeverAskAbout24BitColors = s.Boolean("NeverAskAbout24BitColors", false);
  NeverAskAboutComCtlVersion = s.Boolean("NeverAskAboutComCtlVersion", false);
  NeverAskAboutSizeConsultant = s.Boolean("NeverAskAboutSizeConsultant", false);
  CreateBackup = s.Boolean("CreateBackup", false);
  // The separator is added to the default too, so the folder fields end in "/" or are empty after
  // this. A stored "D:/data" becomes "D:/data/", differs from the stored text, and is written back
  // by the next Save.
  DataDirectory = WithTrailingSeparator(s.String("DataDirectory", DataDirectory));
  ExeDirectory = WithTrailingSeparator(s.String("ExeDirectory", ExeDirectory));
  PicturesDirectory = WithTrailingSeparator(s.String("PicturesDirectory", PicturesDirectory));
  ScrSavDirectory = WithTrailingSeparator(s.String("ScrSavDirectory", ScrSavDirectory));
  SoundDirectory = WithTrailingSeparator(s.String("SoundDirectory", SoundDirectory));
  SSDistributives = WithTrailingSeparator(s.String("SSDistributives", SSDistributives));
  OpenGLDownloadAddress = s.String("OpenGLDownloadAddress", OpenGLDownloadAddress);

  Autosave = s.Boolean("Autosave", false);
  // A stored 0 becomes 1 and a stored 500 becomes 120.
  AutosaveInterval =
      std::clamp(s.Integer("AutosaveInterval", 10), MinAutosaveInterval, MaxAutosaveInterval);

  Mute = s.Boolean("Mute", Mute);
  ShowCursorCoordinates = s.Boolean("ShowCursorCoordinates", false);
  StringBufferSize = s.Integer("StringBufferSize", 128);
  LookAheadBufferSize = s.Integer("LookAheadBufferSize", 64);
  // Both sizes must have been read by now, since the valid look-ahead depends on the ring and an
  // unusable ring resets the two together.
  SanitizeRing(StringBufferSize, LookAheadBufferSize);
  ShowExportMenu = s.Boolean("ShowExportMenu", ShowExportMenu);
  PreviewPicture = s.Boolean("PreviewPicture", PreviewPicture);
  PreviewAnimation = s.Boolean("PreviewAnimation", PreviewAnimation);
  AutocreateEffect = s.Boolean("AutocreateEffect", false);
  // Item indexes: a negative one is damage; the lists check the upper end.
  if (const int v = s.Integer("OptimizeGifImages", OptimizeGifImages); v >= 0)
    OptimizeGifImages = v;
  const int resize = s.Integer("TypeOfResize", 1);
  TypeOfResize = resize >= 0 ? resize : 1;
  CheckNewVersion = s.Boolean("CheckNewVersion", true);
  UndoEnabled = s.Boolean("UndoEnabled", UndoEnabled);

  DigitalDisplayColor = fonts.Color("Digital Display Color", DigitalDisplayColor);

  PanelSpriteVisible = s.Boolean("PanelSpriteVisible", PanelSpriteVisible);
  SpritePanelWidth =
      std::max(MinSpritePanelWidth, s.Integer("LastPanelSpriteWidth", SpritePanelWidth));

  WorkspaceColor = s.Color("WorkspaceColor", WorkspaceColor);
  LastOpenedEnabled = s.Boolean("LastOpenedEnabled", true);
  // Must precede the loop below, which passes LastOpenedEnabled and this limit along with each
  // entry.
  MaxLastOpened = std::clamp(s.Integer("MaxLastOpened", 4), MinLastOpened, MaxLastOpenedLimit);
  const int stored = std::clamp(s.Integer("NumberOfLastOpened", 0), 0, MaxStoredRecentFiles);
  // Read from oldest to newest, because AddRecentFileEntry puts each path on top. With a, b, c
  // stored and a maximum of 2, the list grows as {c}, {b, c}, {a, b}. Absent entries read as empty
  // and are skipped.
  for (int i = stored - 1; i >= 0; --i)
    AddRecentFileEntry(RecentFiles, s.String("LastOpened" + std::to_string(i), ""),
                       LastOpenedEnabled, MaxLastOpened);

  AutoHideSpriteProperties = s.Boolean("AutoHideSpriteProperties", false);
  // A value brought into range or left at its default because the stored text was unusable
  // differs from what is stored, and so counts as changed by this builder.
  std::map<std::string, std::string> storedTexts;
  // Collected after the fields are final, as RememberStoredTexts compares against their text. If
  // "500" was stored for AutosaveInterval, the field holds 120, the known text stays "500", and
  // Save therefore writes "120".
  s.Collect("", storedTexts);
  fonts.Collect(BuilderFontsSection, storedTexts);
  RememberStoredTexts(storedTexts);
  return true;
}

namespace {

// Turns the fields into the list of texts that Save writes and RememberStoredTexts records. A new
// setting must be added both here and in Load: without the line here it is not saved, and without
// the one in Load it is not read back.
std::vector<TStoredText> TextsOf(const TBuilderSettings& v)
{
  std::vector<TStoredText> out;
  TSectionWriter s(out, "");
  TSectionWriter fonts(out, BuilderFontsSection);
  WriteBounds(s, "", v.MainBounds);
  s.PutInteger("WindowState", v.WindowState);
  WriteBounds(s, "EditPictureFrm_", v.EditPictureFrmBounds);
  s.PutInteger("EditPictureFrm_PanelFramePreview", v.EditPictureFrmPanelFramePreview);
  s.PutColor("EditPictureFrm_PanelColor", v.EditPictureFrmPanelColor);
  WriteBounds(s, "SoundFrm_", v.SoundFrmBounds);
  WriteBounds(s, "ExportFrm_", v.ExportFrmBounds);
  s.PutInteger("ExportFrm_PanelFramePreview", v.ExportFrmPanelFramePreview);
  s.PutColor("ExportFrm_PanelColor", v.ExportFrmPanelColor);
  s.PutBoolean("WritePacking", v.WritePacking);
  s.PutBoolean("CreatePacking", v.CreatePacking);
  s.PutBoolean("CreatePackedGift", v.CreatePackedGift);
  s.PutBoolean("CompressDistrib", v.CompressDistrib);
  fonts.Put("Dialog Text Font Name", v.DialogFont.Name);
  fonts.PutInteger("Dialog Text Font Size", v.DialogFont.Size());
  fonts.PutBoolean("Dialog Text Font Bold", (v.DialogFont.Style & fsBold) != 0);
  fonts.PutBoolean("Dialog Text Font Italic", (v.DialogFont.Style & fsItalic) != 0);
  fonts.PutColor("Dialog Text Font Color", v.DialogFont.Color);
  fonts.PutInteger("Dialog Text Font Charset", v.DialogFont.Charset);
  s.PutBoolean("ShowWizardAtStartup", v.ShowWizardAtStartup);
  s.PutBoolean("ShowExportTips", v.ShowExportTips);
  s.PutBoolean("ShowSoundTips", v.ShowSoundTips);
  s.PutBoolean("NeverAskAboutColors", v.NeverAskAboutColors);
  s.PutBoolean("NeverAskAbout24BitColors", v.NeverAskAbout24BitColors);
  s.PutBoolean("NeverAskAboutComCtlVersion", v.NeverAskAboutComCtlVersion);
  s.PutBoolean("NeverAskAboutSizeConsultant", v.NeverAskAboutSizeConsultant);
  s.PutBoolean("CreateBackup", v.CreateBackup);
  s.Put("DataDirectory", v.DataDirectory);
  s.Put("ExeDirectory", v.ExeDirectory);
  s.Put("PicturesDirectory", v.PicturesDirectory);
  s.Put("ScrSavDirectory", v.ScrSavDirectory);
  s.Put("SoundDirectory", v.SoundDirectory);
  s.Put("SSDistributives", v.SSDistributives);
  s.Put("OpenGLDownloadAddress", v.OpenGLDownloadAddress);
  s.PutBoolean("Autosave", v.Autosave);
  s.PutInteger("AutosaveInterval", v.AutosaveInterval);
  s.PutBoolean("Mute", v.Mute);
  s.PutBoolean("ShowCursorCoordinates", v.ShowCursorCoordinates);
  s.PutInteger("StringBufferSize", v.StringBufferSize);
  s.PutInteger("LookAheadBufferSize", v.LookAheadBufferSize);
  s.PutBoolean("ShowExportMenu", v.ShowExportMenu);
  s.PutBoolean("PreviewPicture", v.PreviewPicture);
  s.PutBoolean("PreviewAnimation", v.PreviewAnimation);
  s.PutBoolean("AutocreateEffect", v.AutocreateEffect);
  s.PutInteger("OptimizeGifImages", v.OptimizeGifImages);
  s.PutInteger("TypeOfResize", v.TypeOfResize);
  s.PutBoolean("CheckNewVersion", v.CheckNewVersion);
  s.PutBoolean("UndoEnabled", v.UndoEnabled);
  fonts.PutColor("Digital Display Color", v.DigitalDisplayColor);
  s.PutBoolean("PanelSpriteVisible", v.PanelSpriteVisible);
  s.PutInteger("LastPanelSpriteWidth", v.SpritePanelWidth);
  s.PutColor("WorkspaceColor", v.WorkspaceColor);
  // Entries beyond the count stay in the key; they are never read again.
  s.PutInteger("NumberOfLastOpened", static_cast<int>(v.RecentFiles.size()));
  // Index 0 is the most recent file, the order that the backward loop in Load restores.
  for (std::size_t i = 0; i < v.RecentFiles.size(); ++i)
    s.Put("LastOpened" + std::to_string(i), v.RecentFiles[i]);
  s.PutBoolean("LastOpenedEnabled", v.LastOpenedEnabled);
  s.PutInteger("MaxLastOpened", v.MaxLastOpened);
  s.PutBoolean("AutoHideSpriteProperties", v.AutoHideSpriteProperties);
  return out;
}

} // namespace

void TBuilderSettings::RememberStoredTexts(const std::map<std::string, std::string>& stored)
{
  // Cleared first so that ids no longer in use, such as those of a recent list that has become
  // shorter, do not linger and pass for known values.
  KnownTexts.clear();
  for (const TStoredText& t : TextsOf(*this)) {
    // The stored map has lower-case ids, while KnownTexts uses the spelling of TextsOf, which is
    // also how Save looks them up.
    const auto it = stored.find(LowerCaseId(t.Id()));
    KnownTexts[t.Id()] = it != stored.end() ? it->second : t.Text;
  }
}

bool TBuilderSettings::Save()
{
  // The writes are gathered in the batch and take effect through Commit, whose result decides what
  // Save returns.
  TRegistryBatch batch(THive::CurrentUser);
  batch.CreateKey(BuilderSettingsKey);
  batch.CreateKey(BuilderSettingsKey + "\\" + BuilderFontsSection);
  for (const TStoredText& t : TextsOf(*this)) {
    const std::string key =
        t.Section.empty() ? BuilderSettingsKey : BuilderSettingsKey + "\\" + t.Section;
    // An id that is not known, such as a recent-file entry beyond the length of the loaded list,
    // counts as changed and is written outright.
    const auto known = KnownTexts.find(t.Id());
    if (known != KnownTexts.end() && known->second == t.Text)
      batch.WriteStringIfAbsent(key, t.Name, t.Text);
    else
      batch.WriteString(key, t.Name, t.Text);
  }
  if (!batch.Commit())
    return false;
  // Done only after a successful commit, so that a failed Save keeps the differences and the next
  // attempt writes them again. Where another builder's text was left in place, the known text is
  // still this object's own, so later saves leave that text alone too.
  RememberStoredTexts({});
  return true;
}

} // namespace vm
