#include "companions/vantrel/Uninstaller.h"

#include "companions/vantrel/StartupEntries.h"
#include "platform/MessageBox.h"
#include "platform/Registry.h"

#include <cctype>
#include <cmath>
#include <filesystem>
#include <optional>
#include <unistd.h>

namespace vm {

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

// Deletes one file (or link) named by the record; never a folder, never what a link points to.
void DeleteRecordFile(const std::string& path)
{
  if (IsAbsolute(path))
    ::unlink(path.c_str());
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

// The menu folder is removed only when it is empty; a relative path or the root is refused.
bool RemoveMenuFolder(const std::string& folder)
{
  if (!IsAbsolute(folder) || folder.find_first_not_of('/') == std::string::npos)
    return false;
  return ::rmdir(folder.c_str()) == 0;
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

std::string RemoveInstalledPackage(const std::string& installKey, const std::string& name,
                                   IUninstallView& view)
{
  const std::string startup = StartupFolder();
  std::string location;
  if (!IsUsableInstallKey(installKey))
    return location;

  TRegistry reg(THive::CurrentUser);
  if (reg.OpenKey(installKey + "\\install", false)) {
    location = reg.ReadString("Location");
    if (!location.empty()) {
      const int count = ReadRecordInteger(reg, "NumbOfProg").value_or(0);
      if (count >= 1 && count <= 999) {
        for (int i = 0; i < count; ++i) {
          const std::string index = std::to_string(i);
          const std::string prog = reg.ReadString("Prog" + index);
          RemoveStartupEntries(startup, prog);
          DeleteRecordFile(prog);
          const std::string shortcut = reg.ReadString("Shortcut" + index);
          if (!shortcut.empty())
            DeleteRecordFile(shortcut);
          view.ShowRemovedFile(prog);
          if (count >= 2)
            view.SetProgress(RemovalProgress(i, count));
        }
      }
    }
    const std::string menuFolder = reg.ReadString("MenuFolder");
    if (!RemoveMenuFolder(menuFolder))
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
  return location;
}

} // namespace vm
