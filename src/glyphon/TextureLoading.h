#pragma once

#include <QImage>
#include <QString>
#include <string>

namespace vm {

// The picture of a texture file by its upper-cased extension: ".BMP" the bitmap, ".GIF" the
// first image that has a picture, ".JPG" the decoded JPEG, ".AVI" frame 0 of the video stream.
// Any other extension or a file that cannot be read gives an empty picture.
QImage LoadTexturePicture(const std::string& fileName);

// The largest power of two (1, 2, 4, ...) not above n; 0 stays 0.
int PowerOfTwoBelow(int n);

// The picture stretched to powers of two; label becomes the note on the shrinking, or empty when
// the size stayed.
QImage ShrinkTexture(const QImage& picture, QString& label);

} // namespace vm
