#pragma once

#include <cstddef>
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
// by an atomic replace, so two programs (the builder and the update checker) can write at once;
// many values at once go through a TRegistryBatch. A hive file that cannot be read counts as
// empty and is renamed aside (".damaged-<time>") before the next write replaces it.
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

// Changes collected in memory and written to the hive in one locked rewrite: either all of
// them reach the file or none does (a full disk leaves the old file whole). Key paths are
// absolute; keys are created as needed.
class TRegistryBatch {
public:
  explicit TRegistryBatch(THive root = THive::CurrentUser) : Root(root) {}

  void CreateKey(const std::string& key);
  void WriteString(const std::string& key, const std::string& name, const std::string& value);
  void WriteInteger(const std::string& key, const std::string& name, int value);
  // Writes the value only when the hive has none of that name when the batch is committed: a
  // value another program stored meanwhile stays.
  void WriteStringIfAbsent(const std::string& key, const std::string& name,
                           const std::string& value);
  // Writes everything collected; false when the hive could not be written. The collected
  // changes are dropped either way.
  bool Commit();

  struct TChange {
    std::string Key;
    std::string Name; // empty with KeyOnly
    bool KeyOnly = false;
    bool IsInteger = false;
    bool OnlyIfAbsent = false;
    std::string Text;
    int Integer = 0;
  };

private:
  THive Root;
  std::vector<TChange> Changes;
};

// True when the bytes are a hive file the registry can read (what a damaged file is not); the
// reader of hive files on its own, for the fuzz entry.
bool IsReadableHive(const void* data, std::size_t size);

// Folder of the hive files; tests point it at a temporary folder.
void SetRegistryFolder(const std::string& folder);
std::string RegistryFolder();

} // namespace vm
