#pragma once

#include <cstdint>

namespace vm {

// Set by the Abort button of the progress dialog and by Escape in the main window while a long
// job runs; polled by the coders and writers between their pieces. Whoever starts a job clears
// it first.
extern uint8_t CancelRequested;

} // namespace vm
