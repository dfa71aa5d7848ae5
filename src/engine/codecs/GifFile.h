#pragma once

// A whole GIF file in memory: header, logical screen, global colour table and the frames with
// their extension blocks, colour tables, rasters and LZW data. Reads GIF87a and GIF89a, writes
// animated GIFs built from 8-bit bitmaps, turns frames into 8-bit BMP images and composes the
// frames of an animation with their disposal methods.
//
// Loaded frames keep the LZW data they were read with and write it back unchanged; frames
// built here are encoded when the file is saved.

#include "engine/codecs/ByteArrays.h"
#include "engine/codecs/ColorTable.h"
#include "engine/codecs/GifLzw.h"
#include "engine/utils/MinGDIBitmap.h"
#include "platform/Graphics.h"
#include "platform/Messages.h"
#include "platform/StringList.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vm {

class TStream;
class TGifFile;

// One extension block. The fixed part is kept as read (graphic control: block size, packed
// byte, delay, transparent index, terminator; plain text and application: block size and
// header) and the data sub-blocks as one string each.
class TExtension {
public:
  enum TKind : uint8_t { GraphicControl = 0, PlainText = 1, Application = 2, Comment = 3 };
  TKind Kind = GraphicControl;
  std::vector<uint8_t> Header;
  TStringList SubBlocks;

  static uint8_t LabelOf(TKind kind);
  // Graphic control fields, read from and written into Header.
  uint16_t Delay() const;
  void SetDelay(uint16_t d);
};

using TExtensionList = std::vector<std::unique_ptr<TExtension>>;

class TGifSubImage {
public:
  // colourCount must be a power of 2 from 2 to 256, else EGifException.
  TGifSubImage(int colorCount, TGifFile* owner);
  ~TGifSubImage();
  // An image-less frame: extensions only.
  static std::unique_ptr<TGifSubImage> CreateEmpty(TGifFile* owner);

  TGifFile* Owner = nullptr;
  uint8_t CodeSize = 2;
  TByteBuffer Data;
  std::unique_ptr<TByteArray2D> Raster;
  std::unique_ptr<TColorTable> LocalTable;
  std::unique_ptr<TMinGDIBitmap> CachedBitmap;

  uint16_t Left = 0;
  uint16_t Top = 0;
  uint16_t Width = 0;
  uint16_t Height = 0;
  uint8_t Flags = 0;
  bool HasLocalTable = false;
  bool Interlaced = false;
  uint8_t LocalBits = 1;

  uint8_t Disposal = 0;
  bool Transparent = false;

  bool IsEmpty() const { return !Raster; }
  const TExtensionList& Extensions() const { return ExtensionList; }
  TExtensionList& Extensions() { return ExtensionList; }
  // Replaces the list and takes Disposal and Transparent from its last graphic control block.
  void SetExtensions(TExtensionList list);

  void UpdateFlags();
  void UnpackFlags();

  void DecodeRaster();
  void EncodeRaster();

  int GetDelay() const;
  void SetDelay(int hundredths);
  void SetTransparent(bool flag);
  void SetDisposal(int method);
  void SetTransparentColor(TColor color);
  void SetTransparentIndex(int index);
  void SetLoopCount(int count);
  void SetComment(const TStringList& lines);
  TStringList GetComment() const;
  TColor GetTransparentColor() const; // -1 (all bits) when no block has the flag
  int GetTransparentIndex() const;    // of the same block; -1 when no block has the flag

  // The frame as an 8-bit BMP file image from position 0; the position is left at 0.
  void SaveToBitmapStream(TStream& stream) const;
  // The cached picture, built on first use; nullptr for an image-less frame.
  TBitmap* GetBitmap();

private:
  TExtensionList ExtensionList;
  TExtension& GraphicControlForSetter(uint8_t newPacked);
  const TColorTable& ActiveTable() const;
};

class TGifFile {
public:
  TGifFile();
  ~TGifFile();
  TGifFile(const TGifFile&) = delete;
  TGifFile& operator=(const TGifFile&) = delete;

  std::array<uint8_t, 3> Signature{'G', 'I', 'F'};
  std::array<uint8_t, 3> Version{'8', '9', 'a'};
  uint16_t ScreenWidth = 0;
  uint16_t ScreenHeight = 0;
  uint8_t ScreenFlags = 0;
  uint8_t BackgroundIndex = 0;
  uint8_t AspectRatio = 0;
  bool HasGlobalTable = true;
  std::unique_ptr<TColorTable> GlobalTable;
  uint8_t ColorBits = 1;
  std::vector<std::unique_ptr<TGifSubImage>> Frames;
  HWND ProgressWindow = nullptr;
  bool LocalPalettes = false;

  // Playback state of DrawFrame / DrawNextFrame.
  int32_t NextFrameIndex = 0;
  int32_t LastFrameIndex = 1;
  bool Looped = false;
  std::unique_ptr<TBitmap> RestoreBitmap; // made on the first composition
  int32_t RestoreX = 0;
  int32_t RestoreY = 0;
  TRect PreviousRect;
  bool PreviousTransparent = false;
  uint8_t PreviousDisposal = 0;

  void LoadFromFile(const std::string& fileName);
  // Reads from the current position and stops after the trailer, so a GIF inside a larger
  // stream is read in place. The pictures of one file share one memory budget; a file that
  // cannot be read leaves no frames behind.
  void LoadFromStream(TStream& stream);
  // False when the save was cancelled through CancelRequested: nothing is written then and an
  // existing file stays untouched.
  bool SaveToFile(const std::string& fileName);
  void SaveToStream(TStream& stream);

  int FrameCount() const { return static_cast<int>(Frames.size()); }
  // Frame n (1-based); n outside 1..count gives frame 1, and nullptr when there is none.
  TGifSubImage* GetSubImage(int n) const;
  // Frame 1 as a new bitmap; nullptr without frames.
  std::unique_ptr<TBitmap> GetFirstBitmap();
  void AddGraphic(TBitmap& bitmap);
  void SetComment(const TStringList& lines);
  void UpdateScreenFlags();

  bool DrawFrame(int n, TBitmap& bitmap);
  void DrawNextFrame(TBitmap& bitmap);
  bool TakeLooped();
  int MaxFrameWidth() const;
  int MaxFrameHeight() const;
  // The composed picture: the logical screen, grown where a frame reaches past it.
  void CanvasSize(int& width, int& height) const;

private:
  // Pixels the frames read so far claim, how many their data can describe, and the canvas
  // they compose on.
  struct TReadAllowance {
    int64_t Claimed = 0;
    int64_t Describable = 0;
    int CanvasWidth = 0;
    int CanvasHeight = 0;
  };
  static void GrowCanvas(const TGifSubImage& frame, int& width, int& height);
  std::unique_ptr<TGifSubImage> BuildSubImage(TBitmap& bitmap);
  void ReadAll(TStream& stream);
  void ReadFrame(TStream& stream, TExtensionList extensions, TReadAllowance& allowance);
  void Progress(intptr_t position, intptr_t total) const;
};

// A bitmap that loads GIF streams: frame 1 of the file becomes its picture.
class TGifBitmap : public TBitmap {
public:
  void LoadFromStream(TStream& stream);
};

} // namespace vm
