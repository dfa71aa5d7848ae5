/*
 * Implements the 1-based byte vector and the matrix laid over it. A block's size is charged to the
 * picture budget before the memory is asked for, and a refusal by either the budget or the
 * allocator comes out as ENotEnoughMemory. The matrix keeps its cells in one vector and turns
 * column and row into a position there: with a width of 10, column 3 of row 2 is position 13.
 * Whole rows are copied through Row, which checks nothing, so GetRow and SetRow settle the row
 * number first.
 */
#include "engine/codecs/ByteArrays.h"

#include "platform/PictureBudget.h"

#include <cstring>
#include <new>
#include <string>

namespace vm {

TBigByteArray::TBigByteArray(int32_t count)
{
  // Such a count leaves Block null and Size 0, so Get and Set raise for any index.
  if (count <= 0)
    return;
  ChargePicture(count);
  Block.reset(new (std::nothrow) uint8_t[static_cast<std::size_t>(count)]());
  if (!Block)
    RaiseNotEnoughMemory(count);
  Size = count;
}

TBigByteArray::~TBigByteArray()
{
  Size = 0;
}

void TBigByteArray::RaiseNotEnoughMemory(int64_t count)
{
  throw ENotEnoughMemory("error in TBigByteArray.create: Not enough contiguous memory available\r\n"
                         " requested memory block: " +
                         std::to_string(count) + " bytes");
}

void TBigByteArray::ChargePicture(int64_t bytes)
{
  try {
    ChargePictureBytes(bytes);
  } catch (const std::bad_alloc&) {
    RaiseNotEnoughMemory(bytes);
  }
}

uint8_t TBigByteArray::Get(int32_t i) const
{
  if (i < 1 || i > Size)
    throw EIndexOutOfBounds("Dynamic array index out of bounds");
  return Block[static_cast<std::size_t>(i - 1)];
}

void TBigByteArray::Set(int32_t i, uint8_t value)
{
  if (i < 1 || i > Size)
    throw EIndexOutOfBounds("Dynamic array index out of bounds");
  Block[static_cast<std::size_t>(i - 1)] = value;
}

TByteArray2D::TByteArray2D(int32_t width, int32_t height)
{
  if (width < 0)
    width = 0;
  if (height < 0)
    height = 0;
  // 65536 by 65536 gives 4294967296, which is refused here before the cast to 32 bits could cut it
  // to 0.
  const int64_t count = int64_t(width) * height;
  if (count > INT32_MAX)
    TBigByteArray::RaiseNotEnoughMemory(count);
  Vector = std::make_unique<TBigByteArray>(static_cast<int32_t>(count));
  W = width;
  H = height;
}

TByteArray2D::~TByteArray2D()
{
  W = 0;
  H = 0;
}

uint8_t TByteArray2D::Get(int32_t column, int32_t row) const
{
  const int64_t pos = column + int64_t(row - 1) * W;
  if (pos < 1 || pos > Vector->Count())
    throw EIndexOutOfBounds("Dynamic array index out of bounds");
  return Vector->Get(static_cast<int32_t>(pos));
}

void TByteArray2D::Set(int32_t column, int32_t row, uint8_t value)
{
  const int64_t pos = column + int64_t(row - 1) * W;
  if (pos < 1 || pos > Vector->Count())
    throw EIndexOutOfBounds("Dynamic array index out of bounds");
  Vector->Set(static_cast<int32_t>(pos), value);
}

std::unique_ptr<TBigByteArray> TByteArray2D::GetRow(int32_t row) const
{
  // Callers pass 1..height; anything else would read outside the block.
  if (row < 1 || row > H)
    throw EIndexOutOfBounds("Dynamic array index out of bounds");
  auto copy = std::make_unique<TBigByteArray>(W);
  if (W > 0)
    std::memcpy(copy->Data(), Row(row), static_cast<std::size_t>(W));
  return copy;
}

void TByteArray2D::SetRow(int32_t row, const TBigByteArray& vector)
{
  // The copy below reads W bytes from the vector, so its length must match exactly.
  if (vector.Count() != W)
    throw Exception("Row doesn't have equal number of elements as Matrix row");
  if (row < 1 || row > H)
    row = H;
  if (row < 1 || W == 0)
    return; // an empty raster has no row to write
  std::memcpy(Row(row), vector.Data(), static_cast<std::size_t>(W));
}

} // namespace vm
