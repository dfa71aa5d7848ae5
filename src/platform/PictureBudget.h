#pragma once
// Limits on picture memory that every reader of outside bytes shares.
//
// A hostile file can announce pictures far larger than its bytes could ever fill, or many
// small pictures that add up to gigabytes. Each reader checks one picture against
// MaxPicturePixels before allocating; a whole file (a GIF, a scene) is read inside a
// TPictureBudgetScope, and every picture buffer made on that thread while the scope lives is
// charged to it. Past the budget the charge throws std::bad_alloc, which the readers already
// turn into their own "cannot be read" errors.

#include <cstdint>

namespace vm {

// One picture of any reader: the scene's own size limit.
inline constexpr int64_t MaxPicturePixels = int64_t{1} << 26;

// Picture memory one file may decode in all, display copies included.
inline constexpr int64_t DefaultPictureBudgetBytes = int64_t{1} << 30;

// True when both sides are positive and w x h is at most MaxPicturePixels.
bool PictureSizeAllowed(int64_t width, int64_t height);

// Installs a budget for the current thread. Nested scopes share the outermost one, so a GIF
// read inside a scene counts against the scene.
class TPictureBudgetScope
{
public:
  explicit TPictureBudgetScope(int64_t limitBytes = DefaultPictureBudgetBytes);
  ~TPictureBudgetScope();
  TPictureBudgetScope(const TPictureBudgetScope&) = delete;
  TPictureBudgetScope& operator=(const TPictureBudgetScope&) = delete;

  int64_t Used() const;
  int64_t Limit() const;

private:
  friend void ChargePictureBytes(int64_t bytes);

// Throws std::bad_alloc, as a charge would, when the active budget has less than bytes left;
// charges nothing. For work that is slow before it allocates what it needs.
void RequirePictureBytes(int64_t bytes);
  friend void RequirePictureBytes(int64_t bytes);
  TPictureBudgetScope* Outer;
  int64_t LimitBytes;
  int64_t UsedBytes = 0;
};

// Charges bytes to the active budget; throws std::bad_alloc past it. With no scope active it
// only refuses negative or absurd sizes (over 2^40 bytes).
void ChargePictureBytes(int64_t bytes);

// Throws std::bad_alloc, as a charge would, when the active budget has less than bytes left;
// charges nothing. For work that is slow before it allocates what it needs.
void RequirePictureBytes(int64_t bytes);

} // namespace vm
