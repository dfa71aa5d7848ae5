/*
 * Checks the letter geometry that BuildTextMesh makes and the pictures that TOffscreenRenderer
 * draws from a scene. The mesh tests work on coordinates alone. The renderer tests start from one
 * default scene, change a few settings, and judge the result by the box around the drawn pixels,
 * by counts of colours or by comparing whole pictures. Pure black stands for background
 * throughout. Most use one renderer for several pictures in a row, so a setting of one render must
 * not linger into the next.
 */
#include "glyphon/Renderer.h"

#include <gtest/gtest.h>

using namespace vm;

namespace {

// The default design as the builder makes it: text at x -2.3, camera at z 6, view angle 45.
TVisScene DefaultDesign()
{
  TVisScene scene;
  scene.Text.Text = "Simple string";
  scene.Text.Depth = 0.2;
  scene.Text.Position = {-2.3, 0.0, 0.0};
  scene.Camera.Position = {0.0, 0.0, 6.0};
  scene.Lights[0].Position = {0.0, 0.0, 1.0};
  // With the other two lights off, light 0 alone colours the text, which the coloured-light test
  // relies on. The axes are off so that the drawn box encloses just the text.
  scene.Lights[1].Enabled = false;
  scene.Lights[2].Enabled = false;
  scene.View.ShowAxes = false;
  return scene;
}

// The match is exact and ignores alpha: a pixel of (1, 0, 0) already counts as drawn, and a text
// pixel shaded to full black would not.
bool IsBackground(QRgb c)
{
  return qRed(c) == 0 && qGreen(c) == 0 && qBlue(c) == 0;
}

// The box of the pixels that are not background.
QRect DrawnBox(const QImage& picture)
{
  // Uniting a null rectangle with a pixel gives that pixel's rectangle, so no start value is
  // needed and an all-black picture leaves the box empty.
  QRect box;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      if (!IsBackground(picture.pixel(x, y)))
        box |= QRect(x, y, 1, 1);
  return box;
}

int CountPixels(const QImage& picture, const std::function<bool(QRgb)>& test)
{
  int n = 0;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      n += test(picture.pixel(x, y)) ? 1 : 0;
  return n;
}

} // namespace

TEST(TextMesh, SimpleStringIsAsWideAsTheDefaultsSuggestAndItsCapFacesTheViewer)
{
  const TTextMesh mesh = BuildTextMesh("Simple string", "Arial", false, false, 0.0);
  // The width expected below holds for this font's letters, so a substitute font ends the test.
  ASSERT_TRUE(mesh.FontFound);
  // From x -2.3 to about +2.3 in view units.
  EXPECT_NEAR(mesh.Advance * TextUnitsPerEm, 4.6, 0.4);
  ASSERT_FALSE(mesh.CapTriangles.empty());
  ASSERT_EQ(0u, mesh.CapTriangles.size() % 3);
  // Counter-clockwise seen from the front: back-face culling keeps the cap.
  for (std::size_t i = 0; i < mesh.CapTriangles.size(); i += 3) {
    const auto& a = mesh.CapTriangles[i];
    const auto& b = mesh.CapTriangles[i + 1];
    const auto& c = mesh.CapTriangles[i + 2];
    // This is twice the signed area: (0, 0), (1, 0), (0, 1) gives 1, and swapping the last two
    // gives -1. Triangles without area pass, and the small allowance absorbs rounding.
    EXPECT_GE((b.X - a.X) * (c.Y - a.Y) - (b.Y - a.Y) * (c.X - a.X), -1e-12) << i;
  }
  // Side normals point out of the solid: for the "i" stem's left edge, towards -x.
  const TTextMesh coarse = BuildTextMesh("Simple string", "Arial", false, false, 1.0);
  // With 1.0 instead of 0.0 as the last argument, the same text must come out with fewer side
  // edges.
  EXPECT_LT(coarse.SideEdges.size(), mesh.SideEdges.size());
}

TEST(TextMesh, SideNormalsPointOutOfTheLetter)
{
  // "l" is a plain bar: every side's normal points away from the bar's middle.
  const TTextMesh mesh = BuildTextMesh("l", "Arial", false, false, 0.0);
  ASSERT_FALSE(mesh.SideEdges.empty());
  double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
  for (const auto& e : mesh.SideEdges) {
    minX = std::min(minX, e.P0.X);
    maxX = std::max(maxX, e.P0.X);
    minY = std::min(minY, e.P0.Y);
    maxY = std::max(maxY, e.P0.Y);
  }
  const double cx = (minX + maxX) / 2, cy = (minY + maxY) / 2;
  for (const auto& e : mesh.SideEdges) {
    const double mx = (e.P0.X + e.P1.X) / 2 - cx, my = (e.P0.Y + e.P1.Y) / 2 - cy;
    // The dot product is positive when the normal points the same way as the line from the middle
    // to the edge. That test suits a convex letter only: in an "o" the normals of the inner
    // outline rightly point towards the middle.
    EXPECT_GT(mx * e.FaceNormal.X + my * e.FaceNormal.Y, 0.0);
  }
}

TEST(Renderer, TheDefaultDesignSitsInTheMiddleOfTheView)
{
  TVisScene scene = DefaultDesign();
  TOffscreenRenderer renderer;
  // From distance 6, an angle of 45 sees 2 * 6 * tan(22.5) = 4.97 units in height and, at 4:3,
  // 6.63 in width, about 60 pixels a unit. Text starting at -2.3 thus begins near (3.31 - 2.3) *
  // 60 = 61.
  const QImage picture = renderer.Render(scene, 400, 300);
  ASSERT_FALSE(picture.isNull()) << renderer.ErrorText();
  ASSERT_EQ(QSize(400, 300), picture.size());
  const QRect box = DrawnBox(picture);
  ASSERT_FALSE(box.isEmpty());
  // The text runs from about x -2.3 to +2.3 of a view 6.6 wide, above the baseline in the
  // middle; the rest is background.
  EXPECT_NEAR(box.left(), 62, 20);
  EXPECT_NEAR(box.right(), 338, 25);
  EXPECT_GT(box.top(), 80);
  // The baseline is at row 150; the 40 rows allowed below it take the tails of "p" and "g".
  EXPECT_LT(box.bottom(), 190);
  EXPECT_LE(box.top(), 150);
  EXPECT_TRUE(IsBackground(picture.pixel(0, 0)));
  EXPECT_TRUE(IsBackground(picture.pixel(399, 299)));
}

TEST(Renderer, TheThreeQualitiesDrawDifferently)
{
  TOffscreenRenderer renderer;
  std::vector<QImage> pictures;
  // The first entry spells out std::pair because the list's element type is deduced from it; the
  // bare braces after it are then converted to that type.
  for (const auto& [quality, tolerance] :
       {std::pair{TQuality::Lines, 0.0}, {TQuality::Flat, 1.0}, {TQuality::Smooth, 0.0}}) {
    TVisScene scene = DefaultDesign();
    scene.View.Quality = quality;
    scene.Text.OutlineTolerance = tolerance;
    // Turning the text brings the sides of the letters into view as well as their caps.
    scene.Text.Rotation = {20.0, 30.0, 0.0};
    pictures.push_back(renderer.Render(scene, 200, 150));
    if (const char* dump = std::getenv("VM_DUMP_DIR"))
      pictures.back().save(QString("%1/quality%2.png").arg(dump).arg(pictures.size()));
    ASSERT_FALSE(pictures.back().isNull());
  }
  // A failed render has already ended the test inside the loop, so all three pictures exist here
  // and none is null.
  EXPECT_NE(pictures[0], pictures[1]);
  EXPECT_NE(pictures[1], pictures[2]);
  EXPECT_NE(pictures[0], pictures[2]);
  // All three draw the text in the same place.
  EXPECT_NEAR(DrawnBox(pictures[0]).left(), DrawnBox(pictures[2]).left(), 2);
  EXPECT_NEAR(DrawnBox(pictures[1]).right(), DrawnBox(pictures[2]).right(), 2);
}

TEST(Renderer, AxesAppearOnlyWhenShown)
{
  TOffscreenRenderer renderer;
  const auto red = [](QRgb c) { return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60; };
  const auto green = [](QRgb c) { return qGreen(c) > 200 && qRed(c) < 60 && qBlue(c) < 60; };
  TVisScene scene = DefaultDesign();
  const QImage plain = renderer.Render(scene, 400, 300);
  // The text itself must hold no such pixels, or the counts taken with the axes on would prove
  // nothing.
  EXPECT_EQ(0, CountPixels(plain, red));
  EXPECT_EQ(0, CountPixels(plain, green));
  scene.View.ShowAxes = true;
  const QImage withAxes = renderer.Render(scene, 400, 300);
  if (const char* dump = std::getenv("VM_DUMP_DIR"))
    withAxes.save(QString("%1/axes.png").arg(dump));
  EXPECT_GT(CountPixels(withAxes, red), 20);
  EXPECT_GT(CountPixels(withAxes, green), 20);
}

TEST(Renderer, ATextureAndAColouredLightTintTheText)
{
  TOffscreenRenderer renderer;
  TVisScene scene = DefaultDesign();
  // The highlight has to be red too: a white one would add green and blue to the brightest pixels.
  scene.Lights[0].Diffuse = scene.Lights[0].Specular = QColor(255, 0, 0);
  const QImage redLight = renderer.Render(scene, 200, 150);
  EXPECT_EQ(0, CountPixels(redLight, [](QRgb c) { return qGreen(c) > 0 || qBlue(c) > 0; }));
  // An empty picture would also pass the check for green and blue, so enough clearly red pixels
  // are required.
  EXPECT_GT(CountPixels(redLight, [](QRgb c) { return qRed(c) > 50; }), 100);

  // The light returns to white before the reference picture, leaving the texture as the only
  // difference between the next two renders.
  scene.Lights[0].Diffuse = scene.Lights[0].Specular = Qt::white;
  const QImage untextured = renderer.Render(scene, 200, 150);
  scene.Texture.Enabled = true;
  scene.Texture.SetPicture(DefaultTexturePicture());
  const QImage textured = renderer.Render(scene, 200, 150);
  EXPECT_NE(untextured, textured);
  // A texture may change colours but not the area covered.
  EXPECT_EQ(DrawnBox(untextured), DrawnBox(textured));
}
