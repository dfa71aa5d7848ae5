/*
 * Keeps a per-thread tally of picture memory. The first scope on a thread becomes the active one;
 * scopes opened inside it forward Used and Limit to it, and charges go straight to it.
 */
#include "PictureBudget.h"

#include <new>

namespace vm {

namespace {
thread_local TPictureBudgetScope* ActiveScope = nullptr;
constexpr int64_t AbsurdBytes = int64_t{1} << 40;
} // namespace

bool PictureSizeAllowed(int64_t width, int64_t height)
{
  if (width <= 0 || height <= 0)
    return false;
  if (width > MaxPicturePixels || height > MaxPicturePixels)
    return false;
  // Each side is at most 2^26 here, so the product is at most 2^52 and cannot overflow.
  return width * height <= MaxPicturePixels;
}

TPictureBudgetScope::TPictureBudgetScope(int64_t limitBytes)
    : Outer(ActiveScope), LimitBytes(limitBytes)
{
  if (!Outer)
    ActiveScope = this;
}

TPictureBudgetScope::~TPictureBudgetScope()
{
  if (ActiveScope == this)
    ActiveScope = nullptr;
}

int64_t TPictureBudgetScope::Used() const
{
  return Outer ? Outer->Used() : UsedBytes;
}

int64_t TPictureBudgetScope::Limit() const
{
  return Outer ? Outer->Limit() : LimitBytes;
}

void RequirePictureBytes(int64_t bytes)
{
  if (bytes < 0 || bytes > AbsurdBytes)
    throw std::bad_alloc();
  const TPictureBudgetScope* scope = ActiveScope;
  if (scope && bytes > scope->LimitBytes - scope->UsedBytes)
    throw std::bad_alloc();
}

void ChargePictureBytes(int64_t bytes)
{
  if (bytes < 0 || bytes > AbsurdBytes)
    throw std::bad_alloc();
  TPictureBudgetScope* scope = ActiveScope;
  if (!scope)
    return;
  if (bytes > scope->LimitBytes - scope->UsedBytes)
    throw std::bad_alloc();
  // Charges are not returned when a picture is freed, so the budget bounds the sum of what is
  // decoded, not the peak.
  scope->UsedBytes += bytes;
}

} // namespace vm
