#pragma once

// Test helpers for the GIF codec: an independent decode through giflib, the running of the
// command-line GIF tools, and a packer of hand-chosen LZW codes.

#include "engine/codecs/GifFile.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vmtest {

struct RefFrame {
  int Left = 0, Top = 0, Width = 0, Height = 0;
  bool Interlaced = false;
  bool HasLocalTable = false;
  std::vector<std::array<uint8_t, 3>> LocalTable;
  std::vector<uint8_t> Pixels; // row after row, top first
  int Delay = 0;
  int Disposal = 0;
  int TransparentIndex = -1; // -1: none
};

struct RefGif {
  int ScreenWidth = 0, ScreenHeight = 0;
  std::vector<std::array<uint8_t, 3>> GlobalTable;
  std::vector<RefFrame> Frames;
  int LoopCount = -1; // -1: no looping block
  std::vector<std::string> Comments;
};

// Decodes with giflib; fails the current test on an error.
RefGif DecodeWithGiflib(const std::vector<uint8_t>& bytes);

// Runs a shell command line; fails the current test when it does not succeed.
void Run(const std::string& commandLine);

// A stream of codes packed least significant bit first, each at the width a decoder would be
// reading at; the table grows from one code to the next as it does while decoding.
class CodePacker {
public:
  explicit CodePacker(int codeSize);
  void Clear();
  void Code(int code); // a code after which the decoder adds an entry (if it has a previous)
  void End();
  vm::TByteBuffer Finish();
  int Width() const { return CurrentWidth; }
  int NextFree() const { return Next; }

private:
  int S;
  int CurrentWidth;
  int Next;
  bool HavePrevious = false;
  vm::TEncodedBytes Out;
};

// Compares our loaded frames (image-less ones skipped) with giflib's.
void ExpectSameAsReference(vm::TGifFile& ours, const RefGif& ref);

// The GIF's stream bytes, and a GIF read from bytes.
std::vector<uint8_t> Save(vm::TGifFile& gif);
void Load(vm::TGifFile& gif, const std::vector<uint8_t>& bytes);

} // namespace vmtest
