#pragma once

#include <string>

namespace vm {

// A shared library loaded by its absolute path, with every symbol bound at once.
class DynamicLibrary {
public:
  DynamicLibrary() = default;
  ~DynamicLibrary();
  DynamicLibrary(const DynamicLibrary&) = delete;
  DynamicLibrary& operator=(const DynamicLibrary&) = delete;

  // false (with ErrorText) when the path is not absolute or the library does not load.
  bool Load(const std::string& absolutePath);
  // nullptr (with ErrorText) when the library lacks the symbol or is not loaded.
  void* Symbol(const std::string& name);
  void Unload();

  bool Loaded() const { return Handle != nullptr; }
  const std::string& ErrorText() const { return Error; }

private:
  void* Handle = nullptr;
  std::string Error;
};

} // namespace vm
