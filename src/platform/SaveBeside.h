#pragma once

#include <string>

namespace vm {

// Saving over a file through a new file beside it (CreateFileBeside, Streams.h), the pieces
// that a document save needs on top of that.

// Puts the complete newFile in fileName's place in one rename, as ReplaceFileBy does; with a
// backupName (beside the replaced file), the replaced file itself becomes that backup just
// before the rename: a hard link renamed over the older backup, or where the file system has
// no hard links, a rename of the file. When neither works the older backup stays. Raises
// EWriteError; a new file that could not be put in place is removed.
void ReplaceFileKeepingBackup(const std::string& fileName, const std::string& newFile,
                              const std::string& backupName);
// The file that a write of fileName replaces: a symbolic link is followed to what it names.
std::string ResolveSaveTarget(const std::string& fileName);
std::string FolderOfFile(const std::string& fileName); // "." for a bare name
// Removes, from folder, the temporary files that the writers of Streams.h left behind when
// their process was killed: only this user's, of processes of this machine that are gone,
// never a file a running process may still be writing. Returns how many were removed.
int SweepStaleTemporaries(const std::string& folder);

} // namespace vm
