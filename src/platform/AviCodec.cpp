#include "platform/AviCodec.h"

#include "platform/AviReader.h"
#include "platform/ByteOrder.h"
#include "platform/PictureBudget.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <new>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/cpu.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace vm {

namespace {

// What one video decoder may keep in pictures, whatever budget its file is read in.
constexpr int64_t MaxDecoderBytes = DefaultPictureBudgetBytes / 2;
// Decoding threads, when the budget allows more than one.
constexpr int MaxDecoderThreads = 16;

// Pictures a decoder of this codec may hold at once: the references its format allows, the
// picture being decoded and the one handed out.
int DecoderPictures(AVCodecID id)
{
  switch (id) {
  case AV_CODEC_ID_H264:
  case AV_CODEC_ID_HEVC:
    return 16 + 2;
  case AV_CODEC_ID_VP8:
  case AV_CODEC_ID_VP9:
  case AV_CODEC_ID_AV1:
    return 8 + 2;
  default:
    return 2 + 2;
  }
}

// Charges the pictures a decoder of w x h will keep, with each thread's own picture in
// flight, to the picture budget; the thread count to use, or 0 when even one thread passes
// the budget. Pictures are counted at three bytes a pixel, the most any 8-bit layout needs.
int ChargeDecoderPictures(AVCodecID id, int64_t w, int64_t h)
{
  const int64_t pictureBytes = w * h * 3;
  const int threads = std::clamp(av_cpu_count() + 1, 1, MaxDecoderThreads);
  for (int n : {threads, 1}) {
    const int64_t bytes = pictureBytes * (DecoderPictures(id) + n - 1);
    if (bytes > MaxDecoderBytes)
      continue;
    try {
      ChargePictureBytes(bytes);
      return n;
    } catch (const std::bad_alloc&) {
    }
  }
  return 0;
}

bool IsRawCompression(uint32_t c)
{
  return c == 0 || c == MakeFourCC('D', 'I', 'B', ' ') || c == MakeFourCC('R', 'G', 'B', ' ');
}

// 8-bit grey formats: one luma byte a pixel, rows top-down, no colour table.
bool IsGreyCompression(uint32_t c)
{
  return c == MakeFourCC('Y', '8', '0', '0') || c == MakeFourCC('Y', '8', ' ', ' ') ||
         c == MakeFourCC('G', 'R', 'E', 'Y');
}

// Colours of a colour table (B, G, R, X bytes) as the codec library's palette words.
void PaletteToWords(const uint8_t* table, uint32_t count, uint32_t* words)
{
  for (uint32_t i = 0; i < 256; ++i) {
    if (i < count) {
      const uint8_t* q = table + 4 * i;
      words[i] = 0xFF000000u | (uint32_t(q[2]) << 16) | (uint32_t(q[1]) << 8) | q[0];
    } else {
      words[i] = 0xFF000000u;
    }
  }
}

// Any packed bitmap of 1 to 32 bits as a 24-bit one.
std::vector<uint8_t> DibTo24(const std::vector<uint8_t>& dib)
{
  TDibHeader h;
  ReadDibHeader(dib.data(), dib.size(), h);
  const uint32_t colours = DibColourCount(h);
  const uint8_t* table = dib.data() + h.Size;
  const uint8_t* bits = table + 4 * colours;
  const uint32_t inStride = DibStride(h.Width, h.BitCount);
  TDibHeader o = h;
  o.Size = 40;
  o.BitCount = 24;
  o.ClrUsed = 0;
  o.ClrImportant = 0;
  const uint32_t outStride = DibStride(h.Width, 24);
  o.SizeImage = outStride * static_cast<uint32_t>(h.Height);
  ChargePictureBytes(40 + int64_t{o.SizeImage});
  std::vector<uint8_t> out;
  out.reserve(40 + o.SizeImage);
  AppendDibHeader(out, o);
  out.resize(40 + o.SizeImage);
  for (int32_t y = 0; y < h.Height; ++y) {
    const uint8_t* s = bits + std::size_t(y) * inStride;
    uint8_t* d = out.data() + 40 + std::size_t(y) * outStride;
    for (int32_t x = 0; x < h.Width; ++x, d += 3) {
      uint32_t index = 0;
      switch (h.BitCount) {
      case 1:
        index = (s[x >> 3] >> (7 - (x & 7))) & 1;
        break;
      case 4:
        index = (s[x >> 1] >> ((x & 1) ? 0 : 4)) & 15;
        break;
      case 8:
        index = s[x];
        break;
      case 16: {
        const uint16_t v = static_cast<uint16_t>(s[2 * x] | (s[2 * x + 1] << 8));
        d[0] = static_cast<uint8_t>(((v & 0x1F) * 255 + 15) / 31);
        d[1] = static_cast<uint8_t>((((v >> 5) & 0x1F) * 255 + 15) / 31);
        d[2] = static_cast<uint8_t>((((v >> 10) & 0x1F) * 255 + 15) / 31);
        continue;
      }
      default: {
        const uint8_t* p = s + std::size_t(x) * (h.BitCount / 8);
        d[0] = p[0];
        d[1] = p[1];
        d[2] = p[2];
        continue;
      }
      }
      if (index < colours) {
        d[0] = table[4 * index];
        d[1] = table[4 * index + 1];
        d[2] = table[4 * index + 2];
      } else {
        d[0] = d[1] = d[2] = 0;
      }
    }
  }
  return out;
}

} // namespace

bool ReadDibHeader(const uint8_t* p, std::size_t size, TDibHeader& h)
{
  if (size < 40)
    return false;
  h.Size = GetLE32(p);
  h.Width = static_cast<int32_t>(GetLE32(p + 4));
  h.Height = static_cast<int32_t>(GetLE32(p + 8));
  h.Planes = GetLE16(p + 12);
  h.BitCount = GetLE16(p + 14);
  h.Compression = GetLE32(p + 16);
  h.SizeImage = GetLE32(p + 20);
  h.XPelsPerMeter = static_cast<int32_t>(GetLE32(p + 24));
  h.YPelsPerMeter = static_cast<int32_t>(GetLE32(p + 28));
  h.ClrUsed = GetLE32(p + 32);
  h.ClrImportant = GetLE32(p + 36);
  return h.Size >= 40 && h.Size <= size;
}

void AppendDibHeader(std::vector<uint8_t>& out, const TDibHeader& h)
{
  AppendLE32(out, h.Size);
  AppendLE32(out, static_cast<uint32_t>(h.Width));
  AppendLE32(out, static_cast<uint32_t>(h.Height));
  AppendLE16(out, h.Planes);
  AppendLE16(out, h.BitCount);
  AppendLE32(out, h.Compression);
  AppendLE32(out, h.SizeImage);
  AppendLE32(out, static_cast<uint32_t>(h.XPelsPerMeter));
  AppendLE32(out, static_cast<uint32_t>(h.YPelsPerMeter));
  AppendLE32(out, h.ClrUsed);
  AppendLE32(out, h.ClrImportant);
}

uint32_t DibColourCount(const TDibHeader& h)
{
  if (h.BitCount > 8)
    return 0;
  const uint32_t full = 1u << h.BitCount;
  return h.ClrUsed == 0 ? full : std::min(h.ClrUsed, full);
}

// ---------------------------------------------------------------------------------------------
// Decoding. Uncompressed bitmaps are already what the callers want and are only copied (rows
// turned bottom-up); everything else goes through the codec library. Frames of a compressed
// stream depend on the ones before, so the decoder keeps its place and goes on from there when
// the next frame is asked for, and restarts at the nearest key frame otherwise. Packets carry
// their chunk number as decoding time. Chunks lie in decoding order; with B-frames the display
// order differs, and the decoder hands frames out in display order, each with the chunk number
// of the packet that made it hand the frame out.

struct TAviVideoDecoder::TState {
  TAviReader* Reader = nullptr;
  const TAviStreamData* Stream = nullptr;
  TDibHeader In;
  int32_t Height = 0;
  bool TopDown = false;
  int WantBits = 0;
  std::vector<uint8_t> Palette; // colour table bytes of the format, B G R X
  std::vector<uint8_t> Chunk;
  // Codec side.
  AVCodecContext* Ctx = nullptr;
  AVPacket* Pkt = nullptr;
  AVFrame* Frame = nullptr;
  AVFrame* Best = nullptr;
  SwsContext* Sws = nullptr;
  bool Running = false; // packets were sent since the last restart
  bool Drained = false; // the end of the stream was signalled
  bool SendPalette = true;
  int64_t NextFeed = 0;
  int64_t LastPts = -1;   // display index of the frame in Best
  int64_t LastShown = -1; // display index of the last frame placed since the restart
  // Chunk numbers of the packets fed since the restart; the first FedBase of them are let go.
  std::deque<int64_t> Fed;
  int64_t FedBase = 0;
  int64_t DrainedFrames = 0; // frames handed out since the end of the stream was signalled
  // Decoded frames with their display index, in display order, not yet taken.
  std::deque<std::pair<AVFrame*, int64_t>> Ready;

  ~TState()
  {
    avcodec_free_context(&Ctx);
    av_packet_free(&Pkt);
    av_frame_free(&Frame);
    av_frame_free(&Best);
    DropReady();
    sws_freeContext(Sws);
  }
  void DropReady()
  {
    for (auto& r : Ready)
      av_frame_free(&r.first);
    Ready.clear();
  }

  bool DecodeRaw(int32_t index, std::vector<uint8_t>& out);
  bool DecodeCoded(int32_t index, std::vector<uint8_t>& out);
  bool FrameToDib(const AVFrame* f, std::vector<uint8_t>& out);
  void Restart(int64_t from);
  void Place(AVFrame* f, int64_t display);
  void Received(AVFrame* f);
};

TAviVideoDecoder::TAviVideoDecoder() : S(std::make_unique<TState>()) {}
TAviVideoDecoder::~TAviVideoDecoder() = default;

int32_t TAviVideoDecoder::Open(TAviReader& reader, std::size_t stream, int wantBits)
{
  if (stream >= reader.Streams().size())
    return AVIERR_BADPARAM;
  const TAviStreamData& s = reader.Streams()[stream];
  if (s.Info.Type != streamtypeVIDEO)
    return AVIERR_BADPARAM;
  TDibHeader& h = S->In;
  if (!ReadDibHeader(s.Format.data(), s.Format.size(), h))
    return AVIERR_BADFORMAT;
  if (h.Height == INT32_MIN || !AviFrameSizeAllowed(h.Width, std::abs(h.Height)))
    return AVIERR_BADFORMAT;
  S->Reader = &reader;
  S->Stream = &s;
  S->Height = std::abs(h.Height);
  S->TopDown = h.Height < 0;
  S->WantBits = wantBits;
  if (h.BitCount == 8 && IsGreyCompression(h.Compression)) {
    // Read as plain 8-bit rows under the grey ramp.
    for (int i = 0; i < 256; ++i)
      S->Palette.insert(S->Palette.end(), {uint8_t(i), uint8_t(i), uint8_t(i), uint8_t(0)});
    S->TopDown = true;
    return AVIERR_OK;
  }
  if (h.BitCount <= 8 && h.BitCount > 0) {
    const uint32_t n = DibColourCount(h);
    if (h.ClrUsed > 256 || h.Size + uint64_t(4) * n > s.Format.size())
      return AVIERR_BADFORMAT; // the colour table is not all there
    S->Palette.assign(s.Format.begin() + h.Size, s.Format.begin() + h.Size + 4 * n);
  }
  if (IsRawCompression(h.Compression)) {
    const int b = h.BitCount;
    if (b != 1 && b != 4 && b != 8 && b != 16 && b != 24 && b != 32)
      return AVIERR_BADFORMAT;
    return AVIERR_OK;
  }

  const AVCodecTag* const tags[] = {avformat_get_riff_video_tags(), nullptr};
  const AVCodecID id = av_codec_get_id(tags, h.Compression);
  const AVCodec* codec = id == AV_CODEC_ID_NONE ? nullptr : avcodec_find_decoder(id);
  if (!codec)
    return AVIERR_NOCOMPRESSOR;
  S->Ctx = avcodec_alloc_context3(codec);
  S->Pkt = av_packet_alloc();
  S->Frame = av_frame_alloc();
  S->Best = av_frame_alloc();
  if (!S->Ctx || !S->Pkt || !S->Frame || !S->Best)
    return AVIERR_MEMORY;
  AVCodecContext* c = S->Ctx;
  c->width = h.Width;
  c->height = S->Height;
  c->codec_tag = h.Compression;
  c->bits_per_coded_sample = h.BitCount;
  c->max_pixels = AviMaxPixels;
  c->thread_count = ChargeDecoderPictures(id, h.Width, S->Height);
  if (c->thread_count == 0)
    return AVIERR_MEMORY;
  if (s.Format.size() > 40) {
    const std::size_t n = s.Format.size() - 40;
    c->extradata = static_cast<uint8_t*>(av_mallocz(n + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!c->extradata)
      return AVIERR_MEMORY;
    std::memcpy(c->extradata, s.Format.data() + 40, n);
    c->extradata_size = static_cast<int>(n);
  }
  if (avcodec_open2(c, codec, nullptr) < 0)
    return AVIERR_BADFORMAT;
  return AVIERR_OK;
}

bool TAviVideoDecoder::Decode(int32_t index, std::vector<uint8_t>& out)
{
  if (!S->Stream || index < 0 || static_cast<std::size_t>(index) >= S->Stream->Chunks.size())
    return false;
  if (S->Ctx)
    return S->DecodeCoded(index, out);
  // An empty chunk repeats the frame before it.
  int32_t target = index;
  while (target >= 0 && S->Stream->Chunks[static_cast<std::size_t>(target)].Size == 0)
    --target;
  if (target < 0)
    return false;
  return S->DecodeRaw(target, out);
}

bool TAviVideoDecoder::TState::DecodeRaw(int32_t index, std::vector<uint8_t>& out)
{
  if (!Reader->ReadChunk(Stream->Chunks[static_cast<std::size_t>(index)], Chunk))
    return false;
  const uint32_t stride = DibStride(In.Width, In.BitCount);
  const uint32_t tight = (static_cast<uint32_t>(In.Width) * In.BitCount + 7) / 8;
  // Some writers leave rows unpadded; take that layout only when the padded one cannot fit.
  uint32_t inStride = stride;
  if (Chunk.size() < uint64_t(stride) * Height) {
    if (Chunk.size() < uint64_t(tight) * Height)
      return false;
    inStride = tight;
  }
  TDibHeader o = In;
  o.Size = 40;
  o.Height = Height;
  o.Compression = 0;
  o.SizeImage = stride * static_cast<uint32_t>(Height);
  o.ClrUsed = static_cast<uint32_t>(Palette.size() / 4);
  ChargePictureBytes(int64_t{40} + int64_t(Palette.size()) + o.SizeImage);
  std::vector<uint8_t> dib;
  dib.reserve(40 + Palette.size() + o.SizeImage);
  AppendDibHeader(dib, o);
  dib.insert(dib.end(), Palette.begin(), Palette.end());
  const std::size_t bitsAt = dib.size();
  dib.resize(bitsAt + o.SizeImage);
  for (int32_t y = 0; y < Height; ++y) {
    const int32_t srcRow = TopDown ? Height - 1 - y : y;
    std::memcpy(dib.data() + bitsAt + std::size_t(y) * stride,
                Chunk.data() + std::size_t(srcRow) * inStride, std::min(stride, inStride));
  }
  out = WantBits == 24 && In.BitCount != 24 ? DibTo24(dib) : std::move(dib);
  return true;
}

void TAviVideoDecoder::TState::Restart(int64_t from)
{
  avcodec_flush_buffers(Ctx);
  av_frame_unref(Best);
  DropReady();
  LastPts = -1;
  LastShown = -1;
  Fed.clear();
  FedBase = 0;
  DrainedFrames = 0;
  NextFeed = from;
  Running = true;
  Drained = false;
  SendPalette = true;
}

// A decoded frame shown at the given index joins the ready ones.
void TAviVideoDecoder::TState::Place(AVFrame* f, int64_t display)
{
  LastShown = display;
  AVFrame* kept = av_frame_alloc();
  if (!kept) {
    av_frame_unref(f);
    return;
  }
  av_frame_move_ref(kept, f);
  Ready.emplace_back(kept, display);
}

// The decoder hands frames out in display order but as many packets late as it keeps frames
// back to reorder them: a frame shows at the chunk of the packet that many packets before the
// one that made the decoder hand it out. Chunks that hand out nothing (empty ones, dropped
// frames) go on showing the frame before.
void TAviVideoDecoder::TState::Received(AVFrame* f)
{
  int64_t released = -1; // count of the packet fed since the restart that released the frame
  if (f->pkt_dts == AV_NOPTS_VALUE) {
    released = FedBase + static_cast<int64_t>(Fed.size()) + DrainedFrames++;
  } else {
    for (std::size_t i = Fed.size(); i-- > 0;)
      if (Fed[i] == f->pkt_dts) {
        released = FedBase + static_cast<int64_t>(i);
        break;
      }
  }
  const int64_t fed = released - std::max(Ctx->has_b_frames, 0);
  int64_t at = LastShown + 1;
  if (released >= 0 && fed >= FedBase && fed < FedBase + static_cast<int64_t>(Fed.size()))
    at = std::max(Fed[static_cast<std::size_t>(fed - FedBase)], at);
  Place(f, at);
}

bool TAviVideoDecoder::TState::DecodeCoded(int32_t target, std::vector<uint8_t>& out)
{
  if (target == LastPts && Best->data[0])
    return FrameToDib(Best, out);
  const auto& chunks = Stream->Chunks;
  int64_t key = target;
  while (key > 0 && !chunks[static_cast<std::size_t>(key)].Key)
    --key;
  // A coder with frame delay may reorder: the frames just after a key frame in the file can
  // show before it and need the key frame before, so start one key frame earlier.
  if (key > 0 && (Ctx->codec->capabilities & AV_CODEC_CAP_DELAY) != 0) {
    --key;
    while (key > 0 && !chunks[static_cast<std::size_t>(key)].Key)
      --key;
  }
  // Going on from where the decoder stands beats a restart unless a key frame lies between.
  if (!Running || target <= LastPts || key > LastPts || key > NextFeed)
    Restart(key);

  // Takes the ready frames up to the target; true once the target's place is reached.
  auto take = [&]() {
    while (!Ready.empty()) {
      auto [f, display] = Ready.front();
      // Places before the first frame show the first frame.
      if (display > target && Best->data[0])
        return true;
      av_frame_unref(Best);
      av_frame_move_ref(Best, f);
      av_frame_free(&f);
      Ready.pop_front();
      LastPts = display;
      if (display >= target)
        return true;
    }
    return false;
  };
  bool done = take();
  while (!done) {
    while (!done && avcodec_receive_frame(Ctx, Frame) == 0) {
      Received(Frame);
      done = take();
    }
    if (done)
      break;
    if (NextFeed >= static_cast<int64_t>(chunks.size())) {
      if (Drained)
        break;
      avcodec_send_packet(Ctx, nullptr);
      Drained = true;
      continue;
    }
    const TAviChunkRef& ch = chunks[static_cast<std::size_t>(NextFeed)];
    if (ch.Size == 0) {
      ++NextFeed;
      continue;
    }
    if (!Reader->ReadChunk(ch, Chunk))
      return false;
    av_packet_unref(Pkt);
    if (av_new_packet(Pkt, static_cast<int>(Chunk.size())) < 0)
      return false;
    std::memcpy(Pkt->data, Chunk.data(), Chunk.size());
    // Only the decoding time: the frame handed out carries it, which places the frame.
    Pkt->pts = AV_NOPTS_VALUE;
    Pkt->dts = NextFeed;
    if (ch.Key)
      Pkt->flags |= AV_PKT_FLAG_KEY;
    if (SendPalette && !Palette.empty()) {
      uint8_t* side = av_packet_new_side_data(Pkt, AV_PKT_DATA_PALETTE, AVPALETTE_SIZE);
      if (side) {
        uint32_t words[256];
        PaletteToWords(Palette.data(), static_cast<uint32_t>(Palette.size() / 4), words);
        std::memcpy(side, words, AVPALETTE_SIZE);
      }
    }
    SendPalette = false;
    // A damaged packet is skipped; the frames after it may still decode.
    const int r = avcodec_send_packet(Ctx, Pkt);
    if (r == AVERROR(EAGAIN))
      continue; // output waits; it is taken at the top of the loop
    if (r >= 0) {
      Fed.push_back(NextFeed);
      if (Fed.size() > 64) { // far more than any decoder keeps back
        Fed.pop_front();
        ++FedBase;
      }
    }
    ++NextFeed;
  }
  if (LastPts < 0 || !Best->data[0])
    return false;
  return FrameToDib(Best, out);
}

bool TAviVideoDecoder::TState::FrameToDib(const AVFrame* f, std::vector<uint8_t>& out)
{
  const int w = f->width, h = f->height;
  if (!AviFrameSizeAllowed(w, h))
    return false;
  const auto fmt = static_cast<AVPixelFormat>(f->format);
  int bits = 24;
  AVPixelFormat target = AV_PIX_FMT_BGR24;
  if (WantBits != 24) {
    if (fmt == AV_PIX_FMT_PAL8) {
      bits = 8;
      target = fmt;
    } else if (fmt == AV_PIX_FMT_RGB555LE) {
      bits = 16;
      target = fmt;
    } else if (fmt == AV_PIX_FMT_BGR0 || fmt == AV_PIX_FMT_BGRA) {
      bits = 32;
      target = fmt;
    }
  }
  TDibHeader o;
  o.Width = w;
  o.Height = h;
  o.BitCount = static_cast<uint16_t>(bits);
  const uint32_t stride = DibStride(w, bits);
  o.SizeImage = stride * static_cast<uint32_t>(h);
  o.ClrUsed = bits == 8 ? 256 : 0;
  ChargePictureBytes(int64_t{40} + (bits == 8 ? 1024 : 0) + o.SizeImage);
  // The buffer is reused from frame to frame: every byte of it is written below, so it is not
  // cleared first.
  std::vector<uint8_t> header;
  AppendDibHeader(header, o);
  if (bits == 8) {
    const auto* pal = reinterpret_cast<const uint32_t*>(f->data[1]);
    for (int i = 0; i < 256; ++i) {
      const uint32_t v = pal ? pal[i] : 0;
      header.push_back(static_cast<uint8_t>(v));
      header.push_back(static_cast<uint8_t>(v >> 8));
      header.push_back(static_cast<uint8_t>(v >> 16));
      header.push_back(0);
    }
  }
  const std::size_t bitsAt = header.size();
  // The converter may write a little past a row's end; the bottom row is the last in memory.
  constexpr std::size_t kSlack = 64;
  out.resize(bitsAt + o.SizeImage + kSlack);
  std::memcpy(out.data(), header.data(), bitsAt);
  uint8_t* bottom = out.data() + bitsAt + std::size_t(h - 1) * stride;
  const std::size_t rowBytes = std::size_t(w) * (bits / 8);
  // Row padding is zero, whatever the converter left there.
  auto finish = [&]() {
    if (stride > rowBytes)
      for (int y = 0; y < h; ++y)
        std::memset(bottom - std::size_t(y) * stride + rowBytes, 0, stride - rowBytes);
    out.resize(bitsAt + o.SizeImage);
  };
  if (target == fmt) {
    for (int y = 0; y < h; ++y)
      std::memcpy(bottom - std::size_t(y) * stride, f->data[0] + std::ptrdiff_t(y) * f->linesize[0],
                  rowBytes);
    finish();
    return true;
  }
  // The "J" formats are the plain ones with full-range levels; say so instead of using them.
  AVPixelFormat src = fmt;
  bool fullRange = f->color_range == AVCOL_RANGE_JPEG;
  static const std::pair<AVPixelFormat, AVPixelFormat> kFullRange[] = {
      {AV_PIX_FMT_YUVJ420P, AV_PIX_FMT_YUV420P},
      {AV_PIX_FMT_YUVJ422P, AV_PIX_FMT_YUV422P},
      {AV_PIX_FMT_YUVJ444P, AV_PIX_FMT_YUV444P},
      {AV_PIX_FMT_YUVJ440P, AV_PIX_FMT_YUV440P},
      {AV_PIX_FMT_YUVJ411P, AV_PIX_FMT_YUV411P}};
  for (const auto& [full, plain] : kFullRange)
    if (fmt == full) {
      src = plain;
      fullRange = true;
    }
  Sws = sws_getCachedContext(Sws, w, h, src, w, h, target, SWS_BICUBIC, nullptr, nullptr, nullptr);
  if (!Sws)
    return false;
  const int* coeffs = sws_getCoefficients(SWS_CS_DEFAULT);
  sws_setColorspaceDetails(Sws, coeffs, fullRange ? 1 : 0, coeffs, 1, 0, 1 << 16, 1 << 16);
  // Writing from the last row upwards with a negative stride turns the picture bottom-up.
  uint8_t* dst[4] = {bottom, nullptr, nullptr, nullptr};
  const int dstStride[4] = {-static_cast<int>(stride), 0, 0, 0};
  const bool ok = sws_scale(Sws, f->data, f->linesize, 0, h, dst, dstStride) == h;
  finish();
  return ok;
}

// ---------------------------------------------------------------------------------------------
// Encoding. Each frame goes in as a packed bitmap and comes out as one packet: the encoders
// offered run without frame delay (no B-frames), so frame n of the AVI is packet n. Encoders
// that want sizes in multiples of 4 get the picture padded with copies of its edge pixels (the
// stream header keeps the true size).

namespace {

struct TEncoderKind {
  FOURCC Handler;
  const char* Codec; // libavcodec encoder name; null: uncompressed, the bits stored as they are
  AVPixelFormat PixFmt;
  FOURCC Tag;
  uint16_t Bits;
  int Align;
  bool Quality;
};

const TEncoderKind kEncoders[] = {
    {MakeFourCC('D', 'I', 'B', ' '), nullptr, AV_PIX_FMT_NONE, 0, 0, 1, false},
    {MakeFourCC('C', 'R', 'A', 'M'), "msvideo1", AV_PIX_FMT_RGB555LE,
     MakeFourCC('C', 'R', 'A', 'M'), 16, 4, false},
    {MakeFourCC('c', 'v', 'i', 'd'), "cinepak", AV_PIX_FMT_RGB24, MakeFourCC('c', 'v', 'i', 'd'),
     24, 4, false},
    {MakeFourCC('M', 'J', 'P', 'G'), "mjpeg", AV_PIX_FMT_YUVJ420P, MakeFourCC('M', 'J', 'P', 'G'),
     24, 1, true},
    {MakeFourCC('F', 'M', 'P', '4'), "mpeg4", AV_PIX_FMT_YUV420P, MakeFourCC('F', 'M', 'P', '4'),
     24, 1, true},
    {MakeFourCC('Z', 'M', 'B', 'V'), "zmbv", AV_PIX_FMT_BGR0, MakeFourCC('Z', 'M', 'B', 'V'), 32, 1,
     false},
};

const TEncoderKind* FindEncoder(FOURCC handler)
{
  if (handler == 0)
    handler = kEncoders[0].Handler;
  for (const auto& k : kEncoders)
    if (k.Handler == handler)
      return &k;
  return nullptr;
}

} // namespace

std::vector<TAviEncoderInfo> AviAvailableEncoders()
{
  static const char* const names[] = {"Full Frames (Uncompressed)",
                                      "Microsoft Video 1",
                                      "Cinepak Codec",
                                      "Motion JPEG",
                                      "MPEG-4 part 2",
                                      "Zip Motion Blocks Video"};
  std::vector<TAviEncoderInfo> list;
  for (std::size_t i = 0; i < std::size(kEncoders); ++i) {
    const auto& k = kEncoders[i];
    if (k.Codec && !avcodec_find_encoder_by_name(k.Codec))
      continue;
    list.push_back({k.Handler, names[i], k.Quality, k.Codec != nullptr});
  }
  return list;
}

struct TAviVideoEncoder::TState {
  const TEncoderKind* Kind = nullptr;
  TDibHeader In;
  std::vector<uint8_t> Palette;
  std::vector<uint8_t> OutFormat;
  std::vector<uint8_t> Expanded; // 1- and 4-bit rows widened to 8 bits
  AVCodecContext* Ctx = nullptr;
  AVFrame* Frame = nullptr;
  AVPacket* Pkt = nullptr;
  SwsContext* Sws = nullptr;
  int64_t Pts = 0;

  ~TState()
  {
    avcodec_free_context(&Ctx);
    av_frame_free(&Frame);
    av_packet_free(&Pkt);
    sws_freeContext(Sws);
  }
};

TAviVideoEncoder::TAviVideoEncoder() : S(std::make_unique<TState>()) {}
TAviVideoEncoder::~TAviVideoEncoder() = default;

bool TAviVideoEncoder::Supports(FOURCC handler)
{
  const TEncoderKind* k = FindEncoder(handler);
  return k && (!k->Codec || avcodec_find_encoder_by_name(k->Codec));
}

const std::vector<uint8_t>& TAviVideoEncoder::OutputFormat() const
{
  return S->OutFormat;
}

int32_t TAviVideoEncoder::SetInputFormat(const TAVICompressOptions& options, const uint8_t* format,
                                         std::size_t size, uint32_t rate, uint32_t scale)
{
  TDibHeader h;
  if (!format || !ReadDibHeader(format, size, h) || h.Compression != 0 || h.Height <= 0 ||
      !AviFrameSizeAllowed(h.Width, h.Height))
    return AVIERR_BADFORMAT;
  if (h.BitCount != 1 && h.BitCount != 4 && h.BitCount != 8 && h.BitCount != 16 &&
      h.BitCount != 24 && h.BitCount != 32)
    return AVIERR_BADFORMAT;
  const uint32_t colours = DibColourCount(h);
  if (h.Size + uint64_t(4) * colours > size)
    return AVIERR_BADFORMAT;
  std::vector<uint8_t> palette(format + h.Size, format + h.Size + 4 * colours);
  if (S->Kind) {
    // The frames keep their size and depth; only the palette may change between them.
    if (h.Width != S->In.Width || h.Height != S->In.Height || h.BitCount != S->In.BitCount)
      return AVIERR_UNSUPPORTED;
    S->Palette = std::move(palette);
    if (!S->Kind->Codec)
      S->OutFormat.assign(format, format + h.Size + 4 * colours);
    return AVIERR_OK;
  }
  const TEncoderKind* kind = FindEncoder(options.Handler);
  if (!kind)
    return AVIERR_NOCOMPRESSOR;
  S->In = h;
  S->Palette = std::move(palette);
  if (!kind->Codec) {
    S->Kind = kind;
    S->OutFormat.assign(format, format + h.Size + 4 * colours);
    return AVIERR_OK;
  }
  const AVCodec* codec = avcodec_find_encoder_by_name(kind->Codec);
  if (!codec)
    return AVIERR_NOCOMPRESSOR;
  if (rate == 0 || scale == 0)
    return AVIERR_BADFORMAT;
  S->Ctx = avcodec_alloc_context3(codec);
  S->Frame = av_frame_alloc();
  S->Pkt = av_packet_alloc();
  if (!S->Ctx || !S->Frame || !S->Pkt)
    return AVIERR_MEMORY;
  AVCodecContext* c = S->Ctx;
  const int a = kind->Align;
  c->width = (h.Width + a - 1) / a * a;
  c->height = (h.Height + a - 1) / a * a;
  c->pix_fmt = kind->PixFmt;
  c->codec_tag = kind->Tag;
  c->time_base = AVRational{static_cast<int>(std::min<uint32_t>(scale, INT32_MAX)),
                            static_cast<int>(std::min<uint32_t>(rate, INT32_MAX))};
  c->framerate = AVRational{c->time_base.den, c->time_base.num};
  c->max_b_frames = 0;
  if (kind->PixFmt == AV_PIX_FMT_YUVJ420P)
    c->color_range = AVCOL_RANGE_JPEG;
  if ((options.Flags & AVICOMPRESSF_KEYFRAMES) != 0)
    c->gop_size = static_cast<int>(std::clamp<uint32_t>(options.KeyFrameEvery, 1, 10000));
  if (kind->Quality) {
    // 10000 is the best quality the encoder has (quantiser 2), 0 asks for the default (75 %).
    const uint32_t q = options.Quality == 0 ? 7500 : std::min<uint32_t>(options.Quality, 10000);
    c->flags |= AV_CODEC_FLAG_QSCALE;
    c->global_quality = static_cast<int>(FF_QP2LAMBDA * (2 + (10000 - q) * 29 / 10000));
  }
  if (avcodec_open2(c, codec, nullptr) < 0)
    return AVIERR_COMPRESSOR;
  S->Frame->format = c->pix_fmt;
  S->Frame->width = c->width;
  S->Frame->height = c->height;
  if (av_frame_get_buffer(S->Frame, 0) < 0)
    return AVIERR_MEMORY;

  TDibHeader o;
  o.Width = c->width;
  o.Height = c->height;
  o.BitCount =
      c->bits_per_coded_sample > 0 ? static_cast<uint16_t>(c->bits_per_coded_sample) : kind->Bits;
  o.Compression = kind->Tag;
  o.SizeImage = DibStride(c->width, 24) * static_cast<uint32_t>(c->height);
  o.Size = 40 + static_cast<uint32_t>(std::max(c->extradata_size, 0));
  S->OutFormat.clear();
  AppendDibHeader(S->OutFormat, o);
  if (c->extradata_size > 0)
    S->OutFormat.insert(S->OutFormat.end(), c->extradata, c->extradata + c->extradata_size);
  S->Kind = kind;
  return AVIERR_OK;
}

int32_t TAviVideoEncoder::Encode(const uint8_t* bits, std::size_t size, const uint8_t*& out,
                                 std::size_t& outSize, bool& key)
{
  out = nullptr;
  outSize = 0;
  if (S->Pkt)
    av_packet_unref(S->Pkt); // the previous frame's, which the caller has written
  if (!S->Kind)
    return AVIERR_BADFORMAT;
  const TDibHeader& h = S->In;
  const uint32_t stride = DibStride(h.Width, h.BitCount);
  const uint64_t need = uint64_t(stride) * static_cast<uint32_t>(h.Height);
  if (!bits || size < need)
    return AVIERR_BADSIZE;
  if (!S->Kind->Codec) {
    out = bits;
    outSize = static_cast<std::size_t>(need);
    key = true;
    return AVIERR_OK;
  }
  if (av_frame_make_writable(S->Frame) < 0)
    return AVIERR_MEMORY;
  AVFrame* f = S->Frame;
  // The source rows, seen from the top: the bitmap's last row first, with a negative stride.
  AVPixelFormat srcFmt = AV_PIX_FMT_BGR24;
  const uint8_t* src = bits;
  uint32_t srcStride = stride;
  uint32_t words[256];
  if (h.BitCount <= 8) {
    srcFmt = AV_PIX_FMT_PAL8;
    if (h.BitCount < 8) {
      srcStride = DibStride(h.Width, 8);
      S->Expanded.assign(std::size_t(srcStride) * static_cast<uint32_t>(h.Height), 0);
      for (int32_t y = 0; y < h.Height; ++y) {
        const uint8_t* s = bits + std::size_t(y) * stride;
        uint8_t* d = S->Expanded.data() + std::size_t(y) * srcStride;
        for (int32_t x = 0; x < h.Width; ++x)
          d[x] = h.BitCount == 1 ? (s[x >> 3] >> (7 - (x & 7))) & 1
                                 : (s[x >> 1] >> ((x & 1) ? 0 : 4)) & 15;
      }
      src = S->Expanded.data();
    }
    PaletteToWords(S->Palette.data(), static_cast<uint32_t>(S->Palette.size() / 4), words);
  } else if (h.BitCount == 16) {
    srcFmt = AV_PIX_FMT_RGB555LE;
  } else if (h.BitCount == 32) {
    srcFmt = AV_PIX_FMT_BGR0;
  }
  // The converter may read a little past a row's end; the bottom row is the last in memory.
  if (src == bits) {
    S->Expanded.resize(std::size_t(srcStride) * static_cast<uint32_t>(h.Height) + 64);
    std::memcpy(S->Expanded.data(), bits, std::size_t(srcStride) * static_cast<uint32_t>(h.Height));
    src = S->Expanded.data();
  } else {
    S->Expanded.resize(S->Expanded.size() + 64);
    src = S->Expanded.data();
  }
  const uint8_t* srcData[4] = {src + std::size_t(h.Height - 1) * srcStride,
                               h.BitCount <= 8 ? reinterpret_cast<const uint8_t*>(words) : nullptr,
                               nullptr, nullptr};
  const int srcLines[4] = {-static_cast<int>(srcStride), 0, 0, 0};
  // Full-range 4:2:0 is the plain format with full-range levels set on the converter.
  const bool fullRange = f->format == AV_PIX_FMT_YUVJ420P;
  const AVPixelFormat dstFmt =
      fullRange ? AV_PIX_FMT_YUV420P : static_cast<AVPixelFormat>(f->format);
  // The converter's fast RGB to 4:2:0 path always gives video-range levels; the accurate one
  // follows the range asked for.
  // At an odd width the fast path halves the chroma by averaging pixel pairs, and the last pair
  // reaches past the row; the full-resolution input filters within it.
  const int oddWidth = (h.Width & 1) ? SWS_FULL_CHR_H_INP : 0;
  S->Sws =
      sws_getCachedContext(S->Sws, h.Width, h.Height, srcFmt, h.Width, h.Height, dstFmt,
                           SWS_BICUBIC | SWS_ACCURATE_RND | oddWidth, nullptr, nullptr, nullptr);
  if (!S->Sws)
    return AVIERR_MEMORY;
  if (fullRange) {
    const int* coeffs = sws_getCoefficients(SWS_CS_DEFAULT);
    sws_setColorspaceDetails(S->Sws, coeffs, 1, coeffs, 1, 0, 1 << 16, 1 << 16);
  }
  sws_scale(S->Sws, srcData, srcLines, 0, h.Height, f->data, f->linesize);
  // Where the encoder's size is larger than the picture (packed pixels only), the last column
  // and row repeat: a border of another colour would bleed into the picture's edge blocks.
  if (f->width != h.Width || f->height != h.Height) {
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(f->format));
    if (!d || (d->flags & AV_PIX_FMT_FLAG_PLANAR) || d->nb_components < 3)
      return AVIERR_UNSUPPORTED;
    const std::size_t px = static_cast<std::size_t>(av_get_padded_bits_per_pixel(d) / 8);
    auto row = [&](int y) { return f->data[0] + std::ptrdiff_t(y) * f->linesize[0]; };
    for (int y = 0; y < h.Height; ++y)
      for (int x = h.Width; x < f->width; ++x)
        std::memcpy(row(y) + x * px, row(y) + std::size_t(h.Width - 1) * px, px);
    for (int y = h.Height; y < f->height; ++y)
      std::memcpy(row(y), row(h.Height - 1), std::size_t(f->width) * px);
  }
  f->pts = S->Pts++;
  // A fixed quantiser is taken from each frame, not from the encoder's settings.
  f->quality = S->Ctx->global_quality;
  if (avcodec_send_frame(S->Ctx, f) < 0)
    return AVIERR_COMPRESSOR;
  const int r = avcodec_receive_packet(S->Ctx, S->Pkt);
  if (r == AVERROR(EAGAIN)) {
    key = false; // held back by the encoder: an empty chunk keeps the frame count
    return AVIERR_OK;
  }
  if (r < 0)
    return AVIERR_COMPRESSOR;
  out = S->Pkt->data;
  outSize = static_cast<std::size_t>(S->Pkt->size);
  key = (S->Pkt->flags & AV_PKT_FLAG_KEY) != 0;
  return AVIERR_OK;
}

} // namespace vm
