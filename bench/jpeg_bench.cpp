// JPEG loading: TJPEGImage::LoadFromStream of a 1920 x 1080 and a 4000 x 3000 photo-like file
// in memory next to the plain library decoding the same bytes into 24-bit B, G, R rows, in the
// same run, with the same transform and upsampling, like with like: a load into a picture that
// already has the size against the library decoding into a buffer it decoded into before, and
// a load into a new picture against the library decoding into a new buffer. Arg: the size (0
// or 1). Counters are in megapixels per second.
#include "engine/codecs/JpgImg.h"
#include "platform/Streams.h"

#include <benchmark/benchmark.h>

#include <algorithm>

#include <csetjmp>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

extern "C" {
#include <jpeglib.h>
}

namespace {

constexpr int Sizes[2][2] = {{1920, 1080}, {4000, 3000}};

// Smooth gradients, hard-edged blocks and a little noise, encoded at quality 90 (4:2:0).
std::vector<uint8_t> MakePhotoFile(int W, int H)
{
  vm::TJPEGImage img;
  img.Picture = vm::TBitmap::ForOverwrite(W, H, vm::pf24bit);
  uint32_t seed = 2024;
  for (int y = 0; y < H; ++y) {
    uint8_t* row = img.Picture.ScanLine(y);
    for (int x = 0; x < W; ++x) {
      seed = seed * 1664525u + 1013904223u;
      const int noise = static_cast<int>(seed >> 28) - 8;
      const bool block = ((x / 120) + (y / 90)) % 3 == 0;
      row[3 * x] = static_cast<uint8_t>(std::clamp((x * 255) / W + noise, 0, 255));
      row[3 * x + 1] = static_cast<uint8_t>(std::clamp((y * 255) / H + noise, 0, 255));
      row[3 * x + 2] = static_cast<uint8_t>(block ? 220 : 40 + ((x + y) & 63));
    }
  }
  img.SetQuality(90);
  vm::TMemoryStream out;
  img.SaveToStream(&out);
  return out.TakeBytes();
}

const std::vector<uint8_t>& PhotoFile(int size)
{
  static const std::vector<uint8_t> files[2] = {MakePhotoFile(Sizes[0][0], Sizes[0][1]),
                                                MakePhotoFile(Sizes[1][0], Sizes[1][1])};
  return files[size];
}

void SetRate(benchmark::State& state)
{
  const int size = static_cast<int>(state.range(0));
  state.counters["MPix/s"] =
      benchmark::Counter(double(Sizes[size][0]) * Sizes[size][1] * double(state.iterations()) / 1e6,
                         benchmark::Counter::kIsRate);
}

// Loads again into the same image: its picture has the size already.
void BM_TJPEGImageLoad(benchmark::State& state)
{
  vm::TMemoryStream file(PhotoFile(static_cast<int>(state.range(0))));
  vm::TJPEGImage img;
  // The image holds a picture of the size, and the memory of the one before, before timing.
  img.LoadFromStream(&file);
  img.LoadFromStream(&file);
  for (auto _ : state) {
    img.LoadFromStream(&file);
    benchmark::DoNotOptimize(img.Picture.ScanLine(img.Picture.Height() - 1));
  }
  SetRate(state);
}
BENCHMARK(BM_TJPEGImageLoad)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A new image each time, as the frame loaders use one.
void BM_TJPEGImageLoadNew(benchmark::State& state)
{
  vm::TMemoryStream file(PhotoFile(static_cast<int>(state.range(0))));
  for (auto _ : state) {
    vm::TJPEGImage img;
    img.LoadFromStream(&file);
    benchmark::DoNotOptimize(img.Picture.ScanLine(img.Picture.Height() - 1));
  }
  SetRate(state);
}
BENCHMARK(BM_TJPEGImageLoadNew)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

struct Failure {
  jpeg_error_mgr Pub;
  std::jmp_buf Jump;
};

[[noreturn]] void Fail(j_common_ptr cinfo)
{
  std::longjmp(reinterpret_cast<Failure*>(cinfo->err)->Jump, 1);
}

// The library alone: the same file into padded B, G, R rows; a buffer of the size is used
// again, otherwise a new one is allocated.
bool DecodePlain(const std::vector<uint8_t>& bytes, std::unique_ptr<uint8_t[]>& picture,
                 std::size_t& pictureBytes)
{
  jpeg_decompress_struct cinfo;
  Failure err;
  cinfo.err = jpeg_std_error(&err.Pub);
  err.Pub.error_exit = Fail;
  if (setjmp(err.Jump)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&cinfo, TRUE);
  cinfo.out_color_space = JCS_EXT_BGR;
  jpeg_start_decompress(&cinfo);
  const std::size_t stride = (std::size_t(cinfo.output_width) * 3 + 3) & ~std::size_t{3};
  if (pictureBytes != stride * cinfo.output_height) {
    pictureBytes = stride * cinfo.output_height;
    picture.reset(new uint8_t[pictureBytes]);
  }
  JSAMPROW rows[16];
  while (cinfo.output_scanline < cinfo.output_height) {
    const JDIMENSION first = cinfo.output_scanline;
    const JDIMENSION count = std::min<JDIMENSION>(16, cinfo.output_height - first);
    for (JDIMENSION k = 0; k < count; ++k)
      rows[k] = picture.get() + (first + k) * stride;
    jpeg_read_scanlines(&cinfo, rows, count);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

void BM_LibjpegDecode(benchmark::State& state)
{
  const std::vector<uint8_t>& bytes = PhotoFile(static_cast<int>(state.range(0)));
  std::unique_ptr<uint8_t[]> picture;
  std::size_t pictureBytes = 0;
  DecodePlain(bytes, picture, pictureBytes); // the buffer has the size before timing
  for (auto _ : state) {
    if (!DecodePlain(bytes, picture, pictureBytes))
      state.SkipWithError("decoding failed");
    benchmark::DoNotOptimize(picture.get());
  }
  SetRate(state);
}
BENCHMARK(BM_LibjpegDecode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_LibjpegDecodeNew(benchmark::State& state)
{
  const std::vector<uint8_t>& bytes = PhotoFile(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::unique_ptr<uint8_t[]> picture;
    std::size_t pictureBytes = 0;
    if (!DecodePlain(bytes, picture, pictureBytes))
      state.SkipWithError("decoding failed");
    benchmark::DoNotOptimize(picture.get());
  }
  SetRate(state);
}
BENCHMARK(BM_LibjpegDecodeNew)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
