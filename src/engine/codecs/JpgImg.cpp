#include "engine/codecs/JpgImg.h"

#include "platform/PictureBudget.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

extern "C" {
#include <jpeglib.h>
}

namespace vm {

namespace {

// The library may not use more working memory than this.
constexpr uint64_t MaxLibraryBytes = 512ull << 20;
// Every block of a Huffman-coded scan takes at least one bit (real files: two or more); an
// arithmetic-coded flat picture packs about 2,000 blocks into a byte, so there the bound is
// looser.
constexpr uint64_t HuffmanBlocksPerByte = 8;
constexpr uint64_t ArithmeticBlocksPerByte = 8192;
// Rows handed to the library at a time; it fills as many as its output buffer holds.
constexpr int RowsPerCall = 16;
// Progressive files with more scans than any encoder writes are a known way to make the
// library spin; real files have a dozen or so.
constexpr int MaxScans = 1000;
// Each scan of a progressive file is a pass over the blocks of its components, so a few
// kilobytes of arithmetic-coded scans over a large flat picture take minutes. The blocks of
// all scans together are held to what a 50-megapixel photograph of the usual dozen scans
// needs, many times over (a second or two of work).
constexpr uint64_t MaxScanBlocks = uint64_t{1} << 26;

// Library errors jump back to the routine that started the library call (never through our
// own C++ frames). Warnings (stray bytes before a marker, data ending early) are only counted:
// the picture is what the library makes of such a file, as other programs show it; the size
// checks before decoding keep a file that ends early from claiming a huge picture. Nothing is
// printed.
struct TJpegError {
  jpeg_error_mgr Pub;
  std::jmp_buf Jump;
  char Message[JMSG_LENGTH_MAX];
  int Warnings;
};

[[noreturn]] void ErrorExit(j_common_ptr cinfo)
{
  auto* err = reinterpret_cast<TJpegError*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->Message);
  std::longjmp(err->Jump, 1);
}

void EmitMessage(j_common_ptr cinfo, int level)
{
  if (level >= 0)
    return;
  ++reinterpret_cast<TJpegError*>(cinfo->err)->Warnings;
}

void OutputMessage(j_common_ptr) {}

void InitError(TJpegError& err)
{
  std::memset(&err, 0, sizeof err);
  jpeg_std_error(&err.Pub);
  err.Pub.error_exit = ErrorExit;
  err.Pub.emit_message = EmitMessage;
  err.Pub.output_message = OutputMessage;
}

// The library's progress hook, with the scans it has seen and the blocks they cover.
struct TScanMonitor {
  jpeg_progress_mgr Pub;
  int Scan;
  uint64_t Blocks;
};

void CountScans(j_common_ptr cinfo)
{
  if (!cinfo->is_decompressor)
    return;
  auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
  auto* monitor = reinterpret_cast<TScanMonitor*>(cinfo->progress);
  if (d->input_scan_number > monitor->Scan) {
    // Scans passed between two calls are counted as large as the current one.
    uint64_t blocks = 0;
    for (int i = 0; i < d->comps_in_scan && i < MAX_COMPS_IN_SCAN; ++i)
      if (const jpeg_component_info* c = d->cur_comp_info[i])
        blocks += uint64_t(c->width_in_blocks) * c->height_in_blocks;
    monitor->Blocks += blocks * uint64_t(d->input_scan_number - monitor->Scan);
    monitor->Scan = d->input_scan_number;
  }
  if (d->input_scan_number > MaxScans || monitor->Blocks > MaxScanBlocks) {
    auto* err = reinterpret_cast<TJpegError*>(cinfo->err);
    std::snprintf(err->Message, sizeof err->Message, "JPEG file has too many scans");
    std::longjmp(err->Jump, 1);
  }
}

// One byte from the source, refilling as the library's own marker readers do.
int NextSourceByte(j_decompress_ptr cinfo)
{
  jpeg_source_mgr* src = cinfo->src;
  if (src->bytes_in_buffer == 0 && !(*src->fill_input_buffer)(cinfo))
    return -1;
  --src->bytes_in_buffer;
  return *src->next_input_byte++;
}

// Comment markers: the 16-bit big-endian length counts itself; the rest is skipped.
boolean SkipComment(j_decompress_ptr cinfo)
{
  const int hi = NextSourceByte(cinfo);
  const int lo = NextSourceByte(cinfo);
  if (hi < 0 || lo < 0)
    return FALSE;
  const long length = ((hi << 8) | lo) - 2;
  if (length > 0)
    (*cinfo->src->skip_input_data)(cinfo, length);
  return TRUE;
}

// Reports a new multiple of the step, as the rows go by.
class TProgress {
public:
  TProgress(TCustomJPEGImage& image, unsigned total) : Image(image), Total(total) {}
  void Row(unsigned done)
  {
    if (!Image.OnProgress || Total == 0)
      return;
    const int percent = static_cast<int>(uint64_t(done) * 100 / Total);
    if (percent != Last && percent % Image.ProgressStep() == 0) {
      Last = percent;
      Image.OnProgress(Image);
    }
  }

private:
  TCustomJPEGImage& Image;
  unsigned Total;
  int Last = 0;
};

struct TDecodeJob {
  TCustomJPEGImage* Image;
  const uint8_t* Bytes;
  std::size_t Size;
  TBitmap Result;
  std::string Refusal; // a reason of ours to refuse the picture
  TBitmap* Spare;      // memory to decode into when it has the picture's size and format
  bool FromSpare = false;
};

// True when the bytes left after the frame and scan headers could hold the blocks the frame
// header announces, so that a small file cannot make the library and the picture allocate
// for a huge frame it never fills.
bool DataCanHoldFrame(const jpeg_decompress_struct& cinfo)
{
  uint64_t blocks = 0;
  for (int ci = 0; ci < cinfo.num_components; ++ci)
    blocks += uint64_t(cinfo.comp_info[ci].width_in_blocks) * cinfo.comp_info[ci].height_in_blocks;
  const uint64_t perByte = cinfo.arith_code ? ArithmeticBlocksPerByte : HuffmanBlocksPerByte;
  return blocks <= (uint64_t(cinfo.src->bytes_in_buffer) + 1) * perByte;
}

// Everything between creating and destroying the decompressor: a library error lands back
// here at setjmp, and the caller destroys the object on every way out.
bool RunDecode(TDecodeJob& job, jpeg_decompress_struct& cinfo, TJpegError& err,
               TScanMonitor& monitor)
{
  if (setjmp(err.Jump))
    return false;
  jpeg_create_decompress(&cinfo);
  cinfo.mem->max_memory_to_use = static_cast<long>(MaxLibraryBytes);
  monitor.Pub.progress_monitor = CountScans;
  cinfo.progress = &monitor.Pub;
  jpeg_set_marker_processor(&cinfo, JPEG_COM, SkipComment);

  job.Image->ApplyDecompressOptions(cinfo);
  jpeg_mem_src(&cinfo, job.Bytes, static_cast<unsigned long>(job.Size));
  jpeg_read_header(&cinfo, TRUE);
  job.Image->ApplyDecompressOptions(cinfo);
  // Full colour comes out in the bitmap's own byte order, straight into its rows.
  if (!cinfo.quantize_colors && cinfo.out_color_space == JCS_RGB)
    cinfo.out_color_space = JCS_EXT_BGR;
  jpeg_calc_output_dimensions(&cinfo);

  const bool paletted = cinfo.quantize_colors || cinfo.out_color_components == 1;
  if (!paletted && cinfo.out_color_components != 3) {
    job.Refusal = "Unsupported JPEG colour space";
    return true;
  }
  if (!PictureSizeAllowed(cinfo.output_width, cinfo.output_height) ||
      !PictureSizeAllowed(cinfo.image_width, cinfo.image_height)) {
    job.Refusal = "JPEG picture too large";
    return true;
  }
  if (!DataCanHoldFrame(cinfo)) {
    job.Refusal = "JPEG picture larger than its data";
    return true;
  }
  // A file of several scans keeps every coefficient of the picture.
  if (jpeg_has_multiple_scans(&cinfo)) {
    int64_t blocks = 0;
    for (int ci = 0; ci < cinfo.num_components; ++ci)
      blocks += int64_t(cinfo.comp_info[ci].width_in_blocks) * cinfo.comp_info[ci].height_in_blocks;
    ChargePictureBytes(blocks * DCTSIZE2 * int64_t(sizeof(JCOEF)));
  }
  const int w = static_cast<int>(cinfo.output_width);
  const int h = static_cast<int>(cinfo.output_height);
  // Every pixel is written below, and a failure leaves the picture as it was.
  const TPixelFormat format = paletted ? pf8bit : pf24bit;
  TBitmap& spare = *job.Spare;
  if (!spare.Empty() && spare.Width() == w && spare.Height() == h &&
      spare.PixelFormat() == format) {
    job.Result = std::move(spare);
    job.FromSpare = true;
    // As a new picture: no palette and the default transparency.
    job.Result.SetPalette({});
    job.Result.SetTransparentColor(clNone);
    job.Result.TransparentMode = tmAuto;
    job.Result.Transparent = false;
  } else {
    spare.Clear();
    job.Result = TBitmap::ForOverwrite(w, h, format);
  }

  jpeg_start_decompress(&cinfo);
  if (cinfo.quantize_colors) {
    std::vector<TColor> pal(cinfo.actual_number_of_colors);
    for (int i = 0; i < cinfo.actual_number_of_colors; ++i) {
      const int g = cinfo.colormap[0][i];
      pal[i] = cinfo.out_color_components == 3
                   ? RGB(cinfo.colormap[0][i], cinfo.colormap[1][i], cinfo.colormap[2][i])
                   : RGB(g, g, g);
    }
    job.Result.SetPalette(pal);
  } else if (paletted) {
    std::vector<TColor> grey(256);
    for (int i = 0; i < 256; ++i)
      grey[i] = RGB(i, i, i);
    job.Result.SetPalette(grey);
  }

  uint8_t* const top = job.Result.ScanLine(0);
  const std::size_t stride = static_cast<std::size_t>(job.Result.BytesPerLine());
  TProgress progress(*job.Image, cinfo.output_height);
  JSAMPROW rows[RowsPerCall];
  while (cinfo.output_scanline < cinfo.output_height) {
    const JDIMENSION first = cinfo.output_scanline;
    const JDIMENSION count = std::min<JDIMENSION>(RowsPerCall, cinfo.output_height - first);
    for (JDIMENSION k = 0; k < count; ++k)
      rows[k] = top + (first + k) * stride;
    if (jpeg_read_scanlines(&cinfo, rows, count) == 0)
      break; // the memory source never suspends; guard anyway
    for (JDIMENSION done = first + 1; done <= cinfo.output_scanline; ++done)
      progress.Row(done);
  }
  jpeg_finish_decompress(&cinfo);
  return true;
}

struct TEncodeJob {
  TCustomJPEGImage* Image;
  const TBitmap* Source; // 24 bits
  unsigned char* Out = nullptr;
  unsigned long OutSize = 0;
  std::vector<uint8_t> Row;
};

bool RunEncode(TEncodeJob& job, jpeg_compress_struct& cinfo, TJpegError& err)
{
  if (setjmp(err.Jump))
    return false;
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, &job.Out, &job.OutSize);

  TCustomJPEGImage& image = *job.Image;
  const TBitmap& bmp = *job.Source;
  cinfo.image_width = static_cast<JDIMENSION>(bmp.Width());
  cinfo.image_height = static_cast<JDIMENSION>(bmp.Height());
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  if (image.GrayScale())
    jpeg_set_colorspace(&cinfo, JCS_GRAYSCALE);
  switch (image.DCTMethod()) {
  case TDCTMethod::Integ:
    cinfo.dct_method = JDCT_ISLOW;
    break;
  case TDCTMethod::FastInteg:
    cinfo.dct_method = JDCT_IFAST;
    break;
  case TDCTMethod::FloatingPoint:
    cinfo.dct_method = JDCT_FLOAT;
    break;
  }
  cinfo.optimize_coding = image.FastProcessing() ? FALSE : TRUE;
  jpeg_set_quality(&cinfo, image.Quality(), FALSE);
  if (image.Progressive())
    jpeg_simple_progression(&cinfo);

  jpeg_start_compress(&cinfo, TRUE);
  const int w = bmp.Width();
  job.Row.resize(std::size_t(w) * 3);
  TProgress progress(image, cinfo.image_height);
  while (cinfo.next_scanline < cinfo.image_height) {
    const uint8_t* src = bmp.ScanLine(static_cast<int>(cinfo.next_scanline));
    for (int x = 0; x < w; ++x) {
      job.Row[3 * x] = src[3 * x + 2];
      job.Row[3 * x + 1] = src[3 * x + 1];
      job.Row[3 * x + 2] = src[3 * x];
    }
    JSAMPROW row = job.Row.data();
    jpeg_write_scanlines(&cinfo, &row, 1);
    progress.Row(cinfo.next_scanline);
  }
  jpeg_finish_compress(&cinfo);
  return true;
}

} // namespace

TCustomJPEGImage::TCustomJPEGImage() = default;
TCustomJPEGImage::~TCustomJPEGImage() = default;

void TCustomJPEGImage::Redecode()
{
  DecodeToPicture();
}

void TCustomJPEGImage::SetNumOfColors(TNumOfColors v)
{
  FNumOfColors = v;
  Redecode();
}

void TCustomJPEGImage::SetDCTMethod(TDCTMethod v)
{
  FDCTMethod = v;
  Redecode();
}

void TCustomJPEGImage::SetDither(TDither v)
{
  FDither = v;
  Redecode();
}

void TCustomJPEGImage::SetFastProcessing(bool v)
{
  FFastProcessing = v;
  Redecode();
}

void TCustomJPEGImage::SetGrayScale(bool v)
{
  FGrayScale = v;
  Redecode();
}

void TCustomJPEGImage::SetNoSmooth(bool v)
{
  FNoSmooth = v;
  Redecode();
}

void TCustomJPEGImage::SetOnePass(bool v)
{
  FOnePass = v;
  Redecode();
}

void TCustomJPEGImage::SetProgressStep(TDelta v)
{
  FProgressStep = std::clamp(v, 1, 100);
}

void TCustomJPEGImage::SetQuality(t_jpeg_quality v)
{
  FQuality = std::clamp(v, 0, 100);
}

void TCustomJPEGImage::ApplyDecompressOptions(jpeg_decompress_struct& cinfo) const
{
  switch (FNumOfColors) {
  case TNumOfColors::_16:
    cinfo.quantize_colors = TRUE;
    cinfo.desired_number_of_colors = 16;
    break;
  case TNumOfColors::_256:
    cinfo.quantize_colors = TRUE;
    cinfo.desired_number_of_colors = 256;
    break;
  case TNumOfColors::TrueColor:
    cinfo.quantize_colors = FALSE;
    break;
  }
  switch (FDCTMethod) {
  case TDCTMethod::Integ:
    cinfo.dct_method = JDCT_ISLOW;
    break;
  case TDCTMethod::FastInteg:
    cinfo.dct_method = JDCT_IFAST;
    break;
  case TDCTMethod::FloatingPoint:
    cinfo.dct_method = JDCT_FLOAT;
    break;
  }
  switch (FDither) {
  case TDither::None:
    cinfo.dither_mode = JDITHER_NONE;
    break;
  case TDither::FS:
    cinfo.dither_mode = JDITHER_FS;
    break;
  case TDither::Ordered:
    cinfo.dither_mode = JDITHER_ORDERED;
    break;
  }
  if (FFastProcessing) {
    cinfo.two_pass_quantize = FALSE;
    cinfo.dither_mode = JDITHER_ORDERED;
    cinfo.dct_method = JDCT_IFAST;
    cinfo.do_fancy_upsampling = FALSE;
  }
  if (FGrayScale)
    cinfo.out_color_space = JCS_GRAYSCALE;
  if (FNoSmooth)
    cinfo.do_fancy_upsampling = FALSE;
  if (FOnePass)
    cinfo.two_pass_quantize = FALSE;
}

void TCustomJPEGImage::DecodeToPicture()
{
  Data.SetPosition(0);
  if (Data.Size() == 0) {
    Picture.Clear();
    Spare.Clear();
    return;
  }
  TDecodeJob job{this, Data.Memory(), static_cast<std::size_t>(Data.Size()), TBitmap(), {}, &Spare};
  jpeg_decompress_struct cinfo;
  std::memset(&cinfo, 0, sizeof cinfo);
  TJpegError err;
  InitError(err);
  cinfo.err = &err.Pub;
  TScanMonitor monitor;
  std::memset(&monitor, 0, sizeof monitor);
  bool ok;
  try {
    ok = RunDecode(job, cinfo, err, monitor);
  } catch (...) {
    jpeg_destroy_decompress(&cinfo);
    throw;
  }
  jpeg_destroy_decompress(&cinfo);
  if (!ok || !job.Refusal.empty()) {
    if (job.FromSpare)
      Spare = std::move(job.Result);
    if (!ok)
      throw EJPEGException(err.Message);
    throw EJPEGException(job.Refusal);
  }
  TBitmap old;
  old = std::move(Picture);
  Picture = std::move(job.Result);
  if (!old.Empty() && old.Width() == Picture.Width() && old.Height() == Picture.Height() &&
      old.PixelFormat() == Picture.PixelFormat())
    Spare = std::move(old);
}

std::vector<uint8_t> TCustomJPEGImage::EncodePicture()
{
  if (Picture.Empty())
    return {};
  TBitmap converted;
  const TBitmap* source = &Picture;
  if (Picture.PixelFormat() != pf24bit) {
    converted.Assign(Picture);
    converted.SetPixelFormat(pf24bit);
    source = &converted;
  }
  TEncodeJob job{this, source, nullptr, 0, {}};
  jpeg_compress_struct cinfo;
  std::memset(&cinfo, 0, sizeof cinfo);
  TJpegError err;
  InitError(err);
  cinfo.err = &err.Pub;
  bool ok;
  try {
    ok = RunEncode(job, cinfo, err);
  } catch (...) {
    jpeg_destroy_compress(&cinfo);
    std::free(job.Out);
    throw;
  }
  jpeg_destroy_compress(&cinfo);
  std::vector<uint8_t> bytes;
  if (ok && job.Out)
    bytes.assign(job.Out, job.Out + job.OutSize);
  std::free(job.Out);
  if (!ok)
    throw EJPEGException(err.Message);
  return bytes;
}

void TJPEGImage::SetFileName(const std::string& name)
{
  FFileName = name;
  if (name.empty())
    Data.Clear();
  else
    Data.LoadFromFile(name);
  DecodeToPicture();
}

void TJPEGImage::LoadFromStream(TStream* stream)
{
  if (!stream) {
    Data.Clear();
  } else if (auto* memory = dynamic_cast<TMemoryStream*>(stream)) {
    if (memory != &Data) {
      // Copied into the memory the data already has: a file like the last one needs no
      // fresh memory.
      const std::vector<uint8_t>& bytes = memory->Bytes();
      Data.SetSize(static_cast<int64_t>(bytes.size()));
      std::copy(bytes.begin(), bytes.end(), Data.Memory());
      Data.SetPosition(0);
      memory->SetPosition(memory->Size()); // where a read of the whole stream leaves it
    }
  } else {
    // One read straight into the data, not through a buffer of its own.
    const int64_t size = stream->Size();
    stream->SetPosition(0);
    Data.Clear();
    Data.SetSize(size);
    stream->ReadBuffer(Data.Memory(), size);
  }
  DecodeToPicture();
}

void TJPEGImage::SaveToStream(TStream* stream)
{
  if (!stream || Picture.Empty())
    return;
  const std::vector<uint8_t> bytes = EncodePicture();
  stream->WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

void TJPEGImage::SaveToFile(const std::string& name)
{
  // An empty picture encodes to no bytes, which must not replace a picture on disk.
  if (Picture.Empty() && FileExists(name))
    throw EJPEGException("Cannot save an empty picture over \"" + name + "\"");
  const std::vector<uint8_t> bytes = EncodePicture();
  WriteWholeFileAtomic(name, bytes.data(), static_cast<int64_t>(bytes.size()));
}

} // namespace vm
