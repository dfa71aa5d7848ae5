#pragma once

#include <cstdint>

// The five entries of the 3D text designer module "Glyphon.dll", as its loader calls them. A
// window handle is the window's address; records are passed by the address of their bytes
// (1208 for the settings, 320 for the options).
extern "C" {
int32_t Light002(uint8_t* settings, uint8_t* options);
intptr_t InitForm();
bool OpenMapFile();
bool CloseMapFile();
intptr_t GetFormHandle();
}

namespace vm {
using TLight002Entry = int32_t (*)(uint8_t* settings, uint8_t* options);
using TInitFormEntry = intptr_t (*)();
using TMapFileEntry = bool (*)();
using TGetFormHandleEntry = intptr_t (*)();

// The name of the shared block that carries the confirmed picture.
inline constexpr const char* GlyphonBlockName = "Glyphon_Data";
} // namespace vm
