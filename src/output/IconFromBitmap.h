#pragma once

// Icons for produced files: any picture made into a small icon with a transparent background,
// and icons written as ICO streams at a chosen colour depth. Every icon a scene carries for
// its produced files passes through here, so that at 32 x 32 and 16 colours it has the 766-byte
// form the stubs' icon templates have.
//
// The ICO stream (little-endian): reserved 0, type 1, count 1 (2 bytes each); width, height
// (1 byte each); planes x bits per pixel (2); 0 (4); image size (4); image offset 22 (4); the
// colour bitmap's info header with the height doubled; its palette; colour rows; mask rows
// (1 bit, set = transparent); rows bottom-up, padded to 32 bits.

#include "platform/AviCodec.h"

#include <cstdint>
#include <vector>

namespace vm {

class TBitmap;
class TIcon;
class TStream;

// The picture stretched to width x height; the colour of its bottom-left pixel becomes
// transparent. Black elsewhere in the picture stays opaque black unless it is that colour.
TIcon IconFromBitmap(const TBitmap& graphic, int width, int height);

// Writes icon as an ICO stream with colours 2, 16 or 256, or 0 for the icon's own depth
// (24 bits). The routines below use the device-independent-bitmap code of the AVI writer; the
// icon header differs only in leaving the colour count field 0.
void WriteIconToStream(TStream& stream, const TIcon& icon, int colours);

// ((pixels x bits + alignment - 1) rounded down to a multiple of alignment) / 8.
int32_t IconBytesPerScanline(int32_t pixels, int32_t bitsPerPixel, int32_t alignment);
// The header of bitmap written at colours (2, 16, 256; 0: its own depth, 16 and 32 bits as 24).
void IconInitInfoHeader(const TBitmap& bitmap, TDibHeader& header, int colours);
// Header with palette, and image bytes, of bitmap written at colours.
void IconDIBSizes(const TBitmap& bitmap, int colours, int32_t& infoHeaderSize, int32_t& imageSize);
// Fills header, palette (RGB quads, 2^bits entries up to 8 bits) and the bottom-up rows of
// bitmap at colours; palette (when given) is the colour table to map into. True on success.
bool IconGetDIB(const TBitmap& bitmap, const std::vector<uint32_t>* palette, TDibHeader& header,
                int colours, std::vector<uint8_t>& quads, std::vector<uint8_t>& bits);

} // namespace vm
