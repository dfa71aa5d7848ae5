/*
 * Draws a scene of text, lights, material and texture into memory through OSMesa and hands it back
 * as a QImage. Render starts with MakeCurrent, which makes the context, sizes Buffer and fills the
 * Gl table that the other steps call through; view, axes, lights, texture, material and text
 * follow. The context keeps its state between renders, so the steps switch features off as well as
 * on. The text's display list and the uploaded texture are kept too, and reused while their keys
 * match.
 */
#include "glyphon/Renderer.h"

#include <GL/osmesa.h>
#include <algorithm>
#include <cmath>
#include <dlfcn.h>

namespace vm {

struct TOffscreenRenderer::Context {
  OSMesaContext Handle = nullptr;
  bool TableLoaded = false;
  ~Context()
  {
    if (Handle != nullptr)
      OSMesaDestroyContext(Handle);
  }
};

namespace {

// Once Mesa has made a context it keeps state (driver threads, exit handlers) that does not
// survive its library being unmapped, which happens when the builder unloads this module; so it
// stays mapped for the rest of the process.
void KeepMesaLoaded()
{
  // A local static runs this once per process. NOLOAD reopens a library only if it is already
  // mapped, and NODELETE then pins it, so the handle need not be kept. A failure does not stop the
  // rendering.
  static const bool kept = [] {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&OSMesaCreateContextExt), &info) == 0 ||
        info.dli_fname == nullptr)
      return false;
    return dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
  }();
  (void)kept;
}

// The colour's own alpha is dropped. Material and vertex colours are therefore opaque, and with
// blending on only a texture's alpha can let the background through.
void ColorOf(const QColor& c, GLfloat out[4])
{
  out[0] = static_cast<GLfloat>(c.redF());
  out[1] = static_cast<GLfloat>(c.greenF());
  out[2] = static_cast<GLfloat>(c.blueF());
  out[3] = 1.0f;
}

} // namespace

TOffscreenRenderer::TOffscreenRenderer() : Ctx(std::make_unique<Context>()) {}

// Defaulted here and not in the header, because unique_ptr needs the complete Context to delete
// it.
TOffscreenRenderer::~TOffscreenRenderer() = default;

bool TOffscreenRenderer::MakeCurrent(int width, int height)
{
  if (Ctx->Handle == nullptr) {
    KeepMesaLoaded();
    Ctx->Handle = OSMesaCreateContextExt(OSMESA_RGBA, 24, 0, 0, nullptr);
    if (Ctx->Handle == nullptr) {
      Error = "No OpenGL context could be made for the memory picture.";
      return false;
    }
  }
  // The context draws through a raw pointer into Buffer, so the vector is sized first and bound
  // again for each render; resizing it after the binding could leave the context with a dead
  // pointer. A 4096 x 4096 picture takes 67,108,864 bytes.
  Buffer.assign(static_cast<std::size_t>(width) * height * 4, 0);
  if (!OSMesaMakeCurrent(Ctx->Handle, Buffer.data(), GL_UNSIGNED_BYTE, width, height)) {
    Error = "The OpenGL context could not take the memory picture.";
    return false;
  }
  // Row 0 of the buffer is the picture's top row.
  OSMesaPixelStore(OSMESA_Y_UP, 0);
  if (!Ctx->TableLoaded) {
    if (!LoadGlTable(Gl)) {
      Error = "The OpenGL library lacks an entry the renderer needs.";
      return false;
    }
    Ctx->TableLoaded = true;
  }
  return true;
}

void TOffscreenRenderer::SetUpView(const TVisScene& scene, int width, int height)
{
  const TVisViewSettings& view = scene.View;
  const TVisCamera& camera = scene.Camera;
  Gl.Viewport(0, 0, width, height);
  Gl.MatrixMode(GL_PROJECTION);
  Gl.LoadIdentity();
  const double nearClip = camera.NearClip;
  // ViewAngle is the full vertical angle in degrees; dividing by 360 halves it on the way to
  // radians. At 90 the tangent is 1 and top equals the near distance; an 800 x 400 picture then
  // has right at twice top. The clamp keeps the tangent positive and finite.
  const double top = nearClip * std::tan(std::clamp(camera.ViewAngle, 1.0, 179.0) * M_PI / 360.0);
  const double right = top * width / height;
  Gl.Frustum(-right, right, -top, top, nearClip, camera.FarClip);
  Gl.MatrixMode(GL_MODELVIEW);
  Gl.LoadIdentity();
  // This is the inverse of the camera's placement. OpenGL applies the last call first, so a point
  // is moved by minus the position, then turned back about x, y and z.
  Gl.Rotated(-camera.Rotation[2], 0, 0, 1);
  Gl.Rotated(-camera.Rotation[1], 0, 1, 0);
  Gl.Rotated(-camera.Rotation[0], 1, 0, 0);
  Gl.Translated(-camera.Position[0], -camera.Position[1], -camera.Position[2]);

  Gl.ClearColor(static_cast<GLfloat>(view.Background.redF()),
                static_cast<GLfloat>(view.Background.greenF()),
                static_cast<GLfloat>(view.Background.blueF()), 1.0f);
  Gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  Gl.Enable(GL_DEPTH_TEST);
  Gl.Enable(GL_NORMALIZE);
  if (view.CullBackFaces) {
    Gl.Enable(GL_CULL_FACE);
    Gl.CullFace(GL_BACK);
  } else {
    Gl.Disable(GL_CULL_FACE);
  }
  if (view.Transparency) {
    Gl.Enable(GL_BLEND);
    Gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  } else {
    Gl.Disable(GL_BLEND);
  }
  GLfloat ambient[4];
  ColorOf(view.Ambient, ambient);
  Gl.LightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
  Gl.LightModeli(GL_LIGHT_MODEL_TWO_SIDE, view.TwoSided ? 1 : 0);
  Gl.PolygonMode(GL_FRONT_AND_BACK, view.Quality == TQuality::Lines ? GL_LINE : GL_FILL);
  Gl.ShadeModel(view.Quality == TQuality::Flat ? GL_FLAT : GL_SMOOTH);
}

// OpenGL transforms a light's position and direction by the model view matrix current at the call.
// Set after SetUpView and before DrawText, the lights stay fixed in the scene and follow neither
// the camera nor the text.
void TOffscreenRenderer::ApplyLight(int slot, const TVisLight& light)
{
  const GLenum id = GL_LIGHT0 + static_cast<GLenum>(slot);
  if (!light.Enabled) {
    Gl.Disable(id);
    return;
  }
  GLfloat c[4];
  ColorOf(light.Ambient, c);
  Gl.Lightfv(id, GL_AMBIENT, c);
  ColorOf(light.Diffuse, c);
  Gl.Lightfv(id, GL_DIFFUSE, c);
  ColorOf(light.Specular, c);
  Gl.Lightfv(id, GL_SPECULAR, c);
  const auto f = [](double v) { return static_cast<GLfloat>(v); };
  if (light.Kind == TLightKind::Direct) {
    // A directional light is given by the direction towards it.
    const GLfloat toward[4] = {-f(light.Direction[0]), -f(light.Direction[1]),
                               -f(light.Direction[2]), 0.0f};
    Gl.Lightfv(id, GL_POSITION, toward);
    Gl.Lightf(id, GL_SPOT_CUTOFF, 180.0f);
  } else {
    const GLfloat position[4] = {f(light.Position[0]), f(light.Position[1]), f(light.Position[2]),
                                 1.0f};
    Gl.Lightfv(id, GL_POSITION, position);
    if (light.Kind == TLightKind::Spot) {
      const GLfloat direction[3] = {f(light.Direction[0]), f(light.Direction[1]),
                                    f(light.Direction[2])};
      Gl.Lightfv(id, GL_SPOT_DIRECTION, direction);
      // The cutoff runs from the axis to the cone's edge, so 30 lights a cone 60 degrees wide.
      // OpenGL takes 0 to 90 or exactly 180, so 120 becomes 90.
      Gl.Lightf(id, GL_SPOT_CUTOFF, f(std::clamp(light.SpreadAngle, 0.0, 90.0)));
    } else {
      Gl.Lightf(id, GL_SPOT_CUTOFF, 180.0f);
    }
  }
  Gl.Enable(id);
}

void TOffscreenRenderer::ApplyMaterial(const TVisMaterial& material)
{
  GLfloat c[4];
  if (!material.Enabled) {
    // The library's own defaults.
    const GLfloat ambient[4] = {0.2f, 0.2f, 0.2f, 1.0f}, diffuse[4] = {0.8f, 0.8f, 0.8f, 1.0f};
    const GLfloat none[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    Gl.Materialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
    Gl.Materialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
    Gl.Materialfv(GL_FRONT_AND_BACK, GL_SPECULAR, none);
    Gl.Materialfv(GL_FRONT_AND_BACK, GL_EMISSION, none);
    Gl.Materialf(GL_FRONT_AND_BACK, GL_SHININESS, 0.0f);
    return;
  }
  ColorOf(material.Ambient, c);
  Gl.Materialfv(GL_FRONT_AND_BACK, GL_AMBIENT, c);
  ColorOf(material.Diffuse, c);
  Gl.Materialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, c);
  ColorOf(material.Specular, c);
  Gl.Materialfv(GL_FRONT_AND_BACK, GL_SPECULAR, c);
  ColorOf(material.Emission, c);
  Gl.Materialfv(GL_FRONT_AND_BACK, GL_EMISSION, c);
  Gl.Materialf(GL_FRONT_AND_BACK, GL_SHININESS,
               static_cast<GLfloat>(std::clamp(material.Shininess, 0.0, 128.0)));
}

bool TOffscreenRenderer::ApplyTexture(TVisTexture& texture)
{
  if (!texture.Enabled || texture.Picture.isNull()) {
    Gl.Disable(GL_TEXTURE_2D);
    Gl.Disable(GL_TEXTURE_GEN_S);
    Gl.Disable(GL_TEXTURE_GEN_T);
    return false;
  }
  if (TextureName == 0)
    Gl.GenTextures(1, &TextureName);
  Gl.BindTexture(GL_TEXTURE_2D, TextureName);
  // An unchanged serial skips the upload, even after renders with the texture off. TextureSerial
  // starts at 0, so the first picture needs a different serial to be uploaded.
  if (TextureSerial != texture.PictureSerial) {
    const QImage rgba = texture.Picture.convertToFormat(QImage::Format_RGBA8888);
    Gl.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
    Gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, rgba.width(), rgba.height(), 0, GL_RGBA,
                  GL_UNSIGNED_BYTE, rgba.constBits());
    // Only level 0 is uploaded, while OpenGL's default minifying filter wants mipmaps; without
    // this line the texture would be incomplete and have no effect.
    Gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    Gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    Gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    Gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    TextureSerial = texture.PictureSerial;
  }
  Gl.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  // Texture coordinates follow the text's own x and y.
  const GLdouble planeS[4] = {1.0, 0.0, 0.0, 0.0}, planeT[4] = {0.0, 1.0, 0.0, 0.0};
  // The coordinates come from the vertex before the model view matrix, so the picture stays fixed
  // to the text as that moves or turns. As z plays no part, the side walls carry the cap edge's
  // colours along the depth.
  Gl.TexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
  Gl.TexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
  Gl.TexGendv(GL_S, GL_OBJECT_PLANE, planeS);
  Gl.TexGendv(GL_T, GL_OBJECT_PLANE, planeT);
  Gl.Enable(GL_TEXTURE_GEN_S);
  Gl.Enable(GL_TEXTURE_GEN_T);
  Gl.MatrixMode(GL_TEXTURE);
  Gl.LoadIdentity();
  // Scaling acts first, then the turns about z, y and x. A ScaleX of 2 halves s, so the picture
  // spans 2 units of text; 0 cannot be inverted and counts as 1.
  Gl.Rotated(texture.Rotation[0], 1, 0, 0);
  Gl.Rotated(texture.Rotation[1], 0, 1, 0);
  Gl.Rotated(texture.Rotation[2], 0, 0, 1);
  Gl.Scaled(texture.ScaleX != 0.0 ? 1.0 / texture.ScaleX : 1.0,
            texture.ScaleY != 0.0 ? 1.0 / texture.ScaleY : 1.0, 1.0);
  Gl.MatrixMode(GL_MODELVIEW);
  Gl.Enable(GL_TEXTURE_2D);
  return true;
}

void TOffscreenRenderer::DrawText(TVisText& text, TQuality quality)
{
  // Flat and Lines share "f": both use face normals and differ only in state set outside the list.
  // Position, rotation and scale are outside it too, so with the cache on, moving the text
  // rebuilds nothing.
  const std::string state = std::to_string(text.Depth) + (quality == TQuality::Smooth ? "s" : "f");
  const bool stale =
      !text.CacheOn || TextList == 0 || ListKey != text.GeometryKey() || ListState != state;
  Gl.PushMatrix();
  Gl.Translated(text.Position[0], text.Position[1], text.Position[2]);
  Gl.Rotated(text.Rotation[0], 1, 0, 0);
  Gl.Rotated(text.Rotation[1], 0, 1, 0);
  Gl.Rotated(text.Rotation[2], 0, 0, 1);
  Gl.Scaled(text.Scale[0], text.Scale[1], text.Scale[2]);
  if (stale) {
    const TTextMesh& mesh = text.Mesh();
    if (TextList == 0)
      TextList = Gl.GenLists(1);
    Gl.NewList(TextList, GL_COMPILE);
    const double k = TextUnitsPerEm;
    const double d = std::max(0.0, text.Depth);
    Gl.Begin(GL_TRIANGLES);
    Gl.Normal3d(0, 0, 1);
    for (const auto& p : mesh.CapTriangles)
      Gl.Vertex3d(p.X * k, p.Y * k, 0.0);
    // The back cap faces the other way: its triangles run the other way round.
    Gl.Normal3d(0, 0, -1);
    // Triangle 0, 1, 2 is sent as 2, 1, 0, which keeps the back cap visible from behind when back
    // faces are culled. The bound on i + 2 leaves out an incomplete last triangle.
    for (std::size_t i = 0; i + 2 < mesh.CapTriangles.size(); i += 3)
      for (const std::size_t j : {i + 2, i + 1, i})
        Gl.Vertex3d(mesh.CapTriangles[j].X * k, mesh.CapTriangles[j].Y * k, -d);
    Gl.End();
    if (d > 0.0) {
      const bool smooth = quality == TQuality::Smooth;
      Gl.Begin(GL_QUADS);
      for (const auto& e : mesh.SideEdges) {
        // Smooth takes a normal for each end of the edge, so shading runs across neighbouring
        // walls. A normal holds until the next one is set, so both P1 vertices below share n1.
        const auto& n0 = smooth ? e.N0 : e.FaceNormal;
        const auto& n1 = smooth ? e.N1 : e.FaceNormal;
        Gl.Normal3d(n0.X, n0.Y, 0);
        Gl.Vertex3d(e.P0.X * k, e.P0.Y * k, 0.0);
        Gl.Normal3d(n1.X, n1.Y, 0);
        Gl.Vertex3d(e.P1.X * k, e.P1.Y * k, 0.0);
        Gl.Vertex3d(e.P1.X * k, e.P1.Y * k, -d);
        Gl.Normal3d(n0.X, n0.Y, 0);
        Gl.Vertex3d(e.P0.X * k, e.P0.Y * k, -d);
      }
      Gl.End();
    }
    Gl.EndList();
    ListKey = text.GeometryKey();
    ListState = state;
  }
  Gl.CallList(TextList);
  Gl.PopMatrix();
}

// Drawn under the camera's matrix alone. It leaves lighting and texturing off, so it must run
// before Render and ApplyTexture decide on both.
void TOffscreenRenderer::DrawAxes(const TVisViewSettings& view)
{
  Gl.Disable(GL_LIGHTING);
  Gl.Disable(GL_TEXTURE_2D);
  Gl.LineWidth(1.0f);
  const double l = view.AxesLength;
  Gl.Begin(GL_LINES);
  const auto axis = [&](const QColor& c, double x, double y, double z) {
    Gl.Color3ub(static_cast<GLubyte>(c.red()), static_cast<GLubyte>(c.green()),
                static_cast<GLubyte>(c.blue()));
    Gl.Vertex3d(0, 0, 0);
    Gl.Vertex3d(x, y, z);
  };
  axis(view.AxisX, l, 0, 0);
  axis(view.AxisY, 0, l, 0);
  axis(view.AxisZ, 0, 0, l);
  Gl.End();
}

QImage TOffscreenRenderer::Render(TVisScene& scene, int width, int height)
{
  width = std::clamp(width, 1, MaxSize);
  height = std::clamp(height, 1, MaxSize);
  Error.clear();
  if (!MakeCurrent(width, height))
    return {};
  SetUpView(scene, width, height);
  if (scene.View.ShowAxes)
    DrawAxes(scene.View);
  if (scene.View.Lighting)
    Gl.Enable(GL_LIGHTING);
  else
    Gl.Disable(GL_LIGHTING);
  for (int i = 0; i < 3; ++i)
    ApplyLight(i, scene.Lights[static_cast<std::size_t>(i)]);
  // ApplyTexture stands first so that it runs even when the text is not textured.
  const bool textured = ApplyTexture(scene.Texture) && scene.Text.Textured;
  if (!textured)
    Gl.Disable(GL_TEXTURE_2D);
  ApplyMaterial(scene.Material);
  // Replaces the last axis colour, which would otherwise tint the text when lighting is off.
  Gl.Color3ub(255, 255, 255);
  DrawText(scene.Text, scene.View.Quality);
  Gl.Finish();
  // This image only wraps Buffer, which the next render overwrites; the conversion gives the
  // result pixels of its own. Finish has to come first, so that the drawing is complete.
  QImage picture(Buffer.data(), width, height, width * 4, QImage::Format_RGBA8888);
  return picture.convertToFormat(QImage::Format_RGB32);
}

} // namespace vm
