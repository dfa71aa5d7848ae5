#pragma once

// The changed-area bookkeeping of a scene tick: merging the rectangles a step changes, and
// finding the merged rectangle a sprite lies in. A step of a scene with many sprites (an effect
// may have 100,000 sub-sprites) has as many rectangles, so both work through buckets of cells
// instead of comparing every rectangle with every other (a few are simply compared in order).

#include "platform/Graphics.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace vm {

// Merges a tick's changed rectangles until none intersects another. Each round: two passes in
// which every rectangle, taking the still sprites' areas in order, becomes its union with each
// area it intersects (the first pass of the first round takes firstAreas, the others areas);
// then, for each rectangle in order, the first other rectangle in order that intersects it
// is merged into it and removed, and the next rectangle is taken. Rounds repeat until one
// merges no pair. Empty rectangles never intersect anything; they are left out. The result is
// the same, rectangle for rectangle and in the same order, as doing all of that with plain
// scans over every pair.
void MergeChangedRects(std::vector<TRect>& rects, const std::vector<TRect>& firstAreas,
                       const std::vector<TRect>& areas);

// A grid of equal cells over an area, each cell listing the rectangles that reach into it.
class TRectBuckets {
public:
  // Cells over the rectangles' bounds, about as large as an average one of them, each
  // listing the rectangles that reach into it (empty ones nowhere), in index order.
  explicit TRectBuckets(const std::vector<TRect>& rects);
  struct TSpan {
    int32_t X0, Y0, X1, Y1; // cells, inclusive; X0 > X1 when the rectangle misses the grid
    int64_t Cells() const { return X0 > X1 || Y0 > Y1 ? 0 : int64_t{X1 - X0 + 1} * (Y1 - Y0 + 1); }
  };
  TSpan Span(const TRect& r) const;
  int32_t CellCount() const { return Cols * Rows; }
  // The average length of a cell's list, at least 1.
  int64_t EntriesPerCell() const
  {
    return std::max<int64_t>(static_cast<int64_t>(Items.size()) / CellCount(), 1);
  }
  int32_t Cell(int32_t x, int32_t y) const { return y * Cols + x; }
  // The rectangles listed in a cell, in index order.
  const int32_t* Begin(int32_t cell) const { return Items.data() + Starts[cell]; }
  const int32_t* End(int32_t cell) const { return Items.data() + Starts[cell + 1]; }

private:
  int64_t Left, Top, CellWidth, CellHeight;
  int32_t Cols, Rows;
  std::vector<int32_t> Starts;
  std::vector<int32_t> Items;
};

// Among rectangles of which no two intersect, the one a non-empty rectangle lies wholly in.
class TRectLocator {
public:
  explicit TRectLocator(const std::vector<TRect>& rects);
  // The index of the rectangle holding r; -1: none.
  int32_t Find(const TRect& r) const;
  // The indexes of the rectangles r intersects, in index order.
  void FindMeeting(const TRect& r, std::vector<int32_t>& out) const;

private:
  const std::vector<TRect>& Rects;
  TRectBuckets Buckets;
};

} // namespace vm
