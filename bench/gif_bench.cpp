// GIF LZW speed on a 640 x 480, 100-frame, 256-colour animation and on 20 photo-like 640 x 480
// frames (smooth shading with grain, dithered to a colour cube, so strings stay short): our
// writer and reader next to giflib's EGifSpew and DGifSlurp on the same frames in the same run.
// Counters are in megapixels per second.
#include "engine/codecs/GifFile.h"
#include "platform/Streams.h"

#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Two frame sets are computed from fixed seeds and kept for the whole run, so both codecs work on
// identical pixels. The encoders take the raw frames, while both decoders read one byte buffer
// that vm::TGifFile wrote, so a change to that writer also changes what the giflib reader is timed
// on. A FrameSet function pointer chooses the frames for Encode and BuildOurs. Frames and encoded
// files are built on first use, outside the timed part of each loop.
constexpr int W = 640;
constexpr int H = 480;
constexpr int FrameCount = 100;
constexpr int PhotoCount = 20;

// Smooth bands that drift from frame to frame, a moving block and a sprinkle of noise: the mix
// of runs and detail an exported scene has.
const std::vector<std::vector<uint8_t>>& Frames()
{
  // The lambda runs once, on the first call; later calls return the same vectors, so references to
  // them stay valid until the program ends.
  static const std::vector<std::vector<uint8_t>> frames = [] {
    std::vector<std::vector<uint8_t>> out(FrameCount, std::vector<uint8_t>(W * H));
    uint32_t seed = 12345;
    for (int t = 0; t < FrameCount; ++t)
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
          // Unsigned overflow wraps modulo 2^32, which the generator relies on. The tests below
          // use its upper bits, because the low bits of such a generator repeat after short
          // periods.
          seed = seed * 1664525u + 1013904223u;
          // The mask keeps the bands in 0 to 127, apart from the block's 128 to 159. At t = 0, x =
          // 100, y = 60 the value is 25 + 10 = 35.
          uint8_t v = static_cast<uint8_t>(((x + 3 * t) / 4 + (y / 6)) & 0x7F);
          // The block is 119 pixels wide and moves 3 pixels a frame. In the last frame, t = 99, it
          // covers x 398 to 516, so it never leaves the picture.
          if (x > 100 + 3 * t && x < 220 + 3 * t && y > 150 && y < 300)
            v = static_cast<uint8_t>(128 + ((x ^ y) & 31));
          // The top byte is below 10 in 10 of 256 cases, so about 4 % of the pixels become noise,
          // which may take any of the 256 values.
          if ((seed >> 24) < 10)
            v = static_cast<uint8_t>(seed >> 8);
          out[std::size_t(t)][std::size_t(y) * W + std::size_t(x)] = v;
        }
    return out;
  }();
  return frames;
}

// Shading that drifts per frame plus grain, Floyd-Steinberg dithered to a 6 x 7 x 6 cube.
const std::vector<std::vector<uint8_t>>& PhotoFrames()
{
  static const std::vector<std::vector<uint8_t>> frames = [] {
    std::vector<std::vector<uint8_t>> out(PhotoCount, std::vector<uint8_t>(W * H));
    uint32_t seed = 777;
    // Two rows of error sums with three channels a pixel. Each row has a spare pixel at both ends:
    // pixel x is stored at x + 1, so spreading to x - 1 and x + 1 needs no edge test.
    std::vector<float> err(std::size_t(W + 2) * 2 * 3);
    for (int t = 0; t < PhotoCount; ++t) {
      // With an even H the last row of a frame leaves its errors in the slot that row 0 uses, so
      // without this they would leak into the next frame.
      std::fill(err.begin(), err.end(), 0.0f);
      for (int y = 0; y < H; ++y) {
        // The two slots swap roles by the parity of y. Only next is cleared, since cur holds the
        // errors the row above has just passed down.
        float* cur = &err[std::size_t(y & 1) * (W + 2) * 3];
        float* next = &err[std::size_t((y + 1) & 1) * (W + 2) * 3];
        std::fill(next, next + (W + 2) * 3, 0.0f);
        for (int x = 0; x < W; ++x) {
          seed = seed * 1664525u + 1013904223u;
          // The top five bits give 0 to 31, hence grain from -16 to 15, the same for all three
          // channels of a pixel.
          const float grain = float(int(seed >> 27) - 16);
          const float c[3] = {
              float(128 + 70 * std::sin(x / 47.0 + t * 0.3) + 40 * std::cos(y / 31.0)),
              float(120 + 60 * std::sin((x + y) / 59.0) + 30 * std::sin(y / 13.0 + t)),
              float(110 + 80 * std::cos(x / 71.0 - y / 43.0 + t * 0.2))};
          int level[3];
          for (int k = 0; k < 3; ++k) {
            // Green gets 7 levels and the other two 6, and the number of steps is one less than
            // the number of levels.
            const int steps = k == 1 ? 6 : 5;
            // Clamping after the carried error is added keeps the level within 0 to steps, on
            // which the index below depends.
            const float v = std::clamp(c[k] + grain + cur[(x + 1) * 3 + k], 0.0f, 255.0f);
            level[k] = int(std::lround(v * steps / 255.0f));
            // The error is what rounding lost: v = 100 with 5 steps gives level 2, which stands
            // for 102, so e = -2 and the right neighbour receives -0.875.
            const float e = v - level[k] * 255.0f / steps;
            cur[(x + 2) * 3 + k] += e * 7 / 16;
            next[x * 3 + k] += e * 3 / 16;
            next[(x + 1) * 3 + k] += e * 5 / 16;
            next[(x + 2) * 3 + k] += e * 1 / 16;
          }
          // Mixed-radix index, 42 being 7 * 6. The largest is 5 * 42 + 6 * 6 + 5 = 251, so 252 of
          // the 256 entries can occur and the byte cannot overflow.
          out[std::size_t(t)][std::size_t(y) * W + std::size_t(x)] =
              uint8_t(level[0] * 42 + level[1] * 6 + level[2]);
        }
      }
    }
    return out;
  }();
  return frames;
}

using FrameSet = const std::vector<std::vector<uint8_t>>& (*)();

void BuildOurs(vm::TGifFile& gif, FrameSet set)
{
  gif.GlobalTable = std::make_unique<vm::TColorTable>(256);
  gif.ColorBits = 8;
  gif.ScreenWidth = W;
  gif.ScreenHeight = H;
  for (const auto& pixels : set()) {
    auto f = std::make_unique<vm::TGifSubImage>(256, &gif);
    f->Width = W;
    f->Height = H;
    f->Raster = std::make_unique<vm::TByteArray2D>(W, H);
    // Copies the frame in one go, which needs a raster of W * H bytes without padding between
    // rows.
    std::memcpy(f->Raster->Data(), pixels.data(), pixels.size());
    f->SetDelay(10);
    gif.Frames.push_back(std::move(f));
  }
}

std::vector<uint8_t> Encode(FrameSet set)
{
  vm::TGifFile gif;
  BuildOurs(gif, set);
  vm::TMemoryStream s;
  gif.SaveToStream(s);
  return s.Bytes();
}

const std::vector<uint8_t>& EncodedFile()
{
  static const std::vector<uint8_t> bytes = Encode(Frames);
  return bytes;
}

const std::vector<uint8_t>& EncodedPhotos()
{
  static const std::vector<uint8_t> bytes = Encode(PhotoFrames);
  return bytes;
}

void SetRate(benchmark::State& state, int frames = FrameCount)
{
  // The counter takes the megapixels of one iteration, 30.72 for 100 frames, and the library
  // scales them by the iteration count and divides by the time. The frames argument must therefore
  // match the set that was used.
  state.counters["Mpx/s"] = benchmark::Counter(double(W) * H * frames / 1e6,
                                               benchmark::Counter::kIsIterationInvariantRate);
}

void OurEncode(benchmark::State& state)
{
  vm::TGifFile gif;
  BuildOurs(gif, Frames);
  for (auto _ : state) {
    // Empties Data in each frame, so that no iteration starts with what the previous save may have
    // left there.
    for (auto& f : gif.Frames)
      f->Data.Clear();
    vm::TMemoryStream s;
    gif.SaveToStream(s);
    benchmark::DoNotOptimize(s.Memory());
  }
  SetRate(state);
}

// Each iteration builds and destroys its own TGifFile, so allocating and releasing the frames is
// part of the measured time.
void DecodeOurs(benchmark::State& state, const std::vector<uint8_t>& bytes, int frames)
{
  for (auto _ : state) {
    vm::TGifFile gif;
    vm::TReadOnlyMemoryStream s(bytes.data(), int64_t(bytes.size()));
    gif.LoadFromStream(s);
    benchmark::DoNotOptimize(gif.Frames.back()->Raster->Data());
  }
  SetRate(state, frames);
}

void OurDecode(benchmark::State& state)
{
  DecodeOurs(state, EncodedFile(), FrameCount);
}

void OurDecodePhoto(benchmark::State& state)
{
  DecodeOurs(state, EncodedPhotos(), PhotoCount);
}

// Output callback for giflib, which takes a returned count other than n as a write error. UserData
// is the pointer that was given to EGifOpen.
int WriteVector(GifFileType* gif, const GifByteType* data, int n)
{
  auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
  out->insert(out->end(), data, data + n);
  return n;
}

// Read position in a buffer it does not own. Pos never exceeds the buffer's size, so the
// subtraction in ReadVector cannot wrap.
struct Reader {
  const std::vector<uint8_t>* Bytes;
  std::size_t Pos;
};

int ReadVector(GifFileType* gif, GifByteType* data, int n)
{
  auto* r = static_cast<Reader*>(gif->UserData);
  // Near the end fewer bytes than asked are delivered: with 10 left, a request for 255 returns 10
  // and the next one 0.
  const std::size_t k = std::min<std::size_t>(std::size_t(n), r->Bytes->size() - r->Pos);
  std::memcpy(data, r->Bytes->data() + r->Pos, k);
  r->Pos += k;
  return int(k);
}

void GiflibEncode(benchmark::State& state)
{
  for (auto _ : state) {
    // Building the giflib structures and copying the frames stays out of the timing; only EGifSpew
    // is measured.
    state.PauseTiming();
    std::vector<uint8_t> out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, WriteVector, &error);
    gif->SWidth = W;
    gif->SHeight = H;
    gif->SColorResolution = 8;
    std::vector<GifColorType> colors(256);
    // A grey ramp is enough, as LZW codes the indices and never looks at the colours.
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
    // On success EGifSpew also closes the file handle, so no EGifCloseFile follows and gif must
    // not be used afterwards.
    if (EGifSpew(gif) != GIF_OK)
      state.SkipWithError("EGifSpew failed");
    benchmark::DoNotOptimize(out.data());
  }
  SetRate(state);
}

void DecodeGiflib(benchmark::State& state, const std::vector<uint8_t>& bytes, int frames)
{
  for (auto _ : state) {
    // A new Reader starts every pass at byte 0.
    Reader r{&bytes, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&r, ReadVector, &error);
    if (!gif || DGifSlurp(gif) != GIF_OK)
      state.SkipWithError("DGifSlurp failed");
    benchmark::DoNotOptimize(gif->SavedImages);
    // Closing frees the decoded images inside the timed loop, matching the destructor cost in
    // DecodeOurs.
    DGifCloseFile(gif, &error);
  }
  SetRate(state, frames);
}

void GiflibDecode(benchmark::State& state)
{
  DecodeGiflib(state, EncodedFile(), FrameCount);
}

void GiflibDecodePhoto(benchmark::State& state)
{
  DecodeGiflib(state, EncodedPhotos(), PhotoCount);
}

} // namespace

BENCHMARK(OurEncode)->Unit(benchmark::kMillisecond);
BENCHMARK(GiflibEncode)->Unit(benchmark::kMillisecond);
BENCHMARK(OurDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(GiflibDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(OurDecodePhoto)->Unit(benchmark::kMillisecond);
BENCHMARK(GiflibDecodePhoto)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
