// The codecs checked against an independent decoder, the ffmpeg program: a round trip inside
// the project cannot see a fault that writer and reader share.
#include "Avi_support.h"
#include "TestSupport.h"
#include "platform/AviCodec.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

using namespace vm;
using namespace vmtest;

namespace {

// Rows top-down as B, G, R bytes.
struct TPicture {
  int Width = 0, Height = 0;
  Bytes Pixels;
  const uint8_t* At(int x, int y) const { return Pixels.data() + (std::size_t(y) * Width + x) * 3; }
};

// A packed 24-bit bitmap (bottom-up rows) of a picture.
Bytes ToDib(const TPicture& p)
{
  Bytes out = Bih(p.Width, p.Height, 24, 0, 0);
  const uint32_t stride = DibStride(p.Width, 24);
  out.resize(40 + std::size_t(stride) * p.Height, 0);
  for (int y = 0; y < p.Height; ++y)
    std::copy_n(p.At(0, y), 3 * p.Width,
                out.begin() + 40 + std::ptrdiff_t(p.Height - 1 - y) * stride);
  return out;
}

TPicture FromDib(const Bytes& dib)
{
  TDibHeader h;
  TPicture p;
  if (!ReadDibHeader(dib.data(), dib.size(), h) || h.BitCount != 24)
    return p;
  p.Width = h.Width;
  p.Height = h.Height;
  const uint32_t stride = DibStride(h.Width, 24);
  for (int y = 0; y < h.Height; ++y) {
    const auto row = dib.begin() + 40 + std::ptrdiff_t(h.Height - 1 - y) * stride;
    p.Pixels.insert(p.Pixels.end(), row, row + 3 * h.Width);
  }
  return p;
}

// Every frame of a file as ffmpeg decodes it, in display order.
std::vector<TPicture> DecodeWithFfmpeg(const std::string& path, int w, int h)
{
  bool ok = false;
  const std::string raw =
      RunProgram("ffmpeg",
                 {"-v", "error", "-i", QString::fromStdString(path), "-fps_mode", "passthrough",
                  "-f", "rawvideo", "-pix_fmt", "bgr24", "-"},
                 &ok);
  std::vector<TPicture> frames;
  const std::size_t size = std::size_t(w) * h * 3;
  for (std::size_t at = 0; ok && at + size <= raw.size(); at += size)
    frames.push_back(
        {w, h, Bytes(raw.begin() + std::ptrdiff_t(at), raw.begin() + std::ptrdiff_t(at + size))});
  return frames;
}

double Psnr(const TPicture& a, const TPicture& b)
{
  double sum = 0;
  for (std::size_t i = 0; i < a.Pixels.size(); ++i) {
    const double d = double(a.Pixels[i]) - b.Pixels[i];
    sum += d * d;
  }
  const double mse = sum / double(a.Pixels.size());
  return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// Largest channel difference inside a rectangle.
int MaxDiff(const TPicture& a, const TPicture& b, int x0, int y0, int x1, int y1)
{
  int worst = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      for (int c = 0; c < 3; ++c)
        worst = std::max(worst, std::abs(int(a.At(x, y)[c]) - int(b.At(x, y)[c])));
  return worst;
}

// Black on the left, white beside it (both on 16-pixel block bounds), a smooth colour ramp on
// the right.
TPicture LevelsPicture()
{
  TPicture p{64, 48, Bytes(64 * 48 * 3)};
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) {
      uint8_t* q = p.Pixels.data() + (std::size_t(y) * 64 + x) * 3;
      const int v = x < 16 ? 0 : x < 32 ? 255 : -1;
      q[0] = static_cast<uint8_t>(v >= 0 ? v : 128);
      q[1] = static_cast<uint8_t>(v >= 0 ? v : 40 + 4 * y);
      q[2] = static_cast<uint8_t>(v >= 0 ? v : 8 * (x - 32));
    }
  return p;
}

} // namespace

// Black and white keep their levels in every encoder the save options offer, MJPEG at its
// default quality stays close to the source, the lossless ones are exact; ffmpeg and our own
// reader see the same.
TEST(AviCoding, WrittenLevelsAsAnIndependentDecoderSeesThem)
{
  QTemporaryDir dir;
  const TPicture source = LevelsPicture();
  for (const auto& enc : AviAvailableEncoders()) {
    SCOPED_TRACE(enc.Name);
    const std::string path = PathIn(dir, "levels.avi");
    ASSERT_EQ(WriteFramesAvi(path, {ToDib(source), ToDib(source)}, 10, enc.Handler, 0), AVIERR_OK);
    const bool lossless = enc.Handler == MakeFourCC('D', 'I', 'B', ' ') ||
                          enc.Handler == MakeFourCC('Z', 'M', 'B', 'V');
    const auto theirs = DecodeWithFfmpeg(path, 64, 48);
    ASSERT_EQ(theirs.size(), 2u);
    TOpened ours(path);
    std::vector<std::pair<const char*, TPicture>> decoded = {{"ffmpeg", theirs[0]},
                                                             {"ours", FromDib(ours.Frame(0))}};
    for (const auto& [who, got] : decoded) {
      SCOPED_TRACE(who);
      if (got.Pixels.empty())
        continue; // our reader gives 16-bit frames of a 16-bit stream
      EXPECT_LE(MaxDiff(got, source, 2, 2, 14, 46), 2) << "black";
      EXPECT_LE(MaxDiff(got, source, 18, 2, 30, 46), 2) << "white";
      if (lossless) {
        EXPECT_EQ(got.Pixels, source.Pixels);
      }
      if (enc.Handler == MakeFourCC('M', 'J', 'P', 'G')) {
        EXPECT_GE(Psnr(got, source), 35.0);
      }
    }
  }
}

// MPEG-4 with B-frames keeps its frames in decoding order; every frame, read in order and
// jumping about, is the one ffmpeg shows at that place.
TEST(AviCoding, BFramesReadInDisplayOrder)
{
  QTemporaryDir dir;
  const std::string path = PathIn(dir, "bframes.avi");
  bool ok = false;
  RunProgram("ffmpeg",
             {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=s=64x48:r=10", "-frames:v", "20",
              "-c:v", "mpeg4", "-bf", "2", "-g", "6", QString::fromStdString(path)},
             &ok);
  ASSERT_TRUE(ok);
  const auto theirs = DecodeWithFfmpeg(path, 64, 48);
  ASSERT_EQ(theirs.size(), 20u);
  TOpened ours(path);
  ASSERT_NE(ours.Frames, 0);
  std::vector<int> order;
  for (int k = 0; k < 20; ++k)
    order.push_back(k);
  for (int k : {13, 5, 4, 19, 0, 7, 6, 12, 11})
    order.push_back(k);
  for (int k : order) {
    SCOPED_TRACE(k);
    const TPicture got = FromDib(ours.Frame(k));
    ASSERT_FALSE(got.Pixels.empty());
    EXPECT_LE(MaxDiff(got, theirs[std::size_t(k)], 0, 0, 64, 48), 2);
  }
}

// The quality of the compression options reaches every frame: less quality, fewer bytes.
TEST(AviCoding, LowerQualityGivesASmallerFile)
{
  QTemporaryDir dir;
  TPicture busy{64, 48, Bytes(64 * 48 * 3)};
  for (std::size_t i = 0; i < busy.Pixels.size(); ++i)
    busy.Pixels[i] = static_cast<uint8_t>((i * 7919 + i / 192 * 31) % 251);
  const std::vector<Bytes> frames(4, ToDib(busy));
  for (FOURCC handler : {MakeFourCC('M', 'J', 'P', 'G'), MakeFourCC('F', 'M', 'P', '4')}) {
    SCOPED_TRACE(handler);
    std::vector<qint64> sizes;
    for (uint32_t quality : {2000u, 6000u, 10000u}) {
      const std::string path = PathIn(dir, "q.avi");
      ASSERT_EQ(WriteFramesAvi(path, frames, 10, handler, quality), AVIERR_OK);
      sizes.push_back(QFileInfo(QString::fromStdString(path)).size());
    }
    EXPECT_LT(sizes[0], sizes[1]);
    EXPECT_LT(sizes[1], sizes[2]);
  }
}
