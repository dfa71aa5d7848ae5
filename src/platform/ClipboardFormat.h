#pragma once

#include <string>

namespace vm {

// A registered clipboard format is a MIME type named after the format's name, so that every
// program that registers the same name exchanges the same data: "Vistamor Scene v.1.10"
// becomes "application/x-vistamor-scene-v.1.10". Returns "" for a name that cannot be a
// format (empty, or with characters outside printable ASCII).
std::string RegisterClipboardFormat(const std::string& name);

} // namespace vm
