#pragma once

// Bounds-checked byte containers shared by the GIF codec and the palette code. Elements are
// numbered from 1; a matrix is stored row after row, the top row first.

#include "platform/Exceptions.h"

#include <cstdint>
#include <memory>

namespace vm {

class EIndexOutOfBounds : public Exception {
public:
  using Exception::Exception;
};

class ENotEnoughMemory : public Exception {
public:
  using Exception::Exception;
};

class TBigByteArray {
public:
  // Contents start zero. Raises ENotEnoughMemory when the block cannot be had, also when the
  // picture budget of the file being read is spent.
  explicit TBigByteArray(int32_t count);
  ~TBigByteArray();
  TBigByteArray(const TBigByteArray&) = delete;
  TBigByteArray& operator=(const TBigByteArray&) = delete;

  int32_t Count() const { return Size; }
  uint8_t Get(int32_t i) const;
  void Set(int32_t i, uint8_t value);

  // The block itself, for whole-row moves.
  uint8_t* Data() { return Block.get(); }
  const uint8_t* Data() const { return Block.get(); }

  // The error a refused allocation raises; also used where a size is refused before asking.
  [[noreturn]] static void RaiseNotEnoughMemory(int64_t count);
  // Charges picture bytes to the active budget; past it raises as a refused allocation.
  static void ChargePicture(int64_t bytes);

private:
  std::unique_ptr<uint8_t[]> Block;
  int32_t Size = 0;
};

class TByteArray2D {
public:
  // The product is worked out in 64 bits; one that no vector can hold raises ENotEnoughMemory.
  TByteArray2D(int32_t width, int32_t height);
  ~TByteArray2D();
  TByteArray2D(const TByteArray2D&) = delete;
  TByteArray2D& operator=(const TByteArray2D&) = delete;

  int32_t Width() const { return W; }
  int32_t Height() const { return H; }

  // Only the overall vector position is checked: a column past the width lands in the next row.
  uint8_t Get(int32_t column, int32_t row) const;
  void Set(int32_t column, int32_t row, uint8_t value);
  // A copy of the row; rows outside 1..height raise EIndexOutOfBounds.
  std::unique_ptr<TBigByteArray> GetRow(int32_t row) const;
  // A row number outside 1..height writes the last row: a damaged GIF with surplus rows keeps
  // overwriting its last row instead of failing.
  void SetRow(int32_t row, const TBigByteArray& vector);

  uint8_t* Data() { return Vector->Data(); }
  const uint8_t* Data() const { return Vector->Data(); }
  uint8_t* Row(int32_t row) { return Data() + int64_t(row - 1) * W; } // 1-based, unchecked
  const uint8_t* Row(int32_t row) const { return Data() + int64_t(row - 1) * W; }

private:
  std::unique_ptr<TBigByteArray> Vector;
  int32_t W = 0;
  int32_t H = 0;
};

} // namespace vm
