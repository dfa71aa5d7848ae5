#pragma once

#include <cstdint>

namespace vm {

// The scene format version being written and read (1..16). Every record writer and reader
// tests these; scene saving and loading set them for the job and back to the current version
// afterwards.
constexpr int32_t CurrentSceneVersion = 16;
extern int32_t SceneWriteVersion;
extern int32_t SceneReadVersion;

} // namespace vm

namespace vm {

// Set while the undo journal writes or restores an object's state: records of objects with an
// id then end with that id, and audio track records carry no sound bytes.
extern bool UndoStreaming;

} // namespace vm
