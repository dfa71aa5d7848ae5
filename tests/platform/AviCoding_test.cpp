// The codecs checked against an independent decoder, the ffmpeg program: a round trip inside
// the project cannot see a fault that writer and reader share.
#include "Avi_support.h"
#include "TestSupport.h"
#include "platform/AviCodec.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <random>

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

// A packed bitmap of 24 bits, or of 8 bits with its colour table, as a picture.
TPicture FromDib(const Bytes& dib)
{
  TDibHeader h;
  TPicture p;
  if (!ReadDibHeader(dib.data(), dib.size(), h) || (h.BitCount != 24 && h.BitCount != 8))
    return p;
  p.Width = h.Width;
  p.Height = h.Height;
  const uint32_t stride = DibStride(h.Width, h.BitCount);
  const std::size_t bitsAt = h.Size + 4 * std::size_t(DibColourCount(h));
  if (dib.size() < bitsAt + std::size_t(stride) * h.Height)
    return {};
  for (int y = 0; y < h.Height; ++y) {
    const auto row =
        dib.begin() + std::ptrdiff_t(bitsAt) + std::ptrdiff_t(h.Height - 1 - y) * stride;
    if (h.BitCount == 24) {
      p.Pixels.insert(p.Pixels.end(), row, row + 3 * h.Width);
      continue;
    }
    for (int x = 0; x < h.Width; ++x) {
      const auto colour = dib.begin() + h.Size + 4 * std::ptrdiff_t(row[x]);
      p.Pixels.insert(p.Pixels.end(), colour, colour + 3);
    }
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

// Lines of what ffprobe tells of the video stream (one entry per line, in order).
QStringList ProbeLines(const std::string& path, const QString& entries)
{
  bool ok = false;
  const QString out =
      QString::fromStdString(RunProgram("ffprobe",
                                        {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                         entries, "-of", "csv=p=0", QString::fromStdString(path)},
                                        &ok));
  return ok ? out.split('\n', Qt::SkipEmptyParts) : QStringList();
}

// What ffmpeg shows at each of the count positions of a file's video stream. Its decoder hands
// frames out in display order, each with the decoding time of the packet that released it; the
// frame belongs to the packet as many packets earlier as the decoder keeps frames back (the
// stream's B-frame delay), and shows from that packet's position until the next frame's, the
// first frame also before its own.
std::vector<TPicture> FfmpegPositions(const std::string& path, int w, int h, int count)
{
  const auto frames = DecodeWithFfmpeg(path, w, h);
  const QStringList delayLine = ProbeLines(path, "stream=has_b_frames");
  const QStringList packets = ProbeLines(path, "packet=dts");
  const QStringList released = ProbeLines(path, "frame=pkt_dts");
  if (frames.empty() || delayLine.size() != 1 || std::size_t(released.size()) != frames.size())
    return {};
  const int delay = delayLine[0].section(',', 0, 0).trimmed().toInt();
  std::vector<int64_t> fed;
  for (const QString& line : packets)
    fed.push_back(line.section(',', 0, 0).trimmed().toLongLong());
  std::vector<int64_t> at;
  int64_t drained = 0;
  for (const QString& line : released) {
    bool stamped = false;
    const int64_t dts = line.section(',', 0, 0).trimmed().toLongLong(&stamped);
    int64_t k = stamped ? std::find(fed.begin(), fed.end(), dts) - fed.begin()
                        : int64_t(fed.size()) + drained++;
    k -= delay;
    const int64_t next = at.empty() ? 0 : at.back() + 1;
    at.push_back(k >= 0 && k < int64_t(fed.size()) ? std::max(fed[std::size_t(k)], next) : next);
  }
  std::vector<TPicture> shown;
  std::size_t i = 0;
  for (int pos = 0; pos < count; ++pos) {
    while (i + 1 < at.size() && at[i + 1] <= pos)
      ++i;
    shown.push_back(frames[i]);
  }
  return shown;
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

// Files whose frames the decoder hands out later than their chunks (B-frames held back, empty
// chunks before them, dropped frames between them): every position, read in order and then
// jumping about, shows the frame ffmpeg shows there.
TEST(AviCoding, DelayedFramesShowWhereAnIndependentDecoderShowsThem)
{
  for (const char* name : {"mpeg4_bframes_mp3.avi", "xvid_bframes_mp3.avi",
                           "mpeg4_bframes_dropped.avi", "h264_pyramid.avi"}) {
    SCOPED_TRACE(name);
    const std::string path = FixturePath(std::string("avi/") + name);
    TOpened ours(path);
    ASSERT_NE(ours.Frames, 0);
    const int count = AVIStreamLength(ours.Video);
    const auto theirs = FfmpegPositions(path, 32, 24, count);
    ASSERT_EQ(theirs.size(), std::size_t(count));
    std::vector<int> order;
    for (int k = 0; k < count; ++k)
      order.push_back(k);
    std::mt19937 random(7);
    for (int k = 0; k < 20; ++k)
      order.push_back(static_cast<int>(random() % unsigned(count)));
    int matched = 0;
    for (std::size_t n = 0; n < order.size(); ++n) {
      const int k = order[n];
      SCOPED_TRACE(k);
      const TPicture got = FromDib(ours.Frame(k));
      const bool same = got.Pixels.size() == theirs[std::size_t(k)].Pixels.size() &&
                        MaxDiff(got, theirs[std::size_t(k)], 0, 0, 32, 24) <= 2;
      int like = -1; // the first position where ffmpeg shows what we show, to tell the fault
      for (int q = 0; q < count && like < 0 && !same && !got.Pixels.empty(); ++q)
        if (MaxDiff(got, theirs[std::size_t(q)], 0, 0, 32, 24) <= 2)
          like = q;
      EXPECT_TRUE(same) << "ffmpeg shows it at " << like;
      matched += same && n < std::size_t(count);
    }
    RecordProperty(name, std::to_string(matched) + "/" + std::to_string(count));
  }
}

// Every frame of the file within 45 dB of what ffmpeg decodes from it.
void ExpectEveryFrameAsFfmpegShowsIt(const std::string& path, int width, int height)
{
  TOpened ours(path);
  ASSERT_NE(ours.Frames, 0);
  const auto theirs = DecodeWithFfmpeg(path, width, height);
  ASSERT_EQ(theirs.size(), std::size_t(AVIStreamLength(ours.Video)));
  for (std::size_t k = 0; k < theirs.size(); ++k) {
    SCOPED_TRACE(k);
    const TPicture got = FromDib(ours.Frame(static_cast<int>(k)));
    ASSERT_EQ(got.Pixels.size(), theirs[k].Pixels.size());
    EXPECT_GE(Psnr(got, theirs[k]), 45.0);
  }
}

// 8-bit grey raw frames carry no colour table: they read under the grey ramp, as ffmpeg shows
// them.
TEST(AviCoding, GreyRawFramesReadAsAnIndependentDecoderShowsThem)
{
  ExpectEveryFrameAsFfmpegShowsIt(FixturePath("avi/grey_raw.avi"), 32, 24);
}

// Odd-size 4:2:0 frames decode as ffmpeg converts them to RGB, chroma interpolated the same way.
TEST(AviCoding, OddSizeFramesReadAsAnIndependentDecoderShowsThem)
{
  for (const char* name : {"mpeg4_odd.avi", "mjpeg_odd.avi"}) {
    SCOPED_TRACE(name);
    ExpectEveryFrameAsFfmpegShowsIt(FixturePath(std::string("avi/") + name), 17, 13);
  }
}

// Odd sizes are written as they are where the codec takes them; a codec that needs a multiple
// of 4 gets the picture's edge pixels repeated into the padding, never a border of black.
TEST(AviCoding, OddSizesAreWrittenTrueOrPaddedWithTheirEdges)
{
  QTemporaryDir dir;
  TPicture source{17, 13, Bytes(17 * 13 * 3)};
  for (int y = 0; y < 13; ++y)
    for (int x = 0; x < 17; ++x) {
      uint8_t* q = source.Pixels.data() + (std::size_t(y) * 17 + x) * 3;
      q[0] = static_cast<uint8_t>(160 + 5 * x);
      q[1] = static_cast<uint8_t>(200 + 4 * y);
      q[2] = 230;
    }
  for (const auto& enc : AviAvailableEncoders()) {
    SCOPED_TRACE(enc.Name);
    const std::string path = PathIn(dir, "odd.avi");
    ASSERT_EQ(WriteFramesAvi(path, {ToDib(source)}, 10, enc.Handler, 0), AVIERR_OK);
    const TProbe p = Probe(path);
    const bool padded = enc.Handler == MakeFourCC('C', 'R', 'A', 'M') ||
                        enc.Handler == MakeFourCC('c', 'v', 'i', 'd');
    EXPECT_EQ(p.Width, padded ? 20 : 17);
    EXPECT_EQ(p.Height, padded ? 16 : 13);
    {
      TOpened ours(path);
      TAVIStreamInfo info;
      ASSERT_EQ(AVIStreamInfo(ours.Video, &info), AVIERR_OK);
      EXPECT_EQ(info.Frame.Right - info.Frame.Left, 17); // the true size, padded or not
      EXPECT_EQ(info.Frame.Bottom - info.Frame.Top, 13);
    }
    const auto theirs = DecodeWithFfmpeg(path, p.Width, p.Height);
    ASSERT_EQ(theirs.size(), 1u);
    // Every pixel, the padding included, is near the source pixel nearest to it.
    int worst = 0;
    for (int y = 0; y < p.Height; ++y)
      for (int x = 0; x < p.Width; ++x)
        for (int c = 0; c < 3; ++c)
          worst = std::max(worst, std::abs(int(theirs[0].At(x, y)[c]) -
                                           int(source.At(std::min(x, 16), std::min(y, 12))[c])));
    EXPECT_LE(worst, 40);
  }
}
