#pragma once

#include "platform/Graphics.h"

#include <QImage>
#include <QRect>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <vector>

class QFont;
class QPainter;

namespace vm {

enum TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
enum TButtonState { bsUp = 0, bsDisabled = 1, bsDown = 2, bsExclusive = 3 };

// Glyph images of one size. Freed slots are reused, so buttons that rebuild their images
// keep the list small.
class TGlyphList {
public:
  TGlyphList(int width, int height) : Width(width), Height(height) {}

  int Add(const QImage& image);
  // Pixels of maskColor become transparent.
  int AddMasked(const QImage& image, QRgb maskColor);
  void Delete(int index);
  const QImage& Image(int index) const { return Images[static_cast<size_t>(index)]; }
  int Count() const { return UsedCount; }

  const int Width;
  const int Height;

private:
  int AllocateIndex();

  std::vector<QImage> Images;
  std::vector<bool> Used;
  int UsedCount = 0;
};

// The glyph lists shared by all bitmap buttons, one per image size. It lives while any glyph
// object exists.
class TGlyphCache {
public:
  TGlyphList* GetList(int width, int height);
  // Frees the list once it holds no image.
  void ReturnList(TGlyphList* list);
  bool Empty() const { return Lists.empty(); }

private:
  std::vector<std::unique_ptr<TGlyphList>> Lists;
};

// The colours a glyph object builds its images and caption with.
struct TGlyphColors {
  TColor ButtonColor = clBtnFace;
  TColor ShadowLight = clWindow;
  TColor ShadowDark = clBtnShadow;
  int ShadowWidth = 2;
  TColor TextColor = clWindow;
  TColor TextShadowColor = clBtnText;
  int TextShadowShift = 1;
};

// Where Draw puts the glyph and the caption inside the content rectangle.
struct TGlyphLayout {
  QPoint GlyphPos;
  QRect TextBounds;
};

// A bitmap button's glyph strip and the per-state images built from it in the button's
// colours. The strip holds NumGlyphs images side by side: up, disabled, down, exclusive.
class TButtonGlyph {
public:
  TButtonGlyph();
  ~TButtonGlyph();
  TButtonGlyph(const TButtonGlyph&) = delete;
  TButtonGlyph& operator=(const TButtonGlyph&) = delete;

  const QImage& Glyph() const { return Original; }
  void SetGlyph(const QImage& strip);
  int NumGlyphs() const { return Count; }
  void SetNumGlyphs(int n);
  QRgb TransparentColor() const { return Transparent; }

  // Discards the images built so far.
  void Invalidate();
  // Builds the image of a state when missing; -1 without a strip.
  int CreateButtonGlyph(int state);
  // The built image of a state (null when there is none).
  QImage StateImage(int state);

  TGlyphLayout CalcButtonLayout(const QRect& client, const QString& caption, const QFont& font,
                                TButtonLayout layout, int margin, int spacing) const;
  // Lays out, then draws glyph and caption.
  void Draw(QPainter& p, const QRect& client, const QString& caption, TButtonLayout layout,
            int margin, int spacing, int state);

  TGlyphColors Colors;
  std::function<void()> OnChange;

  static TGlyphCache* Cache(); // null while no glyph object exists

private:
  void DrawButtonGlyph(QPainter& p, const QPoint& at, int state);
  void DrawButtonText(QPainter& p, const QString& caption, QRect bounds, int state);

  QImage Original;
  TGlyphList* List = nullptr;
  std::array<int, 4> Indexes{-1, -1, -1, -1};
  QRgb Transparent;
  int Count = 1;
};

} // namespace vm
