// The scene stream reader on arbitrary bytes, with a body reader made of the records that need
// no sprites: the audio track list and a string list, then a skip forward and a few bytes. A read
// must end as failed or as read, never in a crash, a hang or a huge allocation.
#include "engine/AudioFile.h"
#include "engine/scenefile/SceneFile.h"
#include "engine/scenefile/SceneRecords.h"
#include "platform/MessageBox.h"
#include "platform/Streams.h"
#include "platform/StringList.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static vm::TRecordingMessageBox boxes;
  static vm::TScopedMessageBoxHandler handler(&boxes);
  boxes.Shown.clear();

  vm::TReadOnlyMemoryStream in(data, static_cast<int64_t>(size));
  for (bool previewOnly : {false, true}) {
    in.SetPosition(0);
    vm::ReadSceneContainer(in, previewOnly, [](vm::TStream& body) {
      vm::TAudioFiles files;
      vm::ReadAudioFiles(body, files, false, {});
      vm::TStringList list;
      vm::ReadStringList(list, body);
      // A packed body only moves forward: skip on and take a little more.
      body.Seek(body.ReadByte(), vm::TSeekOrigin::soCurrent);
      body.ReadBytes(std::min<int64_t>(body.Remaining(), 64));
    });
  }
  return 0;
}
