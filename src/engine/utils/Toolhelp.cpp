#include "engine/utils/Toolhelp.h"

namespace vm {

bool ToolhelpAvailable = false;

} // namespace vm
