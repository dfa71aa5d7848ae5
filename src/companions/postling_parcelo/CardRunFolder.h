#pragma once

// Each run of the stub unpacks its card into a new private folder (mode 0700) below a per-user
// folder of the stub's, never beside the stub, where another user could plant or swap the file.
//
// A run folder is in use while some process holds a shared lock on it: the stub takes the lock
// on a descriptor of the folder that the started card program inherits, so the lock lives as
// long as the card program does. A later run removes every folder nobody holds any more.

#include <string>

namespace vm {

class TCardRunFolder {
public:
  // The per-user folder that holds the run folders.
  static std::string Base();

  // Sweeps unused run folders and makes a new one; raises vm::EFOpenError when no private
  // folder can be made.
  TCardRunFolder();
  // Keeps the folder and its lock: the lock goes on to the started program.
  ~TCardRunFolder() = default;
  TCardRunFolder(const TCardRunFolder&) = delete;
  TCardRunFolder& operator=(const TCardRunFolder&) = delete;

  const std::string& Path() const { return Folder; }
  // Removes the folder with what it holds and gives up the lock (after a failed unpacking).
  void Remove();

  // Removes the run folders below base that no process holds; returns how many went.
  static int Sweep(const std::string& base);

private:
  std::string Folder;
  int LockFd = -1;
};

} // namespace vm
