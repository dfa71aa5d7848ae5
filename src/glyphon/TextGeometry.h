#pragma once

#include <string>
#include <vector>

namespace vm {

// A text's glyph outlines made solid: the front cap (z = 0) as triangles and the sides as
// edges to be swept back by the depth. Units are ems: 1.0 is the font's em square; x runs
// from the text origin (on the baseline) along the advances.
struct TTextMesh {
  struct Point {
    double X = 0.0, Y = 0.0;
  };
  // Counter-clockwise seen from +z.
  std::vector<Point> CapTriangles;
  // One edge of an outline, walked with the solid on its right; N0 and N1 are the outward
  // normals at its ends (the edge's own normal for flat sides, shared ones where it bends
  // gently), FaceNormal the edge's own.
  struct Edge {
    Point P0, P1, N0, N1, FaceNormal;
  };
  std::vector<Edge> SideEdges;
  double Advance = 0.0; // the whole text's width
  bool FontFound = false;
};

// The font file fontconfig picks for the family (after the platform's substitutions) and style;
// false when there is no scalable font at all.
bool FindFontFile(const std::string& family, bool bold, bool italic, std::string& file,
                  int& faceIndex);

// Builds the text's outlines, curves flattened so that no chord strays more than tolerance
// ems from the curve (0: one font design unit).
TTextMesh BuildTextMesh(const std::string& utf8Text, const std::string& family, bool bold,
                        bool italic, double tolerance);

} // namespace vm
