#pragma once

// The builder's file-open dialog for pictures, animations and scene files: the standard
// (non-native) dialog with a panel at its right that previews the selected file, with its size,
// number of images and colour depth, a "&Preview" check box that switches previewing off and a
// button that shows the preview in a window of its own. Only regular files are previewed.
//
// Filters are given as "Name|*.a;*.b|Name|*.c" and shown with their names only; extensions
// match without regard to case.

#include <QFileDialog>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>

class QCheckBox;
class QFrame;
class QLabel;
class QToolButton;

namespace vm {

class TBitmap;

inline const char* const DefaultGraphicFilter =
    "All Supported Formats|*.bmp;*.gif;*.jpg;*.avi|Windows Bitmap (*.bmp)|*.bmp|CompuServe "
    "Bitmap (*.gif)|*.gif|JPEG Bitmap (*.jpg)|*.jpg|Video for Windows (*.avi)|*.avi|All "
    "Files|*.*";

// "Name|patterns|..." as Qt name filters "Name (patterns)"; "*.*" matches every file.
QStringList ToNameFilters(const std::string& filter);

// The colour text of a pixel format code: "RGB", "2", "16", "256", "32K", "16 mil.", ...
std::string ColorText(uint8_t pixelFormatCode);
// The code of an AVI frame's bits per pixel: 1 -> 1, 4 -> 2, 8 -> 3, 15 -> 4, 16 -> 5, 24 -> 6,
// 32 -> 7; 0 for anything else.
uint8_t PixelFormatCodeOfBits(int bits);
// Where a picture of pw x ph is drawn in a box of bw x bh: centred at its size when it fits,
// else stretched from the top-left corner keeping its aspect.
QRect PreviewPlacement(int pw, int ph, int bw, int bh);

// Loads the preview of a file by its extension (".BMP", ".GIF", ".JPG", ".AVI", ".VMD",
// ".3DG", in any case); false for any other extension (the picture is then untouched).
// Raises on files that cannot be read, except AVI files, which give an empty preview.
bool LoadPreviewPicture(const std::string& fileName, TBitmap& picture, int32_t& imageCount,
                        uint8_t& pixelFormatCode);

class TPreviewPaintBox : public QWidget {
public:
  using QWidget::QWidget;
  std::function<void(QPainter&)> OnPaint;

protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
};

class TOpenGraphicDialog : public QFileDialog {
  Q_OBJECT

public:
  explicit TOpenGraphicDialog(QWidget* owner = nullptr);
  ~TOpenGraphicDialog() override;

  void SetFilter(const std::string& filter);

  std::unique_ptr<TBitmap> Picture;
  QWidget* PicturePanel = nullptr;
  QLabel* PictureLabel = nullptr;
  QCheckBox* PreviewBox = nullptr;
  QToolButton* PreviewButton = nullptr;
  QFrame* PaintPanel = nullptr;
  TPreviewPaintBox* PaintBox = nullptr;
  int32_t ImageCount = 0;
  uint8_t PixelFormatCode = 0;

  bool PreviewEnabled() const { return FPreviewEnabled; }
  void SetPreviewEnabled(bool flag);

  // Execute: the dialog with its preview panel.
  int exec() override;

  void DoShow();
  void DoSelectionChange(const QString& path);
  void DoClose();
  void PaintBoxPaint(QPainter& painter);
  void PreviewClick();

  // For tests: the preview window's size, shown without its modal loop when set.
  std::function<void(QDialog&)> OnPreviewWindow;

private:
  bool FPreviewEnabled = true;
  QString CurrentPath;
};

} // namespace vm
