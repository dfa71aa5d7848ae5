#pragma once

#include "platform/Exceptions.h"
#include "platform/Streams.h"

#include <algorithm>

namespace vmtest {

// Reading fails after the first bytes, as a vanished file does.
class TFailingStream : public vm::TMemoryStream {
public:
  using vm::TMemoryStream::TMemoryStream;
  int64_t Read(void* buffer, int64_t count) override
  {
    if (Position() > 0)
      throw vm::EReadError("Stream read error");
    return vm::TMemoryStream::Read(buffer, std::min<int64_t>(count, 10));
  }
};

} // namespace vmtest
