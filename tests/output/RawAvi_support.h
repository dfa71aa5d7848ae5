#pragma once

#include "engine/codecs/Cancel.h"
#include "platform/AviFile.h"

namespace vmtest {

// For a test's lifetime: the compression dialog answered with full frames (every call
// recorded), and the cancel flag cleared before and after.
class TRawAviScope {
public:
  TRawAviScope() : Previous(vm::GetAviSaveOptionsHandler())
  {
    vm::CancelRequested = 0;
    vm::SetAviSaveOptionsHandler(&Raw);
  }
  ~TRawAviScope()
  {
    vm::SetAviSaveOptionsHandler(Previous);
    vm::CancelRequested = 0;
  }
  TRawAviScope(const TRawAviScope&) = delete;
  TRawAviScope& operator=(const TRawAviScope&) = delete;
  vm::TRecordingAviSaveOptions Raw;

private:
  vm::IAviSaveOptionsHandler* Previous;
};

} // namespace vmtest
