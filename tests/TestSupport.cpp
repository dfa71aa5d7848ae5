/*
 * Helpers shared by the tests: a parent for objects that should live no longer than one test,
 * paths below directories fixed at build time, reading and writing of whole files, and builders
 * for byte sequences. EndTestScope deletes the shared parent, and the next call of
 * TestScopedObjects creates a new one.
 */
#include "TestSupport.h"

#include <QCoreApplication>
#include <QPointer>
#include <cctype>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace vmtest {

namespace {
// Becomes null by itself when the object is deleted, be it by EndTestScope or by the application
// that owns it.
QPointer<QObject> Scoped;
} // namespace

QObject* TestScopedObjects()
{
  // Without an application object nothing is created and the result is null.
  if (!Scoped && QCoreApplication::instance())
    Scoped = new QObject(QCoreApplication::instance());
  return Scoped;
}

void EndTestScope()
{
  // Takes all children along; with no parent created this deletes null, which does nothing.
  delete Scoped.data();
}

std::string FixturePath(const std::string& name)
{
  return std::string(VM_TEST_FIXTURES_DIR) + "/" + name;
}

std::string BinPath(const std::string& name)
{
  return std::string(VM_BIN_DIR) + "/" + name;
}

std::string TestProgramPath(const std::string& name)
{
  return std::string(VM_TEST_PROGRAM_DIR) + "/" + name;
}

std::vector<uint8_t> ReadFileBytes(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  if (!in)
    throw std::runtime_error("cannot read " + path);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // Also catches a failed open, since writing to such a stream leaves it failed.
  if (!out)
    throw std::runtime_error("cannot write " + path);
}

std::vector<uint8_t> Hex(const std::string& text)
{
  std::vector<uint8_t> out;
  // Holds the first digit of a pair, or -1 when none is waiting. Other characters are skipped, and
  // an odd last digit is dropped: "4D 5" gives only 0x4D.
  int nibble = -1;
  for (char c : text) {
    if (!std::isxdigit(static_cast<unsigned char>(c)))
      continue;
    int v = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (std::tolower(c) - 'a' + 10);
    if (nibble < 0) {
      nibble = v;
    } else {
      out.push_back(static_cast<uint8_t>(nibble * 16 + v));
      nibble = -1;
    }
  }
  return out;
}

Bytes LE16(uint16_t v)
{
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
}

Bytes LE32(uint32_t v)
{
  // Lowest byte first: 0x12345678 gives 78 56 34 12.
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 24)};
}

Bytes Cat(std::initializer_list<Bytes> parts)
{
  Bytes out;
  for (const auto& p : parts)
    out.insert(out.end(), p.begin(), p.end());
  return out;
}

Bytes Str(const std::string& s)
{
  // The characters alone, with no length in front and no terminator.
  return Bytes(s.begin(), s.end());
}

} // namespace vmtest
