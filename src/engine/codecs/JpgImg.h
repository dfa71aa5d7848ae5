#pragma once

// A JPEG picture: the bytes of one JPEG file (Data) and their decoded bitmap (Picture), over
// the libjpeg 6.2 API. Changing a decoding option decodes the data again; encoding always
// starts from the current bitmap, never from the held bytes.

#include "platform/Exceptions.h"
#include "platform/Graphics.h"
#include "platform/Streams.h"

#include <functional>
#include <string>

struct jpeg_decompress_struct;

namespace vm {

enum class TNumOfColors { _16, _256, TrueColor };
enum class TDCTMethod { Integ, FastInteg, FloatingPoint };
enum class TDither { None, FS, Ordered };
using TDelta = int;         // 1..100
using t_jpeg_quality = int; // 0..100

// Library errors carry the library's message; warnings while decoding give "There are warnings".
class EJPEGException : public Exception {
public:
  using Exception::Exception;
};

class TCustomJPEGImage {
public:
  TCustomJPEGImage();
  virtual ~TCustomJPEGImage();
  TCustomJPEGImage(const TCustomJPEGImage&) = delete;
  TCustomJPEGImage& operator=(const TCustomJPEGImage&) = delete;

  // Decoding options: each setter stores the value and decodes the data again.
  TNumOfColors NumOfColors() const { return FNumOfColors; }
  void SetNumOfColors(TNumOfColors v);
  TDCTMethod DCTMethod() const { return FDCTMethod; } // also used for encoding
  void SetDCTMethod(TDCTMethod v);
  TDither Dither() const { return FDither; }
  void SetDither(TDither v);
  // Decoding: one-pass quantising, ordered dither, fast transform, no fancy upsampling;
  // encoding: no Huffman optimisation.
  bool FastProcessing() const { return FFastProcessing; }
  void SetFastProcessing(bool v);
  bool GrayScale() const { return FGrayScale; } // also used for encoding
  void SetGrayScale(bool v);
  bool NoSmooth() const { return FNoSmooth; }
  void SetNoSmooth(bool v);
  bool OnePass() const { return FOnePass; }
  void SetOnePass(bool v);

  // Stored only.
  TDelta ProgressStep() const { return FProgressStep; }
  void SetProgressStep(TDelta v);
  t_jpeg_quality Quality() const { return FQuality; }
  void SetQuality(t_jpeg_quality v);
  bool Progressive() const { return FProgressive; }
  void SetProgressive(bool v) { FProgressive = v; }
  // Called whenever the percentage of rows done reaches a new multiple of ProgressStep.
  std::function<void(TCustomJPEGImage&)> OnProgress;

  // The JPEG file bytes.
  TMemoryStream Data;
  // The decoded picture: 8 bits with a palette for quantised or grey output, else 24 bits.
  TBitmap Picture;

  // Decodes Data into Picture; empty data clears it. On a library error or warning the picture
  // keeps its old content and EJPEGException is raised.
  void DecodeToPicture();
  // Maps the options onto the library's decompression parameters.
  void ApplyDecompressOptions(jpeg_decompress_struct& cinfo) const;

protected:
  // Encodes Picture as a new JPEG file image (nothing for an empty picture).
  std::vector<uint8_t> EncodePicture();

private:
  void Redecode();

  // The pixels of the picture replaced by the last decoding when it had the new picture's size
  // and format: a next picture alike is decoded into them instead of into fresh memory (the
  // picture itself is not decoded into, as a failure must leave it as it was).
  TBitmap Spare;

  TNumOfColors FNumOfColors = TNumOfColors::TrueColor;
  TDCTMethod FDCTMethod = TDCTMethod::Integ;
  TDither FDither = TDither::FS;
  bool FFastProcessing = false;
  bool FGrayScale = false;
  bool FNoSmooth = false;
  bool FOnePass = false;
  TDelta FProgressStep = 10;
  t_jpeg_quality FQuality = 75;
  bool FProgressive = false;
};

class TJPEGImage : public TCustomJPEGImage {
public:
  TJPEGImage() = default;

  const std::string& FileName() const { return FFileName; }
  // A non-empty name loads the whole file (EFOpenError when it cannot be read); an empty one
  // empties the data. Then decodes.
  void SetFileName(const std::string& name);
  // The whole stream from its beginning becomes the data (nullptr empties it); then decodes.
  void LoadFromStream(TStream* stream);
  // Writes a new encoding of the picture; nothing when the stream is missing or the picture
  // empty.
  void SaveToStream(TStream* stream);
  // Writes through a temporary file, so a failed save leaves an existing file as it was.
  void SaveToFile(const std::string& name);

private:
  std::string FFileName;
};

} // namespace vm
