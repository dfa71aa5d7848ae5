// Saving and loading a scene stream of 200 sprites with 2,000 frames of 64 x 48 pixels, a
// third each plain BMP pictures, kept JPEG files and kept two-image GIF files, plain and packed
// (current version, no preview). Beside them in the same run, the decoding the loader cannot
// avoid: the same JPEG and GIF sources decoded alone. Throughput is stream bytes per second.
// Last, a packed save and load of a 50 MB body (the fixed LZH corpus) with its blocks coded on
// the calling thread alone (threads:1) and on every core (threads:0), timed by the wall clock.
#include "engine/Scene.h"
#include "engine/codecs/GifFile.h"
#include "engine/codecs/JpgImg.h"
#include "engine/codecs/LzhBlocks.h"
#include "engine/scenefile/SceneFile.h"
#include "engine/scenefile/SceneVersion.h"
#include "platform/MessageBox.h"
#include "platform/Streams.h"

#include "LzhCorpus.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace vm;

namespace {

constexpr int Sprites = 200;
constexpr int FramesPerSprite = 10;
constexpr int W = 64;
constexpr int H = 48;
// Eight encoded sources serve all 2,000 frames. Because 8 and 3 share no factor, picking the kind
// by n % 3 and the picture by n % Variants brings all eight pictures up in each kind.
constexpr int Variants = 8;

// The casts keep the low byte, so red wraps for larger k: x = 63 with k = 8 gives 252 + 240 = 492,
// stored as 236. Green stays within a byte for the k used here, at most 47 * 5 + 8 = 243. k
// reaches Variants, not Variants - 1, because the second GIF image asks for Picture(k + 1).
TBitmap Picture(int k)
{
  TBitmap b(W, H, pf24bit);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      b.SetPixel(x, y,
                 RGB(static_cast<uint8_t>(x * 4 + k * 30), static_cast<uint8_t>(y * 5 + k),
                     static_cast<uint8_t>((x ^ y) * 3)));
  return b;
}

// Encodes the sources once, so that building the scene and the decode-alone benches work on the
// same bytes. TakeBytes takes the result out of a stream that is finished with.
struct TSources {
  std::vector<std::vector<uint8_t>> Jpeg;
  std::vector<std::vector<uint8_t>> Gif;
  TSources()
  {
    for (int k = 0; k < Variants; ++k) {
      TJPEGImage jpeg;
      jpeg.Picture = Picture(k);
      TMemoryStream j;
      jpeg.SaveToStream(&j);
      Jpeg.push_back(j.TakeBytes());

      TGifFile gif;
      // The two images differ, being Picture(k) and Picture(k + 1), and are reduced to 8 bits
      // because GIF pixels are palette indices.
      for (int i = 0; i < 2; ++i) {
        TBitmap p = Picture(k + i);
        p.SetPixelFormat(pf8bit);
        gif.AddGraphic(p);
      }
      TMemoryStream g;
      gif.SaveToStream(g);
      Gif.push_back(g.TakeBytes());
    }
  }
};

const TSources& Sources()
{
  static const TSources sources;
  return sources;
}

// The scene, built once.
TVistamorScene_VM& BigScene()
{
  // Built on the first call, which the save and load benches make before their timed loops. The
  // static is a plain pointer that is not deleted, so the scene's destructor does not run at exit,
  // after main's QGuiApplication is gone.
  static TVistamorScene_VM* scene = [] {
    auto* s = new TVistamorScene_VM;
    s->Width = 640;
    s->Height = 480;
    s->WritePreview = 0;
    const TSources& src = Sources();
    for (int i = 0; i < Sprites; ++i) {
      int index = 0;
      TSprite* sprite = s->AddSprite(index);
      sprite->AddAppearanceRange(1, 100);
      sprite->Motion->AddStep();
      for (int f = 0; f < FramesPerSprite; ++f) {
        TFrame* frame = sprite->AddFrame();
        // n numbers the frames through the whole scene, from 0 to 1999. Sprite 1, frame 3 has n =
        // 13: 13 % 3 = 1 makes it a JPEG and 13 % 8 = 5 picks source 5.
        const int n = i * FramesPerSprite + f;
        const int k = n % Variants;
        frame->Kind = fkPicture;
        frame->FileName = "picture.bmp";
        if (n % 3 == 0) {
          TBitmap p = Picture(k);
          frame->SetPicture(p, 0, 0, 0, 0);
        } else if (n % 3 == 1) {
          TJPEGImage jpeg;
          TMemoryStream bytes(src.Jpeg[static_cast<std::size_t>(k)]);
          jpeg.LoadFromStream(&bytes);
          frame->SetPictureSource(&jpeg, 0, 0, 0, 0);
        } else {
          // The GIF is handed over: the frame source takes the unique_ptr, and gif is null
          // afterwards.
          auto gif = std::make_unique<TGifFile>();
          TMemoryStream bytes(src.Gif[static_cast<std::size_t>(k)]);
          gif->LoadFromStream(bytes);
          frame->SetPictureSource(std::make_unique<TGifFrameSource>(std::move(gif)), 0, 0, 0, 0);
        }
      }
    }
    return s;
  }();
  return *scene;
}

std::vector<uint8_t> Saved(uint8_t packed)
{
  TMemoryStream out;
  BigScene().SaveToStream(out, packed, 65000);
  return out.TakeBytes();
}

void BM_SaveScene(benchmark::State& state)
{
  const auto packed = static_cast<uint8_t>(state.range(0));
  TVistamorScene_VM& scene = BigScene();
  int64_t bytes = 0;
  // Each pass writes to a new stream, so out.Size() is the size of one complete save and the sum
  // matches the passes made.
  for (auto _ : state) {
    TMemoryStream out;
    scene.SaveToStream(out, packed, 65000);
    if (scene.Failed)
      state.SkipWithError("save failed");
    bytes += out.Size();
  }
  state.SetBytesProcessed(bytes);
  state.SetLabel(packed ? "packed" : "plain");
}
BENCHMARK(BM_SaveScene)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_LoadScene(benchmark::State& state)
{
  const auto packed = static_cast<uint8_t>(state.range(0));
  // Saved before the loop, so packing does not count towards the load time. The scene's
  // construction and destruction, inside the loop, do count.
  const std::vector<uint8_t> stream = Saved(packed);
  for (auto _ : state) {
    TReadOnlyMemoryStream in(stream.data(), static_cast<int64_t>(stream.size()));
    TVistamorScene_VM scene;
    scene.LoadFromStream(in);
    // The sprite count is compared as well as the flag, so a load that stops short without setting
    // Failed is still reported.
    if (scene.Failed || scene.Sprites.Count() != Sprites)
      state.SkipWithError("load failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(stream.size()));
  state.SetLabel((packed ? "packed, " : "plain, ") + std::to_string(stream.size()) + " bytes");
}
BENCHMARK(BM_LoadScene)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The JPEG sources of the scene (667 frames) decoded alone.
void BM_DecodeJpegSourcesAlone(benchmark::State& state)
{
  const TSources& src = Sources();
  // Frames with n % 3 == 1 among N frames number (N + 1) / 3, here 2001 / 3 = 667. Change this
  // together with the choice of kinds in BigScene, or the figure no longer matches what the loader
  // decodes.
  const int count = (Sprites * FramesPerSprite + 1) / 3;
  int64_t bytes = 0;
  for (auto _ : state)
    for (int n = 0; n < count; ++n) {
      const std::vector<uint8_t>& data = src.Jpeg[static_cast<std::size_t>(n % Variants)];
      TMemoryStream in(data);
      TJPEGImage jpeg;
      jpeg.LoadFromStream(&in);
      benchmark::DoNotOptimize(jpeg.Picture.Width());
      bytes += static_cast<int64_t>(data.size());
    }
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_DecodeJpegSourcesAlone)->Unit(benchmark::kMillisecond);

// The GIF sources of the scene (666 frames) read and their first image composed, alone.
void BM_DecodeGifSourcesAlone(benchmark::State& state)
{
  const TSources& src = Sources();
  // Frames with n % 3 == 2 number N / 3, rounded down: 2000 / 3 = 666.
  const int count = Sprites * FramesPerSprite / 3;
  int64_t bytes = 0;
  for (auto _ : state)
    for (int n = 0; n < count; ++n) {
      const std::vector<uint8_t>& data = src.Gif[static_cast<std::size_t>(n % Variants)];
      TMemoryStream in(data);
      TGifFile gif;
      gif.LoadFromStream(in);
      TBitmap picture;
      gif.DrawFrame(1, picture);
      benchmark::DoNotOptimize(picture.Width());
      bytes += static_cast<int64_t>(data.size());
    }
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_DecodeGifSourcesAlone)->Unit(benchmark::kMillisecond);

// 50 * 2^20 = 52,428,800 bytes.
constexpr std::size_t BigBody = 50u << 20;

const std::vector<uint8_t>& BigBodyBytes()
{
  static const std::vector<uint8_t> body = lzhbench::MixedCorpus(BigBody);
  return body;
}

void WriteBigBody(TStream& s)
{
  s.WriteBuffer(BigBodyBytes().data(), static_cast<int64_t>(BigBody));
}

// An empty vector means the save failed; the callers test for that or find it when their load
// fails.
std::vector<uint8_t> SavedBigBody()
{
  TMemoryStream out;
  TSceneWriteOptions options;
  options.Compress = 1;
  if (WriteSceneContainer(out, options, WriteBigBody).Failed)
    return {};
  return out.TakeBytes();
}

void BM_SavePackedBigBody(benchmark::State& state)
{
  // A global setting of the block coder, put back to 0 after the loop so that later benches are
  // not held to one thread.
  LzhBlockThreads = static_cast<int32_t>(state.range(0));
  std::size_t size = 0;
  for (auto _ : state)
    size = SavedBigBody().size();
  LzhBlockThreads = 0;
  if (size == 0)
    state.SkipWithError("save failed");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(BigBody));
  state.SetLabel(std::to_string(size) + " bytes packed");
}
// Wall time is needed for a fair rate: the default CPU time covers the main thread and would leave
// out work done on other threads.
BENCHMARK(BM_SavePackedBigBody)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(0)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_LoadPackedBigBody(benchmark::State& state)
{
  // Packed before the thread count is set, so the preparation uses the default of 0 and the
  // argument affects the load alone.
  const std::vector<uint8_t> stream = SavedBigBody();
  LzhBlockThreads = static_cast<int32_t>(state.range(0));
  std::vector<uint8_t> body(BigBody);
  bool same = true;
  for (auto _ : state) {
    TReadOnlyMemoryStream in(stream.data(), static_cast<int64_t>(stream.size()));
    const TSceneReadResult r = ReadSceneContainer(
        in, false, [&](TStream& s) { s.ReadBuffer(body.data(), static_cast<int64_t>(BigBody)); });
    // Failures add up over the passes, while the body is compared once after the loop, outside the
    // timing, and so shows the last pass's bytes.
    same = same && !r.Failed;
  }
  LzhBlockThreads = 0;
  if (!same || body != BigBodyBytes())
    state.SkipWithError("load failed");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(BigBody));
}
BENCHMARK(BM_LoadPackedBigBody)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(0)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
  // Must come before the application object, which picks its platform plugin when constructed.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  TRecordingMessageBox boxes; // no box may wait for an answer
  TScopedMessageBoxHandler scope(&boxes);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // A recorded message box makes the run fail, since a box shown during a save or load would
  // otherwise go unnoticed.
  return boxes.Shown.empty() ? 0 : 1;
}
