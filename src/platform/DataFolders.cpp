/*
 * Finds the folder for a kind of document, preferring one beside the program and falling back to
 * the user's data folder. The program's place comes from the running executable unless an override
 * is set, and this override is shared by all later calls. DataFolder looks at the disk anew on
 * each call, so its answer can change when permissions do.
 */
#include "platform/DataFolders.h"

#include <QStandardPaths>
#include <filesystem>
#include <unistd.h>

namespace vm {

namespace {

std::string ProgramFolderOverride;

std::string WithSlash(std::string path)
{
  if (!path.empty() && path.back() != '/')
    path += '/';
  return path;
}

bool IsWritableFolder(const std::string& path)
{
  std::error_code ec;
  // Creating files in a folder takes both write and search permission. The error code overload
  // reports a failed lookup as false instead of throwing.
  return std::filesystem::is_directory(path, ec) && ::access(path.c_str(), W_OK | X_OK) == 0;
}

// Creates the folder (and its parents); true when it is there and writable afterwards.
bool MakeFolder(const std::string& path)
{
  std::error_code ec;
  // The error is ignored because the check below decides, also for a folder that already existed.
  std::filesystem::create_directories(path, ec);
  return IsWritableFolder(path);
}

} // namespace

std::string DataFolderName(TDataFolder kind)
{
  switch (kind) {
  case TDataFolder::Animations:
    return "Animations";
  case TDataFolder::ScreenSavers:
    return "Screen Savers";
  case TDataFolder::Greetings:
    return "Greetings";
  case TDataFolder::Sounds:
    return "Sounds";
  case TDataFolder::Pictures:
    return "Pictures";
  case TDataFolder::Reports:
    return "Reports";
  }
  return {};
}

std::string ProgramPath()
{
  std::error_code ec;
  const auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : path.string();
}

std::string ProgramFolder()
{
  if (!ProgramFolderOverride.empty())
    return WithSlash(ProgramFolderOverride);
  const std::string path = ProgramPath();
  const auto cut = path.rfind('/');
  // The slash is kept: "/opt/app/run" gives "/opt/app/". An unreadable link leaves an empty path
  // and so "./".
  return cut == std::string::npos ? std::string("./") : path.substr(0, cut + 1);
}

std::string UserDataFolder()
{
  std::string base =
      QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString();
  if (base.empty()) // no home folder at all: the temporary folder is the last resort
    base = std::filesystem::temp_directory_path().string();
  return WithSlash(base) + "vistamor/";
}

std::string DataFolder(TDataFolder kind)
{
  const std::string name = DataFolderName(kind);
  const std::string program = ProgramFolder();
  const std::string beside = program + name;
  if (IsWritableFolder(beside))
    return beside + "/";
  // Testing the program folder first avoids a creation attempt that must fail.
  if (IsWritableFolder(program) && MakeFolder(beside))
    return beside + "/";
  const std::string user = UserDataFolder() + name;
  MakeFolder(user);
  return user + "/";
}

void SetProgramFolderForTests(const std::string& folder)
{
  ProgramFolderOverride = folder;
}

} // namespace vm
