/*
 * Holds the format versions and undo flag that record writers and readers share.
 */
#include "engine/scenefile/SceneVersion.h"

namespace vm {

int32_t SceneWriteVersion = CurrentSceneVersion;
int32_t SceneReadVersion = CurrentSceneVersion;

} // namespace vm

namespace vm {

bool UndoStreaming = false;

} // namespace vm
