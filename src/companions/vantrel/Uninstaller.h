#pragma once

// Removal of an installed package as its install record describes it. The record is the
// subkey "install" of the install key under HKEY_CURRENT_USER:
//   Name        display name; also the package's entry in the list of installed programs
//   Location    installation folder (empty: no files are removed)
//   NumbOfProg  number of installed files, 1..999 (anything else: no files are removed)
//   Prog<i>     full path of installed file i (i decimal, from 0)
//   Shortcut<i> full path of a shortcut file of installed file i (empty or missing: none)
//   MenuFolder  full path of the package's menu folder
// Only what the record names is removed; the installation folder and other files stay. The
// record is outside input, so what it names goes only where it belongs to the package: a
// program file inside Location; a shortcut inside Location, or a desktop entry or link in the
// user's desktop or applications folders; the menu folder inside the applications folder.
// Paths are placed with their folders' links followed and their last component not.

#include <string>
#include <vector>

namespace vm {

// The install key path arrives as the program's arguments; a path with blanks may have been
// split, so the arguments are joined back with single blanks.
std::string JoinArguments(const std::vector<std::string>& args);

// What the removal reports while it works.
class IUninstallView {
public:
  virtual ~IUninstallView() = default;
  virtual void ShowRemovedFile(const std::string& path) = 0;
  virtual void SetProgress(int percent) = 0;
};

// The uninstall entry of a package in the list of installed programs (HKEY_LOCAL_MACHINE).
std::string UninstallEntryKey(const std::string& name);

// Bar position after installed file i of count (only moved when count is 2 or more).
int RemovalProgress(int i, int count);

struct TRemovalResult {
  std::string Location;          // as the record names it ("" when it could not be opened)
  std::vector<std::string> Left; // paths the record named that were not the package's to remove
};

// Removes the package's Startup entries, files, shortcut files and menu folder, the install
// key with its subkeys and the uninstall entry of `name` (only when the name holds no
// separator). A menu folder that cannot be removed is reported in an error box; other failures
// are silent.
TRemovalResult RemoveInstalledPackage(const std::string& installKey, const std::string& name,
                                      IUninstallView& view);

// The final message: the installation folder, then what was left in place (at most
// MaxListedLeftovers paths, then how many more).
constexpr std::size_t MaxListedLeftovers = 20;
std::string RemovalReport(const TRemovalResult& result);

// True when the key path names a key below the hive's root (not the root itself).
bool IsUsableInstallKey(const std::string& installKey);

} // namespace vm
