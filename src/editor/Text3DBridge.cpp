// Loading the 3D text designer module and fetching its picture.
#include "editor/Text3DBridge.h"

#include "engine/utils/MemMapStream.h"
#include "platform/DataFolders.h"
#include "platform/DynamicLibrary.h"
#include "platform/Exceptions.h"
#include "platform/Graphics.h"
#include "platform/SharedMemory.h"

#include <memory>

namespace vm {

namespace {

struct TGlyphonState {
  std::unique_ptr<DynamicLibrary> Library;
  TGlyphonEntries Entries;
  std::string Path;

  // A module still loaded at program end is freed then.
  ~TGlyphonState() { Unload(); }

  void Unload()
  {
    Entries = {};
    Library.reset();
  }
};

TGlyphonState& State()
{
  static TGlyphonState state;
  return state;
}

// The entry's address, or nullptr when the module lacks it.
void* ResolveGlyphonEntry(const char* name)
{
  return State().Library->Symbol(name);
}

// Whether the live block of that name holds at least size bytes.
bool BlockHolds(const std::string& name, int64_t size)
{
  int fd = -1;
  if (SharedMemory::OpenReadOnly(name, size, fd) != SharedMemory::OpenResult::Opened)
    return false;
  SharedMemory::CloseHandle(fd);
  return true;
}

} // namespace

int LoadGlyphonModule(std::string& message)
{
  message.clear();
  TGlyphonState& s = State();
  if (s.Library)
    return 0;
  auto library = std::make_unique<DynamicLibrary>();
  if (!library->Load(GlyphonModulePath())) {
    message = "Can't load \"Glyphon.dll\"\nProbably you need to install OpenGL library "
              "(Opengl32.dll and Glu32.dll).\nYou can download it from:\n";
    return 1;
  }
  s.Library = std::move(library);
  const std::pair<const char*, void**> entries[] = {
      {"Light002", reinterpret_cast<void**>(&s.Entries.Light002)},
      {"InitForm", reinterpret_cast<void**>(&s.Entries.InitForm)},
      {"OpenMapFile", reinterpret_cast<void**>(&s.Entries.OpenMapFile)},
      {"CloseMapFile", reinterpret_cast<void**>(&s.Entries.CloseMapFile)},
      {"GetFormHandle", reinterpret_cast<void**>(&s.Entries.GetFormHandle)}};
  for (const auto& [name, slot] : entries) {
    *slot = ResolveGlyphonEntry(name);
    if (*slot == nullptr) {
      s.Unload();
      message = std::string("Can't find ") + name + " function in DLL.";
      return 2;
    }
  }
  return 0;
}

void UnloadGlyphonModule()
{
  State().Unload();
}

bool GlyphonModuleLoaded()
{
  return State().Library != nullptr;
}

const TGlyphonEntries& GlyphonEntries()
{
  return State().Entries;
}

std::string GlyphonModulePath()
{
  const std::string& set = State().Path;
  return set.empty() ? ProgramFolder() + "Glyphon.dll" : set;
}

void SetGlyphonModulePath(const std::string& absolutePath)
{
  State().Path = absolutePath;
}

void ReadGlyphonPicture(int32_t size, TBitmap& bitmap)
{
  // The size comes from the module; the block is checked against it before it is mapped.
  constexpr int32_t BmpHeaders = 14 + 40;
  if (size < BmpHeaders || size > MaxGlyphonImageSize)
    throw EInvalidGraphic("The 3D text picture has an unusable size.");
  if (!BlockHolds(GlyphonBlockName, size))
    throw EInvalidGraphic("The 3D text picture is missing or cut short.");
  TMemMapStream stream("", GlyphonBlockName, size);
  stream.Seek(0, TSeekOrigin::soBeginning);
  bitmap.LoadFromStream(stream);
}

} // namespace vm
