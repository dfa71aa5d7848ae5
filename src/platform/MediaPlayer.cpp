#include "platform/MediaPlayer.h"

#include "platform/AviReader.h"
#include "platform/ByteOrder.h"
#include "platform/Exceptions.h"
#include "platform/PictureBudget.h"
#include "platform/Streams.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <iterator>
#include <sys/stat.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
}

namespace vm {

namespace {

using Clock = std::chrono::steady_clock;

// Decoded sound is capped so that a file claiming hours of audio cannot exhaust memory.
constexpr int64_t kMaxSoundSeconds = 600;

// What the mixer's wave loader may take while it converts one file (its float copy of the
// samples at the output rate and channel count): half the budget of one file's pictures.
constexpr int64_t kMaxSoundWorkBytes = DefaultPictureBudgetBytes / 2;

// No sound file is shorter than a RIFF or MIDI header; the mixer's own detection of such
// files can leave a file open.
constexpr int64_t kMinSoundFileBytes = 12;

// The mixer's output device, opened once for the process. When the configured audio device
// cannot be opened (no sound card), the dummy driver takes its place: sounds then "play"
// silently in real time, and the players' modes and positions behave as usual.
struct TAudioOutput {
  bool Tried = false;
  bool Ready = false;
  int Rate = 44100;
  int Channels = 2;

  bool OpenWith(bool dummy)
  {
    if (dummy)
      SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
      return false;
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return false;
    }
    return true;
  }

  bool Acquire()
  {
    if (Tried)
      return Ready;
    Tried = true;
    if (!SDL_getenv("SDL_SOUNDFONTS")) {
      for (const char* sf : {"/usr/share/sounds/sf2/TimGM6mb.sf2",
                             "/usr/share/sounds/sf2/default-GM.sf2"}) {
        struct stat st {};
        if (::stat(sf, &st) == 0) {
          Mix_SetSoundFonts(sf);
          break;
        }
      }
    }
    Mix_Init(MIX_INIT_MID);
    const char* driver = SDL_getenv("SDL_AUDIODRIVER");
    Ready = OpenWith(false) || ((!driver || std::strcmp(driver, "dummy") != 0) && OpenWith(true));
    if (Ready) {
      Uint16 format = 0;
      Mix_QuerySpec(&Rate, &format, &Channels);
      Mix_AllocateChannels(16);
    }
    return Ready;
  }
};

TAudioOutput& Output()
{
  static TAudioOutput out;
  return out;
}

std::string LowerExtension(const std::string& name)
{
  const auto slash = name.find_last_of("/\\");
  const auto dot = name.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
    return {};
  std::string ext = name.substr(dot + 1);
  for (char& c : ext)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

bool ReadSmallFile(const std::string& path, std::vector<uint8_t>& out, std::size_t limit)
{
  try {
    TFileStream in(path, fmOpenRead); // refuses FIFOs and devices
    const int64_t size = in.Size();
    if (size < 0 || static_cast<uint64_t>(size) > limit)
      return false;
    out.resize(static_cast<std::size_t>(size));
    in.ReadBuffer(out.data(), size);
    return true;
  } catch (const Exception&) {
    return false;
  }
}

bool StartsAsWave(const std::string& path)
{
  uint8_t head[12] = {};
  auto source = OpenAviFileSource(path);
  return source && source->ReadAt(0, head, sizeof head) && std::memcmp(head, "RIFF", 4) == 0 &&
         std::memcmp(head + 8, "WAVE", 4) == 0;
}

// The audio stream of an opened AVI or wave file, or null.
const TAviStreamData* AudioStreamOf(const TAviReader& reader)
{
  for (const auto& st : reader.Streams())
    if (st.Info.Type == streamtypeAUDIO && st.Format.size() >= 16 && !st.Chunks.empty())
      return &st;
  return nullptr;
}

// The length of a stream from its header, in milliseconds (start included); -1 when the header
// gives no rate.
int64_t StreamLengthMs(const TAVIStreamInfo& info, uint64_t totalBytes, uint32_t byteRate)
{
  if (info.Rate > 0 && info.Scale > 0) {
    const uint64_t units =
        uint64_t(info.Start) + (info.Length ? info.Length : totalBytes / info.Scale);
    return static_cast<int64_t>(double(units) * info.Scale * 1000.0 / info.Rate);
  }
  if (byteRate > 0)
    return static_cast<int64_t>(double(totalBytes) * 1000.0 / byteRate);
  return -1;
}

} // namespace

bool WaveLoadAllowed(const uint8_t* format, std::size_t formatSize, uint64_t dataBytes, int outRate,
                     int outChannels, int64_t& lengthMs)
{
  lengthMs = 0;
  if (!format || formatSize < 16 || outRate <= 0 || outChannels <= 0)
    return false;
  const uint16_t tag = GetLE16(format);
  const int channels = GetLE16(format + 2);
  const uint32_t rate = GetLE32(format + 4);
  const uint32_t blockAlign = GetLE16(format + 12);
  if (channels <= 0 || rate == 0 || blockAlign == 0)
    return false;
  // Sample frames the data can hold: whole blocks for PCM, float and companded samples; the
  // ADPCM kinds pack two samples a byte plus two in each block's header.
  const bool adpcm = tag == 0x0002 || tag == 0x0011;
  const uint64_t blocks = dataBytes / blockAlign + 1;
  const uint64_t frames =
      adpcm ? dataBytes * 2 / uint64_t(channels) + blocks * 2 : dataBytes / blockAlign;
  const double seconds = double(frames) / rate;
  if (seconds > double(kMaxSoundSeconds))
    return false;
  // The loader widens samples to 32-bit floats, then spreads them over the output's channels
  // and rate in place, so its buffer holds the larger channel count at the larger rate.
  const double widen = std::ceil(std::max(1.0, double(outRate) / rate));
  const double work = double(frames) * 4.0 * std::max(channels, outChannels) * widen +
                      seconds * outRate * outChannels * 2.0;
  if (work > double(kMaxSoundWorkBytes))
    return false;
  lengthMs = static_cast<int64_t>(seconds * 1000.0);
  return true;
}

// ---- TMediaPlayer ----------------------------------------------------------------------------

struct TMediaPlayer::TSound {
  // Music (MIDI and every format that is not a wave file) streams from its file; wave files
  // and the sound of an AVI are decoded whole, but only when they are first played.
  bool Midi = false;
  int Type = dtWaveAudio;
  bool Loaded = false;
  Mix_Chunk* Chunk = nullptr;
  Mix_Music* Music = nullptr;
  std::vector<uint8_t> Pcm; // the samples of an AVI's sound, which the chunk points into
  int Channel = -1;
  int64_t LengthMs = 0;
  bool Playing = false;
  Clock::time_point Started;
  int64_t StoppedAt = 0;

  ~TSound()
  {
    Halt();
    if (Chunk)
      Mix_FreeChunk(Chunk);
    if (Music)
      Mix_FreeMusic(Music);
  }
  int64_t Elapsed() const
  {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - Started).count();
  }
  bool MixerPlaying() const
  {
    if (Midi)
      return Mix_PlayingMusic() != 0 && Mix_GetMusicType(nullptr) != MUS_NONE;
    return Channel >= 0 && Mix_Playing(Channel) && Mix_GetChunk(Channel) == Chunk;
  }
  void Halt()
  {
    if (!Playing)
      return;
    if (Midi)
      Mix_HaltMusic();
    else if (Channel >= 0 && Mix_GetChunk(Channel) == Chunk)
      Mix_HaltChannel(Channel);
    Playing = false;
  }
  // Plays until the length has passed by our clock (the synthesiser's release tail does not
  // count), or for as long as the mixer still plays a sound whose length is unknown.
  bool IsPlaying() const
  {
    if (!Playing)
      return false;
    return LengthMs > 0 ? Elapsed() < LengthMs : MixerPlaying();
  }
};

TMediaPlayer::TMediaPlayer() = default;

TMediaPlayer::~TMediaPlayer() { Close(); }

bool TMediaPlayer::Open()
{
  Close();
  if (File.empty())
    return Fail(MediaErrorFileNotFound);
  struct stat st {};
  if (::stat(File.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    return Fail(MediaErrorFileNotFound);
  if (st.st_size < kMinSoundFileBytes)
    return Fail(MediaErrorInvalidFile);
  if (!Output().Acquire())
    return Fail(MediaErrorHardware);
  int type = Device;
  if (type == dtAutoSelect) {
    const std::string ext = LowerExtension(File);
    type = (ext == "mid" || ext == "midi" || ext == "rmi") ? dtSequencer
           : ext == "avi"                                  ? dtAVIVideo
                                                           : dtWaveAudio;
  }
  // Nothing a track holds may end the program: whatever goes wrong makes it unplayable.
  try {
    auto sound = std::make_unique<TSound>();
    sound->Type = type;
    if (type == dtSequencer) {
      std::vector<uint8_t> bytes;
      if (!ReadSmallFile(File, bytes, 16u << 20))
        return Fail(MediaErrorInvalidFile);
      const int64_t ms = MidiDurationMs(bytes.data(), bytes.size());
      if (ms < 0)
        return Fail(MediaErrorInvalidFile);
      sound->Midi = true;
      sound->LengthMs = ms;
      sound->Music = Mix_LoadMUS(File.c_str());
      if (!sound->Music)
        return Fail(MediaErrorInvalidFile);
      sound->Loaded = true;
    } else if (type == dtAVIVideo || (type == dtWaveAudio && StartsAsWave(File))) {
      // Checked from the headers only: the samples are decoded when the sound is played.
      TAviReader reader;
      const TAviStreamData* s = nullptr;
      if (reader.Open(OpenAviFileSource(File)) != AVIERR_OK || !(s = AudioStreamOf(reader)))
        return Fail(MediaErrorInvalidFile);
      const TAudioOutput& out = Output();
      if (type == dtWaveAudio) {
        if (!WaveLoadAllowed(s->Format.data(), s->Format.size(), s->Chunks.front().Size, out.Rate,
                             out.Channels, sound->LengthMs))
          return Fail(MediaErrorInvalidFile);
      } else {
        sound->LengthMs = StreamLengthMs(s->Info, s->TotalBytes, GetLE32(s->Format.data() + 8));
        if (sound->LengthMs < 0)
          return Fail(MediaErrorInvalidFile);
        sound->LengthMs = std::min(sound->LengthMs, kMaxSoundSeconds * 1000);
      }
    } else if (type == dtWaveAudio) {
      // Any other format streams as music, so that a short song that plays for hours is never
      // held decoded. The decoder is chosen by the bytes alone: a name ending in ".wav" must
      // not send other bytes to the wave decoder, which trusts any rate its header gives.
      sound->Midi = true;
      if (SDL_RWops* rw = SDL_RWFromFile(File.c_str(), "rb"))
        sound->Music = Mix_LoadMUS_RW(rw, 1);
      if (!sound->Music)
        return Fail(MediaErrorInvalidFile);
      const double seconds = Mix_MusicDuration(sound->Music);
      sound->LengthMs = seconds > 0 && seconds < 1e7 ? static_cast<int64_t>(seconds * 1000) : 0;
      sound->Loaded = true;
    } else {
      return Fail(MediaErrorInvalidFile);
    }
    Sound = std::move(sound);
    return Succeed();
  } catch (...) {
    return Fail(MediaErrorInvalidFile);
  }
}

bool TMediaPlayer::Load()
{
  if (Sound->Loaded)
    return true;
  const TAudioOutput& out = Output();
  const int64_t bytesPerMs = int64_t(out.Rate) * out.Channels * 2;
  if (Sound->Type == dtAVIVideo) {
    if (!DecodeAviSound(File, out.Rate, out.Channels, Sound->Pcm) || Sound->Pcm.empty())
      return false;
    Sound->Chunk = Mix_QuickLoad_RAW(Sound->Pcm.data(), static_cast<Uint32>(Sound->Pcm.size()));
    if (!Sound->Chunk)
      return false;
    Sound->LengthMs = static_cast<int64_t>(Sound->Pcm.size()) * 1000 / bytesPerMs;
  } else {
    Sound->Chunk = Mix_LoadWAV(File.c_str());
    if (!Sound->Chunk)
      return false;
    Sound->LengthMs = static_cast<int64_t>(Sound->Chunk->alen) * 1000 / bytesPerMs;
  }
  Sound->Loaded = true;
  return true;
}

bool TMediaPlayer::Play()
{
  if (!Sound)
    return Fail(MediaErrorNotOpen);
  Sound->Halt();
  bool loaded = false;
  try {
    loaded = Load();
  } catch (...) {
    loaded = false;
  }
  if (!loaded) {
    Sound.reset();
    return Fail(MediaErrorInvalidFile);
  }
  if (Sound->Midi) {
    if (Mix_PlayMusic(Sound->Music, 0) != 0)
      return Fail(MediaErrorHardware);
  } else {
    int ch = Mix_PlayChannel(-1, Sound->Chunk, 0);
    if (ch < 0) {
      // Every channel busy with other players: make room.
      Mix_AllocateChannels(Mix_AllocateChannels(-1) + 8);
      ch = Mix_PlayChannel(-1, Sound->Chunk, 0);
    }
    if (ch < 0)
      return Fail(MediaErrorHardware);
    Sound->Channel = ch;
  }
  Sound->Playing = true;
  Sound->Started = Clock::now();
  return Succeed();
}

bool TMediaPlayer::Stop()
{
  if (!Sound)
    return Fail(MediaErrorNotOpen);
  if (Sound->IsPlaying())
    Sound->StoppedAt = std::min(Sound->Elapsed(), Sound->LengthMs);
  else if (Sound->Playing)
    Sound->StoppedAt = Sound->LengthMs;
  Sound->Halt();
  return Succeed();
}

bool TMediaPlayer::Close()
{
  Sound.reset();
  return Succeed();
}

TMPModes TMediaPlayer::Mode()
{
  if (!Sound)
    return mpNotReady;
  if (Sound->IsPlaying())
    return mpPlaying;
  if (Sound->Playing && Sound->Midi)
    Mix_HaltMusic();
  return mpStopped;
}

int64_t TMediaPlayer::Position()
{
  if (!Sound)
    return 0;
  if (Sound->IsPlaying())
    return std::min(Sound->Elapsed(), std::max<int64_t>(Sound->LengthMs, 0));
  return Sound->Playing ? Sound->LengthMs : Sound->StoppedAt;
}

int64_t TMediaPlayer::Length() { return Sound ? Sound->LengthMs : 0; }

// ---- TRecordingMediaPlayer ---------------------------------------------------------------------

bool TRecordingMediaPlayer::Open()
{
  Calls.push_back("Open " + std::to_string(Device) + " " + File);
  Opened = false;
  Playing = false;
  if (FailOpen || File.empty())
    return Fail(File.empty() ? MediaErrorFileNotFound : MediaErrorInvalidFile);
  Opened = true;
  return Succeed();
}

bool TRecordingMediaPlayer::Play()
{
  Calls.push_back("Play");
  if (!Opened)
    return Fail(MediaErrorNotOpen);
  if (FailPlay)
    return Fail(MediaErrorHardware);
  Playing = true;
  return Succeed();
}

bool TRecordingMediaPlayer::Stop()
{
  Calls.push_back("Stop");
  if (!Opened)
    return Fail(MediaErrorNotOpen);
  Playing = false;
  return Succeed();
}

bool TRecordingMediaPlayer::Close()
{
  Calls.push_back("Close");
  Opened = false;
  Playing = false;
  return Succeed();
}

// ---- MIDI duration -------------------------------------------------------------------------

namespace {

uint32_t BE32(const uint8_t* p)
{
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// A variable-length quantity of at most four bytes; false when it runs past end.
bool ReadVarLen(const uint8_t*& p, const uint8_t* end, uint32_t& v)
{
  v = 0;
  for (int i = 0; i < 4; ++i) {
    if (p >= end)
      return false;
    const uint8_t b = *p++;
    v = (v << 7) | (b & 0x7F);
    if (!(b & 0x80))
      return true;
  }
  return false;
}

} // namespace

int64_t MidiDurationMs(const uint8_t* data, std::size_t size)
{
  if (!data || size < 14 || std::memcmp(data, "MThd", 4) != 0)
    return -1;
  const uint32_t headerLen = BE32(data + 4);
  if (headerLen < 6 || headerLen > size - 8)
    return -1;
  const uint16_t tracks = static_cast<uint16_t>((data[10] << 8) | data[11]);
  const uint16_t division = static_cast<uint16_t>((data[12] << 8) | data[13]);
  if (division == 0)
    return -1;
  struct TTempo {
    uint64_t Tick;
    uint32_t UsPerQuarter;
  };
  std::vector<TTempo> tempos;
  uint64_t lastTick = 0;
  std::size_t pos = 8 + headerLen;
  for (uint16_t t = 0; t < tracks; ++t) {
    if (size - pos < 8)
      break; // fewer tracks than announced: time what is there
    const uint32_t len = BE32(data + pos + 4);
    if (std::memcmp(data + pos, "MTrk", 4) != 0 || len > size - pos - 8)
      return -1;
    const uint8_t* p = data + pos + 8;
    const uint8_t* end = p + len;
    pos += 8 + len;
    uint64_t tick = 0;
    uint8_t status = 0;
    while (p < end) {
      uint32_t delta = 0;
      if (!ReadVarLen(p, end, delta) || p >= end)
        return -1;
      tick += delta;
      uint8_t b = *p;
      if (b & 0x80) {
        ++p;
        if (b < 0xF0)
          status = b;
      } else if (status == 0) {
        return -1; // running status with nothing to run on
      } else {
        b = status;
      }
      uint32_t n = 0;
      if (b == 0xFF) {
        if (p >= end)
          return -1;
        const uint8_t type = *p++;
        if (!ReadVarLen(p, end, n) || n > static_cast<std::size_t>(end - p))
          return -1;
        if (type == 0x51 && n == 3)
          tempos.push_back({tick, (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2]});
        p += n;
        if (type == 0x2F)
          break; // end of track
      } else if (b == 0xF0 || b == 0xF7) {
        if (!ReadVarLen(p, end, n) || n > static_cast<std::size_t>(end - p))
          return -1;
        p += n;
      } else {
        n = ((b & 0xF0) == 0xC0 || (b & 0xF0) == 0xD0) ? 1 : 2;
        if (b >= 0xF0 || n > static_cast<std::size_t>(end - p))
          return -1;
        p += n;
      }
    }
    lastTick = std::max(lastTick, tick);
  }
  if (division & 0x8000) {
    // Time code: frames per second times ticks per frame.
    const int fps = -static_cast<int8_t>(division >> 8);
    const int perFrame = division & 0xFF;
    if (fps <= 0 || perFrame == 0)
      return -1;
    return static_cast<int64_t>(lastTick * 1000 / (uint64_t(fps) * perFrame));
  }
  std::stable_sort(tempos.begin(), tempos.end(),
                   [](const TTempo& a, const TTempo& b) { return a.Tick < b.Tick; });
  double us = 0;
  uint64_t at = 0;
  uint32_t tempo = 500000; // 120 beats per minute until told otherwise
  for (const auto& tc : tempos) {
    if (tc.Tick >= lastTick)
      break;
    us += double(tc.Tick - at) * tempo / division;
    at = tc.Tick;
    tempo = tc.UsPerQuarter;
  }
  us += double(lastTick - at) * tempo / division;
  return static_cast<int64_t>(us / 1000.0);
}

// ---- AVI sound ---------------------------------------------------------------------------------

bool DecodeAviSound(const std::string& path, int rate, int channels, std::vector<uint8_t>& pcm)
{
  return DecodeAviSound(OpenAviFileSource(path), rate, channels, pcm);
}

bool DecodeAviSound(std::unique_ptr<TAviByteSource> source, int rate, int channels,
                    std::vector<uint8_t>& pcm)
{
  pcm.clear();
  if (rate <= 0 || channels <= 0 || channels > 8 || !source)
    return false;
  TAviReader reader;
  if (reader.Open(std::move(source)) != AVIERR_OK)
    return false;
  const TAviStreamData* s = nullptr;
  for (const auto& st : reader.Streams())
    if (st.Info.Type == streamtypeAUDIO) {
      s = &st;
      break;
    }
  if (!s || s->Format.size() < 16 || s->Chunks.empty())
    return false;
  const uint8_t* f = s->Format.data();
  const uint16_t tag = GetLE16(f);
  const int inChannels = GetLE16(f + 2);
  const int inRate = static_cast<int>(std::min<uint32_t>(GetLE32(f + 4), 768000));
  const uint16_t blockAlign = GetLE16(f + 12);
  const uint16_t bits = GetLE16(f + 14);
  if (inChannels <= 0 || inChannels > 8 || inRate <= 0)
    return false;
  AVCodecID id = AV_CODEC_ID_NONE;
  if (tag == 1)
    id = bits == 8    ? AV_CODEC_ID_PCM_U8
         : bits == 16 ? AV_CODEC_ID_PCM_S16LE
         : bits == 24 ? AV_CODEC_ID_PCM_S24LE
         : bits == 32 ? AV_CODEC_ID_PCM_S32LE
                      : AV_CODEC_ID_NONE;
  else if (tag == 3)
    id = bits == 64 ? AV_CODEC_ID_PCM_F64LE : AV_CODEC_ID_PCM_F32LE;
  else {
    const AVCodecTag* const tags[] = {avformat_get_riff_audio_tags(), nullptr};
    id = av_codec_get_id(tags, tag);
  }
  const AVCodec* codec = id == AV_CODEC_ID_NONE ? nullptr : avcodec_find_decoder(id);
  if (!codec)
    return false;

  AVCodecContext* ctx = avcodec_alloc_context3(codec);
  AVPacket* pkt = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  SwrContext* swr = nullptr;
  bool ok = ctx && pkt && frame;
  if (ok) {
    ctx->sample_rate = inRate;
    av_channel_layout_default(&ctx->ch_layout, inChannels);
    ctx->block_align = blockAlign;
    ctx->bits_per_coded_sample = bits;
    ctx->bit_rate = int64_t(GetLE32(f + 8)) * 8;
    if (s->Format.size() >= 18) {
      const std::size_t extra = std::min<std::size_t>(GetLE16(f + 16), s->Format.size() - 18);
      if (extra > 0) {
        ctx->extradata = static_cast<uint8_t*>(av_mallocz(extra + AV_INPUT_BUFFER_PADDING_SIZE));
        if (ctx->extradata) {
          std::memcpy(ctx->extradata, f + 18, extra);
          ctx->extradata_size = static_cast<int>(extra);
        }
      }
    }
    ok = avcodec_open2(ctx, codec, nullptr) == 0;
  }
  const std::size_t frameBytes = std::size_t(channels) * 2;
  const std::size_t maxBytes = std::size_t(kMaxSoundSeconds) * rate * frameBytes;
  // A track that starts late begins with silence, as it would beside the pictures.
  if (ok && s->Info.Rate > 0) {
    const double lead = double(s->Info.Start) * s->Info.Scale / s->Info.Rate;
    const auto frames = static_cast<std::size_t>(std::min(lead, double(kMaxSoundSeconds)) * rate);
    pcm.assign(frames * frameBytes, 0);
  }
  std::vector<uint8_t> chunk;
  std::vector<uint8_t> converted;
  // What the converter was made for: a decoder may change channels, format or rate between
  // frames of a damaged stream, and a converter fed other planes than it expects reads
  // through missing ones.
  AVChannelLayout swrLayout{};
  int swrFormat = -1;
  int swrRate = 0;
  // Converted a slice at a time: a frame at a very low rate turns into many times its own
  // size, and the output stops at the length limit however much input is left.
  const int sliceOut = rate; // one second of output
  auto convert = [&](const AVFrame* in) {
    const auto inFormat = static_cast<AVSampleFormat>(in->format);
    const int bytesPerSample = av_get_bytes_per_sample(inFormat);
    const bool planar = av_sample_fmt_is_planar(inFormat) != 0;
    const int inChannelsNow = in->ch_layout.nb_channels;
    const int planes = planar ? inChannelsNow : 1;
    if (bytesPerSample <= 0 || inChannelsNow <= 0 || planes > AV_NUM_DATA_POINTERS)
      return;
    const int sliceIn = static_cast<int>(
        std::clamp<int64_t>(int64_t(sliceOut) * in->sample_rate / rate, 1, 1 << 20));
    const std::size_t step = std::size_t(bytesPerSample) * (planar ? 1 : inChannelsNow);
    for (int done = 0; done < in->nb_samples; done += sliceIn) {
      const std::size_t room = (maxBytes - std::min(maxBytes, pcm.size())) / frameBytes;
      if (room == 0)
        return;
      const int n = std::min(sliceIn, in->nb_samples - done);
      const uint8_t* planesIn[AV_NUM_DATA_POINTERS] = {};
      for (int p = 0; p < planes; ++p)
        planesIn[p] = in->extended_data[p] + std::size_t(done) * step;
      const int outSamples = swr_get_out_samples(swr, n);
      if (outSamples <= 0)
        continue;
      converted.resize(std::size_t(outSamples) * frameBytes);
      uint8_t* outPtr = converted.data();
      const int got = swr_convert(swr, &outPtr, outSamples, planesIn, n);
      if (got > 0) {
        const std::size_t keep = std::min<std::size_t>(std::size_t(got), room) * frameBytes;
        pcm.insert(pcm.end(), converted.begin(),
                   converted.begin() + static_cast<std::ptrdiff_t>(keep));
      }
    }
  };
  auto drain = [&]() {
    while (ok && avcodec_receive_frame(ctx, frame) == 0) {
      if (swr && (av_channel_layout_compare(&frame->ch_layout, &swrLayout) != 0 ||
                  frame->format != swrFormat || frame->sample_rate != swrRate))
        swr_free(&swr);
      if (!swr) {
        av_channel_layout_uninit(&swrLayout);
        ok = av_channel_layout_copy(&swrLayout, &frame->ch_layout) == 0;
        swrFormat = frame->format;
        swrRate = frame->sample_rate;
        if (!ok)
          break;
        AVChannelLayout outLayout;
        av_channel_layout_default(&outLayout, channels);
        ok = frame->sample_rate > 0 &&
             swr_alloc_set_opts2(&swr, &outLayout, AV_SAMPLE_FMT_S16, rate, &frame->ch_layout,
                                 static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0,
                                 nullptr) == 0 &&
             swr_init(swr) == 0;
        if (!ok)
          break;
      }
      convert(frame);
      av_frame_unref(frame);
    }
  };
  for (const auto& c : s->Chunks) {
    if (!ok || pcm.size() >= maxBytes)
      break;
    if (c.Size == 0 || c.Size > (1u << 30) || !reader.ReadChunk(c, chunk))
      continue;
    av_packet_unref(pkt);
    if (av_new_packet(pkt, static_cast<int>(chunk.size())) < 0)
      break;
    std::memcpy(pkt->data, chunk.data(), chunk.size());
    if (avcodec_send_packet(ctx, pkt) < 0)
      continue; // a damaged packet: go on with the next
    drain();
  }
  if (ok) {
    avcodec_send_packet(ctx, nullptr);
    drain();
  }
  swr_free(&swr);
  av_channel_layout_uninit(&swrLayout);
  av_frame_free(&frame);
  av_packet_free(&pkt);
  avcodec_free_context(&ctx);
  return ok && !pcm.empty();
}

} // namespace vm
