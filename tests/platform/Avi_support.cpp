/*
 * Builds AVI and WAV test data and gives the tests short ways to write, open and examine such
 * files. The small builders return byte strings that nest: header fields go into a chunk, chunks
 * into a list, lists into a file. WriteFramesAvi and WriteTestAvi send pictures through the
 * library's own calls, stopping at the first error and returning it. TOpened holds the handles of
 * a file being read and releases them in reverse order. Probe and CountPacketsWithLibavformat look
 * at a file with ffprobe and libavformat, so that the library is not judged by itself alone.
 */
#include "Avi_support.h"

#include "platform/AviCodec.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <cmath>
#include <fstream>

extern "C" {
#include <libavformat/avformat.h>
}

using namespace vm;

namespace vmtest {

// Only joins the names; nothing is created or checked.
std::string PathIn(const QTemporaryDir& dir, const char* name)
{
  return dir.filePath(QString::fromLatin1(name)).toStdString();
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }
// The size field gives the true length, while odd data gets one zero byte more to keep chunks on
// even offsets. Three bytes of data give a size of 3 and 8 + 3 + 1 = 12 bytes in all.
Bytes Chunk(const std::string& id, const Bytes& data)
{
  Bytes out = Cat({Text(id), LE32(static_cast<uint32_t>(data.size())), data});
  if (data.size() & 1)
    out.push_back(0);
  return out;
}
// The size includes the four-letter type, hence the 4. The body must already consist of padded
// chunks, as no padding is added here.
Bytes List(const std::string& type, const Bytes& body)
{
  return Cat({Text("LIST"), LE32(static_cast<uint32_t>(body.size() + 4)), Text(type), body});
}
// The result is 56 bytes long as long as type and handler have four characters; an empty handler
// is written as four zero bytes.
Bytes Strh(const std::string& type, const std::string& handler, uint32_t scale, uint32_t rate,
           uint32_t start, uint32_t length, uint32_t sampleSize, int16_t w, int16_t h)
{
  return Cat({Text(type), handler.empty() ? LE32(0) : Text(handler), LE32(0), LE16(0), LE16(0),
              LE32(0), LE32(scale), LE32(rate), LE32(start), LE32(length), LE32(0),
              LE32(0xFFFFFFFF), LE32(sampleSize), LE16(0), LE16(0), LE16(static_cast<uint16_t>(w)),
              LE16(static_cast<uint16_t>(h))});
}
// Always 40 bytes, with the image size left at 0. A negative height, meaning rows from the top,
// keeps its bits through the cast: -2 becomes 0xFFFFFFFE.
Bytes Bih(int32_t w, int32_t h, uint16_t bits, uint32_t compression, uint32_t colours)
{
  return Cat({LE32(40), LE32(static_cast<uint32_t>(w)), LE32(static_cast<uint32_t>(h)), LE16(1),
              LE16(bits), LE32(compression), LE32(0), LE32(0), LE32(0), LE32(colours), LE32(0)});
}
// Fourteen 32-bit fields, 56 bytes. A frame time of 200000 microseconds is 5 frames per second.
Bytes Avih(uint32_t usPerFrame, uint32_t frames, uint32_t streams, uint32_t w, uint32_t h)
{
  return Cat({LE32(usPerFrame), LE32(0), LE32(0), LE32(0x10), LE32(frames), LE32(0),
              LE32(streams), LE32(0), LE32(w), LE32(h), LE32(0), LE32(0), LE32(0), LE32(0)});
}

// One channel of 16-bit samples, so a sample takes 2 bytes and a second takes rate * 2. fmtExtra
// appends an empty extension size, which makes the format 18 bytes instead of 16; listBefore puts
// a list between format and data that a reader has to skip.
Bytes MakeWav(int rate, int samples, bool fmtExtra, bool listBefore)
{
  Bytes fmt = Cat({LE16(1), LE16(1), LE32(static_cast<uint32_t>(rate)),
                   LE32(static_cast<uint32_t>(rate * 2)), LE16(2), LE16(16)});
  if (fmtExtra)
    fmt = Cat({fmt, LE16(0)});
  Bytes data;
  for (int i = 0; i < samples; ++i) {
    const auto v = static_cast<int16_t>(8000 * std::sin(i * 0.05));
    const Bytes s = LE16(static_cast<uint16_t>(v));
    data.insert(data.end(), s.begin(), s.end());
  }
  Bytes body = Cat({Text("WAVE"), Chunk("fmt ", fmt)});
  if (listBefore)
    body = Cat({body, List("INFO", Chunk("ISFT", Text("test")))});
  body = Cat({body, Chunk("data", data)});
  return Cat({Text("RIFF"), LE32(static_cast<uint32_t>(body.size())), body});
}

// A packed bitmap whose left and right halves differ in blue, upper and lower in green, and whose
// red tells the frame number: frame 7 has 140. Red wraps at 256, so frame 13 has 4.
Bytes MakeFrame24(int w, int h, int k)
{
  // Rows are rounded up to a multiple of 4 bytes: 64 pixels take 192, and 2 pixels take 6 and
  // become 8. The resize below fills that padding with zeros.
  const int stride = (w * 3 + 3) / 4 * 4;
  Bytes out = Bih(w, h, 24, 0, 0);
  out.resize(40 + static_cast<std::size_t>(stride * h), 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // y counts from the top but rows are stored from the bottom, so y = 0 goes into the last
      // row.
      uint8_t* p = out.data() + 40 + (h - 1 - y) * stride + x * 3;
      // Large smooth areas, so that lossy coders keep the colours close.
      p[0] = static_cast<uint8_t>(x < w / 2 ? 40 : 200);
      p[1] = static_cast<uint8_t>(y < h / 2 ? 60 : 180);
      p[2] = static_cast<uint8_t>((k * 20) % 256);
    }
  return out;
}

namespace {

// The video stream of frames made by MakeFrame24 or alike, through the library.
int32_t WriteVideo(PAVIFILE file, const std::vector<Bytes>& frames, int fps, FOURCC handler,
                   uint32_t quality)
{
  // The first picture sets the size of the stream, so an empty list or an unreadable header is
  // refused before a stream is made.
  TDibHeader h;
  if (frames.empty() || !ReadDibHeader(frames[0].data(), frames[0].size(), h))
    return AVIERR_BADPARAM;
  TAVIStreamInfo info;
  info.Type = streamtypeVIDEO;
  info.Scale = 1;
  info.Rate = static_cast<uint32_t>(fps);
  info.Quality = 0;
  info.SuggestedBufferSize = DibStride(h.Width, 24) * static_cast<uint32_t>(h.Height);
  info.Frame = {0, 0, h.Width, h.Height};
  PAVISTREAM raw = 0, comp = 0;
  int32_t e = AVIFileCreateStream(file, &raw, info);
  TAVICompressOptions o;
  o.Handler = handler;
  o.Quality = quality;
  if (e == AVIERR_OK)
    e = AVIMakeCompressedStream(&comp, raw, &o);
  // The raw handle is not used again; from here on the pictures go through the compressed stream.
  AVIStreamRelease(raw);
  for (std::size_t k = 0; k < frames.size() && e == AVIERR_OK; ++k) {
    const Bytes& f = frames[k];
    // The format is set again from each picture's own header, so a picture of another size ends
    // the loop with an error and is not stored under the first one's size.
    e = AVIStreamSetFormat(comp, 0, f.data(), 40);
    if (e == AVIERR_OK)
      e = AVIStreamWrite(comp, static_cast<int32_t>(k), 1, f.data() + 40,
                         static_cast<int32_t>(f.size() - 40), AVIIF_KEYFRAME, nullptr, nullptr);
  }
  AVIStreamRelease(comp);
  return e;
}

} // namespace

int32_t WriteFramesAvi(const std::string& path, const std::vector<Bytes>& frames, int fps,
                       FOURCC handler, uint32_t quality)
{
  PAVIFILE file = 0;
  int32_t e = AVIFileOpen(&file, path, OF_CREATE | OF_WRITE);
  if (e != AVIERR_OK)
    return e;
  e = WriteVideo(file, frames, fps, handler, quality);
  // Released after a failed write as well. The file appears at its path only with this call, so it
  // must come before anyone reads it.
  AVIFileRelease(file);
  return e;
}

int32_t WriteTestAvi(const std::string& path, int w, int h, int frames, int fps, FOURCC handler,
                     const std::string& wavPath, int audioStartFrame, const std::string& disp)
{
  PAVIFILE file = 0;
  int32_t e = AVIFileOpen(&file, path, OF_CREATE | OF_WRITE);
  if (e != AVIERR_OK)
    return e;
  std::vector<Bytes> pictures;
  for (int k = 0; k < frames; ++k)
    pictures.push_back(MakeFrame24(w, h, k));
  e = WriteVideo(file, pictures, fps, handler, 9000);
  if (e == AVIERR_OK && !wavPath.empty()) {
    // The way the engine adds a sound: the WAV's own stream record, moved to the start frame,
    // and all its bytes in one write.
    PAVIFILE wav = 0;
    PAVISTREAM in = 0, out = 0;
    e = AVIFileOpen(&wav, wavPath, OF_READ | OF_SHARE_DENY_NONE);
    TAVIStreamInfo ai;
    if (e == AVIERR_OK)
      e = AVIFileGetStream(wav, &in, streamtypeAUDIO, 0);
    if (e == AVIERR_OK)
      e = AVIStreamInfo(in, &ai);
    // 16 bytes are the plain PCM format without an extension, as MakeWav writes it by default.
    Bytes fmt(16), data;
    int32_t fmtSize = 16, bytes = 0;
    if (e == AVIERR_OK)
      e = AVIStreamReadFormat(in, 0, fmt.data(), &fmtSize);
    if (e == AVIERR_OK) {
      // The first read has no buffer and only tells the number of bytes; the second fetches them
      // once data has that size.
      e = AVIStreamRead(in, static_cast<int32_t>(ai.Start), -1, nullptr, 0, &bytes, nullptr);
      data.resize(static_cast<std::size_t>(bytes));
      if (e == AVIERR_OK)
        e = AVIStreamRead(in, static_cast<int32_t>(ai.Start), -1, data.data(), bytes, &bytes,
                          nullptr);
    }
    AVIStreamRelease(in);
    AVIFileRelease(wav);
    // Bytes 4 to 7 of the format hold the sample rate, lowest byte first: 0x40, 0x1F, 0, 0 is
    // 8000. If a step above failed these may still be zero, but then the start worked out from
    // them is not used.
    const uint32_t samplesPerSec = fmt[4] | (fmt[5] << 8) | (fmt[6] << 16) | (fmt[7] << 24);
    // Turns the video frame into a sample position: frame 30 at 15 per second and 8000 samples
    // gives 16000. The product is formed in 64 bits, so that a late frame does not overflow it.
    ai.Start = static_cast<uint32_t>(
        std::nearbyint(double(int64_t(audioStartFrame) * samplesPerSec) / fps));
    if (e == AVIERR_OK)
      e = AVIFileCreateStream(file, &out, ai);
    if (e == AVIERR_OK)
      e = AVIStreamSetFormat(out, 0, fmt.data(), 16);
    if (e == AVIERR_OK)
      e = AVIStreamWrite(out, static_cast<int32_t>(ai.Start), 1, data.data(),
                         static_cast<int32_t>(data.size()), AVIIF_KEYFRAME, nullptr, nullptr);
    AVIStreamRelease(out);
  }
  if (e == AVIERR_OK && !disp.empty()) {
    // The text follows a 32-bit 1 and has no closing zero; the chunk size tells where it ends.
    const Bytes d = Cat({LE32(1), Text(disp)});
    e = AVIFileWriteData(file, MakeFourCC('D', 'I', 'S', 'P'), d.data(),
                         static_cast<int32_t>(d.size()));
  }
  AVIFileRelease(file);
  return e;
}

// Each step runs only if the one before it worked. A test can thus tell from OpenResult, Video and
// Frames how far a damaged file got.
TOpened::TOpened(const std::string& path)
{
  OpenResult = AVIFileOpen(&File, path, OF_READ | OF_SHARE_DENY_NONE);
  if (OpenResult == AVIERR_OK && AVIFileGetStream(File, &Video, streamtypeVIDEO, 0) == AVIERR_OK)
    Frames = AVIStreamGetFrameOpen(Video, nullptr);
}

// The decoder was opened from the stream and the stream from the file, so they are given up in the
// opposite order.
TOpened::~TOpened()
{
  AVIStreamGetFrameClose(Frames);
  AVIStreamRelease(Video);
  AVIFileRelease(File);
}

// Returns a copy, so pictures of several frames can be held and compared after further calls. An
// empty result means that there was no picture.
Bytes TOpened::Frame(int n) const
{
  const uint8_t* p = AVIStreamGetFrame(Frames, n);
  return p ? Bytes(p, p + AVIStreamGetFrameSize(Frames)) : Bytes();
}

// Waits up to two minutes. A program that cannot be started, runs too long, crashes or returns
// nonzero counts as failed, and its output is dropped. The arguments are passed as a list without
// a shell, so paths need no quoting.
std::string RunProgram(const QString& program, const QStringList& args, bool* ok)
{
  QProcess p;
  p.start(program, args);
  const bool done = p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit &&
                    p.exitCode() == 0;
  if (ok)
    *ok = done;
  return done ? p.readAllStandardOutput().toStdString() : std::string();
}

// If ffprobe fails, the result keeps its initial values, and the comparisons in the test then fail
// on them.
TProbe Probe(const std::string& path)
{
  TProbe r;
  bool ok = false;
  const std::string out = RunProgram(
      QStringLiteral("ffprobe"),
      {"-v", "error", "-count_frames", "-show_entries",
       "stream=codec_type,codec_name,width,height,r_frame_rate,nb_read_frames,start_time", "-of",
       "json", QString::fromStdString(path)},
      &ok);
  if (!ok)
    return r;
  const auto doc = QJsonDocument::fromJson(QByteArray::fromStdString(out));
  for (const auto& v : doc.object().value("streams").toArray()) {
    const auto s = v.toObject();
    if (s.value("codec_type").toString() == "video") {
      r.Width = s.value("width").toInt();
      r.Height = s.value("height").toInt();
      // ffprobe writes this count as a string in its JSON, so toInt on the value itself would give
      // 0. It is there because -count_frames makes ffprobe decode the whole stream.
      r.VideoFrames = s.value("nb_read_frames").toString().toInt();
      r.VideoCodec = s.value("codec_name").toString().toStdString();
      const auto rate = s.value("r_frame_rate").toString().split('/');
      // The rate comes as a fraction such as "15/1"; a zero denominator leaves FrameRate as it
      // was.
      if (rate.size() == 2 && rate[1].toDouble() != 0)
        r.FrameRate = rate[0].toDouble() / rate[1].toDouble();
    } else if (s.value("codec_type").toString() == "audio") {
      r.HasAudio = true;
    }
  }
  // The stream start of an AVI is always 0 to the demuxer; the first packet tells when the
  // sound begins.
  const std::string packets = RunProgram(
      QStringLiteral("ffprobe"), {"-v", "error", "-select_streams", "a:0", "-show_entries",
                                  "packet=pts_time", "-of", "csv=p=0", QString::fromStdString(path)},
      &ok);
  // One time per line and the first is the earliest packet read. Without sound the output is empty
  // and AudioStart stays unset.
  if (ok && !packets.empty())
    r.AudioStart = QString::fromStdString(packets).split('\n').first().toDouble();
  return r;
}

// Counts the packets of the best video stream without decoding them. -1 means that the file could
// not be read or has no video, whereas 0 is a video stream without packets. width and height may
// be null.
int CountPacketsWithLibavformat(const std::string& path, int* width, int* height)
{
  AVFormatContext* fc = nullptr;
  // On failure avformat_open_input has already freed the context, so there is nothing to close.
  if (avformat_open_input(&fc, path.c_str(), nullptr, nullptr) < 0)
    return -1;
  int count = -1;
  if (avformat_find_stream_info(fc, nullptr) >= 0) {
    const int vs = av_find_best_stream(fc, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (vs >= 0) {
      if (width)
        *width = fc->streams[vs]->codecpar->width;
      if (height)
        *height = fc->streams[vs]->codecpar->height;
      count = 0;
      AVPacket* pkt = av_packet_alloc();
      while (av_read_frame(fc, pkt) >= 0) {
        if (pkt->stream_index == vs)
          ++count;
        // av_read_frame hands over a new reference each time, also for packets of other streams,
        // so it is dropped on every pass.
        av_packet_unref(pkt);
      }
      av_packet_free(&pkt);
    }
  }
  avformat_close_input(&fc);
  return count;
}

} // namespace vmtest
