#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vm {

// The three hives the programs use.
enum class THive { CurrentUser, LocalMachine, ClassesRoot };

// A small registry: keys (backslash paths, compared without regard to case) holding string
// and integer values, one file per hive under the user's configuration folder
// ($XDG_CONFIG_HOME/vistamor/registry, or the folder in VISTAMOR_REGISTRY_DIR, or the one set
// by SetRegistryFolder). Every change is a locked read-modify-write of the hive's file followed
// by an atomic replace, so two programs (the builder and the update checker) can write at once.
//
// The key path "" names the hive's root. The default value of a key has the name "".
class TRegistry {
public:
  explicit TRegistry(THive root = THive::CurrentUser) : Root(root) {}

  THive RootKey() const { return Root; }
  void SetRootKey(THive root) { Root = root; }

  // Opens the key; with canCreate, creates it and its parents when absent. False when absent.
  bool OpenKey(const std::string& key, bool canCreate);
  bool OpenKeyReadOnly(const std::string& key) { return OpenKey(key, false); }
  void CloseKey() { Current.reset(); }
  bool HasCurrentKey() const { return Current.has_value(); }
  const std::string& CurrentPath() const { return *Current; }

  bool KeyExists(const std::string& key) const;
  bool CreateKey(const std::string& key);
  // Deletes the key with every subkey. A relative key (no leading "\") is taken below the
  // current key when one is open.
  bool DeleteKey(const std::string& key);
  std::vector<std::string> GetKeyNames() const;   // direct subkeys of the current key
  std::vector<std::string> GetValueNames() const; // values of the current key

  bool ValueExists(const std::string& name) const;
  bool DeleteValue(const std::string& name);
  // Read* on a missing value or key: the empty text / nullopt.
  std::string ReadString(const std::string& name) const;
  std::optional<int> ReadInteger(const std::string& name) const;
  void WriteString(const std::string& name, const std::string& value);
  void WriteInteger(const std::string& name, int value);

private:
  std::string Resolve(const std::string& key) const;
  THive Root;
  std::optional<std::string> Current;
};

// Folder of the hive files; tests point it at a temporary folder.
void SetRegistryFolder(const std::string& folder);
std::string RegistryFolder();

} // namespace vm
