// Reads the input as a stored settings value: an integer and a colour text. What is read must
// come back unchanged through the text form it is written in.
#include "editor/BuilderSettings.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (const auto n = vm::TBuilderSettings::ParseInteger(text))
    if (vm::TBuilderSettings::ParseInteger(std::to_string(*n)) != n)
      std::abort();
  if (const auto c = vm::TBuilderSettings::TextToColor(text))
    if (vm::TBuilderSettings::TextToColor(vm::TBuilderSettings::ColorToText(*c)) != c)
      std::abort();
  return 0;
}
