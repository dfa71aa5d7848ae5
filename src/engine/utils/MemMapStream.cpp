/*
 * Gives a file or a memory block as one mapped view and lets a stream read and write it. The
 * stream copies its settings into a mapping and sizes it; Update then joins a live block of that
 * name read-only, or else creates a mapping of its own. Both routes end in MapTheView, which
 * records what was mapped, and Close undoes the mapping from that record. Settings changed while a
 * view is mapped take effect only after a Close. Failures to create or map a view are raised as
 * EMemoryMapError.
 */
#include "engine/utils/MemMapStream.h"

#include "platform/SharedMemory.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace vm {

namespace {

const char* const ReserveNeedsSwap = "Reserve property only valid with system swap file.";
const char* const CouldNotOpenFile = "Could not open file.";
const char* const SizeZeroUnnamedMap = "Size is 0 in non-named memory map";
const char* const CopyOnWriteNeedsFile = "Filename cannot be empty with CopyOnWrite = True.";
const char* const CouldNotOpenMapping = "Could not open mapping";
const char* const CouldNotMapView = "Could not map view of file.";
const char* const SizeZeroUnnamedFile = "Size is 0 and file is unnamed.";

} // namespace

bool TCustomMemory::Commit(void* /*address*/, int32_t /*offset*/)
{
  return false;
}

bool THandleVirtualMemory::Commit(void* address, int32_t offset)
{
  if (offset < 0 || offset >= FBlockSize || !FReserved || address == nullptr)
    return false;
  return SharedMemory::CommitPage(address);
}

TFileMapping::TFileMapping() = default;

TFileMapping::~TFileMapping()
{
  Close();
}

// Rounds up to the next multiple: with 4096, 5000 becomes 8192 and 4096 stays. The step is
// computed in 64 bits because it can pass the int32_t range, where the result is capped.
int32_t TFileMapping::RoundToGranularity(int32_t size) const
{
  if (Granularity <= 0 || size % Granularity == 0)
    return size;
  const int64_t rounded = (static_cast<int64_t>(size) / Granularity + 1) * Granularity;
  return static_cast<int32_t>(std::min<int64_t>(rounded, std::numeric_limits<int32_t>::max()));
}

// Also cleans up after a half-made mapping, when FMapped is still 0 and Close would return early.
// The name is removed only by the mapping that created it, so closing a joined block leaves it to
// its creator.
void TFileMapping::CloseHandles()
{
  SharedMemory::CloseHandle(FMappingHandle);
  SharedMemory::CloseHandle(FFileHandle);
  FMappingHandle = -1;
  FFileHandle = -1;
  if (FCreatedObject)
    SharedMemory::Unlink(MapName);
  FCreatedObject = false;
}

void TFileMapping::MapTheView(bool writable, int32_t size)
{
  const int32_t length = ViewLength > 0 ? ViewLength : size;
  void* view = SharedMemory::MapView(FMappingHandle, ViewOffset, length, writable,
                                     CopyOnWrite != 0 && !FileName.empty());
  // Handles are released before the throw, since nothing later would do it while FMapped is 0.
  if (view == nullptr) {
    CloseHandles();
    throw EMemoryMapError(CouldNotMapView);
  }
  FViewAddress = view;
  FMemory = view;
  FBlockSize = ViewLength > 0 ? ViewLength : size;
  FMapped = 1;
  // Size, ViewLength and ViewOffset are public and may change while mapped; Close must unmap with
  // the values used here.
  FMappedWritable = writable;
  FMappedSize = size;
  FMappedViewLength = length;
  FMappedViewOffset = ViewOffset;
}

void TFileMapping::CreateMapping()
{
  if (Mapped())
    Close();
  int32_t size = Size;
  if (!FileName.empty()) {
    if (Reserve != 0)
      throw EMemoryMapError(ReserveNeedsSwap);
    FFileHandle = SharedMemory::OpenFile(FileName, Writable != 0);
    if (FFileHandle < 0)
      throw EMemoryMapError(CouldNotOpenFile);
    const int64_t fileSize = SharedMemory::SizeOf(FFileHandle);
    // An empty file leaves size at 0, fails the fits test and ends in CouldNotOpenMapping.
    if (size == 0)
      size = static_cast<int32_t>(std::min<int64_t>(fileSize, std::numeric_limits<int32_t>::max()));
    // A writable mapping grows its file to the size, a read-only one cannot reach past it.
    const bool fits =
        size > 0 && (Writable != 0 ? SharedMemory::GrowTo(FFileHandle, size) : fileSize >= size);
    // A second handle, because CloseHandles closes the file and mapping handles separately.
    FMappingHandle = fits ? SharedMemory::Duplicate(FFileHandle) : -1;
  } else {
    if (size == 0)
      throw EMemoryMapError(SizeZeroUnnamedMap);
    if (CopyOnWrite != 0)
      throw EMemoryMapError(CopyOnWriteNeedsFile);
    if (size > 0) {
      if (MapName.empty()) {
        FMappingHandle = SharedMemory::CreateUnnamed(size);
      } else {
        FMappingHandle = SharedMemory::Create(MapName, size);
        // Set only on success, so a failed Create never unlinks a block that belongs to someone
        // else.
        FCreatedObject = FMappingHandle >= 0;
      }
    }
  }
  if (FMappingHandle < 0) {
    CloseHandles();
    throw EMemoryMapError(CouldNotOpenMapping);
  }
  MapTheView(Writable != 0, size);
}

bool TFileMapping::OpenExisting()
{
  int32_t size = Size;
  if (!FileName.empty()) {
    // Opened just to learn the size; the view itself comes from MapName.
    const int file = SharedMemory::OpenFile(FileName, false);
    if (file < 0)
      return false;
    const int64_t fileSize = SharedMemory::SizeOf(file);
    SharedMemory::CloseHandle(file);
    if (size == 0)
      size = static_cast<int32_t>(std::min<int64_t>(fileSize, std::numeric_limits<int32_t>::max()));
  } else if (size == 0) {
    throw EMemoryMapError(SizeZeroUnnamedFile);
  }
  // File views and unnamed blocks have no name to be found by here.
  if (MapName.empty() || size < 0)
    return false;
  // Bytes the block must hold: offset 4096 with no ViewLength and size 10000 needs 14096.
  const int64_t needed = static_cast<int64_t>(ViewOffset) + (ViewLength > 0 ? ViewLength : size);
  int handle = -1;
  switch (SharedMemory::OpenReadOnly(MapName, needed, handle)) {
  case SharedMemory::OpenResult::Missing:
  case SharedMemory::OpenResult::Stale:
    // False lets Update go on to create the block, whereas Refused throws and stops it.
    return false;
  case SharedMemory::OpenResult::Refused:
    throw EMemoryMapError(CouldNotMapView);
  case SharedMemory::OpenResult::Opened:
    break;
  }
  FMappingHandle = handle;
  // Read-only whatever Writable says, so a stream that joined an existing block gets 0 from Write.
  MapTheView(false, size);
  return true;
}

void TFileMapping::Update()
{
  if (Mapped())
    return;
  if (!OpenExisting())
    CreateMapping();
}

void TFileMapping::Close()
{
  if (!Mapped())
    return;
  SharedMemory::UnmapView(FViewAddress, FMappedViewOffset, FMappedViewLength);
  CloseHandles();
  FViewAddress = nullptr;
  FMemory = nullptr;
  FMapped = 0;
  FMappedWritable = false;
  FBlockSize = 0;
  FMappedSize = 0;
  FMappedViewLength = 0;
  FMappedViewOffset = 0;
}

TMemMapStream::TMemMapStream(const std::string& fileName, const std::string& mapName, int32_t size)
    : FMapping(std::make_unique<TFileMapping>())
{
  FMapping->FileName = fileName;
  FMapping->MapName = mapName;
  FMapping->Writable = 1;
  FMapping->Size = size;
  // Maps at once, so the constructor can throw EMemoryMapError; a size of 0 or less maps nothing.
  SetSize(size);
}

TMemMapStream::~TMemMapStream()
{
  FMapping->Close();
}

// Lowers newCapacity to what the view can give: over a mapped view of 4096 bytes, a request for
// 10000 yields 4096 and one for 1000 yields 1000 without remapping.
void* TMemMapStream::Realloc(int64_t& newCapacity)
{
  if (newCapacity <= 0) {
    FMapping->Close();
    newCapacity = 0;
    return nullptr;
  }
  FMapping->Size = static_cast<int32_t>(newCapacity);
  FMapping->Update();
  // A view mapped earlier keeps its length: the stream never reaches past it.
  newCapacity = std::min<int64_t>(newCapacity, FMapping->MappedViewLength());
  return FMapping->ViewAddress();
}

void TMemMapStream::SetSize(int64_t newSize)
{
  int64_t capacity = std::clamp<int64_t>(newSize, 0, std::numeric_limits<int32_t>::max());
  FMemory = Realloc(capacity);
  FCapacity = capacity;
  FSize = capacity;
  FPosition = std::min(FPosition, FSize);
}

int64_t TMemMapStream::Read(void* buffer, int64_t count)
{
  if (count <= 0 || FPosition < 0 || FPosition >= FSize || FMemory == nullptr)
    return 0;
  const int64_t n = std::min(count, FSize - FPosition);
  std::memcpy(buffer, static_cast<const uint8_t*>(FMemory) + FPosition, static_cast<size_t>(n));
  FPosition += n;
  return n;
}

int64_t TMemMapStream::Write(const void* buffer, int64_t count)
{
  if (count <= 0 || FPosition < 0 || FMemory == nullptr || !FMapping->MappedWritable())
    return 0;
  // A write at the end is cut short: capacity 100, position 90 and count 20 store 10 bytes and
  // return 10.
  const int64_t n = std::min(count, FCapacity - FPosition);
  if (n <= 0)
    return 0;
  std::memcpy(static_cast<uint8_t*>(FMemory) + FPosition, buffer, static_cast<size_t>(n));
  FPosition += n;
  FSize = std::max(FSize, FPosition);
  return n;
}

// The position is not clamped; Read and Write return 0 when it is negative or past the end.
int64_t TMemMapStream::Seek(int64_t offset, TSeekOrigin origin)
{
  switch (origin) {
  case TSeekOrigin::soBeginning:
    FPosition = offset;
    break;
  case TSeekOrigin::soCurrent:
    FPosition += offset;
    break;
  case TSeekOrigin::soEnd:
    FPosition = FSize + offset;
    break;
  }
  return FPosition;
}

} // namespace vm
