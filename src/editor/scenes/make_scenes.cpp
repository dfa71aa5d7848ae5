// Writes the predefined scenes that the creation wizard offers into the folder given as the
// only argument. The build runs it, so the shipped scenes are made by the engine's own writer
// from the pictures and texts below.

#include "engine/Frame.h"
#include "engine/Moving.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/utils/Checksum.h"
#include "platform/Graphics.h"
#include "platform/Streams.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdio>
#include <string>

namespace {

using namespace vm;

// A one-line text picture on white (the frame's transparent colour) and the frame that keeps
// how it was drawn, so that the wizard can draw it again with a new text.
void AddText(TSprite& sprite, const std::string& text, const std::string& fontName, int pixels,
             TColor colour, bool bold)
{
  QFont font(QString::fromStdString(fontName));
  font.setPixelSize(pixels);
  font.setBold(bold);
  const QFontMetrics metrics(font);
  const QString s = QString::fromStdString(text);
  // The margin is the width of a "0", applied in full left and right and by half above and below.
  // A text 200 wide and 30 high with a margin of 14 gives a 228 by 44 picture with its baseline at
  // 7 plus the ascent.
  const int margin = metrics.horizontalAdvance(QLatin1Char('0'));
  QImage image(metrics.horizontalAdvance(s) + 2 * margin, metrics.height() + margin,
               QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    // The painter lives in its own block so that it has finished with the image before the picture
    // is made from it.
    QPainter p(&image);
    p.setFont(font);
    p.setPen(QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour)));
    p.drawText(margin, margin / 2 + metrics.ascent(), s);
  }
  TBitmap picture;
  picture.FromImage(image);
  TTextAttributes a;
  a.TextColor = colour;
  // By the Windows convention a negative height is the character height without internal leading,
  // the counterpart of the pixel size set on the font above.
  a.FontHeight = -pixels;
  a.FontName = fontName;
  a.FontStyle = bold ? 1 : 0;
  a.BackColor = clWhite;
  a.TextEffect = 1;
  sprite.AddTextFrame(text, a, picture, 1, clWhite);
}

// A picture for the slideshow: a sky, a sun and hills in the given tints.
void AddLandscape(TSprite& sprite, QColor sky, QColor hills, int sunX)
{
  QImage image(320, 240, QImage::Format_RGB32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(0, 0, 0, 240);
  g.setColorAt(0, sky.lighter(140));
  g.setColorAt(1, sky);
  p.fillRect(image.rect(), g);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 220, 80));
  p.drawEllipse(QPoint(sunX, 70), 28, 28);
  p.setBrush(hills);
  // Both ellipses reach below the 240 high image (150 + 200 = 350), so only their tops show, as
  // hills.
  p.drawEllipse(QRect(-80, 150, 300, 200));
  p.setBrush(hills.darker(130));
  p.drawEllipse(QRect(120, 170, 320, 200));
  // Ended by hand because the image is read while the painter is still in scope.
  p.end();
  TBitmap picture;
  picture.FromImage(image);
  sprite.AddFrame()->SetPicture(picture, 0, clWhite, -1, -1);
}

// The start point repeats the first point; speeds and StaySteps keep their defaults unless the
// caller sets them afterwards.
TMovingStepParams Step(int32_t kind, double x1, double y1, double x2, double y2)
{
  TMovingStepParams s;
  s.Kind = kind;
  s.X1 = x1;
  s.Y1 = y1;
  s.X2 = x2;
  s.Y2 = y2;
  s.StartX = x1;
  s.StartY = y1;
  return s;
}

// The scene owns the sprite and the reference is for filling it further. The index is required by
// AddSprite and not used here.
TSprite& NewSprite(TVistamorScene& scene, const TMovingStepParams& step)
{
  int32_t index = 0;
  TSprite& sprite = *scene.AddSprite(index);
  sprite.Motion->SetRelativeX(50);
  sprite.Motion->SetRelativeY(50);
  sprite.Motion->AddStepWithParams(step, &sprite);
  return sprite;
}

bool Write(TVistamorScene& scene, const std::string& path)
{
  {
    // The inner block closes the file before the checksum trailer is appended through its path.
    TFileStream file(path, fmCreate);
    scene.SaveToStream(file, 0, 65000);
  }
  // A scene whose writing failed gets no trailer. The wizard tests a file's checksum before it
  // reads the scene, so the trailer has to come last, after all scene data.
  return !scene.Failed && AppendChecksumTrailer(path);
}

// Three text sprites. The wizard lists text frames from the last sprite back, so "Your Name" comes
// first among its edit boxes and the title last.
bool Greeting(const std::string& folder)
{
  TVistamorScene_VM scene;
  scene.Width = 640;
  scene.Height = 480;
  scene.SetBackground(false, 2, nullptr, 1, RGB(10, 20, 80), RGB(60, 90, 170), "");
  TMovingStepParams title = Step(mkFixed, 50, 30, 50, 30);
  title.StaySteps = -1;
  AddText(NewSprite(scene, title), "Season's Greetings!", "DejaVu Serif", 48, RGB(255, 220, 90),
          true);
  TMovingStepParams line = Step(mkLinear, 50, 110, 50, 70);
  line.StartSpeed = line.FinishSpeed = 0.3;
  AddText(NewSprite(scene, line), "With warm wishes from all of us", "DejaVu Sans", 26,
          RGB(255, 255, 255), false);
  TMovingStepParams name = Step(mkBounce, 10, 80, 90, 95);
  name.StartSpeed = name.FinishSpeed = 2;
  AddText(NewSprite(scene, name), "Your Name", "DejaVu Sans", 22, RGB(180, 230, 255), true);
  scene.StepsPerPass = 400;
  return Write(scene, folder + "Greeting.vmd");
}

bool Slideshow(const std::string& folder)
{
  TVistamorScene_VM scene;
  scene.Width = 640;
  scene.Height = 480;
  scene.SetBackground(false, 2, nullptr, 1, RGB(0, 0, 0), RGB(0, 0, 0), "");
  // Both lists need an entry for each turn of the loop below.
  const QColor skies[] = {QColor(70, 130, 200), QColor(200, 110, 60), QColor(60, 60, 120)};
  const QColor hills[] = {QColor(60, 150, 70), QColor(150, 120, 50), QColor(40, 90, 90)};
  int32_t k = 1;
  for (int i = 0; i < 3; ++i) {
    TMovingStepParams p = Step(mkFixed, 50, 50, 50, 50);
    p.StaySteps = -1;
    TSprite& sprite = NewSprite(scene, p);
    sprite.Motion->SetStretchToScreen(1);
    sprite.Motion->SetProportionalStretch(1);
    AddLandscape(sprite, skies[i], hills[i], 60 + 100 * i);
    // The pictures take turns: steps 1 to 100, 101 to 200 and 201 to 300. k ends at 301, so the
    // pass below is k - 1 = 300 steps long and ends with the last picture.
    sprite.AddAppearanceRange(k, k + 99);
    k += 100;
  }
  // The caption gets no appearance range, unlike the pictures.
  TMovingStepParams caption = Step(mkFixed, 50, 90, 50, 90);
  caption.StaySteps = -1;
  AddText(NewSprite(scene, caption), "My Holiday Pictures", "DejaVu Sans", 30, RGB(255, 255, 255),
          true);
  scene.StepsPerPass = k - 1;
  return Write(scene, folder + "Slideshow.vmd");
}

bool Banner(const std::string& folder)
{
  TVistamorScene_VM scene;
  scene.Width = 468;
  scene.Height = 60;
  scene.SetBackground(false, 2, nullptr, 1, RGB(120, 0, 0), RGB(230, 60, 40), "");
  // The x value falls from 130 to -30 at an unchanged y of 50, so the text runs level from right
  // to left.
  TMovingStepParams run = Step(mkLinear, 130, 50, -30, 50);
  run.StartSpeed = run.FinishSpeed = 1;
  AddText(NewSprite(scene, run), "Big sale this week only!", "DejaVu Sans", 28, RGB(255, 255, 255),
          true);
  scene.StepsPerPass = 300;
  return Write(scene, folder + "Banner.vmd");
}

} // namespace

int main(int argc, char** argv)
{
  // The exit code tells a wrong call (2) from a scene that could not be written (1), so the build
  // can stop on either.
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_scenes <folder>\n");
    return 2;
  }
  // Qt needs the application object before fonts can be measured or drawn, so it precedes the
  // first scene.
  QGuiApplication app(argc, argv);
  std::string folder = argv[1];
  // The scene functions append the bare file name: "out" has to become "out/" to give
  // "out/Banner.vmd".
  if (folder.back() != '/')
    folder += '/';
  // Stops at the first failure: later scenes are not tried, and files already written stay in the
  // folder.
  if (!Greeting(folder) || !Slideshow(folder) || !Banner(folder)) {
    std::fprintf(stderr, "make_scenes: a scene could not be written to %s\n", folder.c_str());
    return 1;
  }
  return 0;
}
