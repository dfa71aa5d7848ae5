#pragma once

// Small uncompressed AVIs made by the project's own writer, for the dialogs that preview and
// import AVI frames.

#include "engine/codecs/AviAccess.h"
#include "platform/AviFile.h"
#include "platform/Graphics.h"

#include <gtest/gtest.h>
#include <string>

namespace vmtest {

// A colour distinct for every frame k below 8.
inline vm::TColor SolidFrameColor(int k)
{
  return vm::RGB(static_cast<uint8_t>(30 * k), 0x80, static_cast<uint8_t>(0xF0 - 30 * k));
}

inline vm::TBitmap SolidPicture(int w, int h, vm::TColor c)
{
  vm::TBitmap b(w, h, vm::pf24bit);
  b.Canvas().Brush.Color = c;
  b.Canvas().FillRect(vm::Rect(0, 0, w, h));
  return b;
}

// count solid 8 x 6 frames, frame k in SolidFrameColor(k), 10 frames a second.
inline void WriteSolidAvi(const std::string& path, int count)
{
  vm::TRecordingAviSaveOptions raw; // answers the compression question: uncompressed
  vm::IAviSaveOptionsHandler* previous = vm::GetAviSaveOptionsHandler();
  vm::SetAviSaveOptionsHandler(&raw);
  vm::TAVIObject avi;
  const vm::PAVIFILE file = avi.CreateFile(path, 10);
  const vm::PAVISTREAM stream =
      file ? avi.CreateVideoStream(file, SolidPicture(8, 6, SolidFrameColor(0))) : 0;
  for (int k = 0; stream && k < count; ++k)
    EXPECT_TRUE(avi.WriteFrame(file, stream, vm::AVIIF_KEYFRAME, k,
                               SolidPicture(8, 6, SolidFrameColor(k))));
  if (stream)
    avi.ReleaseStream(stream);
  if (file)
    avi.CloseFile(file);
  vm::SetAviSaveOptionsHandler(previous);
  EXPECT_NE(stream, 0);
}

} // namespace vmtest
