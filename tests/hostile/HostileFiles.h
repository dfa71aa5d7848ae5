#pragma once

// Small files that announce far more than they hold: scenes, GIFs, a JPEG and sounds that once
// made the readers take gigabytes. Each case knows how to build its bytes; LoadHostileFile reads
// one with the reader its extension names and tells how that ended.

#include <cstdint>
#include <string>
#include <vector>

namespace vmtest {

struct THostileCase {
  // The extension names the reader: .vmd scene, .gif, .jpg; anything else is a sound, opened
  // and played on a media player of the given device type.
  std::string FileName;
  std::vector<uint8_t> (*Make)();
  // The reader may keep what stays within its limits instead of refusing the whole file.
  bool MayLoad = false;
  int SoundDevice = 0;
};

const std::vector<THostileCase>& HostileCases();

// "refused: <the reader's error>", "loaded", "bad_alloc" or "exception: <text>".
std::string LoadHostileFile(const std::string& path);

} // namespace vmtest
