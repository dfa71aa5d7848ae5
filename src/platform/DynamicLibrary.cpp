/*
 * Wraps the dlopen calls behind one handle and one error text. Load drops the library held before,
 * Symbol looks names up in the current handle, and the destructor unloads, so an address from
 * Symbol is good only until the next Load, Unload or the object's end.
 */
#include "platform/DynamicLibrary.h"

#include <dlfcn.h>

namespace vm {

namespace {

std::string LastError(const char* fallback)
{
  const char* text = dlerror();
  return text != nullptr ? text : fallback;
}

} // namespace

DynamicLibrary::~DynamicLibrary()
{
  Unload();
}

bool DynamicLibrary::Load(const std::string& absolutePath)
{
  Unload();
  Error.clear();
  // A bare name would be searched for along the library path.
  if (absolutePath.empty() || absolutePath.front() != '/') {
    Error = "Not an absolute path: " + absolutePath;
    return false;
  }
  Handle = dlopen(absolutePath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (Handle == nullptr) {
    Error = LastError("The library could not be loaded.");
    return false;
  }
  return true;
}

void* DynamicLibrary::Symbol(const std::string& name)
{
  Error.clear();
  if (Handle == nullptr) {
    Error = "No library is loaded.";
    return nullptr;
  }
  // Clears any stale error, so that LastError reports this lookup alone.
  dlerror();
  void* address = dlsym(Handle, name.c_str());
  if (address == nullptr)
    Error = LastError("The library has no such entry.");
  return address;
}

void DynamicLibrary::Unload()
{
  if (Handle != nullptr) {
    dlclose(Handle);
    Handle = nullptr;
  }
}

} // namespace vm
