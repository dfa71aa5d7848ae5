// The whole scene reader on arbitrary bytes: once as a scene stream, and once as the body of a
// stream in the version the first byte names, framed plain and packed by our own writer so
// that the packed path reaches the body too. A load must end as failed or as read, never in a
// crash, a hang or a huge allocation.
#include "FuzzApplication.h"
#include "engine/Scene.h"
#include "engine/scenefile/SceneFile.h"
#include "engine/scenefile/SceneVersion.h"
#include "platform/MessageBox.h"
#include "platform/Streams.h"

#include <cstddef>
#include <cstdint>

namespace {

constexpr std::size_t MaxPackedBody = 16384;

void Load(const uint8_t* data, std::size_t size, bool previewOnly)
{
  vm::TReadOnlyMemoryStream in(data, static_cast<int64_t>(size));
  vm::TVistamorScene_VM scene;
  scene.PreviewOnly = previewOnly ? 1 : 0;
  scene.LoadFromStream(in);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  vmfuzz::FuzzApplication();

  Load(data, size, false);
  Load(data, size, true);

  if (size == 0)
    return 0;
  const int32_t version = data[0] % vm::CurrentSceneVersion + 1;
  for (uint8_t packed : {0, 1}) {
    // Packing is the writer's work, and under the fuzzer's instrumentation packing a long
    // repetitive body takes far longer than reading it; smaller inputs reach the packed reader.
    if (packed && size > MaxPackedBody)
      continue;
    vm::SceneWriteVersion = version;
    vm::TMemoryStream stream;
    vm::TSceneWriteOptions options;
    options.Compress = packed;
    options.BlockSize = 4096;
    const vm::TSceneWriteResult written =
        vm::WriteSceneContainer(stream, options, [&](vm::TStream& body) {
          body.WriteBuffer(data + 1, static_cast<int64_t>(size - 1));
        });
    if (!written.Failed)
      Load(stream.Memory(), static_cast<std::size_t>(stream.Size()), false);
  }
  return 0;
}
