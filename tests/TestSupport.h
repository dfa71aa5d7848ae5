#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

class QObject;

namespace vmtest {

// Helpers that wait for something during one test (the answerers of modal dialogs) are children
// of this object; the end of every test deletes them, so none acts in, or reports to, a later
// test. Null without an application object.
QObject* TestScopedObjects();
// Deletes them (the test entry calls it at the end of every test).
void EndTestScope();

// Folder of the checked-in fixtures (tests/fixtures).
std::string FixturePath(const std::string& name);
// Folder of the built programs (build/bin).
std::string BinPath(const std::string& name);
// Folder of the programs' test builds (build/test-programs).
std::string TestProgramPath(const std::string& name);

std::vector<uint8_t> ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);

// Bytes from a hex text such as "01 02 ff"; blanks and newlines are ignored.
std::vector<uint8_t> Hex(const std::string& text);

// Little byte builders for hand-made fixtures.
using Bytes = std::vector<uint8_t>;
Bytes LE16(uint16_t v);
Bytes LE32(uint32_t v);
Bytes Cat(std::initializer_list<Bytes> parts);
Bytes Str(const std::string& s);

} // namespace vmtest
