#pragma once

#include <QDialog>
#include <functional>

namespace vm {

class TBitmap;

// "Preview": a picture at its size in a sizeable tool window named "PreviewForm", framed in a
// panel with room around it; any key closes it. run shows it (exec() when empty) and the
// window is gone when this returns.
void ShowPicturePreview(QWidget* parent, const TBitmap& picture,
                        const std::function<void(QDialog&)>& run = {});

} // namespace vm
