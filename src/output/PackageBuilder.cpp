/*
 * Builds an output file by copying a program stub, patching its icon and version texts, and
 * appending a payload and trailer. BuildOutputFile drives the rest: it checks the stub and the
 * free space, works in a file of its own next to the target, and moves that into place as the last
 * step. The patch functions search for known bytes and overwrite them in place, so the stub keeps
 * its length and the payload offset stays valid. The payload goes through the progress dialog or
 * straight from the scene, and the shared CancelRequested flag tells afterwards whether it was
 * stopped.
 */
#include "output/PackageBuilder.h"

#include "controls/BusyCursor.h"
#include "engine/Scene.h"
#include "engine/codecs/Cancel.h"
#include "engine/utils/Checksum.h"
#include "engine/utils/Utils.h"
#include "output/IconFromBitmap.h"
#include "output/ProgressFrm.h"
#include "platform/DataFolders.h"
#include "platform/Exceptions.h"
#include "platform/Graphics.h"
#include "platform/MessageBox.h"

#include <QString>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <sys/statvfs.h>

namespace vm {

namespace {

const char* const WriteFailureText = "An error occured during writing to the file.";
// The product the missing-file box asks to reinstall.
const char* const ReinstallProduct = "Vistamor";


// Gives a folder that can be queried in every case: "a/b.scr" gives "a", "/b.scr" gives "/" and a
// bare "b.scr" gives ".".
std::string FolderOfPath(const std::string& path)
{
  const auto slash = path.rfind('/');
  if (slash == std::string::npos)
    return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Leaves the position at the end of the stream, so a caller that writes next has to set it first.
std::vector<uint8_t> ReadAll(TStream& s)
{
  s.SetPosition(0);
  return s.ReadBytes(s.Size());
}

// Removes the build's own file unless it was handed over.
struct TOwnFile {
  // An empty path means there is nothing to remove: either no file was made yet or it has been
  // handed over.
  std::string Path;
  ~TOwnFile()
  {
    if (!Path.empty()) {
      // The error code overload keeps the destructor from throwing while another exception may be
      // on its way.
      std::error_code ec;
      std::filesystem::remove(Path, ec);
    }
  }
};

} // namespace

void NotFoundBox(const std::string& path)
{
  MessageBox("The " + path + " file is not found.\r\rYou need to reinstall " +
                 std::string(ReinstallProduct) + ".",
             "Error", MB_OK | MB_ICONERROR);
}

std::optional<int64_t> StubFileSize(const std::string& path)
{
  // The stub is opened, not just looked up, so one that exists but cannot be read is reported
  // here, before any output is made.
  try {
    TFileStream stub(path, fmOpenRead | fmShareDenyNone);
    return stub.Size();
  } catch (const std::exception&) {
    NotFoundBox(path);
    return std::nullopt;
  }
}

// ---- TGetSizeStream -------------------------------------------------------------------------

int64_t TGetSizeStream::Read(void*, int64_t)
{
  return 0;
}

int64_t TGetSizeStream::Write(const void*, int64_t count)
{
  // After a wrap the position stays negative, so further writes fail here too until a Seek sets a
  // new position.
  if (PositionNow < 0 || count < 0)
    return 0;
  // The position is a 32-bit counter: a write past its range wraps and counts as failed.
  PositionNow = static_cast<int32_t>(static_cast<uint32_t>(PositionNow) +
                                     static_cast<uint32_t>(static_cast<uint64_t>(count)));
  if (PositionNow <= 0)
    return 0;
  // A rewrite of earlier bytes does not shrink the size: after 100 bytes, a seek to 10 and a write
  // of 4, the position is 14 and the size still 100.
  SizeReached = std::max(SizeReached, PositionNow);
  return count;
}

// Moves the position without touching SizeReached, so seeking past the end adds nothing to the
// size until something is written there. Offsets are cut to 32 bits to match the counter.
int64_t TGetSizeStream::Seek(int64_t offset, TSeekOrigin origin)
{
  const auto off = static_cast<int32_t>(offset);
  switch (origin) {
  case TSeekOrigin::soBeginning:
    PositionNow = off;
    break;
  case TSeekOrigin::soCurrent:
    PositionNow =
        static_cast<int32_t>(static_cast<uint32_t>(PositionNow) + static_cast<uint32_t>(off));
    break;
  case TSeekOrigin::soEnd:
    PositionNow =
        static_cast<int32_t>(static_cast<uint32_t>(SizeReached) + static_cast<uint32_t>(off));
    break;
  }
  return PositionNow;
}

void TGetSizeStream::SetSize(int64_t)
{
  throw EWriteError("Stream write error");
}

// ---- Patching ------------------------------------------------------------------------------

std::string ScreenSaverListFolder()
{
  const std::string folder = UserDataFolder() + "Screen Saver List/";
  std::error_code ec;
  // A failure to create the folder is not raised; the path is returned all the same and the caller
  // meets the error when it uses it.
  std::filesystem::create_directories(folder, ec);
  return folder;
}

std::optional<uint64_t> FreeSpaceOf(const std::string& folder)
{
  struct statvfs st {};
  if (::statvfs(folder.c_str(), &st) != 0)
    return std::nullopt;
  // f_bavail counts the blocks open to ordinary users, in units of f_frsize; the cast makes the
  // product 64 bits wide.
  return static_cast<uint64_t>(st.f_bavail) * st.f_frsize;
}

bool MatchBytesAt(const uint8_t* pattern, const uint8_t* buffer, std::size_t index, std::size_t n)
{
  // No bounds are checked, so the caller must make sure that buffer holds index + n + 1 bytes. For
  // a whole key of k bytes it passes k - 1.
  return std::equal(pattern, pattern + n + 1, buffer + index);
}

// Widens an ASCII key to UTF-16 with its terminator. The extra zeros are the padding that brings
// the value to a 32-bit boundary after the entry's 6-byte header: "Comments" gives 6 + 18 = 24 and
// needs none, "CompanyName" gives 6 + 24 = 30 and needs 2.
std::vector<uint8_t> VersionKeyBytes(const std::string& key, int extraZeros)
{
  std::vector<uint8_t> bytes;
  for (const char c : key) {
    bytes.push_back(static_cast<uint8_t>(c));
    bytes.push_back(0);
  }
  bytes.insert(bytes.end(), static_cast<std::size_t>(2 + extraZeros), 0);
  return bytes;
}

namespace {

// The icon patch itself; raises when the stub cannot be read or the output written.
bool WriteStubIcon(const TPackageContext& context, const std::string& stubPath,
                   const std::string& iconTemplateName, TStream& output, const TIcon& icon)
{
  const std::vector<uint8_t> stub = ReadWholeFile(stubPath);
  const std::string templatePath = context.ProgramFolder + iconTemplateName;
  std::vector<uint8_t> iconTemplate;
  // A template that cannot be opened leaves the vector empty, so it ends in the same size check as
  // a short one.
  try {
    TFileStream in(templatePath, fmOpenRead | fmShareDenyNone);
    if (in.Size() >= IconTemplateSize)
      iconTemplate = in.ReadBytes(IconTemplateSize);
  } catch (const std::exception&) {
  }
  // A template too short to hold the whole icon counts as missing.
  if (iconTemplate.size() != IconTemplateSize) {
    NotFoundBox(templatePath);
    return false;
  }
  // Only a 32 x 32 icon has the template's layout; any other leaves the stub's own.
  if (icon.Image.width() != 32 || icon.Image.height() != 32)
    return true;
  // The new icon is written in the template's format, so that byte n of one matches byte n of the
  // other and the same offsets serve for both.
  TMemoryStream written;
  WriteIconToStream(written, icon, 16);
  const std::vector<uint8_t> newIcon = written.TakeBytes();

  // The stub carries the template's image from its bitmap header on; bytes 43 to 758 find it.
  constexpr std::size_t First = 43, Length = 758 - 43 + 1;
  if (stub.size() < Length + 4)
    return true;
  // The check above keeps this unsigned subtraction from wrapping. At the last position 720 bytes
  // remain, enough for the 716 compared and for the shorter write of 719; the full write takes
  // 723.
  const std::size_t last = stub.size() - 720;
  for (std::size_t at = 0; at <= last; ++at) {
    if (!MatchBytesAt(iconTemplate.data() + First, stub.data(), at, Length - 1))
      continue;
    // The image ends with the mask's top row (bytes 762 to 765): written too where the stub
    // holds it, else the part up to 761 as the stub's layout allows.
    const std::size_t count =
        at + (IconTemplateSize - First) <= stub.size() ? IconTemplateSize - First : 761 - First + 1;
    // The match was found in the stub's file, so the stub's bytes are laid down from position 0 to
    // make the same offset hold in output. This overwrites earlier patches, which is why the icon
    // has to come before the version texts.
    output.SetPosition(0);
    output.WriteBuffer(stub.data(), static_cast<int64_t>(stub.size()));
    output.SetPosition(static_cast<int64_t>(at));
    output.WriteBuffer(newIcon.data() + First, static_cast<int64_t>(count));
    break;
  }
  return true;
}

} // namespace

bool PatchStubIcon(const TPackageContext& context, const std::string& stubPath,
                   const std::string& iconTemplateName, TStream& output, const TIcon* icon)
{
  // Having no icon counts as success and does not even need the template, so the version texts are
  // still patched.
  if (!icon || icon->Empty())
    return true;
  try {
    return WriteStubIcon(context, stubPath, iconTemplateName, output, *icon);
  } catch (...) {
    // The output keeps what the patch reached; the build goes on without the other patches.
    return false;
  }
}

void PatchVersionString(TStream& output, const std::string& value,
                        const std::vector<uint8_t>& keyBytes)
{
  // In bytes: 100 UTF-16 code units of two bytes, low byte first. Longer values are cut there.
  constexpr std::size_t ValueBytes = 200;
  try {
    const std::vector<uint8_t> file = ReadAll(output);
    std::vector<uint8_t> text;
    const std::u16string units = QString::fromStdString(value).toStdU16String();
    for (std::size_t i = 0; i < units.size() && i < ValueBytes / 2; ++i) {
      text.push_back(static_cast<uint8_t>(units[i]));
      text.push_back(static_cast<uint8_t>(units[i] >> 8));
    }
    // Blanks cover what the stub held before: "Acme" takes 8 bytes and 96 blanks fill the other
    // 192. An empty value becomes 100 blanks.
    while (text.size() < ValueBytes) {
      text.push_back(' ');
      text.push_back(0);
    }
    const std::size_t k = keyBytes.size();
    // An empty key would make k - 1 wrap in the comparison below.
    if (k == 0 || file.size() < k + ValueBytes)
      return;
    // Only where the whole value fits inside the file.
    for (std::size_t j = 0; j + k + ValueBytes <= file.size(); ++j) {
      if (MatchBytesAt(keyBytes.data(), file.data(), j, k - 1)) {
        output.SetPosition(static_cast<int64_t>(j + k));
        output.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
        return;
      }
    }
  } catch (...) {
    // A patch that cannot be made leaves the stub's text.
  }
}

// ---- The build -----------------------------------------------------------------------------

bool BuildOutputFile(const TPackageContext& context, const std::string& outputPath,
                     const std::string& stubName, const TIcon* icon,
                     const std::string& iconTemplateName, bool packed, TStream* embeddedStream)
{
  TVistamorScene_VM& scene = *context.Scene;
  if (context.StopPlayback)
    context.StopPlayback();
  // Resumes playback on every way out, early returns included. Declared before the output file's
  // guard, it is destroyed after it, so the unfinished file is gone before the scene plays again.
  struct TResume {
    const TPackageContext& Context;
    ~TResume()
    {
      if (Context.ResumePlayback)
        Context.ResumePlayback();
    }
  } resume{context};

  const std::string folder = FolderOfPath(outputPath);
  const std::optional<uint64_t> freeSpace =
      context.FreeSpace ? context.FreeSpace(folder) : FreeSpaceOf(folder);

  const std::string stubPath = context.ProgramFolder + stubName;
  const std::optional<int64_t> stubSize = StubFileSize(stubPath);
  if (!stubSize)
    return false;

  // A dry run into the counting stream, made for the sake of BodySize, which is read just below.
  if (scene.BodySize == 0 || context.Modified) {
    TGetSizeStream counter;
    scene.SaveToStream(counter, 0, 1024);
  }
  const int64_t required = *stubSize + scene.BodySize;
  if (freeSpace && *freeSpace > 0 && *freeSpace < static_cast<uint64_t>(required)) {
    // FormatByteSize takes a 32-bit number, so larger amounts are shown as INT32_MAX bytes instead
    // of wrapping to a negative size.
    const auto shown = [](uint64_t n) {
      return FormatByteSize(static_cast<int32_t>(std::min<uint64_t>(n, INT32_MAX)));
    };
    MessageBox("There is no room on drive " + folder + "\r\rSpace available: " + shown(*freeSpace) +
                   "\r\rSpace required: " + shown(static_cast<uint64_t>(required)),
               "Error writing to " + outputPath, MB_OK | MB_ICONERROR);
  }

  // Declared outside the try block, so the path is still known, and the file removed, when an
  // exception or a return ends the build.
  TOwnFile own;
  try {
    own.Path = CreateFileBeside(outputPath);
    {
      // The inner scope closes this exclusive stream before the trailer is appended and the file
      // replaced, both of which work by file name.
      TFileStream out(own.Path, fmOpenReadWrite | fmShareExclusive);
      {
        TFileStream stub(stubPath, fmOpenRead | fmShareDenyNone);
        out.CopyFrom(stub, 0);
      }
      // A stub installed executable gives an executable output.
      std::filesystem::permissions(own.Path, std::filesystem::status(stubPath).permissions());

      // With no template name both kinds of patch are skipped; when the icon patch returns false,
      // the texts are skipped but the build goes on.
      if (!iconTemplateName.empty() &&
          PatchStubIcon(context, stubPath, iconTemplateName, out, icon)) {
        PatchVersionString(out, context.OwnerName, VersionKeyBytes("LegalCopyright", 0));
        PatchVersionString(out, scene.Comments, VersionKeyBytes("Comments", 0));
        PatchVersionString(out, scene.CompanyName, VersionKeyBytes("CompanyName", 2));
        PatchVersionString(out, scene.LegalTrademarks, VersionKeyBytes("LegalTrademarks", 2));
      }

      // The patches moved the position, hence the seek. They did not change the length, so this is
      // the stub's size.
      const int64_t payloadOffset = out.Seek(0, TSeekOrigin::soEnd);
      // Cleared for both branches, as the direct write has no dialog to reset a flag left by an
      // earlier job.
      CancelRequested = 0;
      bool sceneWritten = false;
      if (embeddedStream || packed) {
        TProgressFrm dlg(context.Owner);
        dlg.Mode = 1;
        dlg.PackData = packed ? 1 : 0;
        dlg.TargetStream = &out;
        dlg.SourceStream = embeddedStream;
        dlg.Scene = &scene;
        // The scene's Failed flag counts only if the scene itself was written here; with an
        // embedded stream it says nothing about this build.
        sceneWritten = embeddedStream == nullptr;
        if (context.RunProgress)
          context.RunProgress(dlg);
        else
          dlg.exec();
      } else {
        TBusyCursor busy;
        const uint8_t writePreview = scene.WritePreview;
        scene.WritePreview = 0;
        scene.SaveToStream(out, 0, PackedBlockSize);
        scene.WritePreview = writePreview;
        sceneWritten = true;
      }
      // A cancel or a writer's failure has been reported (or asked for): nothing more to say.
      if (CancelRequested || (sceneWritten && scene.Failed))
        return false;
      out.Seek(0, TSeekOrigin::soEnd);
      // With a stub of 300000 bytes and a payload of 50000, both numbers are 300000 and stand at
      // 350000 and 350004, just before the trailer.
      out.WriteUInt32(static_cast<uint32_t>(payloadOffset));
      out.WriteUInt32(static_cast<uint32_t>(payloadOffset));
    }
    if (!(context.AppendTrailer ? context.AppendTrailer(own.Path)
                                : AppendChecksumTrailer(own.Path))) {
      MessageBox(WriteFailureText, "Error", MB_OK | MB_ICONERROR);
      return false;
    }
    ReplaceFileBy(outputPath, own.Path, true);
    // Cleared only after the replacement succeeded; if that throws, the path is still set and the
    // unfinished file is removed.
    own.Path.clear();
    return true;
  } catch (const std::exception&) {
    MessageBox(WriteFailureText, "Error", MB_OK | MB_ICONERROR);
    return false;
  }
}

} // namespace vm
