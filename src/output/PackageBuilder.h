#pragma once

// Produced files (screensavers, EXE greetings, free gifts, distribution packages): a copy of a
// template stub from the program folder, its icon and four version texts patched in place, then
// the payload, the stub length twice and the checksum trailer:
//
//   stub image (P bytes) | payload | uint32 P | uint32 P | checksum trailer
//
// The payload is the plain scene stream without preview, the packed scene stream, or the
// PackedDataStream of an embedded file. The stubs themselves are not part of this system.

#include "platform/Streams.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace vm {

class TIcon;
class TProgressFrm;
class TVistamorScene_VM;

// The stubs and their icon templates, looked up in the program folder.
inline const std::string SaverStub = "Nimbrel.ovl";
inline const std::string SaverIconTemplate = "Nimbrel_ico.ovl";
// "The <path> file is not found. You need to reinstall ..." box.
void NotFoundBox(const std::string& path);
// The size of a template stub; the box above and nothing when it cannot be opened.
std::optional<int64_t> StubFileSize(const std::string& path);
inline const std::string InstallerStub = "Parcelo.ovl";
inline const std::string InstallerIconTemplate = "Parcelo_ico.ovl";
inline const std::string GiftStub = "Postling.ovl";

// An icon template: the ICO file of a 32 x 32, 16-colour icon.
constexpr int IconTemplateSize = 766;

// A stream that stores nothing and counts what is written: how large the scene would be.
class TGetSizeStream : public TStream {
public:
  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override { return SizeReached; }
  void SetSize(int64_t newSize) override;

  int32_t PositionNow = 0;
  int32_t SizeReached = 0; // the largest position a write reached
};

// What a build takes of the main window.
struct TPackageContext {
  TVistamorScene_VM* Scene = nullptr;
  bool Modified = false;     // the document changed since the scene size was last known
  std::string ProgramFolder; // with a trailing "/"
  std::string OwnerName;     // written as "LegalCopyright"
  QWidget* Owner = nullptr;  // parent of the progress dialog
  // Runs the progress dialog the build has set up (modal); by default exec().
  std::function<void(TProgressFrm&)> RunProgress;
  // Around the build: pause the scene and put it back as it was.
  std::function<void()> StopPlayback;
  std::function<void()> ResumePlayback;
  // Free bytes where the output goes; nullopt when unknown. By default statvfs on the folder.
  std::function<std::optional<uint64_t>(const std::string& folder)> FreeSpace;
  // Appends the checksum trailer to the finished file; by default AppendChecksumTrailer.
  std::function<bool(const std::string& fileName)> AppendTrailer;
};

// The per-user folder where produced screensavers are listed ("Screen Saver List" in the user
// data folder), with a trailing "/"; created when missing.
std::string ScreenSaverListFolder();

// Free bytes of the file system holding folder (statvfs); nullopt when the query fails.
std::optional<uint64_t> FreeSpaceOf(const std::string& folder);

// Compares n + 1 bytes of pattern with buffer at index: true when all are equal.
bool MatchBytesAt(const uint8_t* pattern, const uint8_t* buffer, std::size_t index, std::size_t n);

// Produces outputPath; true when it was built. The previous file at outputPath stays as it was
// until the new one is complete. Failures show their box; a cancel shows nothing.
bool BuildOutputFile(const TPackageContext& context, const std::string& outputPath,
                     const std::string& stubName, const TIcon* icon,
                     const std::string& iconTemplateName, bool packed, TStream* embeddedStream);

// Writes icon's image over the stub's copy of the template's icon in output. True when the
// version texts may be patched next: no icon to write, or the template was read.
bool PatchStubIcon(const TPackageContext& context, const std::string& stubPath,
                   const std::string& iconTemplateName, TStream& output, const TIcon* icon);

// Writes value as 100 UTF-16 code units (blank-padded) behind the first occurrence of key in
// output. Nothing when the key is absent or its value would run past the end.
void PatchVersionString(TStream& output, const std::string& value,
                        const std::vector<uint8_t>& keyBytes);

// The bytes searched for the four version keys, in the order they are patched.
std::vector<uint8_t> VersionKeyBytes(const std::string& key, int extraZeros);

} // namespace vm
