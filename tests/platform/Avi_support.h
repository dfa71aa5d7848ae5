#pragma once

#include "TestSupport.h"

// Helpers of the AVI and media player tests: bytes put together by hand, and the independent
// readers (libavformat, the ffprobe and ffmpeg programs) that check what we write.

#include "platform/AviFile.h"

#include <QStringList>
#include <QTemporaryDir>
#include <cstdint>
#include <string>
#include <vector>

namespace vmtest {


// A file name inside a temporary folder.
std::string PathIn(const QTemporaryDir& dir, const char* name);

Bytes Text(const std::string& s);
// A chunk (id, size, data, pad byte) and a list (LIST, size, type, body).
Bytes Chunk(const std::string& id, const Bytes& data);
Bytes List(const std::string& type, const Bytes& body);
// 56-byte stream header.
Bytes Strh(const std::string& type, const std::string& handler, uint32_t scale, uint32_t rate,
           uint32_t start, uint32_t length, uint32_t sampleSize, int16_t w, int16_t h);
// 40-byte bitmap header.
Bytes Bih(int32_t w, int32_t h, uint16_t bits, uint32_t compression, uint32_t colours);
// 56-byte main header.
Bytes Avih(uint32_t usPerFrame, uint32_t frames, uint32_t streams, uint32_t w, uint32_t h);

// A PCM WAV: mono 16-bit, fmtExtra adds the 2-byte size word, listBefore a LIST chunk.
Bytes MakeWav(int rate, int samples, bool fmtExtra = false, bool listBefore = false);

// A 24-bit bottom-up bitmap (header + bits) whose pixel (x, y from the top) is colour(x, y, k).
Bytes MakeFrame24(int w, int h, int k);

// Writes frames made by MakeFrame24 through the library as an application would.
// Returns the AVIERR code of the first failing call.
int32_t WriteTestAvi(const std::string& path, int w, int h, int frames, int fps,
                     vm::FOURCC handler, const std::string& wavPath = {}, int audioStartFrame = 0,
                     const std::string& disp = {});

// Writes the given 24-bit bitmaps (header + bits) as the video of a new file.
int32_t WriteFramesAvi(const std::string& path, const std::vector<Bytes>& frames, int fps,
                       vm::FOURCC handler, uint32_t quality);

// An AVI opened for reading its frames through the library.
struct TOpened {
  vm::PAVIFILE File = 0;
  vm::PAVISTREAM Video = 0;
  vm::PGETFRAME Frames = 0;
  int32_t OpenResult = vm::AVIERR_ERROR;
  explicit TOpened(const std::string& path);
  ~TOpened();
  TOpened(const TOpened&) = delete;
  TOpened& operator=(const TOpened&) = delete;
  Bytes Frame(int n) const;
};

// Runs a program; its standard output, or an empty string with ok = false on failure.
std::string RunProgram(const QString& program, const QStringList& args, bool* ok = nullptr);

struct TProbe {
  int Width = 0, Height = 0;
  int VideoFrames = -1; // counted by decoding
  double FrameRate = 0;
  std::string VideoCodec;
  bool HasAudio = false;
  double AudioStart = -1; // time of the first audio packet
};
// What ffprobe sees in a file.
TProbe Probe(const std::string& path);
// Video packets libavformat demuxes from a file (-1 when it cannot open it).
int CountPacketsWithLibavformat(const std::string& path, int* width = nullptr, int* height = nullptr);

} // namespace vmtest
