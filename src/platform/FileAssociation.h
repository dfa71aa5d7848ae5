#pragma once

#include <string>
#include <vector>

namespace vm {

// The ".vmd" association, the desktop's way: a MIME type for "*.vmd" and a desktop entry that
// opens such files with the builder, both in the user's data folder ($XDG_DATA_HOME/mime and
// $XDG_DATA_HOME/applications). The extension is only claimed when nobody else has claimed it:
// another program's association is left alone.
inline const std::string VmdMimeType = "application/x-vistamor-data-file";
inline const std::string VmdMimeComment = "Vistamor File";
inline const std::string VmdGlob = "*.vmd";
inline const std::string VmdPackageFile = "vistamor-data-file.xml";
inline const std::string VmdDesktopFile = "vistamor.desktop";

enum class TAssociationResult {
  Written,        // our files were (re)written and the desktop databases refreshed
  AlreadyCurrent, // our files were there with the same contents
  OwnedByOther,   // another MIME type claims "*.vmd"; nothing was touched
  Failed,         // the files could not be written (or the program path cannot be used)
};

// Claims "*.vmd" for the program at programPath when the extension is free or already ours.
// After a change it runs update-mime-database and update-desktop-database on the user's
// folders, directly and without waiting, when they are installed.
TAssociationResult RegisterFileAssociation(const std::string& programPath);

// The MIME types that the user's and the system's compiled MIME databases map glob to
// (compared without regard to case), in the order found.
std::vector<std::string> MimeTypesForGlob(const std::string& glob);

// The Exec line of the desktop entry for a program path, quoted and escaped as desktop entries
// require; "" when the path holds a control character and cannot be written at all.
std::string DesktopExecLine(const std::string& programPath);

} // namespace vm
