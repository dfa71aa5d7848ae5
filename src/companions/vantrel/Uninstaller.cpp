#include "companions/vantrel/Uninstaller.h"

#include "companions/vantrel/StartupEntries.h"
#include "platform/MessageBox.h"
#include "platform/Registry.h"

#include <QStandardPaths>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <optional>
#include <unistd.h>

namespace vm {

namespace fs = std::filesystem;

namespace {

// Integers of the record may be stored as integers or as decimal text; anything else counts as
// absent.
std::optional<int> ReadRecordInteger(const TRegistry& reg, const std::string& name)
{
  if (auto v = reg.ReadInteger(name))
    return v;
  const std::string text = reg.ReadString(name);
  std::size_t i = (!text.empty() && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
  if (i == text.size() || text.size() - i > 9)
    return std::nullopt;
  for (std::size_t k = i; k < text.size(); ++k)
    if (!std::isdigit(static_cast<unsigned char>(text[k])))
      return std::nullopt;
  return std::stoi(text);
}

// Paths from the record are used only when they are absolute: a relative one would be taken
// against whatever folder the program was started in, which the record does not name.
bool IsAbsolute(const std::string& path)
{
  return !path.empty() && path[0] == '/';
}

// Where a record path really lies: its folder resolved with every link followed, its last
// component not followed (deleting a link removes the link, never what it points to). ""
// when the folder does not exist or the last component is "." or "..".
std::string PlaceOf(const std::string& path)
{
  if (!IsAbsolute(path))
    return {};
  const fs::path p(path);
  const fs::path name = p.filename();
  if (name.empty() || name == "." || name == "..")
    return {};
  std::error_code ec;
  const fs::path folder = fs::canonical(p.parent_path(), ec);
  return ec ? std::string() : (folder / name).string();
}

// True when place (a resolved path) lies strictly below the folder (resolved here).
bool LiesBelow(const std::string& place, const std::string& folder)
{
  if (place.empty() || !IsAbsolute(folder))
    return false;
  std::error_code ec;
  const std::string base = fs::canonical(folder, ec).string();
  if (ec || base.empty())
    return false;
  const std::string prefix = base == "/" ? base : base + "/";
  return place.size() > prefix.size() && place.compare(0, prefix.size(), prefix) == 0;
}

std::string ApplicationsFolder()
{
  return QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation).toStdString();
}

std::string DesktopFolder()
{
  return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation).toStdString();
}

// A shortcut outside the installation folder goes only when it is one: a desktop entry or a
// link in the user's desktop or applications folders.
bool IsUserShortcut(const std::string& place)
{
  if (!LiesBelow(place, ApplicationsFolder()) && !LiesBelow(place, DesktopFolder()))
    return false;
  std::error_code ec;
  const auto status = fs::symlink_status(place, ec);
  if (ec)
    return false;
  if (status.type() == fs::file_type::symlink)
    return true;
  return status.type() == fs::file_type::regular && fs::path(place).extension() == ".desktop";
}

// Deletes one file (or link) named by the record when the rule allows it; never a folder,
// never what a link points to. What is refused is added to left.
void DeleteRecordFile(const std::string& path, bool shortcut, const std::string& location,
                      std::vector<std::string>& left)
{
  const std::string place = PlaceOf(path);
  const bool allowed = LiesBelow(place, location) || (shortcut && IsUserShortcut(place));
  if (!allowed) {
    std::error_code ec;
    if (fs::symlink_status(path, ec).type() != fs::file_type::not_found)
      left.push_back(path);
    return;
  }
  std::error_code ec;
  if (!fs::is_directory(fs::symlink_status(place, ec)))
    ::unlink(place.c_str());
}

std::string CanonicalExisting(const std::string& path)
{
  std::error_code ec;
  const auto p = std::filesystem::canonical(path, ec);
  return ec ? std::string() : p.string();
}

// Removes the Startup entries that start the installed file. A target that cannot be resolved
// never matches, so a broken entry is left alone rather than taken for ours.
void RemoveStartupEntries(const std::string& startupFolder, const std::string& installedFile)
{
  if (!IsAbsolute(installedFile))
    return;
  const std::string installed = CanonicalExisting(installedFile);
  if (installed.empty())
    return;
  std::error_code ec;
  std::vector<std::string> matches;
  for (const auto& e : std::filesystem::directory_iterator(startupFolder, ec)) {
    std::string ext = e.path().extension().string();
    for (auto& c : ext)
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext != ".desktop")
      continue;
    const std::string target = StartupEntryTarget(e.path().string());
    if (!target.empty() && target == installed)
      matches.push_back(e.path().string());
  }
  for (const auto& m : matches)
    ::unlink(m.c_str());
}

// The menu folder goes only when it lies inside the user's applications folder, and only when
// it is empty.
bool RemoveMenuFolder(const std::string& folder)
{
  return ::rmdir(PlaceOf(folder).c_str()) == 0;
}

} // namespace

std::string JoinArguments(const std::vector<std::string>& args)
{
  std::string out;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i > 0)
      out += ' ';
    out += args[i];
  }
  return out;
}

std::string UninstallEntryKey(const std::string& name)
{
  return "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + name;
}

int RemovalProgress(int i, int count)
{
  return static_cast<int>(std::nearbyint(static_cast<double>(i) / (count - 1) * 100.0));
}

bool IsUsableInstallKey(const std::string& installKey)
{
  return installKey.find_first_not_of("\\/") != std::string::npos;
}

TRemovalResult RemoveInstalledPackage(const std::string& installKey, const std::string& name,
                                      IUninstallView& view)
{
  const std::string startup = StartupFolder();
  TRemovalResult result;
  if (!IsUsableInstallKey(installKey))
    return result;

  TRegistry reg(THive::CurrentUser);
  if (reg.OpenKey(installKey + "\\install", false)) {
    const std::string location = reg.ReadString("Location");
    result.Location = location;
    if (!location.empty()) {
      const int count = ReadRecordInteger(reg, "NumbOfProg").value_or(0);
      if (count >= 1 && count <= 999) {
        for (int i = 0; i < count; ++i) {
          const std::string index = std::to_string(i);
          const std::string prog = reg.ReadString("Prog" + index);
          // Startup entries of a program outside the installation are not the package's.
          if (LiesBelow(PlaceOf(prog), location))
            RemoveStartupEntries(startup, prog);
          DeleteRecordFile(prog, false, location, result.Left);
          const std::string shortcut = reg.ReadString("Shortcut" + index);
          if (!shortcut.empty())
            DeleteRecordFile(shortcut, true, location, result.Left);
          view.ShowRemovedFile(prog);
          if (count >= 2)
            view.SetProgress(RemovalProgress(i, count));
        }
      }
    }
    const std::string menuFolder = reg.ReadString("MenuFolder");
    if (!menuFolder.empty() && !LiesBelow(PlaceOf(menuFolder), ApplicationsFolder()))
      result.Left.push_back(menuFolder);
    else if (!RemoveMenuFolder(menuFolder))
      MessageBox("Cannot delete folder " + menuFolder + " at Start menu.", "Error",
                 MB_OK | MB_ICONSTOP);
    reg.CloseKey();
  }

  if (reg.OpenKey(installKey, false)) {
    const std::string key = reg.CurrentPath();
    for (const auto& sub : reg.GetKeyNames())
      reg.DeleteKey("\\" + key + "\\" + sub);
    reg.CloseKey();
  }
  reg.DeleteKey(installKey);

  // A name with a separator cannot name one entry of the list; it is not followed elsewhere.
  if (!name.empty() && name.find_first_of("\\/") == std::string::npos) {
    TRegistry machine(THive::LocalMachine);
    machine.DeleteKey(UninstallEntryKey(name));
  }
  return result;
}

std::string RemovalReport(const TRemovalResult& result)
{
  std::string text = "Uninstall successfully completed.\rSome components must be erased manually "
                     "from directory:\r" +
                     result.Location;
  if (result.Left.empty())
    return text;
  text += "\r\rLeft in place (outside the installation):";
  const std::size_t shown = std::min<std::size_t>(result.Left.size(), MaxListedLeftovers);
  for (std::size_t i = 0; i < shown; ++i)
    text += "\r" + result.Left[i];
  if (shown < result.Left.size())
    text += "\r... and " + std::to_string(result.Left.size() - shown) + " more";
  return text;
}

} // namespace vm
