/*
 * Tells whether a GIF has several images to play, and opens or rereads AVI sources through
 * replaceable functions, using the standard ones while none is set and returning null when they
 * throw.
 */
#include "engine/FrameSource.h"

#include "engine/AviFrameSource.h"

namespace vm {

bool GifAnimates(const TGifFile& gif)
{
  int images = 0;
  // Empty images do not count, and the search stops at the second filled one.
  for (const auto& f : gif.Frames)
    if (!f->IsEmpty() && ++images > 1)
      return true;
  return false;
}

namespace {
TAviSourceOpener& Opener()
{
  // Built on first use, so an opener can be set even during another file's static initialisation.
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

namespace vm {

namespace {
TAviSourceReader& Reader()
{
  static TAviSourceReader reader;
  return reader;
}
} // namespace

void SetAviSourceReader(TAviSourceReader reader)
{
  Reader() = std::move(reader);
}

std::unique_ptr<TAviFrameSource> ReadAviSource(TStream& record)
{
  // The record stands alone in its stream, so a failure here never shifts what follows.
  try {
    return Reader() ? Reader()(record) : ReadAviImageSource(record);
  } catch (...) {
    return nullptr;
  }
}

} // namespace vm
