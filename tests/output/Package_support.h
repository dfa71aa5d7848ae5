#pragma once

// Fixture stubs and icon templates for package tests, made by the tests themselves: a stub is
// arbitrary bytes holding, once, the template icon's image (bytes 22 to 765) and the four
// version keys with room behind them.

#include "TestSupport.h"
#include "output/IconFromBitmap.h"
#include "output/PackageBuilder.h"
#include "platform/Graphics.h"
#include "platform/Streams.h"

#include <QImage>
#include <string>
#include <vector>

namespace vmtest {

// A 32 x 32 icon in two colours: the top rows one colour, the bottom rows (from split) another.
inline vm::TIcon TwoColourIcon(QRgb top, QRgb bottom, int split = 16)
{
  vm::TIcon icon;
  icon.Image = QImage(32, 32, QImage::Format_ARGB32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      icon.Image.setPixel(x, y, y < split ? top : bottom);
  return icon;
}

inline Bytes IconBytes(const vm::TIcon& icon)
{
  vm::TMemoryStream s;
  vm::WriteIconToStream(s, icon, 16);
  return s.Bytes();
}

// The template: a plain blue icon, 766 bytes.
inline Bytes TemplateIcon()
{
  return IconBytes(TwoColourIcon(qRgba(0, 0, 255, 255), qRgba(0, 0, 255, 255)));
}

// A little-endian uint32 in b at at.
inline uint32_t Word(const Bytes& b, std::size_t at)
{
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

inline Bytes Filler(std::size_t n, uint8_t value = 0x5A)
{
  return Bytes(n, value);
}

// Where each part of a fixture stub lies.
struct TStubLayout {
  Bytes Stub;
  std::size_t IconAt = 0;           // position of the template's byte 22, or npos
  std::vector<std::size_t> ValueAt; // behind each key, in the patch order
};

// prefix, [template bytes 22..iconEnd], the four keys each followed by room bytes of room.
inline TStubLayout MakeStub(const Bytes& prefix, bool withIcon, std::size_t room = 220,
                            std::size_t iconEnd = 766)
{
  TStubLayout l;
  l.Stub = prefix;
  l.Stub.insert(l.Stub.end(), 40, 0x33);
  l.IconAt = std::string::npos;
  if (withIcon) {
    const Bytes t = TemplateIcon();
    l.IconAt = l.Stub.size();
    l.Stub.insert(l.Stub.end(), t.begin() + 22, t.begin() + static_cast<long>(iconEnd));
  }
  for (const auto& [key, extra] : std::vector<std::pair<std::string, int>>{
           {"LegalCopyright", 0}, {"Comments", 0}, {"CompanyName", 2}, {"LegalTrademarks", 2}}) {
    const Bytes k = vm::VersionKeyBytes(key, extra);
    l.Stub.insert(l.Stub.end(), k.begin(), k.end());
    l.ValueAt.push_back(l.Stub.size());
    l.Stub.insert(l.Stub.end(), room, 0x11);
  }
  return l;
}

// 200 bytes of value as the patch writes them: UTF-16LE code units, blank-padded.
inline Bytes ValueBytes(const std::u16string& units)
{
  Bytes b;
  for (std::size_t i = 0; i < units.size() && i < 100; ++i) {
    b.push_back(static_cast<uint8_t>(units[i]));
    b.push_back(static_cast<uint8_t>(units[i] >> 8));
  }
  while (b.size() < 200) {
    b.push_back(' ');
    b.push_back(0);
  }
  return b;
}

inline void Put(Bytes& into, std::size_t at, const Bytes& part, std::size_t from = 0,
                std::size_t count = std::string::npos)
{
  count = std::min(count, part.size() - from);
  std::copy(part.begin() + static_cast<long>(from), part.begin() + static_cast<long>(from + count),
            into.begin() + static_cast<long>(at));
}

} // namespace vmtest
