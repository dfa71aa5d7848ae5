#pragma once

// Small files that announce far more than they hold: scenes, GIFs and a JPEG that once made
// the readers take gigabytes. Each case knows how to build its bytes; LoadHostileFile reads
// one with the reader its extension names and tells how that ended.

#include <cstdint>
#include <string>
#include <vector>

namespace vmtest {

struct THostileCase {
  std::string FileName; // the extension names the reader: .vmd scene, .gif, .jpg
  std::vector<uint8_t> (*Make)();
  // The reader may keep what stays within its limits instead of refusing the whole file.
  bool MayLoad = false;
};

const std::vector<THostileCase>& HostileCases();

// "refused: <the reader's error>", "loaded", "bad_alloc" or "exception: <text>".
std::string LoadHostileFile(const std::string& path);

} // namespace vmtest
