#pragma once

#include <string>

namespace vm {

// What the programs call "the system temporary folder": a private per-user root (mode 0700,
// owned by the user, under $XDG_RUNTIME_DIR or else the system temporary folder) holding one
// subfolder per running process. Files are created there exclusively, so no other user can
// plant or swap them.
namespace TempFolder {

// The running process's own folder (created on first use), without a trailing separator.
// Raises vm::EFOpenError when no private folder can be made.
std::string Path();

// The per-user root that holds the per-process folders.
std::string Root();

// Creates a new empty file in Path() whose name is prefix + a unique part + suffix, opened
// exclusively; returns its full path.
std::string CreateUniqueFile(const std::string& prefix, const std::string& suffix);

// Removes the folders of processes that are gone (leftovers of earlier runs); the folders of
// running processes stay. Returns how many folders were removed.
int SweepLeftovers();

// Makes dir (mode 0700) or accepts an existing one only when it is a real folder of this user
// that nobody else can enter (its mode is tightened when needed).
bool MakePrivateFolder(const std::string& dir);

// Tests point the root elsewhere ("" restores the default).
void SetRootForTests(const std::string& root);

} // namespace TempFolder

// The last path component of a name that came from a file or the network, with both "\" and
// "/" taken as separators; "" when nothing usable is left ("." and ".." are not usable).
std::string SafeFileName(const std::string& storedName);

} // namespace vm
