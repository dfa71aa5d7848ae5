#pragma once

#include "engine/Undo.h"

namespace vm {

// Undo recording off for a scope, back as it was however the scope ends.
using TRecordingOff = TUndoRecordingOff;

} // namespace vm
