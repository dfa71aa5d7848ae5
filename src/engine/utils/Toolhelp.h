#pragma once

namespace vm {

// Whether the system offers the Toolhelp process functions, on whose systems bitmaps use up
// scarce resources. This platform has no such limit, so it is false; tests set it to run the
// resource-sparing paths.
extern bool ToolhelpAvailable;

} // namespace vm
