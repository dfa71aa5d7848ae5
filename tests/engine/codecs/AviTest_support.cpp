/*
 * Builds the inputs of the AVI tests. WriteAvi writes a whole file through TAVIObject under a
 * TRawCompression, which swaps the current save options handler for its own and later puts the old
 * one back. MakeWav assembles a WAV from its chunks, and RunFfmpeg produces files of other codecs.
 */
#include "engine/codecs/AviTest_support.h"

#include "TestSupport.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace vmtest {

using namespace vm;

std::string PathIn(const QTemporaryDir& dir, const std::string& name)
{
  return dir.filePath(QString::fromStdString(name)).toStdString();
}

TRawCompression::TRawCompression() : Previous(GetAviSaveOptionsHandler())
{
  SetAviSaveOptionsHandler(&Dialog);
}
// Putting back the handler found at construction lets these objects nest, provided they end in
// reverse order.
TRawCompression::~TRawCompression()
{
  SetAviSaveOptionsHandler(Previous);
}

TColor FrameColor(int k)
{
  // k = 31 gives red 248 and blue 0; at 32 the bytes wrap and the colour of k = 0 returns.
  return RGB(static_cast<uint8_t>(8 * k), 0x80, static_cast<uint8_t>(0xF8 - 8 * k));
}

void WriteAvi(const std::string& path, const std::vector<TColor>& frames, int fps,
              const std::string& wavPath, int audioStart, const std::string& disp)
{
  TRawCompression raw;
  TAVIObject avi;
  const PAVIFILE file = avi.CreateFile(path, fps);
  // A failing ASSERT only leaves this function, so the calling test goes on with no finished file.
  ASSERT_NE(file, 0);
  const TBitmap first = SolidBitmap(8, 6, frames.at(0));
  const PAVISTREAM stream = avi.CreateVideoStream(file, first);
  ASSERT_NE(stream, 0);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    ASSERT_TRUE(avi.WriteFrame(file, stream, AVIIF_KEYFRAME, static_cast<int32_t>(i),
                               SolidBitmap(8, 6, frames[i])));
  }
  avi.ReleaseStream(stream);
  if (!wavPath.empty()) {
    EXPECT_TRUE(avi.AddWaveAudio(file, wavPath, audioStart));
  }
  if (!disp.empty())
    avi.WriteDisplayText(file, disp);
  avi.CloseFile(file);
}

Bytes MakeWav(int rate, int samples, const TWavShape& shape)
{
  Bytes pcm;
  for (int i = 0; i < samples; ++i) {
    const Bytes s = LE16(static_cast<uint16_t>(i * 7));
    pcm.insert(pcm.end(), s.begin(), s.end());
  }
  // PCM, mono, rate, 2 * rate bytes per second, block align 2, 16 bits.
  Bytes fmt = Cat({LE16(1), LE16(1), LE32(static_cast<uint32_t>(rate)),
                   LE32(static_cast<uint32_t>(2 * rate)), LE16(2), LE16(16)});
  if (shape.FmtExtra)
    fmt = Cat({fmt, LE16(0)});
  Bytes body = Cat({Str("WAVE"), Str("fmt "), LE32(static_cast<uint32_t>(fmt.size())), fmt});
  if (shape.ListBefore)
    body = Cat({body, Str("LIST"), LE32(12), Str("INFOISFT"), LE32(0)});
  // The size field says 3 and leaves out the pad byte, which a reader has to skip itself.
  if (shape.OddBefore)
    body = Cat({body, Str("junk"), LE32(3), Bytes{1, 2, 3}, Bytes{0}});
  if (!shape.NoData)
    body = Cat({body, Str("data"), LE32(static_cast<uint32_t>(pcm.size())), pcm});
  return Cat({Str("RIFF"), LE32(static_cast<uint32_t>(body.size())), body});
}

bool RunFfmpeg(const QStringList& args)
{
  QProcess p;
  p.start("ffmpeg", QStringList{"-v", "error", "-y"} + args);
  // Gives up after 60 s; an ffmpeg that cannot be started also gives false.
  return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace vmtest
