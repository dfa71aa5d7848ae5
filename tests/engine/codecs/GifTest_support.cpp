/*
 * Decodes a GIF with giflib from a byte vector and lays the result out as plain structures, so
 * that a GIF loaded by the engine can be checked field by field against an independent decoder.
 * ReadMem feeds giflib from memory, TableOf and ScanExtensions turn its tables and extension
 * blocks into vectors, and ExpectSameAsReference does the comparing. CodePacker builds raw LZW
 * data from chosen codes while following the table growth a decoder would go through, which gives
 * control over the exact code stream.
 */
#include "GifTest_support.h"

#include "platform/Streams.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace vmtest {

namespace {
struct MemSource {
  const std::vector<uint8_t>* Bytes;
  std::size_t Pos = 0;
};

// giflib asks for n bytes and takes a smaller count as the end of the data, so the copy is cut to
// what is left and Pos never passes the end.
int ReadMem(GifFileType* gif, GifByteType* buf, int n)
{
  auto* src = static_cast<MemSource*>(gif->UserData);
  const std::size_t left = src->Bytes->size() - src->Pos;
  const std::size_t k = std::min<std::size_t>(left, static_cast<std::size_t>(n));
  std::memcpy(buf, src->Bytes->data() + src->Pos, k);
  src->Pos += k;
  return static_cast<int>(k);
}

std::vector<std::array<uint8_t, 3>> TableOf(const ColorMapObject* map)
{
  std::vector<std::array<uint8_t, 3>> t;
  if (map)
    for (int i = 0; i < map->ColorCount; ++i)
      t.push_back({map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue});
  return t;
}

void ScanExtensions(RefGif& ref, int count, const ExtensionBlock* blocks)
{
  for (int i = 0; i < count; ++i) {
    const ExtensionBlock& b = blocks[i];
    if (b.Function == COMMENT_EXT_FUNC_CODE)
      ref.Comments.emplace_back(reinterpret_cast<const char*>(b.Bytes), b.ByteCount);
    // The loop count sits in the sub-block after the application identifier: one id byte, then the
    // count with its low byte first. Bytes 1, 5, 1 give 5 | (1 << 8) = 261.
    if (b.Function == APPLICATION_EXT_FUNC_CODE && b.ByteCount == 11 &&
        std::memcmp(b.Bytes, "NETSCAPE2.0", 11) == 0 && i + 1 < count &&
        blocks[i + 1].Function == CONTINUE_EXT_FUNC_CODE && blocks[i + 1].ByteCount >= 3)
      ref.LoopCount = blocks[i + 1].Bytes[1] | (blocks[i + 1].Bytes[2] << 8);
  }
}
} // namespace

RefGif DecodeWithGiflib(const std::vector<uint8_t>& bytes)
{
  RefGif ref;
  MemSource src{&bytes};
  int error = 0;
  GifFileType* gif = DGifOpen(&src, ReadMem, &error);
  if (!gif) {
    ADD_FAILURE() << "giflib cannot open: " << GifErrorString(error);
    return ref;
  }
  // A failed read is recorded but does not return, so whatever giflib did take in is still copied
  // out below.
  if (DGifSlurp(gif) != GIF_OK)
    ADD_FAILURE() << "giflib cannot read: " << GifErrorString(gif->Error);
  ref.ScreenWidth = gif->SWidth;
  ref.ScreenHeight = gif->SHeight;
  ref.GlobalTable = TableOf(gif->SColorMap);
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& s = gif->SavedImages[i];
    RefFrame f;
    f.Left = s.ImageDesc.Left;
    f.Top = s.ImageDesc.Top;
    f.Width = s.ImageDesc.Width;
    f.Height = s.ImageDesc.Height;
    f.Interlaced = s.ImageDesc.Interlace;
    f.HasLocalTable = s.ImageDesc.ColorMap != nullptr;
    f.LocalTable = TableOf(s.ImageDesc.ColorMap);
    if (s.RasterBits)
      f.Pixels.assign(s.RasterBits, s.RasterBits + std::size_t(f.Width) * f.Height);
    GraphicsControlBlock gcb;
    // Without a graphics control block the frame keeps its defaults: no delay, disposal 0 and no
    // transparent index.
    if (DGifSavedExtensionToGCB(gif, i, &gcb) == GIF_OK) {
      f.Delay = gcb.DelayTime;
      f.Disposal = gcb.DisposalMode;
      f.TransparentIndex = gcb.TransparentColor;
    }
    ScanExtensions(ref, s.ExtensionBlockCount, s.ExtensionBlocks);
    ref.Frames.push_back(std::move(f));
  }
  // Extensions after the last image belong to the file and not to a frame, so they need a scan of
  // their own.
  ScanExtensions(ref, gif->ExtensionBlockCount, gif->ExtensionBlocks);
  DGifCloseFile(gif, &error);
  return ref;
}

void Run(const std::string& commandLine)
{
  const int rc = std::system(commandLine.c_str());
  ASSERT_EQ(rc, 0) << commandLine;
}

CodePacker::CodePacker(int codeSize) : S(codeSize)
{
  CurrentWidth = S + 1;
  // The clear code is 1 << S and the end code one above it, so the first free entry comes next:
  // for S = 8 these are 256, 257 and 258, and codes start 9 bits wide.
  Next = (1 << S) + 2;
}

void CodePacker::Clear()
{
  // The clear code itself still goes out at the old width; the reset applies from the code after
  // it.
  Out.AddCode(1 << S, CurrentWidth);
  CurrentWidth = S + 1;
  Next = (1 << S) + 2;
  HavePrevious = false;
}

void CodePacker::Code(int code)
{
  Out.AddCode(code, CurrentWidth);
  // The first code after a clear adds no entry. With S = 2, Next starts at 6 and the width at 3:
  // the second code makes Next 7, the third makes it 8 = 1 << 3, and the width becomes 4. Width
  // stops at 12 bits and Next at 4096.
  if (HavePrevious && Next < 4096) {
    ++Next;
    if (Next == (1 << CurrentWidth) && CurrentWidth < 12)
      ++CurrentWidth;
  }
  HavePrevious = true;
}

void CodePacker::End()
{
  Out.AddCode((1 << S) + 1, CurrentWidth);
}

vm::TByteBuffer CodePacker::Finish()
{
  Out.Finish(0, 0);
  return std::move(Out.Buffer());
}

void ExpectSameAsReference(vm::TGifFile& ours, const RefGif& ref)
{
  std::vector<vm::TGifSubImage*> images;
  for (auto& f : ours.Frames)
    if (!f->IsEmpty())
      images.push_back(f.get());
  ASSERT_EQ(images.size(), ref.Frames.size());
  EXPECT_EQ(ours.ScreenWidth, ref.ScreenWidth);
  EXPECT_EQ(ours.ScreenHeight, ref.ScreenHeight);
  for (std::size_t i = 0; i < images.size(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i + 1));
    const vm::TGifSubImage& f = *images[i];
    const RefFrame& r = ref.Frames[i];
    EXPECT_EQ(f.Left, r.Left);
    EXPECT_EQ(f.Top, r.Top);
    // The sizes must match before going on, because the pixel vector below is cut from our raster
    // by our own width and height.
    ASSERT_EQ(f.Width, r.Width);
    ASSERT_EQ(f.Height, r.Height);
    EXPECT_EQ(f.Interlaced, r.Interlaced);
    EXPECT_EQ(f.HasLocalTable, r.HasLocalTable);
    for (std::size_t k = 0; k < r.LocalTable.size(); ++k)
      EXPECT_EQ(f.LocalTable->Triples[k], r.LocalTable[k]) << "colour " << k;
    const std::vector<uint8_t> pixels(f.Raster->Data(),
                                      f.Raster->Data() + std::size_t(f.Width) * f.Height);
    EXPECT_TRUE(pixels == r.Pixels) << "pixels differ";
    EXPECT_EQ(f.GetDelay(), r.Delay);
    EXPECT_EQ(f.Disposal, r.Disposal);
    EXPECT_EQ(f.Transparent, r.TransparentIndex >= 0);
    if (r.TransparentIndex >= 0) {
      const vm::TColorTable& t = f.HasLocalTable ? *f.LocalTable : *ours.GlobalTable;
      EXPECT_EQ(f.GetTransparentColor(), t.ColorAt(r.TransparentIndex));
    }
  }
  for (std::size_t k = 0; k < ref.GlobalTable.size(); ++k)
    EXPECT_EQ(ours.GlobalTable->Triples[k], ref.GlobalTable[k]) << "global colour " << k;
}

std::vector<uint8_t> Save(vm::TGifFile& gif)
{
  vm::TMemoryStream s;
  gif.SaveToStream(s);
  return s.Bytes();
}

void Load(vm::TGifFile& gif, const std::vector<uint8_t>& bytes)
{
  vm::TMemoryStream s(bytes);
  gif.LoadFromStream(s);
}

} // namespace vmtest
