#pragma once

#include <cstdint>
#include <string>

namespace vm {

// Named shared memory blocks and file views. A block's name is private to this user and this
// process: the builder and the module it loads compute the same name, nobody else can.
//
// The object a writer creates carries a shared lock for as long as the writer keeps it open;
// an object without that lock was left by a process that died and is stale.
namespace SharedMemory {

// The object name a block of the given name lives under ("/" + name + "." + uid + "." + pid),
// with every character outside [A-Za-z0-9_.-] replaced by "_".
std::string PrivateName(const std::string& name);

// Creates the block exclusively (mode 0600) with the given size, zero-filled. A stale object
// of the same name is removed first; a live one makes the creation fail. Returns the file
// descriptor, or -1.
int Create(const std::string& name, int64_t size);

enum class OpenResult { Opened, Missing, Stale, Refused };

// Opens the live block of that name read-only. Refused: it belongs to another user or holds
// fewer than minSize bytes. Stale: nobody holds it any more. The descriptor is set only when
// Opened.
OpenResult OpenReadOnly(const std::string& name, int64_t minSize, int& fd);

// Removes the block's name; mappings that exist stay valid.
void Unlink(const std::string& name);

// Bytes the object or file behind the descriptor holds, or -1.
int64_t SizeOf(int fd);

// Maps length bytes at offset (any offset; the page rounding stays inside). nullptr on failure
// or when the descriptor holds fewer than offset + length bytes, so a view never reaches past
// the end of what is there.
// A copy-on-write view is writable and keeps its changes to itself.
void* MapView(int fd, int64_t offset, int64_t length, bool writable, bool copyOnWrite = false);
void UnmapView(void* view, int64_t offset, int64_t length);

// A block without a name, for this process alone. -1 on failure.
int CreateUnnamed(int64_t size);

// Makes the page holding address readable and writable.
bool CommitPage(void* address);

// Opens a file to map: read/write (created when absent, mode 0600) or read-only. -1 on failure.
int OpenFile(const std::string& fileName, bool writable);
// Grows the file behind the descriptor to at least size bytes. false on failure.
bool GrowTo(int fd, int64_t size);

// A second descriptor of the same open file, or -1.
int Duplicate(int fd);
void CloseHandle(int fd);

// The system's page size, the rounding unit of views.
int32_t PageSize();

} // namespace SharedMemory
} // namespace vm
