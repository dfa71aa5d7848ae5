#pragma once

// Text frames and the text-picture editor: the editor filled from a frame, the frame's
// attributes taken from the editor, and the picture the editor draws. The sprite editor and
// the creation wizard draw text frames through these.

#include "engine/Sprite.h"

#include <string>

class QWidget;

namespace vm {

class TBitmap;
class TEditTextFrm;
class TFrame;

// What the text editor holds, as a text frame keeps it.
TTextAttributes TextAttributesOf(const TEditTextFrm& editor);
// Fills the text editor from a text frame.
void LoadTextFrame(TEditTextFrm& editor, const TFrame& frame);
// The editor's picture on white, at the size the editor measures.
void RenderTextPicture(const TEditTextFrm& editor, TBitmap& picture);
// Draws the text frame at index again with a new text and its stored font, colours, shadow and
// extrusion; recorded for undo as the frame command is.
void RedrawTextFrame(TSprite& sprite, int32_t index, const std::string& text, QWidget* parent);

} // namespace vm
