/*
 * Claims a file pattern for a program inside the user's data folder, in the freedesktop layout.
 * Registration first searches the compiled globs files for a rival type, then writes a MIME
 * package and a desktop entry, and starts each database tool only when its file changed. Reads
 * that fail count as no content, so an unreadable database names no rival and an unreadable file
 * of ours is written again.
 */
#include "platform/FileAssociation.h"

#include "platform/Exceptions.h"
#include "platform/Shell.h"
#include "platform/Streams.h"

#include <QStandardPaths>
#include <QStringList>
#include <algorithm>
#include <filesystem>

namespace vm {

namespace {

// A compiled globs file of a sane install is a few hundred kilobytes; anything far larger is
// not read.
constexpr int64_t MaxGlobsFileSize = 8 * 1024 * 1024;

std::string Lower(std::string s)
{
  // Goes through unsigned char because std::tolower is undefined for negative char values.
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// Keeps empty fields and returns at least one: "50:a/b:*.x" gives three, "a:" gives "a" and "",
// and a line without a colon comes back whole.
std::vector<std::string> SplitFields(const std::string& line)
{
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t colon = line.find(':', start);
    out.push_back(
        line.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
    if (colon == std::string::npos)
      return out;
    start = colon + 1;
  }
}

// Lines of "globs2" are "weight:type:glob[:flags]", of the older "globs" "type:glob".
void CollectFromGlobsFile(const std::string& path, bool withWeight, const std::string& glob,
                          std::vector<std::string>& types)
{
  const int64_t size = FileSizeOf(path);
  if (size <= 0 || size > MaxGlobsFileSize)
    return;
  std::vector<uint8_t> bytes;
  try {
    bytes = ReadWholeFile(path);
  } catch (const Exception&) {
    return;
  }
  const std::string text(bytes.begin(), bytes.end());
  const std::string wanted = Lower(glob);
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos)
      end = text.size();
    const std::string line = text.substr(pos, end - pos);
    // Steps past the newline; after a last line without one this lies beyond the text and ends the
    // loop.
    pos = end + 1;
    if (line.empty() || line[0] == '#')
      continue;
    const auto fields = SplitFields(line);
    // A leading weight moves type and glob one place to the right, so such a line needs three
    // fields and an older one two. Trailing flags are not looked at.
    const std::size_t typeAt = withWeight ? 1 : 0;
    if (fields.size() < typeAt + 2)
      continue;
    const std::string& type = fields[typeAt];
    // types collects over several folders, so a type found in an earlier file is not added again
    // and keeps its first place.
    if (Lower(fields[typeAt + 1]) == wanted && !type.empty() &&
        std::find(types.begin(), types.end(), type) == types.end())
      types.push_back(type);
  }
}

std::string UserDataHome()
{
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString();
}

// Works character by character, so the '&' that an escape brings in is not escaped again.
std::string XmlEscape(const std::string& text)
{
  std::string out;
  for (char c : text) {
    switch (c) {
    case '&':
      out += "&amp;";
      break;
    case '<':
      out += "&lt;";
      break;
    case '>':
      out += "&gt;";
      break;
    case '"':
      out += "&quot;";
      break;
    default:
      out += c;
    }
  }
  return out;
}

// The source that update-mime-database compiles into the globs files. Once it has run,
// MimeTypesForGlob reports our own type too, which RegisterFileAssociation has to let through.
std::string PackageText()
{
  std::string t = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  t += "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
  t += "  <mime-type type=\"" + XmlEscape(VmdMimeType) + "\">\n";
  t += "    <comment>" + XmlEscape(VmdMimeComment) + "</comment>\n";
  t += "    <glob pattern=\"" + XmlEscape(VmdGlob) + "\"/>\n";
  t += "  </mime-type>\n";
  t += "</mime-info>\n";
  return t;
}

// execLine goes in as it stands, so it must already be quoted and escaped by DesktopExecLine.
std::string DesktopText(const std::string& execLine)
{
  std::string t = "[Desktop Entry]\nType=Application\nName=Vistamor\n";
  t += "Exec=" + execLine + "\n";
  t += "MimeType=" + VmdMimeType + ";\n";
  // NoDisplay: the entry serves the association only, it adds nothing to the menus.
  t += "Terminal=false\nNoDisplay=true\n";
  return t;
}

std::string ReadSmallFile(const std::string& path)
{
  const int64_t size = FileSizeOf(path);
  if (size <= 0 || size > 65536)
    return {};
  try {
    const auto bytes = ReadWholeFile(path);
    return std::string(bytes.begin(), bytes.end());
  } catch (const Exception&) {
    return {};
  }
}

// Writes the file when its contents differ; true when something was written.
bool WriteIfChanged(const std::string& path, const std::string& text, bool& failed)
{
  if (ReadSmallFile(path) == text)
    return false;
  // The error code only keeps this call from throwing; the write below decides about success.
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  try {
    WriteWholeFileAtomic(path, text.data(), static_cast<int64_t>(text.size()));
  } catch (const Exception&) {
    failed = true;
    return false;
  }
  return true;
}

// Does nothing when the tool is not installed; the files already written stay.
void RunTool(const char* tool, const std::string& folder)
{
  const QString exe = QStandardPaths::findExecutable(QString::fromLatin1(tool));
  if (!exe.isEmpty())
    ShellStartDetached(exe.toStdString(), {folder});
}

} // namespace

std::vector<std::string> MimeTypesForGlob(const std::string& glob)
{
  std::vector<std::string> types;
  const QStringList dirs = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
  for (const QString& d : dirs) {
    const std::string mime = d.toStdString() + "/mime/";
    if (FileExists(mime + "globs2"))
      CollectFromGlobsFile(mime + "globs2", true, glob, types);
    else
      CollectFromGlobsFile(mime + "globs", false, glob, types);
  }
  return types;
}

std::string DesktopExecLine(const std::string& programPath)
{
  // First the quoting of one argument of the Exec key: a backslash before '"', '`', '$' and
  // '\\', and '%' doubled so that it is no field code; then the escaping of the entry's
  // string values, which doubles every backslash once more.
  std::string argument;
  for (char c : programPath) {
    // A line break in the path would end the Exec key early, so such a path is refused as a whole.
    if (static_cast<unsigned char>(c) < 32 || c == 127)
      return {};
    if (c == '"' || c == '`' || c == '$' || c == '\\')
      argument += '\\';
    else if (c == '%')
      argument += '%';
    argument += c;
  }
  // The second escaping: '$' became \$ above and becomes \\$ here, and one backslash of the path
  // ends up as four. The %f stays outside the quotes, where it is the field code for the opened
  // file.
  std::string value = "\"";
  for (char c : argument)
    value += c == '\\' ? std::string("\\\\") : std::string(1, c);
  return value + "\" %f";
}

TAssociationResult RegisterFileAssociation(const std::string& programPath)
{
  // Looked up before anything is written, so a claimed extension leaves no trace of ours.
  for (const auto& type : MimeTypesForGlob(VmdGlob))
    if (Lower(type) != Lower(VmdMimeType))
      return TAssociationResult::OwnedByOther;

  const std::string exec = DesktopExecLine(programPath);
  const std::string home = UserDataHome();
  // An empty path needs its own test, because DesktopExecLine turns it into a pair of quotes and
  // not into "".
  if (exec.empty() || programPath.empty() || home.empty())
    return TAssociationResult::Failed;

  // Shared by both writes: after a failed first one the second is still tried, and its tool still
  // runs.
  bool failed = false;
  const bool mimeChanged =
      WriteIfChanged(home + "/mime/packages/" + VmdPackageFile, PackageText(), failed);
  const bool desktopChanged =
      WriteIfChanged(home + "/applications/" + VmdDesktopFile, DesktopText(exec), failed);
  if (mimeChanged)
    RunTool("update-mime-database", home + "/mime");
  if (desktopChanged)
    RunTool("update-desktop-database", home + "/applications");
  if (failed)
    return TAssociationResult::Failed;
  return mimeChanged || desktopChanged ? TAssociationResult::Written
                                       : TAssociationResult::AlreadyCurrent;
}

} // namespace vm
