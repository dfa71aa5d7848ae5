#include "engine/codecs/Cancel.h"

namespace vm {

uint8_t CancelRequested = 0;

} // namespace vm
