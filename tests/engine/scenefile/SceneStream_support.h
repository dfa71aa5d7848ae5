/*
 * Builds test data for the scene stream and turns a scene into text, so that two scenes can be
 * compared line by line. BuildRichScene draws on the small makers of pictures, JPEG bytes, GIFs
 * and 3D settings, and also writes a sound file into the folder it is given. DumpScene runs with
 * expected set on the original, where fields a version lacks take the values of a fresh scene, and
 * with it unset on the scene read back; FirstDifference then shows where the two texts part. Both
 * dumps need the same version number, because motion is compared as that version writes it. Taking
 * a dump sets the global SceneWriteVersion and leaves it at the current version.
 */
#pragma once

// A scene with every kind of frame, motion step, interval, audio track and text, a stand-in
// AVI source that travels in an EmbeddedAVI-shaped record, and a text dump of a scene that
// names every field a format version stores.

#include "engine/Frame.h"
#include "engine/FrameSource.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/codecs/GifFile.h"
#include "engine/codecs/JpgImg.h"
#include "engine/scenefile/SceneRecords.h"
#include "engine/scenefile/SceneVersion.h"
#include "platform/Streams.h"
#include "platform/Text.h"

#include <QImage>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace vmtest {

// An AVI source that draws one colour taken from its data; its record is the EmbeddedAVI
// layout (ShortString name, int32 size, the bytes). SizeError makes GetStoredSize lie.
class TFakeAviSource : public vm::TAviFrameSource {
public:
  // UTF-8 text; GetStoredSize counts it after conversion to Windows-1252.
  std::string Name;
  std::vector<uint8_t> Data;
  int32_t SizeError = 0;

  bool DrawFrame(int32_t n, vm::TBitmap& bitmap) override
  {
    bitmap.SetPixelFormat(vm::pf24bit);
    bitmap.SetSize(6, 4);
    // With fewer than three data bytes the colour falls back to black instead of indexing past the
    // end. Bytes after the third do not affect the picture.
    const vm::TColor c = Data.size() >= 3 ? vm::RGB(Data[0], Data[1], Data[2]) : 0;
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 6; ++x)
        bitmap.SetPixel(x, y, c);
    // Remembering the frame drawn is what lets DrawNextFrame ask for the one after it.
    Current = n;
    return true;
  }
  bool DrawNextFrame(vm::TBitmap& bitmap) override { return DrawFrame(Current + 1, bitmap); }
  bool TakeWrapped() override { return false; }
  void SetWrapped(bool) override {}
  int32_t CurrentFrame() const override { return Current; }
  int32_t FrameCount() const override { return 1; }
  double FramesPerSecond() const override { return 0.0; }
  uint32_t StartTick() const override { return 0; }
  vm::IMediaPlayer* Player() const override { return nullptr; }
  void SetPlayer(vm::IMediaPlayer*) override {}
  const std::string& SoundFile() const override { return NoSound; }
  bool IsOpen() const override { return true; }
  int32_t FirstFrame() const override { return 1; }
  int32_t VideoWidth() const override { return 6; }
  int32_t VideoHeight() const override { return 4; }
  bool HasAudio() const override { return false; }
  int64_t FrameBitmapSize(int32_t) override { return 0; }

  // Adds the length byte, the name, the four-byte size and the data. For "x.avi" with four data
  // bytes that is 1 + 5 + 4 + 4 = 14; a SizeError of -5 makes it report 9, while SaveToStream
  // writes the same record either way.
  int32_t GetStoredSize() const override
  {
    // An accented letter such as é is two bytes in UTF-8 but one in Windows-1252, so counting Name
    // directly would give too large a size.
    const std::string stored = vm::Utf8ToCp1252(Name);
    return static_cast<int32_t>(1 + stored.size() + 4 + Data.size()) + SizeError;
  }
  // Writes name, then size and bytes, the order in which Read takes them back. SizeError is not
  // part of the record, so a source that was read starts with an error of 0.
  void SaveToStream(vm::TStream& stream) override
  {
    stream.WriteShortString(Name);
    vm::WriteSizedBytes(stream, Data);
  }

  // Static, so that the tests can register it with SetAviSourceReader. It must consume exactly
  // what SaveToStream wrote, or whatever follows the record in the scene would be read from the
  // wrong place.
  static std::unique_ptr<vm::TAviFrameSource> Read(vm::TStream& stream)
  {
    auto avi = std::make_unique<TFakeAviSource>();
    avi->Name = stream.ReadShortString();
    avi->Data = vm::ReadSizedBytes(stream);
    return avi;
  }

private:
  int32_t Current = 0;
  std::string NoSound;
};

// Makes a picture whose pixels depend on position and seed, so swapped, shifted or mixed-up
// pictures show in the dump. With seed 1, pixel (3, 2) is red 40 + 51 = 91, green 58 and blue 7 +
// 6 = 13. The casts keep the low eight bits: seed 9 starts at red 360, which becomes 104.
inline vm::TBitmap Gradient(int w, int h, int seed)
{
  vm::TBitmap b(w, h, vm::pf24bit);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      b.SetPixel(x, y,
                 vm::RGB(static_cast<uint8_t>(seed * 40 + x * 17), static_cast<uint8_t>(y * 29),
                         static_cast<uint8_t>(seed * 7 + x * y)));
  return b;
}

// JPEG is lossy, so decoding these bytes need not give back the picture passed in. A caller
// comparing pixels has to compare with the decoded bytes, as BuildRichScene does.
inline std::vector<uint8_t> JpegBytesOf(const vm::TBitmap& picture)
{
  vm::TJPEGImage jpeg;
  jpeg.Picture = picture;
  vm::TMemoryStream out;
  jpeg.SaveToStream(&out);
  return out.TakeBytes();
}

// The two images use neighbouring seeds, so they differ from each other. Both share one size, 7 by
// 5.
inline std::unique_ptr<vm::TGifFile> TwoImageGif(int seed)
{
  auto gif = std::make_unique<vm::TGifFile>();
  vm::TBitmap a = Gradient(7, 5, seed);
  vm::TBitmap b = Gradient(7, 5, seed + 1);
  // A GIF image holds at most 256 colours, so both pictures become palette images before they are
  // added.
  a.SetPixelFormat(vm::pf8bit);
  b.SetPixelFormat(vm::pf8bit);
  gif->AddGraphic(a);
  gif->AddGraphic(b);
  return gif;
}

// Starts from the defaults and changes a spread of fields. The seed enters Depth, the last camera
// angle and ViewHeight, so with seeds 1 and 2 the depths are 13.5 and 14.5 and two records of one
// frame cannot be exchanged unnoticed.
inline vm::T3DTextSettingsRecord Settings3D(const std::string& text, int seed)
{
  vm::T3DTextSettingsRecord r = vm::T3DTextSettingsRecord::Defaults();
  r.Text = text;
  r.FontName = "Arial";
  // The two escaped bytes are é in UTF-8, so the path also exercises a character outside ASCII.
  r.TexturePath = "tex\xC3\xA9.bmp";
  r.FontStyle = 3;
  r.Charset = 238;
  r.Depth = 12.5 + seed;
  r.TextPosition = {1.0, -2.0, 3.25};
  r.CameraRotation = {10.0, 20.0, 30.0 + seed};
  r.ViewAngle = 45.0;
  r.Lights[0].Kind = 1;
  r.Lights[0].Color = 255.0;
  // Light 1 is on and light 2 off, which gives Stored3D both outcomes when it reduces the flags
  // for version 12.
  r.Lights[1].Enabled = 1;
  r.Lights[1].Kind = 2;
  r.Lights[1].SpreadAngle = 33.0;
  r.Lights[2].Enabled = 0;
  r.Lights[2].Position = {4.0, 5.0, 6.0};
  r.MaterialEnabled = 1.0;
  r.MaterialShininess = 64.0;
  r.TextureRotation = {0.5, 1.5, 2.5};
  r.TextureScaleX = 2.0;
  r.BackgroundColor = 16777215.0;
  r.ViewWidth = 200;
  r.ViewHeight = 100 + seed;
  r.SelectionLeft = 3;
  r.SelectionWidth = -1;
  return r;
}

// Fills scene with one of everything. folder: where the sound and background files go.
inline void BuildRichScene(vm::TVistamorScene_VM& s, const std::string& folder)
{
  using namespace vm;
  s.Width = 160;
  s.Height = 120;
  s.Timer.SetInterval(40);
  s.StepsPerPass = 300;
  s.BackgroundKind = 2;
  // Just a path: no file of this name is created here. The pixels come from BackgroundPicture
  // below.
  s.BackgroundFile = folder + "/back.bmp";
  s.BackgroundPicture = Gradient(8, 6, 9);
  s.FillColor1 = RGB(1, 2, 3);
  s.FillColor2 = RGB(4, 5, 6);
  s.PicturePlacement = 3;
  s.RepeatCount = 2;
  s.CloseAfterLastLoop = 1;
  s.ImportedTransparent = 1;
  s.ImportedTransparentColor = RGB(7, 8, 9);
  s.FillStyle = 1;
  s.BackColor = RGB(200, 100, 50);
  s.FillAngle = 45;
  s.BorderKind = 1;
  s.BorderWidth = 3;
  s.BorderColor1 = RGB(10, 20, 30);
  s.BorderColor2 = RGB(40, 50, 60);
  s.OutlineWidth = 2;
  s.OutlineColor = RGB(70, 80, 90);
  s.CornerRadius = 11;
  s.AnimationName = "Garden";
  s.ShowAboutAfterClose = 1;
  s.SettingsCaption = "Caf\xC3\xA9 settings";
  s.SettingsSpeedLabel = "Speed";
  s.SettingsMemo1.Add("first line");
  // An empty line has to survive as a line of its own; ListOf shows this memo as "[first line||]".
  s.SettingsMemo1.Add("");
  s.SettingsSupportLabel = "Support";
  s.SettingsURL = "https://example.invalid/";
  s.SettingsMemo2.Add("memo two");
  s.SettingsGoVisible = 1;
  s.SettingsAboutVisible = 1;
  s.SettingsFontName = "Arial";
  s.SettingsFontSize = 9;
  s.AboutCaption = "About";
  s.AboutMemo1.Add("about one");
  s.AboutWWWLabel = "Web";
  s.AboutURL = "https://example.invalid/about";
  s.AboutMemo2.Add("a");
  s.AboutMemo2.Add("b");
  s.AboutGoVisible = 1;
  s.AboutFontName = "Tahoma";
  s.AboutFontSize = 8;
  QImage icon(32, 32, QImage::Format_ARGB32);
  icon.fill(qRgb(0, 0, 128));
  s.SaverIcon.Image = icon;
  s.Comments = "Our comment";
  s.CompanyName = "Orchard";
  s.LegalTrademarks = "TM";

  // The pattern makes neighbouring bytes differ and wraps at 256: byte 19 is 247 and byte 20 is
  // 260 - 256 = 4. A lost or shifted byte therefore shows in FileContent.
  std::vector<uint8_t> sound(300);
  for (std::size_t i = 0; i < sound.size(); ++i)
    sound[i] = static_cast<uint8_t>(i * 13);
  {
    // The file has to exist while the scene is saved and while the expected dump is made, since
    // both need the content of the sound.
    TMemoryStream f(sound);
    f.SaveToFile(folder + "/tune.wav");
  }
  TAudioFile* track = s.AudioFiles.Emplace(&s.AudioFiles);
  track->FileName = folder + "/tune.wav";
  track->DeviceType = 12;
  track->AddRange(3, 9, 1);
  track->AddRange(20, 0, 0);
  // This track names a file that is not created here, the counterpart to the sound written above.
  TAudioFile* midi = s.AudioFiles.Emplace(&s.AudioFiles);
  midi->FileName = "C:\\missing\\song.mid";
  midi->DeviceType = 9;

  // The tests reach the three sprites by position: Alpha is 0, Beta 1 and the unnamed one 2.
  // Adding a sprite or a frame in between shifts those indexes.
  int index = 0;
  // Pictures and kept sources.
  TSprite* a = s.AddSprite(index);
  a->Name = "Alpha";
  // Set to 1 so that versions 1 and 2, which do not store it, are seen to lose it: their expected
  // dump shows 0.
  a->MoveWhileHidden = 1;
  a->AddAppearanceRange(1, 50);
  a->AddAppearanceRange(60, 80);
  {
    TFrame* f = a->AddFrame();
    TBitmap p = Gradient(5, 4, 1);
    // The point 3, 2 is passed to SetPicture below as well. The gradient's red goes no higher than
    // 108 here, so a colour taken from any other pixel cannot be mistaken for this one.
    p.SetPixel(3, 2, RGB(250, 1, 1)); // a colour found nowhere else
    f->SetPicture(p, 1, 0, 3, 2);
    f->FileName = "C:\\pics\\alpha.bmp";
    f->Duration = 6;
    f->Kind = fkPicture;
  }
  {
    TFrame* f = a->AddFrame();
    TJPEGImage jpeg;
    // The frame gets its source from encoded bytes rather than from a bitmap, as a loaded photo
    // would.
    TMemoryStream bytes(JpegBytesOf(Gradient(9, 7, 2)));
    jpeg.LoadFromStream(&bytes);
    f->SetPictureSource(&jpeg, 0, 0, 0, 0);
    // The picture as the kept bytes decode, so that every version shows the same pixels.
    TJPEGImage again;
    // Decoding begins at the stream's current position, so the kept bytes are rewound first.
    f->SourceBytes.SetPosition(0);
    again.LoadFromStream(&f->SourceBytes);
    f->Image->Assign(again.Picture);
    f->RefreshDisplay();
    f->FileName = "photo.jpg";
    f->Kind = fkPicture;
  }
  {
    TFrame* f = a->AddFrame();
    // Seed 3 gives this GIF the gradients of seeds 3 and 4.
    f->SetPictureSource(std::make_unique<TGifFrameSource>(TwoImageGif(3)), 0, 0, 0, 0);
    f->FileName = "anim.gif";
    f->Kind = fkPicture;
  }
  {
    TFrame* f = a->AddFrame();
    // This is frame 3 of Alpha, the one the test without an AVI reader looks at. The first three
    // data bytes are its colour; the other five show that the whole block travels.
    auto avi = std::make_unique<vmtest::TFakeAviSource>();
    avi->Name = "clip.avi";
    avi->Data = {90, 160, 30, 1, 2, 3, 4, 5};
    f->SetPictureSource(std::move(avi), 0, 0, 0, 0);
    f->FileName = "clip.avi";
    f->Kind = fkPicture;
  }
  TMovingStepParams p;
  // One step of each kind. The parameter record is shared between passes, so a field that varies
  // by kind must be set in every pass or it would carry over from the step before.
  for (int32_t kind : {mkBounce, mkLinear, mkFixed, mkRandom, mkRain, mkStars}) {
    p.Kind = kind;
    p.X1 = 1.5 * kind;
    p.Y1 = 2.0;
    p.X2 = 100.0 + kind;
    p.Y2 = 80.25;
    // The bounce step alone gets -1 here, and the fixed step alone gets -1 stay steps and the
    // hidden flag below, so these special values are stored next to ordinary ones.
    p.StartX = kind == mkBounce ? -1.0 : 3.0;
    p.Angle = 20 + kind;
    p.StartSpeed = 2.5;
    p.FinishSpeed = 0.75;
    p.StartScaleX = 1.25;
    p.FinishScaleX = 0.5;
    p.StartScaleY = 2.0;
    p.FinishScaleY = 1.5;
    p.StaySteps = kind == mkFixed ? -1 : 4;
    p.ObjectCount = 3;
    p.Level = 55.5;
    p.DropAngle = 250;
    p.Hidden = kind == mkFixed ? 1 : 0;
    p.AppearanceDelay = 7;
    p.StartLevel = 90;
    p.FinishLevel = 80;
    a->Motion->AddStepWithParams(p, a);
  }
  // Steps[1] is the linear one, the second kind in the loop. Its extra fields differ from the
  // other steps, so a record read into the wrong step shows.
  a->Motion->Steps[1]->ExtraFlag = 1;
  a->Motion->Steps[1]->ExtraValues[9] = 77;
  a->Motion->RepeatCount = 3;
  a->Motion->SetPositionUnits(1);
  a->Motion->SetSpeedUnits(0);
  a->Motion->SetRelativeUnits(0);
  a->Motion->SetRelativeX(12);
  a->Motion->SetRelativeY(-4);
  a->Motion->SetStretchToScreen(1);
  a->Motion->SetProportionalStretch(1);

  // Text, 3D text and shapes.
  TSprite* b = s.AddSprite(index);
  b->Name = "Beta";
  b->AddAppearanceRange(2, 9);
  {
    TFrame* f = b->AddFrame();
    TBitmap pic = Gradient(6, 3, 4);
    f->SetPicture(pic, 1, 0, 0, 0);
    f->Kind = fkText;
    // The escaped bytes spell "été". As Beta's first frame is a text frame, this text is also the
    // name expected for Beta in versions that store no sprite names.
    f->Text = "Hello \xC3\xA9t\xC3\xA9";
    f->TextCharset = 1;
    f->TextColor = RGB(255, 0, 0);
    f->FontHeight = -13;
    f->FontName = "Times New Roman";
    f->FontPitch = 2;
    f->FontStyle = 5;
    f->TextBackColor = RGB(0, 0, 255);
    f->TextEffect = 2;
    f->ShadowWidth = 3;
    f->ShadowDirection = 4;
    f->ShadowColor = RGB(1, 1, 1);
    f->ExtrusionWidth = 5;
    f->ExtrusionAngle = 135;
    f->ExtrusionColor = RGB(2, 2, 2);
  }
  {
    TFrame* f = b->AddFrame();
    TBitmap pic = Gradient(8, 8, 5);
    f->SetPicture(pic, 0, 0, 0, 0);
    f->Kind = fkText3D;
    // Two different records are needed because version 12 keeps the first alone; equal ones would
    // hide which of them was read.
    f->Settings3D[0] = Settings3D("3D one", 1);
    f->Settings3D[1] = Settings3D("3D two", 2);
    f->Text = "3D one";
    f->Settings3DExtra = 7;
    f->Settings3DExtraFlag = 1;
    f->Settings3DSelector = 1;
  }
  // The kind also serves as picture seed and as blue part of two colours, so the three shape
  // frames differ in more than their type.
  for (int32_t kind : {fkRectangle, fkEllipse, fkLine}) {
    TFrame* f = b->AddFrame();
    TBitmap pic = Gradient(10, 6, kind);
    f->SetPicture(pic, 0, 0, 0, 0);
    f->Kind = kind;
    f->FillStyle = 1;
    f->FillColor1 = RGB(9, 9, kind);
    f->FillColor2 = RGB(8, 8, 8);
    f->BackColor = RGB(1, 2, kind);
    f->FillAngle = 30;
    f->BorderKind = 1;
    f->BorderWidth = 2;
    f->BorderColor1 = RGB(5, 5, 5);
    f->BorderColor2 = RGB(6, 6, 6);
    f->OutlineWidth = 1;
    f->OutlineColor = RGB(7, 7, 7);
    f->CornerRadius = 4;
    // Line ends are set on rectangles and ellipses too, since the dump prints them for each frame
    // whatever its kind.
    f->LineStart = {1, 2};
    f->LineEnd = {9, 5};
  }
  // A step with no parameters given, so default values are streamed as well.
  b->Motion->AddStep();

  // No name, no intervals: the name comes from the first frame's file.
  TSprite* c = s.AddSprite(index);
  c->Name = "";
  {
    TFrame* f = c->AddFrame();
    TBitmap pic = Gradient(3, 3, 6);
    f->SetPicture(pic, 0, 0, 0, 0);
    f->FileName = "C:\\pics\\sun.bmp";
    f->Kind = fkPicture;
  }
}

// ---- Dump --------------------------------------------------------------------------------

inline std::string PixelsOf(const vm::TBitmap& b)
{
  // Each pixel is mixed in by xor and then a multiplication, which wraps in 64 bits, so both the
  // colours and their order count. The mask drops the top byte and leaves the 24 colour bits. Size
  // is printed beside the hash, so a 2x3 picture never matches a 3x2 one.
  uint64_t h = 1469598103934665603ull;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) {
      h ^= b.Pixel(x, y) & 0xFFFFFF;
      h *= 1099511628211ull;
    }
  std::ostringstream o;
  o << b.Width() << "x" << b.Height() << "#" << std::hex << h;
  return o.str();
}

// The bar after each line keeps an empty list, "[]", apart from a list with one empty line, "[|]".
inline std::string ListOf(const vm::TStringList& l)
{
  std::string out = "[";
  for (const std::string& line : l.Lines)
    out += line + "|";
  return out + "]";
}

inline std::string FileContent(const std::string& path)
{
  try {
    vm::TMemoryStream m;
    m.LoadFromFile(path);
    std::ostringstream o;
    o << m.Size() << ":";
    for (uint8_t b : m.Bytes())
      o << int(b) << ",";
    return o.str();
  } catch (...) {
    return "<none>";
  }
}

// Accepts both kinds of slash, as the scenes mix Windows paths with temporary folders:
// "C:\pics\sun.bmp" gives "sun.bmp". A path without a slash comes back whole, and one ending in a
// slash gives an empty string.
inline std::string LastComponent(const std::string& path)
{
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Hashes the record in its serialized form, so a change in any stored byte changes the line,
// filler included. That is why Stored3D clears the filler first.
inline void Dump3D(std::ostream& o, vm::T3DTextSettingsRecord r)
{
  const vm::T3DTextSettingsBytes bytes = vm::WriteSettingsRecord(r);
  uint64_t h = 1469598103934665603ull;
  for (uint8_t b : bytes) {
    h ^= b;
    h *= 1099511628211ull;
  }
  // The caller goes on printing numbers to the same stream, so decimal output is restored after
  // the hash.
  o << std::hex << h << std::dec << ";";
}

// What a version keeps of a 3D settings record: no filler bytes; version 12 only the first
// record, with the first light on and the others on or off.
inline vm::T3DTextSettingsRecord Stored3D(vm::T3DTextSettingsRecord r, int v, int index)
{
  // Versions below 12 keep neither record and version 12 drops the second, so a
  // default-constructed record is expected there.
  if (v < 12 || (v == 12 && index == 1))
    return {};
  r.Filler513 = {};
  for (auto& l : r.Lights)
    l.Filler = {};
  if (v == 12) {
    r.Lights[0].Enabled = 1;
    // Any nonzero flag becomes 1, because version 12 keeps no more than on or off for these
    // lights.
    for (int i = 1; i < 3; ++i)
      r.Lights[i].Enabled = r.Lights[i].Enabled ? 1 : 0;
  }
  return r;
}

// Empty when the two dumps agree, else the first line that differs in each.
inline std::string FirstDifference(const std::string& actual, const std::string& expected)
{
  std::istringstream a(actual), e(expected);
  std::string la, le;
  for (int line = 1;; ++line) {
    // Both lines are read before anything is compared, which keeps the two texts in step. If one
    // dump ends earlier, the flags differ and its side of the message is an empty line.
    const bool ha = static_cast<bool>(std::getline(a, la));
    const bool he = static_cast<bool>(std::getline(e, le));
    if (!ha && !he)
      return "";
    if (ha != he || la != le)
      return "line " + std::to_string(line) + "\n  read:     " + la + "\n  expected: " + le;
  }
}

// Turns the motion into the bytes version v writes, so fields the version leaves out drop from
// both dumps without being listed here.
inline std::string MotionRecordOf(const vm::TMoving& m, int v)
{
  vm::SceneWriteVersion = v;
  vm::TMemoryStream out;
  m.WriteToStream(out);
  // Goes back to the current version, not to the value found on entry. Code that wants another
  // version must set it after a dump, as Save does.
  vm::SceneWriteVersion = vm::CurrentSceneVersion;
  std::ostringstream o;
  for (uint8_t b : out.Bytes())
    o << int(b) << ",";
  return o.str();
}

// Gives the name expected for a sprite stored without one. A picture frame gives its file name
// without folder and extension, "C:\pics\sun.bmp" becoming "sun"; a text or 3D text frame gives
// its text; a shape or a sprite without frames gives an empty name.
inline std::string DerivedName(const vm::TSprite& s)
{
  if (s.Frames().Count() == 0)
    return "";
  const vm::TFrame& f = *s.Frames()[0];
  if (f.Kind == vm::fkPicture || f.Kind == 0) {
    std::string n = LastComponent(f.FileName);
    // When there is no dot, rfind returns npos and substr keeps the whole name.
    return n.substr(0, n.rfind('.'));
  }
  return (f.Kind == vm::fkText || f.Kind == vm::fkText3D) ? f.Text : "";
}

// Every field of the scene, one per line. With expected set, fields that version v does not
// store show the value a freshly read scene has instead (fresh: a new scene's defaults).
inline std::string DumpScene(const vm::TVistamorScene_VM& s, int v, bool expected,
                             const vm::TVistamorScene_VM& fresh)
{
  using namespace vm;
  std::ostringstream o;
  const auto& d = expected ? fresh : s;
  // Chooses the scene a group of fields is printed from. For the scene read back, both branches
  // are that scene, so its real values appear; for the expected dump a field not stored comes from
  // fresh. A field wrongly read by an old version thus shows up as a difference.
  const auto pick = [&](bool stored) -> const TVistamorScene_VM& { return stored ? s : d; };
  // These fields bypass pick, so they are expected from every version.
  o << "interval " << s.TimerInterval << " steps " << s.StepsPerPass << " bg " << s.BackgroundKind
    << " " << s.BackgroundFile << " " << s.FillColor1 << " " << s.FillColor2 << " "
    << s.PicturePlacement << " " << PixelsOf(s.BackgroundPicture) << "\n";
  // The settings and about texts are expected from version 2 on; for version 1 the fresh scene's
  // texts stand in.
  const auto& t = pick(v > 1);
  o << "settings " << t.SettingsCaption << "/" << t.SettingsSpeedLabel << "/"
    << ListOf(t.SettingsMemo1) << "/" << t.SettingsSupportLabel << "/" << t.SettingsURL << "/"
    << ListOf(t.SettingsMemo2) << "/" << int(t.SettingsGoVisible) << int(t.SettingsAboutVisible)
    << "/" << t.SettingsFontName << "/" << t.SettingsFontSize << "\n";
  o << "about " << t.AboutCaption << "/" << ListOf(t.AboutMemo1) << "/" << t.AboutWWWLabel << "/"
    << t.AboutURL << "/" << ListOf(t.AboutMemo2) << "/" << int(t.AboutGoVisible) << "/"
    << t.AboutFontName << "/" << t.AboutFontSize << "\n";
  o << "showabout " << int(pick(v > 3).ShowAboutAfterClose) << "\n";
  o << "name " << pick(v > 4).AnimationName << "\n";
  o << "size " << pick(v > 5).Width << "x" << pick(v > 5).Height << "\n";
  // Expected from version 11 on; the look fields below follow from version 14 and the icons and
  // company texts from version 16.
  o << "repeat " << pick(v > 10).RepeatCount << " " << int(pick(v > 10).CloseAfterLastLoop) << "\n";
  const auto& r = pick(v > 13);
  o << "look " << int(r.ImportedTransparent) << " " << r.ImportedTransparentColor << " "
    << r.FillStyle << " " << r.BackColor << " " << r.FillAngle << " " << r.BorderKind << " "
    << r.BorderWidth << " " << r.BorderColor1 << " " << r.BorderColor2 << " " << r.OutlineWidth
    << " " << r.OutlineColor << " " << r.CornerRadius << "\n";
  const auto& x = pick(v >= 16);
  o << "vm " << x.SaverIcon.Empty() << x.InstallerIcon.Empty() << " " << x.Comments << "/"
    << x.CompanyName << "/" << x.LegalTrademarks << "\n";

  for (const auto& track : s.AudioFiles) {
    // What the track plays: a sound the scene carried is written out then.
    const std::string played = track->PlayFileName();
    // The folder is cut off the name so that the place a sound was written to does not matter,
    // while its content is still compared byte for byte.
    o << "track " << LastComponent(track->FileName) << " " << int(track->DeviceType) << " "
      << FileContent(played);
    for (const auto& range : track->Ranges)
      o << " " << range->StartStep << "-" << range->StopStep << ":" << int(range->StopEnabled);
    o << "\n";
  }

  for (const auto& sp : s.Sprites) {
    // Up to version 13 the names come from the first frame, so Alpha is expected as "alpha", from
    // alpha.bmp. From version 14 on the stored name counts, unless it is empty. The scene read
    // back prints its own name.
    const std::string name = (v > 13 && !sp->Name.empty()) ? sp->Name : DerivedName(*sp);
    o << "sprite " << (expected ? name : sp->Name) << " hide "
      << int(v > 2 || !expected ? sp->MoveWhileHidden : 0) << "\n";
    for (const auto& a : sp->Appearances())
      o << " interval " << a->StartStep << "-" << a->EndStep << "\n";
    o << " motion " << MotionRecordOf(*sp->Motion, v) << "\n";
    for (const auto& f : sp->Frames()) {
      // Sources are expected from version 15 on; for older versions the three source values are 0,
      // though the picture itself is still compared.
      const bool src = v > 14 || !expected;
      // Versions below 9 store the colour found at the transparent point.
      TColor colour = f->TransparentColor;
      const TPoint at = f->TransparentPoint;
      // The bounds check leaves the frame's own colour in place when the point lies outside the
      // picture. For Alpha's first frame the point (3, 2) gives the marked pixel, RGB(250, 1, 1).
      if (expected && v < 9 && at.X >= 0 && at.Y >= 0 && at.X < f->Image->Width() &&
          at.Y < f->Image->Height())
        colour = f->Image->Pixel(at.X, at.Y) & 0xFFFFFF;
      o << " frame src " << int(src ? f->HasSource : 0) << " " << (src ? f->SourceKind : 0) << " "
        << ((src && f->Source) ? f->Source->Kind() : 0) << " pic " << PixelsOf(*f->Image) << " wh "
        << f->Width << "x" << f->Height << " file " << f->FileName << " dur " << f->Duration
        << " tr " << int(f->Transparent) << " " << colour << "\n";
      TPoint point = f->TransparentPoint;
      // Below version 9 an opaque frame is expected back with its point at the origin.
      if (expected && v < 9 && !f->Transparent)
        point = {0, 0};
      o << "  kind " << f->Kind << " text " << f->Text << " " << int(f->TextCharset) << " "
        << f->TextColor << " " << f->FontHeight << " " << f->FontName << " " << int(f->FontPitch)
        << " " << int(f->FontStyle) << " " << f->TextBackColor << " " << f->TextEffect << " "
        << f->ShadowWidth << " " << f->ShadowDirection << " " << f->ShadowColor << " "
        << f->ExtrusionWidth << " " << f->ExtrusionAngle << " " << f->ExtrusionColor << " point "
        << point.X << "," << point.Y << "\n";
      o << "  3d ";
      for (int i = 0; i < 2; ++i)
        Dump3D(o, expected ? Stored3D(f->Settings3D[i], v, i) : f->Settings3D[i]);
      // From version 13 on, the extra 3D values and the shape fields are expected as they were
      // set.
      const bool late = v > 12 || !expected;
      o << " extra " << (late ? f->Settings3DExtra : 0) << " "
        << int(late ? f->Settings3DExtraFlag : 0) << " " << int(late ? f->Settings3DSelector : 0)
        << "\n";
      // A default frame supplies the shape values expected from versions that do not store them.
      TFrame none;
      const TFrame& g = late ? *f : none;
      o << "  shape " << g.FillStyle << " " << g.FillColor1 << " " << g.FillColor2 << " "
        << g.BackColor << " " << g.FillAngle << " " << g.BorderKind << " " << g.BorderWidth << " "
        << g.BorderColor1 << " " << g.BorderColor2 << " " << g.OutlineWidth << " " << g.OutlineColor
        << " " << g.CornerRadius << " " << g.LineStart.X << "," << g.LineStart.Y << " "
        << g.LineEnd.X << "," << g.LineEnd.Y << "\n";
    }
  }
  return o.str();
}

} // namespace vmtest
