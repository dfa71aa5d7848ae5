#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace vm {

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

// A byte stream with the calls the scene engine uses. Multi-byte values are little-endian.
// Read/Write move what they can and return the count; the *Buffer forms and the typed readers
// raise EReadError/EWriteError when the full count does not move, so a truncated file surfaces
// as an exception at the first short read instead of as garbage.
class TStream {
public:
  virtual ~TStream() = default;

  virtual int64_t Read(void* buffer, int64_t count) = 0;
  virtual int64_t Write(const void* buffer, int64_t count) = 0;
  virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
  virtual int64_t Size();
  virtual void SetSize(int64_t newSize) = 0;

  int64_t Position() { return Seek(0, TSeekOrigin::soCurrent); }
  void SetPosition(int64_t pos) { Seek(pos, TSeekOrigin::soBeginning); }
  // Bytes between the position and the end; what a reader checks a count against.
  int64_t Remaining();

  void ReadBuffer(void* buffer, int64_t count);
  void WriteBuffer(const void* buffer, int64_t count);
  // Copies count bytes from source's position (count 0: all of source from its start).
  int64_t CopyFrom(TStream& source, int64_t count);

  uint8_t ReadByte();
  int16_t ReadInt16();
  uint16_t ReadUInt16();
  int32_t ReadInt32();
  uint32_t ReadUInt32();
  int64_t ReadInt64();
  void WriteByte(uint8_t v);
  void WriteInt16(int16_t v);
  void WriteUInt16(uint16_t v);
  void WriteInt32(int32_t v);
  void WriteUInt32(uint32_t v);
  void WriteInt64(int64_t v);

  // A ShortString: one length byte n, then n Windows-1252 characters. In memory: UTF-8.
  std::string ReadShortString();
  // Texts over 255 stored characters are cut.
  void WriteShortString(const std::string& utf8);

  std::vector<uint8_t> ReadBytes(int64_t count);
};

// A growable stream in memory.
class TMemoryStream : public TStream {
public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::vector<uint8_t> bytes) : Data(std::move(bytes)) {}

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override { return static_cast<int64_t>(Data.size()); }
  void SetSize(int64_t newSize) override;

  void Clear();
  uint8_t* Memory() { return Data.data(); }
  const uint8_t* Memory() const { return Data.data(); }
  const std::vector<uint8_t>& Bytes() const { return Data; }
  std::vector<uint8_t> TakeBytes();

  void LoadFromStream(TStream& source);
  void SaveToStream(TStream& dest);
  void LoadFromFile(const std::string& fileName);
  void SaveToFile(const std::string& fileName);

private:
  std::vector<uint8_t> Data;
  int64_t Pos = 0;
};

// A stream over a read-only view of bytes it does not own.
class TReadOnlyMemoryStream : public TStream {
public:
  TReadOnlyMemoryStream(const void* data, int64_t size)
      : Data(static_cast<const uint8_t*>(data)), Len(size)
  {
  }
  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override { return Len; }
  void SetSize(int64_t newSize) override;

private:
  const uint8_t* Data;
  int64_t Len;
  int64_t Pos = 0;
};

// File open modes of the framework's file stream.
enum TFileMode : unsigned {
  fmOpenRead = 0x0000,
  fmOpenWrite = 0x0001,
  fmOpenReadWrite = 0x0002,
  fmCreate = 0xFF00,
  // Sharing flags are accepted for the callers' sake; on this platform files are not locked
  // against other readers.
  fmShareExclusive = 0x0010,
  fmShareDenyWrite = 0x0020,
  fmShareDenyNone = 0x0040,
};

class TFileStream : public TStream {
public:
  // Raises EFOpenError "Cannot open file \"<name>\"." / "Cannot create file \"<name>\"."
  TFileStream(const std::string& fileName, unsigned mode);
  ~TFileStream() override;
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  void SetSize(int64_t newSize) override;

  const std::string& FileName() const { return Name; }

private:
  std::string Name;
  int Fd = -1;
};

bool FileExists(const std::string& fileName);
int64_t FileSizeOf(const std::string& fileName); // -1 when it cannot be read
// Raises EFOpenError, also for what is not a regular file (a FIFO, a device, a folder).
std::vector<uint8_t> ReadWholeFile(const std::string& fileName);
// Writes through a temporary file beside the target and renames it into place, so a failed
// write never harms the file it replaces; the folder is synced after the rename. A symbolic
// link is followed: the file it points to is replaced. The new file gets the replaced file's
// permissions (a new file: 0666 less the umask) unless mode (>= 0) says otherwise.
// Raises EWriteError.
void WriteWholeFileAtomic(const std::string& fileName, const void* data, int64_t size,
                          int mode = -1);
// The same in two steps, for a writer that streams into the new file: CreateFileBeside makes
// a new, empty file beside fileName (created exclusively, never an existing file) and returns
// its name; ReplaceFileBy puts the complete file in fileName's place in one rename, with the
// replaced file's permissions (or its own with keepOwnMode). Both raise EWriteError; a new file
// that could not be put in place is removed.
std::string CreateFileBeside(const std::string& fileName);
void ReplaceFileBy(const std::string& fileName, const std::string& newFile,
                   bool keepOwnMode = false);

} // namespace vm
