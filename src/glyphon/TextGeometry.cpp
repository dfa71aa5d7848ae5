/*
 * Turns a text into solid geometry measured in ems. Fontconfig names a font file, FreeType
 * supplies each glyph's unscaled outline, and the outline callbacks flatten its curves into closed
 * contours. GLU then fills those contours as cap triangles, while every contour edge also becomes
 * a side record with normals for shading. BuildTextMesh drives all of this glyph by glyph, using
 * one walk object whose contours are emptied each time and a pen that moves right by kerning and
 * advance. Opened faces stay cached for the life of the process.
 */
#include "glyphon/TextGeometry.h"

#include "platform/FontSubstitution.h"

#include <QList>
#include <QString>
#include <algorithm>
#include <cmath>
#include <deque>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <GL/glu.h>
#include <map>
#include <memory>

namespace vm {

namespace {

using Point = TTextMesh::Point;
using Contour = std::vector<Point>;

// Curves are cut into at most this many pieces, whatever the tolerance.
constexpr int MaxCurvePieces = 64;
// Neighbouring side faces closer than this angle share their normals (smooth sides).
const double SmoothCosine = std::cos(40.0 * M_PI / 180.0);

// Owns the library and each face opened through it. Callers only borrow the handles and must not
// release them. The key includes the index because one font file can hold several faces.
struct TFreeType {
  FT_Library Library = nullptr;
  std::map<std::pair<std::string, int>, FT_Face> Faces;

  TFreeType() { FT_Init_FreeType(&Library); }
  ~TFreeType()
  {
    // Faces are closed before the library, because closing the library destroys the faces it still
    // holds and their handles would then dangle.
    for (auto& [key, face] : Faces)
      FT_Done_Face(face);
    if (Library != nullptr)
      FT_Done_FreeType(Library);
  }
  // Gives the cached face or opens it, and nullptr when that fails. Failures are not stored, so
  // the next call for the same file tries again.
  FT_Face Face(const std::string& file, int index)
  {
    const auto key = std::make_pair(file, index);
    if (const auto it = Faces.find(key); it != Faces.end())
      return it->second;
    FT_Face face = nullptr;
    if (Library == nullptr || FT_New_Face(Library, file.c_str(), index, &face) != 0)
      return nullptr;
    // A bitmap-only face has no outlines to walk, and a zero units_per_EM would make the scale in
    // BuildTextMesh a division by zero.
    if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) {
      FT_Done_Face(face);
      return nullptr;
    }
    Faces[key] = face;
    return face;
  }
};

TFreeType& FreeType()
{
  static TFreeType instance;
  return instance;
}

// The state handed through FreeType's user pointer. Pen keeps the last point reached, because the
// curve callbacks receive only the control and end points and need the start as well.
struct TOutlineWalk {
  std::vector<Contour> Contours;
  double Scale = 1.0; // ems per font unit
  double Tolerance = 1.0;
  Point Pen;
  double OffsetX = 0.0;

  Point At(const FT_Vector* v) const { return {OffsetX + v->x * Scale, v->y * Scale}; }
  // Skips a point lying within 1e-9 of the previous one, so that no zero-length edge arises inside
  // a contour. MoveTo must have opened a contour first.
  void Add(Point p)
  {
    Contour& c = Contours.back();
    if (c.empty() || std::abs(c.back().X - p.X) > 1e-9 || std::abs(c.back().Y - p.Y) > 1e-9)
      c.push_back(p);
    Pen = p;
  }
  // The chord error falls with the square of the piece count, so the count is the root of error
  // over tolerance, rounded up. A bend of 0.08 with factor 0.125 gives 0.01; at tolerance 0.001
  // the root of 10 is 3.16, so 4 pieces. A straight curve gives 0 and is raised to 1.
  int Pieces(double bendX, double bendY, double factor) const
  {
    const double bend = std::hypot(bendX, bendY) * factor;
    const int n = static_cast<int>(std::ceil(std::sqrt(bend / Tolerance)));
    return std::clamp(n, 1, MaxCurvePieces);
  }
};

int MoveTo(const FT_Vector* to, void* user)
{
  auto* w = static_cast<TOutlineWalk*>(user);
  w->Contours.emplace_back();
  w->Add(w->At(to));
  // Zero tells FT_Outline_Decompose to go on; any other value would stop the walk.
  return 0;
}

int LineTo(const FT_Vector* to, void* user)
{
  auto* w = static_cast<TOutlineWalk*>(user);
  w->Add(w->At(to));
  return 0;
}

int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user)
{
  auto* w = static_cast<TOutlineWalk*>(user);
  // The start is copied, since each Add in the loop moves Pen.
  const Point p0 = w->Pen, p1 = w->At(control), p2 = w->At(to);
  // A quadratic's chord error after n pieces is |p0 - 2 p1 + p2| / (8 n^2).
  const int n = w->Pieces(p0.X - 2 * p1.X + p2.X, p0.Y - 2 * p1.Y + p2.Y, 0.125);
  // Starts at 1 because p0 is already in the contour; at i = n, t is 1 and u is 0, which lands
  // exactly on the end point.
  for (int i = 1; i <= n; ++i) {
    const double t = static_cast<double>(i) / n, u = 1 - t;
    w->Add({u * u * p0.X + 2 * u * t * p1.X + t * t * p2.X,
            u * u * p0.Y + 2 * u * t * p1.Y + t * t * p2.Y});
  }
  return 0;
}

int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user)
{
  auto* w = static_cast<TOutlineWalk*>(user);
  const Point p0 = w->Pen, p1 = w->At(c1), p2 = w->At(c2), p3 = w->At(to);
  // A cubic's second derivative is at most 6 times the larger of its two second differences, and
  // the chord error is at most that over 8 n^2, hence the factor 6 / 8 = 0.75 below.
  const double bx = std::max(std::abs(p0.X - 2 * p1.X + p2.X), std::abs(p1.X - 2 * p2.X + p3.X));
  const double by = std::max(std::abs(p0.Y - 2 * p1.Y + p2.Y), std::abs(p1.Y - 2 * p2.Y + p3.Y));
  const int n = w->Pieces(bx, by, 0.75);
  for (int i = 1; i <= n; ++i) {
    const double t = static_cast<double>(i) / n, u = 1 - t;
    const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
    w->Add({a * p0.X + b * p1.X + c * p2.X + d * p3.X, a * p0.Y + b * p1.Y + c * p2.Y + d * p3.Y});
  }
  return 0;
}

// --- caps through GLU's tessellator, which only calls back these functions

struct TTessellation {
  std::deque<std::array<GLdouble, 3>> Vertices; // stable addresses for the tessellator
  std::vector<Point>* Triangles = nullptr;
  bool Failed = false;
};

void GLAPIENTRY TessBegin(GLenum, void*) {}
void GLAPIENTRY TessEdgeFlag(GLboolean, void*) {}
void GLAPIENTRY TessEnd(void*) {}

// The vertex pointer is the one given to gluTessVertex or made by TessCombine; the z value is
// dropped because the cap is flat.
void GLAPIENTRY TessVertex(void* vertex, void* user)
{
  const auto* v = static_cast<const GLdouble*>(vertex);
  static_cast<TTessellation*>(user)->Triangles->push_back({v[0], v[1]});
}

// Called where edges cross or points merge. The new vertex goes into Vertices because the
// tessellator keeps its address until the polygon ends.
void GLAPIENTRY TessCombine(GLdouble coords[3], void* /*vertexData*/[4], GLfloat /*weight*/[4],
                            void** outData, void* user)
{
  auto* t = static_cast<TTessellation*>(user);
  t->Vertices.push_back({coords[0], coords[1], 0.0});
  *outData = t->Vertices.back().data();
}

void GLAPIENTRY TessError(GLenum, void* user)
{
  static_cast<TTessellation*>(user)->Failed = true;
}

// Collects into a local list and appends it only when no error came and the points form whole
// triangles, so a failed glyph leaves the earlier glyphs' triangles as they were.
void Tessellate(const std::vector<Contour>& contours, std::vector<Point>& triangles)
{
  GLUtesselator* tess = gluNewTess();
  if (tess == nullptr)
    return;
  TTessellation data;
  std::vector<Point> out;
  data.Triangles = &out;
  // With the nonzero rule, overlapping strokes of one direction stay filled (1 + 1 = 2), while a
  // counter running the other way is cut out (1 - 1 = 0).
  gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_NONZERO);
  // A fixed normal makes the triangles counter-clockwise seen from +z, whichever way the contours
  // run.
  gluTessNormal(tess, 0.0, 0.0, 1.0);
  gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<_GLUfuncptr>(&TessBegin));
  // With an edge-flag callback the tessellator hands out separate triangles only.
  gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<_GLUfuncptr>(&TessEdgeFlag));
  gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<_GLUfuncptr>(&TessVertex));
  gluTessCallback(tess, GLU_TESS_END_DATA, reinterpret_cast<_GLUfuncptr>(&TessEnd));
  gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<_GLUfuncptr>(&TessCombine));
  gluTessCallback(tess, GLU_TESS_ERROR_DATA, reinterpret_cast<_GLUfuncptr>(&TessError));
  gluTessBeginPolygon(tess, &data);
  for (const Contour& c : contours) {
    gluTessBeginContour(tess);
    for (const Point& p : c) {
      data.Vertices.push_back({p.X, p.Y, 0.0});
      // The first pointer is read as the position, the second comes back in TessVertex.
      gluTessVertex(tess, data.Vertices.back().data(), data.Vertices.back().data());
    }
    gluTessEndContour(tess);
  }
  gluTessEndPolygon(tess);
  gluDeleteTess(tess);
  if (!data.Failed && out.size() % 3 == 0)
    triangles.insert(triangles.end(), out.begin(), out.end());
}

// The unit normal to the left of a to b: an edge going straight up gives (-1, 0), which is outward
// as the solid lies on the right. Coinciding points give a zero vector.
Point EdgeNormal(const Point& a, const Point& b)
{
  const double dx = b.X - a.X, dy = b.Y - a.Y;
  const double len = std::hypot(dx, dy);
  if (len <= 0.0)
    return {0.0, 0.0};
  return {-dy / len, dx / len};
}

Point SharedNormal(const Point& a, const Point& b)
{
  if (a.X * b.X + a.Y * b.Y < SmoothCosine)
    return b;
  const double x = a.X + b.X, y = a.Y + b.Y, len = std::hypot(x, y);
  return len > 0.0 ? Point{x / len, y / len} : b;
}

void AddSides(const std::vector<Contour>& contours, std::vector<TTextMesh::Edge>& edges)
{
  for (const Contour& c : contours) {
    const std::size_t n = c.size();
    if (n < 3)
      continue;
    std::vector<Point> normals(n);
    for (std::size_t i = 0; i < n; ++i)
      normals[i] = EdgeNormal(c[i], c[(i + 1) % n]);
    for (std::size_t i = 0; i < n; ++i) {
      // Adding n first keeps the unsigned index from wrapping: for n = 4 and i = 0 it gives 3, the
      // closing edge.
      const Point& before = normals[(i + n - 1) % n];
      const Point& own = normals[i];
      const Point& after = normals[(i + 1) % n];
      edges.push_back(
          {c[i], c[(i + 1) % n], SharedNormal(before, own), SharedNormal(after, own), own});
    }
  }
}

} // namespace

// Sets file and faceIndex only when it returns true. Fontconfig answers with its nearest match, so
// the file may belong to another family than the one asked for.
bool FindFontFile(const std::string& family, bool bold, bool italic, std::string& file,
                  int& faceIndex)
{
  const std::string name = SubstitutedFontFamily(family.empty() ? "Arial" : family);
  FcPattern* pattern = FcPatternCreate();
  if (pattern == nullptr)
    return false;
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (match == nullptr)
    return false;
  FcChar8* path = nullptr;
  int index = 0;
  const bool found = FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch;
  if (found) {
    // The path belongs to the match pattern, so it is copied before the pattern is destroyed.
    file = reinterpret_cast<const char*>(path);
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    faceIndex = index;
  }
  FcPatternDestroy(match);
  return found;
}

TTextMesh BuildTextMesh(const std::string& utf8Text, const std::string& family, bool bold,
                        bool italic, double tolerance)
{
  TTextMesh mesh;
  std::string file;
  int index = 0;
  if (!FindFontFile(family, bold, italic, file, index))
    return mesh;
  FT_Face face = FreeType().Face(file, index);
  if (face == nullptr)
    return mesh;
  mesh.FontFound = true;

  TOutlineWalk walk;
  walk.Scale = 1.0 / face->units_per_EM;
  walk.Tolerance = tolerance > 0.0 ? tolerance : walk.Scale;
  FT_Outline_Funcs funcs{};
  funcs.move_to = &MoveTo;
  funcs.line_to = &LineTo;
  funcs.conic_to = &ConicTo;
  funcs.cubic_to = &CubicTo;

  // Glyph 0 is the font's missing glyph; as the previous value it also means the start of the
  // text, and in both cases no kerning is asked for.
  FT_UInt previous = 0;
  double penX = 0.0;
  for (const char32_t ch : QString::fromStdString(utf8Text).toUcs4()) {
    const FT_UInt glyph = FT_Get_Char_Index(face, ch);
    if (previous != 0 && glyph != 0 && FT_HAS_KERNING(face)) {
      FT_Vector kern{};
      if (FT_Get_Kerning(face, previous, glyph, FT_KERNING_UNSCALED, &kern) == 0)
        penX += kern.x * walk.Scale;
    }
    previous = glyph;
    // Without scaling, outline and advance come in font units, which walk.Scale turns into ems. A
    // glyph that fails here adds neither shape nor advance.
    if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) != 0 ||
        face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
      continue;
    FT_Outline& outline = face->glyph->outline;
    // Sides are built with the solid on the right of each edge, as TrueType outlines run.
    if (FT_Outline_Get_Orientation(&outline) == FT_ORIENTATION_POSTSCRIPT)
      FT_Outline_Reverse(&outline);
    walk.Contours.clear();
    walk.OffsetX = penX;
    FT_Outline_Decompose(&outline, &funcs, &walk);
    // A contour that returns to its start ends in a repeated point. It is removed because
    // Tessellate and AddSides close the ring themselves, and it would leave an edge without a
    // normal.
    for (Contour& c : walk.Contours)
      if (c.size() > 1 && std::abs(c.front().X - c.back().X) < 1e-9 &&
          std::abs(c.front().Y - c.back().Y) < 1e-9)
        c.pop_back();
    std::erase_if(walk.Contours, [](const Contour& c) { return c.size() < 3; });
    Tessellate(walk.Contours, mesh.CapTriangles);
    AddSides(walk.Contours, mesh.SideEdges);
    penX += face->glyph->advance.x * walk.Scale;
  }
  mesh.Advance = penX;
  return mesh;
}

} // namespace vm
