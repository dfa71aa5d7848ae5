#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vmtest {

// Folder of the checked-in fixtures (tests/fixtures).
std::string FixturePath(const std::string& name);
// Folder of the built programs (build/bin).
std::string BinPath(const std::string& name);

std::vector<uint8_t> ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);

// Bytes from a hex text such as "01 02 ff"; blanks and newlines are ignored.
std::vector<uint8_t> Hex(const std::string& text);

} // namespace vmtest
