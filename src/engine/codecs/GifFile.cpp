/*
 * Reads and writes GIF streams and keeps each frame's fields in step with its extension blocks.
 * Loading reads the header, screen and global table, then gathers extensions until an image
 * separator hands them to ReadFrame, which tests the sizes against totals kept for the whole file
 * before it decodes the raster. Saving recomputes the flags from the fields and codes a raster
 * only when its frame holds no coded data. A frame without a table of its own uses the GlobalTable
 * of its owner, so the file object must outlive its frames.
 */
#include "engine/codecs/GifFile.h"

#include "engine/codecs/Cancel.h"
#include "platform/PictureBudget.h"
#include "platform/Streams.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace vm {

namespace {

constexpr uint8_t ExtensionIntroducer = 0x21; // "!"
constexpr uint8_t ImageSeparator = 0x2C;      // ","
constexpr uint8_t Trailer = 0x3B;             // ";"

// The frames of a file may claim at most this many pixels in all beyond what their data can
// describe; a frame cut off by the end of the file (there is one at most) may claim more, so
// that a truncated picture still shows its top.
constexpr int64_t SlackCompletePixels = int64_t(1) << 16;
constexpr int64_t SlackTruncatedPixels = int64_t(1) << 24;

[[noreturn]] void RaiseTooLarge()
{
  throw EGifException("Image too large");
}

bool ReadExact(TStream& s, void* buffer, int64_t count)
{
  // A short read has already used up its bytes, so callers treat false as the end of the file and
  // do not retry.
  return s.Read(buffer, count) == count;
}

bool ReadOne(TStream& s, uint8_t& b)
{
  return s.Read(&b, 1) == 1;
}

// Data sub-blocks up to the zero-length one; false when the stream ends first.
bool ReadSubBlocks(TStream& s, TStringList& blocks)
{
  uint8_t len;
  // 255 is the largest length one byte can announce, so a sub-block cannot overrun the buffer.
  char buf[255];
  while (ReadOne(s, len)) {
    if (len == 0)
      return true;
    if (!ReadExact(s, buf, len))
      return false;
    blocks.Lines.emplace_back(buf, len);
  }
  return false;
}

void PutSubBlocks(std::vector<uint8_t>& out, const TStringList& blocks)
{
  // A zero length would end the list early, so empty strings are left out and long ones are
  // split rather than cut.
  for (const std::string& s : blocks.Lines) {
    // A string of 600 bytes goes out as blocks of 255, 255 and 90.
    for (std::size_t at = 0; at < s.size(); at += 255) {
      const std::size_t n = std::min<std::size_t>(255, s.size() - at);
      out.push_back(static_cast<uint8_t>(n));
      out.insert(out.end(), s.begin() + static_cast<std::ptrdiff_t>(at),
                 s.begin() + static_cast<std::ptrdiff_t>(at + n));
    }
  }
  // The terminator is written for an empty list too, since a reader expects one after the fixed
  // part.
  out.push_back(0);
}

void PutU16(std::vector<uint8_t>& out, uint16_t v)
{
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

uint16_t GetU16(const uint8_t* p)
{
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
  for (int i = 0; i < 4; ++i)
    out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

int Log2Exact(int count)
{
  // 2 gives 1 and 256 gives 8; 0, 1 and counts that are no power of two give -1.
  for (int b = 1; b <= 8; ++b)
    if (count == (1 << b))
      return b;
  return -1;
}

// The leading 11 is the length byte of the fixed part, which Header stores together with the text.
const uint8_t NetscapeHeader[12] = {11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};

// Reads one extension after its "!"; false when the stream ends inside it.
bool ReadExtension(TStream& s, TExtensionList& list)
{
  uint8_t label;
  if (!ReadOne(s, label))
    return false;
  auto ext = std::make_unique<TExtension>();
  // The sizes below include the leading length byte. For a graphic control they also take in the
  // closing zero: 1 + 4 + 1 = 6. A comment has no fixed part and keeps 0.
  std::size_t headerSize = 0;
  switch (label) {
  case 0xF9:
    ext->Kind = TExtension::GraphicControl;
    headerSize = 6;
    break;
  case 0x01:
    ext->Kind = TExtension::PlainText;
    headerSize = 13;
    break;
  case 0xFF:
    ext->Kind = TExtension::Application;
    headerSize = 12;
    break;
  case 0xFE:
    ext->Kind = TExtension::Comment;
    break;
  default: {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", label);
    throw EGifException(std::string("Unrecognized extension block.\r\nCode = $") + hex);
  }
  }
  ext->Header.resize(headerSize);
  if (!ReadExact(s, ext->Header.data(), static_cast<int64_t>(headerSize)))
    return false;
  // The graphic control's terminator was read as the last byte of Header, so looking for
  // sub-blocks here would swallow what follows it.
  if (ext->Kind != TExtension::GraphicControl && !ReadSubBlocks(s, ext->SubBlocks))
    return false;
  // Reached only by a complete extension; one cut off by the end of the stream is dropped.
  list.push_back(std::move(ext));
  return true;
}

// Sends the closing progress report however the load ends.
struct TLoadEnd {
  HWND Window;
  ~TLoadEnd() { SendMessage(Window, WM_ENCODEPROGRESS, 1, 1); }
};

} // namespace

// ---- TExtension ----

uint8_t TExtension::LabelOf(TKind kind)
{
  // Indexed by TKind, so the order must follow that enumeration. The mask below keeps the index
  // within the four entries.
  static constexpr uint8_t Labels[4] = {0xF9, 0x01, 0xFF, 0xFE};
  return Labels[kind & 3];
}

uint16_t TExtension::Delay() const
{
  // Bytes 2 and 3 hold the delay, low byte first, after the length and the packed byte.
  return Header.size() >= 4 ? GetU16(&Header[2]) : 0;
}

void TExtension::SetDelay(uint16_t d)
{
  if (Header.size() < 6)
    Header.resize(6);
  Header[2] = static_cast<uint8_t>(d);
  Header[3] = static_cast<uint8_t>(d >> 8);
}

// ---- TGifSubImage ----

TGifSubImage::TGifSubImage(int colorCount, TGifFile* owner) : Owner(owner)
{
  // Only 2, 4, 8 and so on up to 256 pass, because the flags store a table size as a number of
  // bits.
  const int bits = Log2Exact(colorCount);
  if (bits < 0)
    throw EGifException("Number of colors (" + std::to_string(colorCount) +
                        ") wrong; must be a power of 2");
  LocalBits = static_cast<uint8_t>(bits);
  // LZW data in a GIF starts at a code size of 2 or more, so a two-colour frame has LocalBits 1
  // but CodeSize 2.
  CodeSize = static_cast<uint8_t>(std::max(bits, 2));
  LocalTable = std::make_unique<TColorTable>(colorCount);
  Raster = std::make_unique<TByteArray2D>(0, 0);
  UpdateFlags();
}

TGifSubImage::~TGifSubImage() = default;

std::unique_ptr<TGifSubImage> TGifSubImage::CreateEmpty(TGifFile* owner)
{
  auto frame = std::make_unique<TGifSubImage>(2, owner);
  // With Raster null, SaveToStream writes the frame's extensions but no image.
  frame->Raster.reset();
  return frame;
}

void TGifSubImage::SetExtensions(TExtensionList list)
{
  ExtensionList = std::move(list);
  // Reset first, so that a list without a graphic control does not leave the old settings behind.
  // If there are several controls, the last one decides.
  Disposal = 0;
  Transparent = false;
  for (const auto& e : ExtensionList)
    if (e->Kind == TExtension::GraphicControl && e->Header.size() >= 2) {
      // Disposal sits in bits 2 to 4 and transparency in bit 0: a packed byte of 0x09 means
      // disposal 2, transparent.
      Disposal = static_cast<uint8_t>((e->Header[1] >> 2) & 7);
      Transparent = (e->Header[1] & 1) != 0;
    }
}

void TGifSubImage::UpdateFlags()
{
  // An interlaced frame with a local table of 16 colours gets 0x80 + 3 + 0x40 = 0xC3.
  Flags =
      static_cast<uint8_t>((HasLocalTable ? 0x80 + (LocalBits - 1) : 0) + (Interlaced ? 0x40 : 0));
}

void TGifSubImage::UnpackFlags()
{
  HasLocalTable = (Flags & 0x80) != 0;
  Interlaced = (Flags & 0x40) != 0;
  // The low three bits hold the size less one, so 7 means 8 bits and 256 colours.
  LocalBits = static_cast<uint8_t>((Flags & 7) + 1);
}

void TGifSubImage::DecodeRaster()
{
  if (Raster)
    DecodeGifRaster(CodeSize, Data, Interlaced, *Raster);
}

void TGifSubImage::EncodeRaster()
{
  // Replaces the coded data as a whole, using the current CodeSize and Interlaced.
  if (Raster)
    Data = EncodeGifRaster(CodeSize, *Raster, Interlaced);
}

int TGifSubImage::GetDelay() const
{
  int delay = 0;
  // The last graphic control wins here, whereas the transparency getters take the first one marked
  // transparent.
  for (const auto& e : ExtensionList)
    if (e->Kind == TExtension::GraphicControl)
      delay = e->Delay();
  return delay;
}

TExtension& TGifSubImage::GraphicControlForSetter(uint8_t newPacked)
{
  auto ext = std::make_unique<TExtension>();
  ext->Kind = TExtension::GraphicControl;
  // Length byte, packed byte, two delay bytes, transparent index and terminator. The full six
  // bytes let the setters find this block again through ForEachGraphicControl.
  ext->Header = {4, newPacked, 0, 0, 0, 0};
  ExtensionList.push_back(std::move(ext));
  // The list holds pointers, so the reference stays valid when the list grows later.
  return *ExtensionList.back();
}

namespace {
template <class F> bool ForEachGraphicControl(TExtensionList& list, F f)
{
  // The result tells a setter whether a block took the change; if none did, it appends a new one.
  // Headers shorter than six bytes are passed over because the callbacks write up to byte 4.
  bool any = false;
  for (auto& e : list)
    if (e->Kind == TExtension::GraphicControl && e->Header.size() >= 6) {
      f(*e);
      any = true;
    }
  return any;
}
} // namespace

void TGifSubImage::SetDelay(int hundredths)
{
  // The file stores the delay in 16 bits, so the usable range is 0 to 65535.
  const auto d = static_cast<uint16_t>(hundredths);
  if (!ForEachGraphicControl(ExtensionList, [&](TExtension& e) { e.SetDelay(d); }))
    GraphicControlForSetter(8).SetDelay(d);
}

void TGifSubImage::SetTransparent(bool flag)
{
  if (!ForEachGraphicControl(ExtensionList, [&](TExtension& e) {
        e.Header[1] = static_cast<uint8_t>((e.Header[1] & ~1) | (flag ? 1 : 0));
      }))
    GraphicControlForSetter(static_cast<uint8_t>((flag ? 1 : 0) | 8));
  Transparent = flag;
}

void TGifSubImage::SetDisposal(int method)
{
  const auto m = static_cast<uint8_t>(method & 7);
  if (!ForEachGraphicControl(ExtensionList, [&](TExtension& e) {
        // Clearing 0x1C empties bits 2 to 4 and leaves the transparency bit alone; method 3 then
        // sets 0x0C.
        e.Header[1] = static_cast<uint8_t>((e.Header[1] & ~0x1C) | (m << 2));
      }))
    GraphicControlForSetter(static_cast<uint8_t>(m << 2));
  Disposal = m;
}

void TGifSubImage::SetTransparentIndex(int index)
{
  const auto i = static_cast<uint8_t>(index);
  if (!ForEachGraphicControl(ExtensionList, [&](TExtension& e) {
        // The index counts only while bit 0 is set, so both change together.
        e.Header[1] |= 1;
        e.Header[4] = i;
      }))
    GraphicControlForSetter(9).Header[4] = i;
  Transparent = true;
}

void TGifSubImage::SetTransparentColor(TColor color)
{
  SetTransparentIndex(ActiveTable().NearestIndex(color));
}

const TColorTable& TGifSubImage::ActiveTable() const
{
  // A frame without an owner has no global table to turn to and uses its own whatever the flag
  // says.
  if (HasLocalTable || !Owner)
    return *LocalTable;
  return *Owner->GlobalTable;
}

void TGifSubImage::SetLoopCount(int count)
{
  // The sub-block is a 1 followed by the count, low byte first: 300 becomes 1, 44, 1. PutSubBlocks
  // adds the length byte when saving.
  const std::string block{'\x01', static_cast<char>(count & 0xFF),
                          static_cast<char>((count >> 8) & 0xFF)};
  // Only the looping block is rewritten; other application blocks (XMP packets and the like)
  // carry data of their own.
  bool any = false;
  for (auto& e : ExtensionList)
    if (e->Kind == TExtension::Application && e->Header.size() == 12 &&
        std::equal(e->Header.begin(), e->Header.end(), NetscapeHeader)) {
      e->SubBlocks.Lines = {block};
      any = true;
    }
  if (!any) {
    auto ext = std::make_unique<TExtension>();
    ext->Kind = TExtension::Application;
    ext->Header.assign(NetscapeHeader, NetscapeHeader + 12);
    ext->SubBlocks.Lines = {block};
    ExtensionList.push_back(std::move(ext));
  }
}

void TGifSubImage::SetComment(const TStringList& lines)
{
  // An empty list leaves existing comments as they are; it does not erase them.
  if (lines.Count() == 0)
    return;
  bool any = false;
  for (auto& e : ExtensionList)
    if (e->Kind == TExtension::Comment) {
      // Each comment extension present receives the whole text, so GetComment, which returns the
      // last one, gives the same lines.
      e->SubBlocks = lines;
      any = true;
    }
  if (!any) {
    auto ext = std::make_unique<TExtension>();
    ext->Kind = TExtension::Comment;
    ext->SubBlocks = lines;
    ExtensionList.push_back(std::move(ext));
  }
}

TStringList TGifSubImage::GetComment() const
{
  TStringList lines;
  for (const auto& e : ExtensionList)
    if (e->Kind == TExtension::Comment)
      lines = e->SubBlocks;
  return lines;
}

TColor TGifSubImage::GetTransparentColor() const
{
  for (const auto& e : ExtensionList)
    if (e->Kind == TExtension::GraphicControl && e->Header.size() >= 6 && (e->Header[1] & 1))
      return ActiveTable().ColorAt(e->Header[4]);
  // No transparent colour. The drawing code masks this with 0xFFFFFF, which turns it into white.
  return static_cast<TColor>(-1);
}

int TGifSubImage::GetTransparentIndex() const
{
  for (const auto& e : ExtensionList)
    if (e->Kind == TExtension::GraphicControl && e->Header.size() >= 6 && (e->Header[1] & 1))
      return e->Header[4];
  // DrawIndexed takes a negative index as nothing to skip.
  return -1;
}

void TGifSubImage::SaveToBitmapStream(TStream& stream) const
{
  const int64_t w = Raster ? Raster->Width() : 0;
  const int64_t h = Raster ? Raster->Height() : 0;
  // BMP rows are padded to a multiple of four bytes: a width of 5 gives a stride of 8.
  const int64_t stride = (w + 3) / 4 * 4;
  // 1078 is the 14-byte file header, the 40-byte info header and 256 table entries of four bytes.
  const int64_t size = 1078 + stride * h;
  if (size > INT32_MAX)
    TBigByteArray::RaiseNotEnoughMemory(size);
  TBigByteArray::ChargePicture(size);

  std::vector<uint8_t> out;
  out.reserve(1078);
  out.push_back('B');
  out.push_back('M');
  PutU32(out, static_cast<uint32_t>(size));
  PutU32(out, 0);
  PutU32(out, 1078);
  // The info header starts here: its own size, width, height, one plane, 8 bits per pixel, no
  // compression. The zero for colours used, further down, stands for the full 256.
  PutU32(out, 40);
  PutU32(out, static_cast<uint32_t>(w));
  PutU32(out, static_cast<uint32_t>(h));
  PutU16(out, 1);
  PutU16(out, 8);
  PutU32(out, 0);
  PutU32(out, 0);
  PutU32(out, 143);
  PutU32(out, 143);
  PutU32(out, 0);
  PutU32(out, 0);
  const TColorTable& table = ActiveTable();
  // All 256 entries are written whatever Count says, since the pixel offset above is fixed. BMP
  // wants blue first.
  for (const auto& t : table.Triples) {
    out.push_back(t[2]);
    out.push_back(t[1]);
    out.push_back(t[0]);
    out.push_back(0);
  }
  // The rows go straight into the stream, sized once, so the picture is held only there.
  stream.SetSize(size);
  stream.SetPosition(0);
  stream.WriteBuffer(out.data(), static_cast<int64_t>(out.size()));
  const uint8_t pad[4] = {};
  // A positive BMP height means the bottom row comes first. Without a raster h is 0, so the null
  // pointer is not touched.
  for (int64_t y = h; y >= 1; --y) {
    stream.WriteBuffer(Raster->Row(static_cast<int32_t>(y)), w);
    if (stride > w)
      stream.WriteBuffer(pad, stride - w);
  }
  // Rewound so that a caller can load a bitmap from the stream at once, as GetBitmap does.
  stream.SetPosition(0);
}

// ---- TGifFile ----

TGifFile::TGifFile() : GlobalTable(std::make_unique<TColorTable>(0)) {}

TGifFile::~TGifFile() = default;

TGifSubImage* TGifFile::GetSubImage(int n) const
{
  if (Frames.empty())
    return nullptr;
  // Any number out of range selects the first frame, so null is returned only for a file without
  // frames.
  if (n < 1 || n > FrameCount())
    n = 1;
  return Frames[static_cast<std::size_t>(n - 1)].get();
}

void TGifFile::Progress(intptr_t position, intptr_t total) const
{
  // SendMessage returns only after the window has handled the report, so loading and saving wait
  // for it.
  SendMessage(ProgressWindow, WM_ENCODEPROGRESS, position, total);
}

void TGifFile::LoadFromFile(const std::string& fileName)
{
  TMemoryStream stream(ReadWholeFile(fileName));
  LoadFromStream(stream);
}

void TGifFile::LoadFromStream(TStream& stream)
{
  // Declared first and so destroyed last: the closing report also goes out when the catch below
  // rethrows.
  TLoadEnd end{ProgressWindow};
  TPictureBudgetScope budget;
  Frames.clear();
  GlobalTable = std::make_unique<TColorTable>(0);
  try {
    ReadAll(stream);
  } catch (...) {
    // Nothing of a file that cannot be read stays behind.
    Frames.clear();
    GlobalTable = std::make_unique<TColorTable>(0);
    throw;
  }
}

void TGifFile::ReadAll(TStream& stream)
{
  uint8_t header[6];
  const bool haveHeader = ReadExact(stream, header, 6);
  const uint8_t* v = header + 3;
  // The test of haveHeader comes first, so an incompletely filled header is not examined. The
  // first three bytes are stored as found and written back on saving.
  const bool known =
      haveHeader && v[0] == '8' && (v[1] == '7' || v[1] == '9') && (v[2] == 'a' || v[2] == 'A');
  if (!known)
    throw EGifException("Gif Version must be 87a or 89a");
  std::copy(header, header + 3, Signature.begin());
  std::copy(header + 3, header + 6, Version.begin());

  // A file that ends anywhere below keeps what was read before.
  uint8_t screen[7];
  if (!ReadExact(stream, screen, 7))
    return;
  ScreenWidth = GetU16(screen);
  ScreenHeight = GetU16(screen + 2);
  ScreenFlags = screen[4];
  BackgroundIndex = screen[5];
  AspectRatio = screen[6];
  if (int64_t{ScreenWidth} * ScreenHeight > MaxPicturePixels)
    RaiseTooLarge();
  HasGlobalTable = (ScreenFlags & 0x80) != 0;
  ColorBits = static_cast<uint8_t>((ScreenFlags & 7) + 1);
  // Set even without a global table, because ReadFrame passes this count to a constructor that
  // accepts only powers of two. A ColorBits of 3 means 8 entries and 24 bytes to read.
  GlobalTable->Count = 1 << ColorBits;
  if (HasGlobalTable && !ReadExact(stream, GlobalTable->Triples.data(), GlobalTable->Count * 3))
    return;

  uint8_t b;
  if (!ReadOne(stream, b))
    return;
  // Running totals for the whole file, passed by reference to each ReadFrame; the canvas starts as
  // the logical screen.
  TReadAllowance allowance{0, 0, ScreenWidth, ScreenHeight};
  int64_t previous = -1;
  while (b != Trailer) {
    // The byte in b is already read, so a position at the end means that nothing follows it.
    const int64_t pos = stream.Position();
    if (pos >= stream.Size() || pos == previous)
      break;
    previous = pos;

    TExtensionList extensions;
    while (b == ExtensionIntroducer) {
      if (!ReadExtension(stream, extensions) || !ReadOne(stream, b)) {
        // Posing as the trailer leads to the branch below, which stores the extensions gathered so
        // far.
        b = Trailer; // the file ends here: keep what the blocks said
        break;
      }
    }
    if (b == ImageSeparator) {
      ReadFrame(stream, std::move(extensions), allowance);
      if (!ReadOne(stream, b))
        b = Trailer;
    } else if (b == Trailer) {
      if (!extensions.empty()) {
        // Extensions after the last image have no frame to belong to. An empty one carries them,
        // so that saving writes them out again.
        auto frame = TGifSubImage::CreateEmpty(this);
        frame->SetExtensions(std::move(extensions));
        Frames.push_back(std::move(frame));
      }
    }
    // Any other byte drops the blocks; the next round finds the position unchanged and stops.
    Progress(static_cast<intptr_t>(stream.Position()), static_cast<intptr_t>(stream.Size()));
  }
}

void TGifFile::ReadFrame(TStream& stream, TExtensionList extensions, TReadAllowance& allowance)
{
  auto frame = std::make_unique<TGifSubImage>(GlobalTable->Count, this);
  uint8_t d[9];
  // When the stream ends before the pixel data, the frame and its extensions are dropped; ReadAll
  // then finds no further byte and stops.
  if (!ReadExact(stream, d, 9))
    return;
  frame->Left = GetU16(d);
  frame->Top = GetU16(d + 2);
  frame->Width = GetU16(d + 4);
  frame->Height = GetU16(d + 6);
  frame->Flags = d[8];
  frame->UnpackFlags();
  // The constructor sized the table after the global one; the frame's own flags now decide.
  frame->LocalTable->Count = 1 << frame->LocalBits;
  if (frame->HasLocalTable &&
      !ReadExact(stream, frame->LocalTable->Triples.data(), frame->LocalTable->Count * 3))
    return;
  uint8_t codeSize;
  if (!ReadOne(stream, codeSize))
    return;
  frame->CodeSize = codeSize;

  // Cleared only by the zero-length block that ends the data, so both a missing length byte and a
  // short block leave it set.
  bool truncated = true;
  uint8_t len;
  uint8_t block[255];
  while (ReadOne(stream, len)) {
    if (len == 0) {
      truncated = false;
      break;
    }
    const int64_t got = stream.Read(block, len);
    // The part of a cut block that did arrive is kept for decoding.
    frame->Data.AddBlock(block, static_cast<int>(got));
    if (got < len)
      break;
  }
  frame->SetExtensions(std::move(extensions));

  if (codeSize < 2 || codeSize > 9)
    throw EGifException("Bad code Size");
  // Refuse sizes no picture may have, or the data cannot stand for, before anything is
  // allocated. The allowance is the file's: many small frames add up as one large one does.
  const int64_t pixels = int64_t(frame->Width) * frame->Height;
  // A tiny frame placed far out stretches the canvas, so the canvas area is tested as well as the
  // frame's own.
  GrowCanvas(*frame, allowance.CanvasWidth, allowance.CanvasHeight);
  if (pixels > MaxPicturePixels ||
      int64_t{allowance.CanvasWidth} * allowance.CanvasHeight > MaxPicturePixels)
    RaiseTooLarge();
  allowance.Claimed += pixels;
  allowance.Describable += GifMaxPixels(codeSize, frame->Data.Total());
  const int64_t slack = truncated ? SlackTruncatedPixels : SlackCompletePixels;
  // A first frame of 1000 by 1000 that is complete needs data able to describe at least 1000000 -
  // 65536 = 934464 pixels.
  if (allowance.Claimed > allowance.Describable + slack)
    throw EGifException("Image size does not match its data");
  // The raster is charged to the file's picture budget; past it this raises ENotEnoughMemory.
  frame->Raster = std::make_unique<TByteArray2D>(frame->Width, frame->Height);
  frame->DecodeRaster();
  Frames.push_back(std::move(frame));
}

void TGifFile::UpdateScreenFlags()
{
  const int b = Log2Exact(GlobalTable->Count);
  // A table with Count 0 also ends here. SaveToStream calls this before its first write, so the
  // stream is then still untouched.
  if (b < 0)
    throw EGifException("unexpected number of colors");
  // Bits 4 to 6 take the table's size less one and bits 0 to 2 take ColorBits less one: 256
  // colours with ColorBits 8 and a global table give 0xF7.
  ScreenFlags =
      static_cast<uint8_t>((HasGlobalTable ? 0x80 : 0) + (b - 1) * 16 + ((ColorBits - 1) & 7));
}

void TGifFile::SaveToStream(TStream& stream)
{
  std::vector<uint8_t> out;
  out.insert(out.end(), Signature.begin(), Signature.end());
  out.insert(out.end(), Version.begin(), Version.end());
  UpdateScreenFlags();
  // The screen grows to take in every image where it lies: readers cut what reaches past it.
  int screenWidth = ScreenWidth;
  int screenHeight = ScreenHeight;
  for (const auto& f : Frames)
    GrowCanvas(*f, screenWidth, screenHeight);
  // The file has 16 bits for each side, so a larger canvas is capped at 65535.
  ScreenWidth = static_cast<uint16_t>(std::min(screenWidth, 0xFFFF));
  ScreenHeight = static_cast<uint16_t>(std::min(screenHeight, 0xFFFF));
  PutU16(out, ScreenWidth);
  PutU16(out, ScreenHeight);
  out.push_back(ScreenFlags);
  out.push_back(BackgroundIndex);
  out.push_back(AspectRatio);
  // The table written is the size the screen flags announce.
  if (HasGlobalTable)
    for (int i = 0; i < (1 << (((ColorBits - 1) & 7) + 1)); ++i)
      out.insert(out.end(), GlobalTable->Triples[i].begin(), GlobalTable->Triples[i].end());
  stream.WriteBuffer(out.data(), static_cast<int64_t>(out.size()));

  const int n = FrameCount();
  for (int i = 1; i <= n; ++i) {
    TGifSubImage& f = *Frames[static_cast<std::size_t>(i - 1)];
    out.clear();
    for (const auto& e : f.Extensions()) {
      out.push_back(ExtensionIntroducer);
      out.push_back(TExtension::LabelOf(e->Kind));
      // Header already includes its length byte, and a graphic control's terminator too, so it
      // goes out as it is.
      out.insert(out.end(), e->Header.begin(), e->Header.end());
      if (e->Kind != TExtension::GraphicControl)
        PutSubBlocks(out, e->SubBlocks);
    }
    if (f.Raster) {
      out.push_back(ImageSeparator);
      // Coded data already present, as in a loaded frame, is written unchanged; a raster is coded
      // only when there is none.
      if (f.Data.Total() == 0)
        f.EncodeRaster();
      // Brings the byte in line with HasLocalTable, LocalBits and Interlaced, which also decide
      // whether a table follows and how long it is.
      f.UpdateFlags();
      PutU16(out, f.Left);
      PutU16(out, f.Top);
      PutU16(out, f.Width);
      PutU16(out, f.Height);
      out.push_back(f.Flags);
      if (f.HasLocalTable)
        for (int k = 0; k < (1 << f.LocalBits); ++k)
          out.insert(out.end(), f.LocalTable->Triples[k].begin(), f.LocalTable->Triples[k].end());
      out.push_back(f.CodeSize);
      for (int k = 1; k <= f.Data.BlockCount(); ++k) {
        const auto blk = f.Data.GetBlock(k);
        out.push_back(static_cast<uint8_t>(blk.size()));
        out.insert(out.end(), blk.begin(), blk.end());
      }
      out.push_back(0);
    }
    stream.WriteBuffer(out.data(), static_cast<int64_t>(out.size()));
    Progress(i - 1, n - 1);
    // Tested after a whole frame has been written, so the trailer below still ends a well-formed
    // stream.
    if (CancelRequested)
      break;
  }
  stream.WriteByte(Trailer);
}

bool TGifFile::SaveToFile(const std::string& fileName)
{
  // The save is built in memory first, so an exception on the way leaves the file on disk as it
  // was.
  TMemoryStream stream;
  SaveToStream(stream);
  if (CancelRequested)
    return false; // nothing of a cancelled save reaches the disk
  WriteWholeFileAtomic(fileName, stream.Memory(), stream.Size());
  return true;
}

void TGifFile::SetComment(const TStringList& lines)
{
  bool any = false;
  for (auto& f : Frames)
    if (f->IsEmpty()) {
      f->SetComment(lines);
      any = true;
    }
  if (!any) {
    // Appended at the end, so the comment follows the last image in the file.
    auto frame = TGifSubImage::CreateEmpty(this);
    frame->SetComment(lines);
    Frames.push_back(std::move(frame));
  }
}

int TGifFile::MaxFrameWidth() const
{
  int m = 0;
  for (const auto& f : Frames)
    if (!f->IsEmpty())
      m = std::max<int>(m, f->Width);
  return m;
}

int TGifFile::MaxFrameHeight() const
{
  int m = 0;
  for (const auto& f : Frames)
    if (!f->IsEmpty())
      m = std::max<int>(m, f->Height);
  return m;
}

void TGifFile::GrowCanvas(const TGifSubImage& frame, int& width, int& height)
{
  if (frame.IsEmpty() || frame.Width == 0 || frame.Height == 0)
    return;
  // A frame 100 wide at Left 50 needs a canvas of 150.
  width = std::max(width, frame.Left + frame.Width);
  height = std::max(height, frame.Top + frame.Height);
}

void TGifFile::CanvasSize(int& width, int& height) const
{
  // Starting from the screen size means the canvas can grow past it but not shrink below it.
  width = ScreenWidth;
  height = ScreenHeight;
  for (const auto& f : Frames)
    GrowCanvas(*f, width, height);
}

bool TGifFile::TakeLooped()
{
  // Reading clears the flag, so each time DrawNextFrame wraps to the first frame it is reported
  // once.
  const bool was = Looped;
  Looped = false;
  return was;
}

} // namespace vm
