#pragma once

// Generated pictures: gradient and stripe fills, framed shapes, line and one-line text
// pictures. Frames of the text, rectangle, ellipse and line kinds are drawn again from their
// stored parameters with these, and the scene draws its background with DrawShape.

#include "platform/Graphics.h"

#include <cstdint>
#include <string>

namespace vm {

// Fills the bitmap with parallel one-pixel lines at the angle (degrees): style 0 a gradient
// from colour1 to colour2, style 1 stripes (even lines colour2, odd lines colour1), any other
// style the canvas pen's colour. A given region is selected into the canvas first and stays
// selected afterwards.
void GradientFill(TBitmap& bitmap, int style, int angle, TColor colour1, TColor colour2,
                  const TRegion* region);

// An outline, border or corner value held to twice the larger side of a width x height picture
// (plus 2) either way. No shape needs more; stored values beyond it come from damaged files
// and would overflow the shape's arithmetic.
int ClampShapeValue(int64_t value, int width, int height);

// Kind 4: rectangle (rounded when cornerRadius > 0), kind 5: ellipse, each with an outline, a
// bevel (border kind 0) or gradient (border kind 1) border and a gradient inside; other kinds
// draw only the inner fill over the whole bitmap. The caller sets the brush colour to the
// background colour first. Drawing errors are swallowed.
void DrawShape(int kind, TBitmap& bitmap, int fillStyle, TColor fillColor1, TColor fillColor2,
               int fillAngle, int borderKind, int borderWidth, TColor borderColor1,
               TColor borderColor2, int outlineWidth, TColor outlineColor, int cornerRadius);

// The picture a line needs: the distance between its points plus the pen's width each way,
// worked out in 64 bits so that any stored points give a size that can be checked.
void LineBitmapSize(TPoint start, TPoint end, int penWidth, int64_t& width, int64_t& height);

// Sizes the bitmap to the line (points relative to the picture's top-left corner) and draws it
// over the background. A line whose picture passes the picture limit raises Exception.
void DrawLineBitmap(TBitmap& bitmap, TPoint start, TPoint end, TColor background, int penWidth,
                    TColor lineColor);

// Sizes the bitmap to the text plus one digit's width of margin and writes the text on the
// background, vertically centred.
void RenderTextBitmap(TBitmap& bitmap, const std::string& text, int charset, TColor textColor,
                      int fontHeight, const std::string& fontName, TFontPitch pitch, unsigned style,
                      TColor background);

} // namespace vm
