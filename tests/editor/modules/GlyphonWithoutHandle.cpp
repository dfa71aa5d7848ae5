// A designer module that has every entry but GetFormHandle.
#include <cstdint>

extern "C" {
__attribute__((visibility("default"))) int32_t Light002(uint8_t*, uint8_t*)
{
  return 0;
}
__attribute__((visibility("default"))) intptr_t InitForm()
{
  return 0;
}
__attribute__((visibility("default"))) bool OpenMapFile()
{
  return false;
}
__attribute__((visibility("default"))) bool CloseMapFile()
{
  return true;
}
}
