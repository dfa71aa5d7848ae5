#pragma once

#include <QImage>

namespace vm {

// The small pictures of the animation area and its side panel, drawn here rather than shipped.

// The glyphs the effect box shows in its corner for the step it edits (25 x 23, opaque, so
// that they read on any scene).
constexpr int EffectGlyphWidth = 25;
constexpr int EffectGlyphHeight = 23;
QImage BounceGlyph();
QImage RainGlyph();
QImage RandomGlyph();
QImage StarsGlyph();

// The arrows of the side panel's button: pointing left ("show the panel") and right ("hide
// it"), on a transparent ground.
QImage ExpandLeftGlyph();
QImage ExpandRightGlyph();

} // namespace vm
