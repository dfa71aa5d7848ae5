/*
 * Stores registry-style keys and values in one JSON file per hive. An operation builds a HiveFile,
 * which locks the hive and loads it whole; changes are made to the map in memory, and Save writes
 * the full file back before the lock is released. Keys sit flat in one map under their full
 * lower-cased path, so a subtree is found by prefix. TRegistry works relative to its open key, and
 * its value writes go through TRegistryBatch. Hive contents are not cached between operations, so
 * the next call sees what another program changed.
 */
#include "platform/Registry.h"

#include "platform/Exceptions.h"
#include "platform/SaveBeside.h"
#include "platform/Streams.h"

#include <QDateTime>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QStandardPaths>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vm {

namespace {

std::string FolderOverride;

// A hive holds a few hundred values; a file far larger than that is not one.
constexpr int64_t MaxHiveFileSize = 16 * 1024 * 1024;

std::string HiveName(THive h)
{
  switch (h) {
  case THive::LocalMachine:
    return "HKEY_LOCAL_MACHINE";
  case THive::ClassesRoot:
    return "HKEY_CLASSES_ROOT";
  default:
    return "HKEY_CURRENT_USER";
  }
}

// Folds ASCII letters only and keeps the length in bytes, which GetKeyNames needs when it cuts a
// prefix measured on the lower-cased path off the name as written.
std::string Lower(std::string s)
{
  for (auto& c : s)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// "\A\\B\" -> "A\B": no empty components, no leading or trailing separator.
std::string Normalize(const std::string& key)
{
  std::string out;
  std::string part;
  auto flush = [&] {
    if (part.empty())
      return;
    if (!out.empty())
      out += '\\';
    out += part;
    part.clear();
  };
  for (char c : key) {
    if (c == '\\' || c == '/')
      flush();
    else
      part += c;
  }
  flush();
  return out;
}

struct Value {
  bool IsInteger = false;
  std::string Text;
  int Integer = 0;
};

struct Key {
  std::string Name;                                            // as first written
  std::map<std::string, std::pair<std::string, Value>> Values; // lower name -> (name, value)
};

// The hive in memory: lower-cased path -> key.
using Hive = std::map<std::string, Key>;

// Reads a hive file's bytes into h; false when they are not a hive (the caller keeps such a
// file aside). Values of unknown shape are skipped.
bool ParseHive(const uint8_t* data, std::size_t size, Hive& h)
{
  if (size > MaxHiveFileSize)
    return false;
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(
      QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)), &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject())
    return false;
  const QJsonObject root = doc.object();
  for (auto it = root.begin(); it != root.end(); ++it) {
    const std::string name = Normalize(it.key().toStdString());
    Key& k = h[Lower(name)];
    k.Name = name;
    if (!it.value().isObject())
      continue;
    const QJsonObject values = it.value().toObject();
    for (auto v = values.begin(); v != values.end(); ++v) {
      if (!v.value().isObject())
        continue;
      const QJsonObject o = v.value().toObject();
      Value val;
      if (o.contains("int")) {
        val.IsInteger = true;
        val.Integer = o["int"].toInt();
      } else {
        val.Text = o["sz"].toString().toStdString();
      }
      const std::string vn = v.key().toStdString();
      k.Values[Lower(vn)] = {vn, val};
    }
  }
  return true;
}

// The temporary files of hive writes that a killed program left behind go when a program
// first uses the folder, i.e. at its start; those of running programs stay.
void SweepOnce(const std::string& folder)
{
  static std::mutex guard;
  static std::set<std::string> swept;
  const std::lock_guard<std::mutex> lock(guard);
  if (swept.insert(folder).second)
    SweepStaleTemporaries(folder);
}

// Holds a hive's lock and its contents for one operation. Writers must pass forWriting, because
// the exclusive lock from load to save is what keeps two programs from overwriting each other's
// changes. The lock belongs to this one opening of the lock file, so a second HiveFile on the same
// hive in the same thread would wait forever if either is for writing.
class HiveFile {
public:
  HiveFile(THive h, bool forWriting)
  {
    const std::string folder = RegistryFolder();
    QDir().mkpath(QString::fromStdString(folder));
    ::chmod(folder.c_str(), 0700);
    SweepOnce(folder);
    Path = folder + "/" + HiveName(h) + ".json";
    // The lock is on a file of its own because the hive file may be renamed aside, and a lock
    // follows the open file and not its name.
    const std::string lockPath = Path + ".lock";
    LockFd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (LockFd >= 0)
      while (::flock(LockFd, forWriting ? LOCK_EX : LOCK_SH) != 0 && errno == EINTR) {
      }
    Load();
  }
  ~HiveFile()
  {
    if (LockFd >= 0)
      ::close(LockFd); // releases the lock
  }
  HiveFile(const HiveFile&) = delete;
  HiveFile& operator=(const HiveFile&) = delete;

  Hive Data;

  void Save()
  {
    QJsonObject root;
    for (const auto& [lower, key] : Data) {
      QJsonObject values;
      for (const auto& [lname, nv] : key.Values) {
        QJsonObject v;
        if (nv.second.IsInteger)
          v["int"] = nv.second.Integer;
        else
          v["sz"] = QString::fromStdString(nv.second.Text);
        values[QString::fromStdString(nv.first)] = v;
      }
      root[QString::fromStdString(key.Name)] = values;
    }
    const QByteArray bytes = QJsonDocument(root).toJson(QJsonDocument::Indented);
    // Must come before the write, which would otherwise replace the unreadable file; if it throws,
    // nothing is written.
    KeepDamagedAside();
    WriteWholeFileAtomic(Path, bytes.constData(), bytes.size(), 0600);
  }

private:
  void Load()
  {
    if (!FileExists(Path)) {
      // Something that is not a regular file (a folder, a FIFO) under the hive's name.
      struct stat st {};
      // lstat succeeds for whatever holds the name, so an absent hive is merely empty, while such
      // an object counts as damaged and is moved aside by the next Save.
      Damaged = ::lstat(Path.c_str(), &st) == 0;
      return;
    }
    std::vector<uint8_t> bytes;
    try {
      if (FileSizeOf(Path) > MaxHiveFileSize)
        throw EReadError("Hive file too large");
      bytes = ReadWholeFile(Path);
    } catch (const Exception&) {
      Damaged = true;
      return;
    }
    Damaged = !ParseHive(bytes.data(), bytes.size(), Data);
  }

  // A hive that cannot be read is kept under another name before it is replaced, so its
  // values can still be recovered by hand.
  void KeepDamagedAside()
  {
    if (!Damaged)
      return;
    const std::string stamp =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")).toStdString();
    const std::string base = Path + ".damaged-" + stamp;
    // The stamp has a resolution of one second, so a second damaged file within that second gets
    // "-1" added, and so on up to "-999".
    for (int i = 0; i < 1000; ++i) {
      const std::string aside = i == 0 ? base : base + "-" + std::to_string(i);
      struct stat st {};
      // rename can replace an existing file without notice, so a name in use is passed over.
      if (::lstat(aside.c_str(), &st) == 0)
        continue;
      if (::rename(Path.c_str(), aside.c_str()) == 0)
        Damaged = false;
      break;
    }
    if (Damaged)
      throw EWriteError("Cannot keep the damaged registry file \"" + Path + "\".");
  }

  bool Damaged = false;
  std::string Path;
  int LockFd = -1;
};

// Walks the path from the top: "A\B\C" gives the entries "a", "a\b" and "a\b\c". An entry that is
// already there keeps its spelling and values. Expects a path that Normalize has produced.
void EnsureKey(Hive& h, const std::string& path)
{
  // Creates the key and its parents; the root ("") always exists implicitly.
  std::string sofar;
  std::size_t start = 0;
  while (start <= path.size() && !path.empty()) {
    const std::size_t end = path.find('\\', start);
    const std::string part =
        path.substr(start, end == std::string::npos ? std::string::npos : end - start);
    sofar = sofar.empty() ? part : sofar + "\\" + part;
    Key& k = h[Lower(sofar)];
    if (k.Name.empty())
      k.Name = sofar;
    if (end == std::string::npos)
      break;
    start = end + 1;
  }
}

bool Exists(const Hive& h, const std::string& path)
{
  return path.empty() || h.count(Lower(path)) > 0;
}

} // namespace

// Takes effect with the next operation, as the folder is looked up anew for each HiveFile; an
// empty string returns to the environment variable or the default.
void SetRegistryFolder(const std::string& folder)
{
  FolderOverride = folder;
}

std::string RegistryFolder()
{
  if (!FolderOverride.empty())
    return FolderOverride;
  if (const char* env = std::getenv("VISTAMOR_REGISTRY_DIR"); env && *env)
    return env;
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).toStdString() +
         "/vistamor/registry";
}

// With "Software\App" open, "Recent" resolves to "Software\App\Recent" and "\Other" to "Other";
// with no key open a relative path starts at the root.
std::string TRegistry::Resolve(const std::string& key) const
{
  const bool absolute = !key.empty() && (key[0] == '\\' || key[0] == '/');
  if (!absolute && Current && !Current->empty())
    return Normalize(*Current + "\\" + key);
  return Normalize(key);
}

// Current changes only on success, so a failed open leaves the earlier key open. With canCreate
// the exclusive lock is taken before looking, since the key may have to be added and another
// program must not change the hive in between.
bool TRegistry::OpenKey(const std::string& key, bool canCreate)
{
  const std::string path = Resolve(key);
  if (canCreate) {
    HiveFile f(Root, true);
    if (!Exists(f.Data, path)) {
      EnsureKey(f.Data, path);
      try {
        f.Save();
      } catch (const Exception&) {
        return false;
      }
    }
  } else {
    HiveFile f(Root, false);
    if (!Exists(f.Data, path))
      return false;
  }
  Current = path;
  return true;
}

bool TRegistry::KeyExists(const std::string& key) const
{
  HiveFile f(Root, false);
  return Exists(f.Data, Resolve(key));
}

bool TRegistry::CreateKey(const std::string& key)
{
  HiveFile f(Root, true);
  EnsureKey(f.Data, Resolve(key));
  try {
    f.Save();
  } catch (const Exception&) {
    return false;
  }
  return true;
}

bool TRegistry::DeleteKey(const std::string& key)
{
  const std::string path = Resolve(key);
  if (path.empty())
    return false;
  HiveFile f(Root, true);
  const std::string lower = Lower(path);
  bool any = false;
  // The whole map is scanned because a subtree need not follow its key directly: "app-old" sorts
  // between "app" and "app\x". The added separator keeps "app-old" from being taken for a subkey.
  for (auto it = f.Data.begin(); it != f.Data.end();) {
    if (it->first == lower || it->first.rfind(lower + "\\", 0) == 0) {
      it = f.Data.erase(it);
      any = true;
    } else {
      ++it;
    }
  }
  if (!any)
    return false;
  try {
    f.Save();
  } catch (const Exception&) {
    return false;
  }
  // A key open inside the deleted subtree is closed, so later value reads come back empty and
  // value writes throw until another OpenKey succeeds.
  if (Current && (Lower(*Current) == lower || Lower(*Current).rfind(lower + "\\", 0) == 0))
    Current.reset();
  return true;
}

std::vector<std::string> TRegistry::GetKeyNames() const
{
  std::vector<std::string> out;
  if (!Current)
    return out;
  HiveFile f(Root, false);
  // With "Software" open, "Software\App" leaves "App" and is listed, while "Software\App\Recent"
  // leaves "App\Recent" and is skipped as a grandchild.
  const std::string prefix = Current->empty() ? "" : Lower(*Current) + "\\";
  for (const auto& [lower, key] : f.Data) {
    if (lower.rfind(prefix, 0) != 0 || lower.size() == prefix.size())
      continue;
    const std::string rest = key.Name.substr(prefix.size());
    if (rest.find('\\') == std::string::npos)
      out.push_back(rest);
  }
  return out;
}

std::vector<std::string> TRegistry::GetValueNames() const
{
  std::vector<std::string> out;
  if (!Current)
    return out;
  HiveFile f(Root, false);
  auto it = f.Data.find(Lower(*Current));
  if (it != f.Data.end())
    for (const auto& [l, nv] : it->second.Values)
      out.push_back(nv.first);
  return out;
}

bool TRegistry::ValueExists(const std::string& name) const
{
  if (!Current)
    return false;
  HiveFile f(Root, false);
  auto it = f.Data.find(Lower(*Current));
  return it != f.Data.end() && it->second.Values.count(Lower(name)) > 0;
}

bool TRegistry::DeleteValue(const std::string& name)
{
  if (!Current)
    return false;
  HiveFile f(Root, true);
  auto it = f.Data.find(Lower(*Current));
  if (it == f.Data.end() || it->second.Values.erase(Lower(name)) == 0)
    return false;
  try {
    f.Save();
  } catch (const Exception&) {
    return false;
  }
  return true;
}

std::string TRegistry::ReadString(const std::string& name) const
{
  if (!Current)
    return {};
  HiveFile f(Root, false);
  auto it = f.Data.find(Lower(*Current));
  if (it == f.Data.end())
    return {};
  auto v = it->second.Values.find(Lower(name));
  if (v == it->second.Values.end())
    return {};
  // An integer is readable as text, 42 as "42", but ReadInteger does not parse text the other way.
  return v->second.second.IsInteger ? std::to_string(v->second.second.Integer)
                                    : v->second.second.Text;
}

std::optional<int> TRegistry::ReadInteger(const std::string& name) const
{
  if (!Current)
    return std::nullopt;
  HiveFile f(Root, false);
  auto it = f.Data.find(Lower(*Current));
  if (it == f.Data.end())
    return std::nullopt;
  auto v = it->second.Values.find(Lower(name));
  if (v == it->second.Values.end() || !v->second.second.IsInteger)
    return std::nullopt;
  return v->second.second.Integer;
}

// One value is a batch of one.
void TRegistry::WriteString(const std::string& name, const std::string& value)
{
  if (!Current)
    throw EWriteError("No registry key is open");
  // The key is created again if it was deleted since it was opened, because Commit ensures the
  // path.
  TRegistryBatch batch(Root);
  batch.WriteString(*Current, name, value);
  if (!batch.Commit())
    throw EWriteError("Cannot write the registry value \"" + name + "\"");
}

void TRegistry::WriteInteger(const std::string& name, int value)
{
  if (!Current)
    throw EWriteError("No registry key is open");
  TRegistryBatch batch(Root);
  batch.WriteInteger(*Current, name, value);
  if (!batch.Commit())
    throw EWriteError("Cannot write the registry value \"" + name + "\"");
}

void TRegistryBatch::CreateKey(const std::string& key)
{
  TChange c;
  c.Key = Normalize(key);
  c.KeyOnly = true;
  Changes.push_back(std::move(c));
}

void TRegistryBatch::WriteString(const std::string& key, const std::string& name,
                                 const std::string& value)
{
  TChange c;
  c.Key = Normalize(key);
  c.Name = name;
  c.Text = value;
  Changes.push_back(std::move(c));
}

void TRegistryBatch::WriteStringIfAbsent(const std::string& key, const std::string& name,
                                         const std::string& value)
{
  WriteString(key, name, value);
  Changes.back().OnlyIfAbsent = true;
}

void TRegistryBatch::WriteInteger(const std::string& key, const std::string& name, int value)
{
  TChange c;
  c.Key = Normalize(key);
  c.Name = name;
  c.IsInteger = true;
  c.Integer = value;
  Changes.push_back(std::move(c));
}

bool TRegistryBatch::Commit()
{
  // Taken out first, so the batch is empty afterwards even when the commit fails; a retry must
  // queue the changes again.
  std::vector<TChange> changes;
  changes.swap(Changes);
  try {
    // One lock and one save cover the whole batch, so other programs that take the lock see its
    // changes together. They apply in order, and of two plain writes to one name the later wins.
    HiveFile f(Root, true);
    for (const auto& c : changes) {
      EnsureKey(f.Data, c.Key);
      if (c.KeyOnly)
        continue;
      auto& values = f.Data[Lower(c.Key)].Values;
      // Checked under the exclusive lock, so a value another program has just stored is not
      // overwritten; a value written earlier in this batch counts as present too.
      if (c.OnlyIfAbsent && values.count(Lower(c.Name)) > 0)
        continue;
      Value v;
      v.IsInteger = c.IsInteger;
      v.Text = c.Text;
      v.Integer = c.Integer;
      values[Lower(c.Name)] = {c.Name, v};
    }
    f.Save();
  } catch (const Exception&) {
    return false;
  }
  return true;
}

bool IsReadableHive(const void* data, std::size_t size)
{
  // Uses the same parser as Load, so the answer matches what opening the hive would give: an empty
  // JSON object passes, an array does not.
  Hive h;
  return ParseHive(static_cast<const uint8_t*>(data), size, h);
}

} // namespace vm
