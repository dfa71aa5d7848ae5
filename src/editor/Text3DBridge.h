#pragma once

#include "glyphon/Glyphon.h"

#include <cstdint>
#include <string>

namespace vm {

class TBitmap;

// The builder's side of the 3D text designer module: loaded only while the user designs.

// The five entries of the loaded module; all null while it is not loaded.
struct TGlyphonEntries {
  TLight002Entry Light002 = nullptr;
  TInitFormEntry InitForm = nullptr;
  TMapFileEntry OpenMapFile = nullptr;
  TMapFileEntry CloseMapFile = nullptr;
  TGetFormHandleEntry GetFormHandle = nullptr;
};

// 0: loaded (or already loaded); 1: the module does not load; 2: an entry is missing (the
// module is freed again). The message tells the user why.
int LoadGlyphonModule(std::string& message);
void UnloadGlyphonModule();
bool GlyphonModuleLoaded();
const TGlyphonEntries& GlyphonEntries();

// Where the module is loaded from: the program folder's "Glyphon.dll" unless set otherwise.
std::string GlyphonModulePath();
void SetGlyphonModulePath(const std::string& absolutePath);

// The largest picture the builder takes from the module (bytes of its BMP file image).
inline constexpr int64_t MaxGlyphonImageSize = int64_t{256} << 20;

// Loads the confirmed picture from the shared block of that size, freeing the block's view
// before the module's CloseMapFile. Raises when the size is unusable, the block is not there
// or shorter, or its bytes are no BMP.
void ReadGlyphonPicture(int32_t size, TBitmap& bitmap);

} // namespace vm
