#pragma once

#include <string>

namespace vm {

// The family that stands in for a font of the system the pictures were designed on ("Arial":
// "Liberation Sans"); other names come back unchanged. Qt's font matching uses the same table.
std::string SubstitutedFontFamily(const std::string& name);

} // namespace vm
