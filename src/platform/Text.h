#pragma once

#include <string>
#include <string_view>

namespace vm {

// Stored texts (ShortStrings in scene files, records, packages) are Windows-1252 bytes; in memory
// texts are UTF-8. The five code points 1252 leaves undefined map to the C1 controls of the same
// value, so every byte value survives a round trip.
std::string Cp1252ToUtf8(std::string_view bytes);
// Characters outside Windows-1252 become '?'.
std::string Utf8ToCp1252(std::string_view utf8);

// A ShortString holds at most 255 stored characters.
constexpr std::size_t MaxShortStringLength = 255;

// Cuts a UTF-8 text so that its Windows-1252 form has at most 255 characters.
std::string CutToShortString(std::string_view utf8);

} // namespace vm
