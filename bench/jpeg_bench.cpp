// JPEG loading: TJPEGImage::LoadFromStream of a 1920 x 1080 photo-like file in memory next to
// the plain library decoding the same bytes into a new 24-bit B, G, R picture, in the same
// run, with the same transform and upsampling. Counters are in megapixels per second.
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

constexpr int W = 1920;
constexpr int H = 1080;

// Smooth gradients, hard-edged blocks and a little noise, encoded at quality 90 (4:2:0).
const std::vector<uint8_t>& PhotoFile()
{
  static const std::vector<uint8_t> bytes = [] {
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
  }();
  return bytes;
}

void SetRate(benchmark::State& state)
{
  state.counters["MPix/s"] = benchmark::Counter(double(W) * H * double(state.iterations()) / 1e6,
                                                benchmark::Counter::kIsRate);
}

void BM_TJPEGImageLoad(benchmark::State& state)
{
  vm::TMemoryStream file(PhotoFile());
  vm::TJPEGImage img;
  for (auto _ : state) {
    img.LoadFromStream(&file);
    benchmark::DoNotOptimize(img.Picture.ScanLine(H - 1));
  }
  SetRate(state);
}
BENCHMARK(BM_TJPEGImageLoad)->Unit(benchmark::kMillisecond);

struct Failure {
  jpeg_error_mgr Pub;
  std::jmp_buf Jump;
};

[[noreturn]] void Fail(j_common_ptr cinfo)
{
  std::longjmp(reinterpret_cast<Failure*>(cinfo->err)->Jump, 1);
}

// The library alone: the same file into a new picture of padded B, G, R rows.
bool DecodePlain(const std::vector<uint8_t>& bytes, std::unique_ptr<uint8_t[]>& picture)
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
  picture.reset(new uint8_t[stride * cinfo.output_height]);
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
  const std::vector<uint8_t>& bytes = PhotoFile();
  for (auto _ : state) {
    std::unique_ptr<uint8_t[]> picture;
    if (!DecodePlain(bytes, picture))
      state.SkipWithError("decoding failed");
    benchmark::DoNotOptimize(picture.get());
  }
  SetRate(state);
}
BENCHMARK(BM_LibjpegDecode)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
