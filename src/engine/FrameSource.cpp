#include "engine/FrameSource.h"

#include "engine/AviFrameSource.h"

namespace vm {

namespace {
TAviSourceOpener& Opener()
{
  static TAviSourceOpener opener;
  return opener;
}
} // namespace

void SetAviSourceOpener(TAviSourceOpener opener)
{
  Opener() = std::move(opener);
}

std::unique_ptr<TAviFrameSource> OpenAviSource(const std::string& fileName)
{
  try {
    auto source = Opener() ? Opener()(fileName) : OpenAviImageSource(fileName);
    if (source && source->IsOpen())
      return source;
  } catch (...) {
  }
  return nullptr;
}

} // namespace vm
