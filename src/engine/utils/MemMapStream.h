#pragma once

#include "platform/Exceptions.h"
#include "platform/Streams.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vm {

// Raised with one of the seven texts of the file mapping.
class EMemoryMapError : public Exception {
public:
  using Exception::Exception;
};

// A block of memory.
class TCustomMemory {
public:
  TCustomMemory() = default;
  virtual ~TCustomMemory() = default;
  TCustomMemory(const TCustomMemory&) = delete;
  TCustomMemory& operator=(const TCustomMemory&) = delete;

  virtual bool Commit(void* address, int32_t offset);
  void* Memory() const { return FMemory; }

protected:
  void* FMemory = nullptr;
};

class TMemory : public TCustomMemory {};

// Memory of a known size that may be reserved page by page. Nothing in the programs reserves
// memory this way; the check is kept for the class's sake.
class THandleVirtualMemory : public TMemory {
public:
  bool Commit(void* address, int32_t offset) override;
  int32_t BlockSize() const { return FBlockSize; }

protected:
  int32_t FBlockSize = 0;
  bool FReserved = false;
};

// A named shared memory block or a file, with one mapped view.
class TFileMapping : public THandleVirtualMemory {
public:
  TFileMapping();
  ~TFileMapping() override;

  std::string FileName; // empty: an unnamed block in memory
  std::string MapName;
  uint8_t Writable = 0;
  uint8_t CopyOnWrite = 0;
  uint8_t Reserve = 0;
  int32_t Size = 0;       // for a file: 0 = the file's size
  int32_t ViewLength = 0; // 0 or less: the whole size
  int32_t ViewOffset = 0;
  int32_t Granularity = 4096;

  // Maps a new view: a file, or a new block of MapName created exclusively.
  void CreateMapping();
  // Maps a read-only view of the live block of MapName; false when there is none.
  bool OpenExisting();
  void Update();
  void Close();
  int32_t RoundToGranularity(int32_t size) const;

  bool Mapped() const { return FMapped != 0; }
  void* ViewAddress() const { return FViewAddress; }
  int32_t MappedSize() const { return FMappedSize; }
  int32_t MappedViewLength() const { return FMappedViewLength; }
  int32_t MappedViewOffset() const { return FMappedViewOffset; }
  bool MappedWritable() const { return FMappedWritable; }

private:
  void MapTheView(bool writable, int32_t size);
  void CloseHandles();

  uint8_t FMapped = 0;
  int FFileHandle = -1;
  int FMappingHandle = -1;
  bool FCreatedObject = false; // this mapping made the named block and removes it at close
  bool FMappedWritable = false;
  void* FViewAddress = nullptr;
  int32_t FMappedSize = 0;
  int32_t FMappedViewLength = 0;
  int32_t FMappedViewOffset = 0;
};

// A memory stream whose memory is the view of a TFileMapping. Writes never go past the view,
// and a read-only view takes no writes.
class TMemMapStream : public TStream {
public:
  TMemMapStream(const std::string& fileName, const std::string& mapName, int32_t size);
  ~TMemMapStream() override;
  TMemMapStream(const TMemMapStream&) = delete;
  TMemMapStream& operator=(const TMemMapStream&) = delete;

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override { return FSize; }
  void SetSize(int64_t newSize) override;

  void* Memory() const { return FMemory; }
  TFileMapping& Mapping() { return *FMapping; }

protected:
  void* Realloc(int64_t& newCapacity);

private:
  std::unique_ptr<TFileMapping> FMapping;
  void* FMemory = nullptr;
  int64_t FSize = 0;
  int64_t FCapacity = 0;
  int64_t FPosition = 0;
};

} // namespace vm
