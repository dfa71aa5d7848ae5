#pragma once

#include <stdexcept>
#include <string>

namespace vm {

// The framework's plain exception: every unit's exception class derives from it, so a caller
// that shows "the exception's message" catches one type.
class Exception : public std::runtime_error {
public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
};

// Raised by the stream layer when fewer bytes than asked for could be read or written.
class EReadError : public Exception {
public:
  using Exception::Exception;
};
class EWriteError : public Exception {
public:
  using Exception::Exception;
};
class EFOpenError : public Exception {
public:
  using Exception::Exception;
};

} // namespace vm
