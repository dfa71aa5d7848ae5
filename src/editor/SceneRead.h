#pragma once

// Reading a whole scene into a new scene object, for the commands that replace a scene only
// once the new one is complete: any failure, reported or raised, leaves Failed set and the
// reason in ErrorText.

#include <string>

namespace vm {

class TStream;
class TVistamorScene;

bool ReadSceneFile(TVistamorScene& scene, const std::string& fileName);
bool ReadSceneStream(TVistamorScene& scene, TStream& stream);
// The reason of a failed read in an error box (nothing when the reader showed its own).
void ShowSceneReadError(const TVistamorScene& scene);

} // namespace vm
