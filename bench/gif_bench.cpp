// GIF LZW speed on a 640 x 480, 100-frame, 256-colour animation: our writer and reader next to
// giflib's EGifSpew and DGifSlurp on the same frames in the same run. Counters are in
// megapixels per second.
#include "engine/codecs/GifFile.h"
#include "platform/Streams.h"

#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <cstring>
#include <vector>

namespace {

constexpr int W = 640;
constexpr int H = 480;
constexpr int FrameCount = 100;

// Smooth bands that drift from frame to frame, a moving block and a sprinkle of noise: the mix
// of runs and detail an exported scene has.
const std::vector<std::vector<uint8_t>>& Frames()
{
  static const std::vector<std::vector<uint8_t>> frames = [] {
    std::vector<std::vector<uint8_t>> out(FrameCount, std::vector<uint8_t>(W * H));
    uint32_t seed = 12345;
    for (int t = 0; t < FrameCount; ++t)
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
          seed = seed * 1664525u + 1013904223u;
          uint8_t v = static_cast<uint8_t>(((x + 3 * t) / 4 + (y / 6)) & 0x7F);
          if (x > 100 + 3 * t && x < 220 + 3 * t && y > 150 && y < 300)
            v = static_cast<uint8_t>(128 + ((x ^ y) & 31));
          if ((seed >> 24) < 10)
            v = static_cast<uint8_t>(seed >> 8);
          out[std::size_t(t)][std::size_t(y) * W + std::size_t(x)] = v;
        }
    return out;
  }();
  return frames;
}

void BuildOurs(vm::TGifFile& gif)
{
  gif.GlobalTable = std::make_unique<vm::TColorTable>(256);
  gif.ColorBits = 8;
  gif.ScreenWidth = W;
  gif.ScreenHeight = H;
  for (const auto& pixels : Frames()) {
    auto f = std::make_unique<vm::TGifSubImage>(256, &gif);
    f->Width = W;
    f->Height = H;
    f->Raster = std::make_unique<vm::TByteArray2D>(W, H);
    std::memcpy(f->Raster->Data(), pixels.data(), pixels.size());
    f->SetDelay(10);
    gif.Frames.push_back(std::move(f));
  }
}

const std::vector<uint8_t>& EncodedFile()
{
  static const std::vector<uint8_t> bytes = [] {
    vm::TGifFile gif;
    BuildOurs(gif);
    vm::TMemoryStream s;
    gif.SaveToStream(s);
    return s.Bytes();
  }();
  return bytes;
}

void SetRate(benchmark::State& state)
{
  state.counters["Mpx/s"] = benchmark::Counter(double(W) * H * FrameCount / 1e6,
                                               benchmark::Counter::kIsIterationInvariantRate);
}

void OurEncode(benchmark::State& state)
{
  vm::TGifFile gif;
  BuildOurs(gif);
  for (auto _ : state) {
    for (auto& f : gif.Frames)
      f->Data.Clear();
    vm::TMemoryStream s;
    gif.SaveToStream(s);
    benchmark::DoNotOptimize(s.Memory());
  }
  SetRate(state);
}

void OurDecode(benchmark::State& state)
{
  const std::vector<uint8_t>& bytes = EncodedFile();
  for (auto _ : state) {
    vm::TGifFile gif;
    vm::TReadOnlyMemoryStream s(bytes.data(), int64_t(bytes.size()));
    gif.LoadFromStream(s);
    benchmark::DoNotOptimize(gif.Frames.back()->Raster->Data());
  }
  SetRate(state);
}

int WriteVector(GifFileType* gif, const GifByteType* data, int n)
{
  auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
  out->insert(out->end(), data, data + n);
  return n;
}

struct Reader {
  const std::vector<uint8_t>* Bytes;
  std::size_t Pos;
};

int ReadVector(GifFileType* gif, GifByteType* data, int n)
{
  auto* r = static_cast<Reader*>(gif->UserData);
  const std::size_t k = std::min<std::size_t>(std::size_t(n), r->Bytes->size() - r->Pos);
  std::memcpy(data, r->Bytes->data() + r->Pos, k);
  r->Pos += k;
  return int(k);
}

void GiflibEncode(benchmark::State& state)
{
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<uint8_t> out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, WriteVector, &error);
    gif->SWidth = W;
    gif->SHeight = H;
    gif->SColorResolution = 8;
    std::vector<GifColorType> colors(256);
    for (int i = 0; i < 256; ++i)
      colors[std::size_t(i)] = {GifByteType(i), GifByteType(i), GifByteType(i)};
    gif->SColorMap = GifMakeMapObject(256, colors.data());
    for (const auto& pixels : Frames()) {
      SavedImage* img = GifMakeSavedImage(gif, nullptr);
      img->ImageDesc.Width = W;
      img->ImageDesc.Height = H;
      img->RasterBits = static_cast<GifByteType*>(malloc(pixels.size()));
      std::memcpy(img->RasterBits, pixels.data(), pixels.size());
    }
    state.ResumeTiming();
    if (EGifSpew(gif) != GIF_OK)
      state.SkipWithError("EGifSpew failed");
    benchmark::DoNotOptimize(out.data());
  }
  SetRate(state);
}

void GiflibDecode(benchmark::State& state)
{
  const std::vector<uint8_t>& bytes = EncodedFile();
  for (auto _ : state) {
    Reader r{&bytes, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&r, ReadVector, &error);
    if (!gif || DGifSlurp(gif) != GIF_OK)
      state.SkipWithError("DGifSlurp failed");
    benchmark::DoNotOptimize(gif->SavedImages);
    DGifCloseFile(gif, &error);
  }
  SetRate(state);
}

} // namespace

BENCHMARK(OurEncode)->Unit(benchmark::kMillisecond);
BENCHMARK(GiflibEncode)->Unit(benchmark::kMillisecond);
BENCHMARK(OurDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(GiflibDecode)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
