#pragma once

#include "glyphon/GlTable.h"
#include "glyphon/VisObjects.h"

#include <QImage>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vm {

// Draws a TVisScene with OpenGL 1.1 fixed function into a memory buffer: no display needed.
// The context, the text's display list and the texture live as long as the renderer.
class TOffscreenRenderer {
public:
  TOffscreenRenderer();
  ~TOffscreenRenderer();
  TOffscreenRenderer(const TOffscreenRenderer&) = delete;
  TOffscreenRenderer& operator=(const TOffscreenRenderer&) = delete;

  // The picture of the scene at that size (RGB32), or a null image with ErrorText set when no
  // context can be made. Sizes are kept within 1..MaxSize.
  QImage Render(TVisScene& scene, int width, int height);
  const std::string& ErrorText() const { return Error; }

  static constexpr int MaxSize = 4096;

private:
  bool MakeCurrent(int width, int height);
  void SetUpView(const TVisScene& scene, int width, int height);
  void ApplyLight(int slot, const TVisLight& light);
  void ApplyMaterial(const TVisMaterial& material);
  bool ApplyTexture(TVisTexture& texture);
  void DrawText(TVisText& text, TQuality quality);
  void DrawAxes(const TVisViewSettings& view);

  struct Context;
  std::unique_ptr<Context> Ctx;
  TGlTable Gl{};
  std::vector<uint8_t> Buffer;
  std::string Error;
  GLuint TextList = 0;
  std::string ListKey;
  std::string ListState;
  GLuint TextureName = 0;
  uint64_t TextureSerial = 0;
};

} // namespace vm
