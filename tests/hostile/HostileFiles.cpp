#include "HostileFiles.h"

#include "engine/AudioFile.h"
#include "engine/Frame.h"
#include "engine/MovingStep.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/codecs/GifFile.h"
#include "engine/codecs/JpgImg.h"
#include "engine/scenefile/SceneFile.h"
#include "engine/scenefile/SceneVersion.h"
#include "platform/Exceptions.h"
#include "platform/MediaPlayer.h"
#include "platform/MessageBox.h"
#include "platform/Streams.h"

#include <QDir>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <stdexcept>

namespace vmtest {
namespace {

void PutLE(std::vector<uint8_t>& out, uint32_t v, int bytes)
{
  for (int i = 0; i < bytes; ++i)
    out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

uint32_t GetLE32(const std::vector<uint8_t>& b, std::size_t at)
{
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

std::vector<uint8_t> BodyOf(vm::TVistamorScene_VM& scene)
{
  vm::SceneWriteVersion = vm::CurrentSceneVersion;
  vm::TMemoryStream body;
  scene.WriteBody(body);
  return body.TakeBytes();
}

// A packed scene stream of the current version around the given body bytes.
std::vector<uint8_t> PackedScene(const std::vector<uint8_t>& body)
{
  vm::TMemoryStream out;
  vm::TSceneWriteOptions options;
  options.Compress = 1;
  const vm::TSceneWriteResult r = vm::WriteSceneContainer(out, options, [&](vm::TStream& s) {
    s.WriteBuffer(body.data(), static_cast<int64_t>(body.size()));
  });
  if (r.Failed)
    throw std::runtime_error("the scene could not be packed");
  return out.TakeBytes();
}

// An 8-bit run-length BMP of 2048 x 2048 pixels whose only code is "end of picture": about
// as large as the BMP reader lets two bytes of data claim.
std::vector<uint8_t> EndOfPictureBmp()
{
  std::vector<uint8_t> b = {'B', 'M'};
  PutLE(b, 14 + 40 + 8 + 2, 4);
  PutLE(b, 0, 4);
  PutLE(b, 14 + 40 + 8, 4);
  PutLE(b, 40, 4);
  PutLE(b, 2048, 4);
  PutLE(b, 2048, 4);
  PutLE(b, 1, 2);
  PutLE(b, 8, 2);
  PutLE(b, 1, 4); // BI_RLE8
  PutLE(b, 2, 4);
  PutLE(b, 0, 4);
  PutLE(b, 0, 4);
  PutLE(b, 2, 4); // colours used
  PutLE(b, 0, 4);
  PutLE(b, 0x000000, 4);
  PutLE(b, 0xFFFFFF, 4);
  b.push_back(0);
  b.push_back(1);
  return b;
}

// 100 frames, each an RLE BMP that claims 4 million pixels and holds none.
std::vector<uint8_t> EndOfPictureScene()
{
  vm::TVistamorScene_VM scene;
  scene.Width = 64;
  scene.Height = 64;
  int32_t index = 0;
  vm::TSprite* sprite = scene.AddSprite(index);
  for (int i = 0; i < 100; ++i) {
    vm::TBitmap tiny(2, 1, vm::pf24bit);
    sprite->AddFrame()->SetPicture(tiny, 0, 0, -1, -1);
  }
  const std::vector<uint8_t> body = BodyOf(scene);
  // Every picture field is an int32 length followed by a BMP file of that length.
  const std::vector<uint8_t> rle = EndOfPictureBmp();
  std::vector<uint8_t> out;
  int replaced = 0;
  for (std::size_t i = 0; i < body.size();) {
    if (i + 10 <= body.size() && body[i + 4] == 'B' && body[i + 5] == 'M' &&
        GetLE32(body, i) == GetLE32(body, i + 6) && i + 4 + GetLE32(body, i) <= body.size()) {
      PutLE(out, static_cast<uint32_t>(rle.size()), 4);
      out.insert(out.end(), rle.begin(), rle.end());
      i += 4 + GetLE32(body, i);
      ++replaced;
    } else {
      out.push_back(body[i++]);
    }
  }
  if (replaced != 100)
    throw std::runtime_error("the frame pictures were not found in the body");
  return PackedScene(out);
}

// 500 sprites whose rain steps ask for 10,000 drops each.
std::vector<uint8_t> RainScene()
{
  vm::TVistamorScene_VM scene;
  scene.Width = 640;
  scene.Height = 480;
  for (int i = 0; i < 500; ++i) {
    int32_t index = 0;
    vm::TSprite* sprite = scene.AddSprite(index);
    vm::TBitmap dot(1, 1, vm::pf24bit);
    sprite->AddFrame()->SetPicture(dot, 0, 0, -1, -1);
    vm::TMovingStepParams rain;
    rain.Kind = vm::mkRain;
    rain.X2 = 640;
    rain.Y2 = 480;
    rain.ObjectCount = 1;
    sprite->Motion->AddStepWithParams(rain, sprite);
    // Only the stored count grows: this scene never makes the drops itself.
    sprite->Motion->Steps[0]->ObjectCount = 10000;
  }
  return PackedScene(BodyOf(scene));
}

// A string list of 10 million empty lines, packed.
std::vector<uint8_t> EmptyStringsScene()
{
  const std::string marker = "only-line-of-the-memo";
  vm::TVistamorScene_VM scene;
  scene.Width = 64;
  scene.Height = 64;
  scene.SettingsMemo1.Add(marker);
  const std::vector<uint8_t> body = BodyOf(scene);
  std::vector<uint8_t> record;
  PutLE(record, 1, 4);
  record.push_back(static_cast<uint8_t>(marker.size()));
  record.insert(record.end(), marker.begin(), marker.end());
  const auto at = std::search(body.begin(), body.end(), record.begin(), record.end());
  if (at == body.end())
    throw std::runtime_error("the memo was not found in the body");
  std::vector<uint8_t> out(body.begin(), at);
  const uint32_t count = 10'000'000;
  PutLE(out, count, 4);
  out.resize(out.size() + count, 0);
  out.insert(out.end(), at + static_cast<std::ptrdiff_t>(record.size()), body.end());
  return PackedScene(out);
}

// A GIF of frames that each cover w x h pixels with the data of a single pixel.
std::vector<uint8_t> EmptyFramesGif(int w, int h, int frames)
{
  std::vector<uint8_t> b = {'G', 'I', 'F', '8', '9', 'a'};
  PutLE(b, static_cast<uint32_t>(w), 2);
  PutLE(b, static_cast<uint32_t>(h), 2);
  b.insert(b.end(), {0x80, 0, 0});                // two-colour global table
  b.insert(b.end(), {0, 0, 0, 0xFF, 0xFF, 0xFF}); // black, white
  for (int i = 0; i < frames; ++i) {
    b.push_back(0x2C);
    PutLE(b, 0, 4);
    PutLE(b, static_cast<uint32_t>(w), 2);
    PutLE(b, static_cast<uint32_t>(h), 2);
    b.push_back(0);
    // Minimum code size 2: clear (4), one pixel (0) and end (5) in three bits each.
    b.insert(b.end(), {2, 2, 4 | 0 << 3 | (5 << 6 & 0xFF), 5 >> 2, 0});
  }
  b.push_back(0x3B);
  return b;
}

std::vector<uint8_t> ManyFramesGif()
{
  return EmptyFramesGif(256, 256, 20000);
}
std::vector<uint8_t> HugeFrameGif()
{
  return EmptyFramesGif(16384, 16384, 1);
}

// Three 1 x 1 frames on an 8,192 x 8,192 logical screen: valid, and composed at the screen's
// full size.
std::vector<uint8_t> LargeScreenGif()
{
  std::vector<uint8_t> b = EmptyFramesGif(1, 1, 3);
  b[6] = b[8] = 8192 & 0xFF;
  b[7] = b[9] = 8192 >> 8;
  return b;
}

// A small baseline JPEG whose frame header claims 13,000 x 13,000 pixels.
std::vector<uint8_t> HugeJpeg()
{
  vm::TJPEGImage jpeg;
  jpeg.Picture = vm::TBitmap(16, 16, vm::pf24bit);
  vm::TMemoryStream out;
  jpeg.SaveToStream(&out);
  std::vector<uint8_t> b = out.TakeBytes();
  for (std::size_t i = 0; i + 9 < b.size(); ++i)
    if (b[i] == 0xFF && b[i + 1] == 0xC0) {
      // Marker, length, precision, then height and width, big-endian.
      b[i + 5] = b[i + 7] = 13000 >> 8;
      b[i + 6] = b[i + 8] = 13000 & 0xFF;
      return b;
    }
  throw std::runtime_error("no baseline frame header");
}

// A 12 KB wave file of 8-bit mono samples at one sample a second: 12,000 seconds that any
// converter to the output's rate blows up 44,100 times.
std::vector<uint8_t> LowRateWav()
{
  constexpr uint32_t samples = 12000;
  std::vector<uint8_t> b = {'R', 'I', 'F', 'F'};
  PutLE(b, 4 + 8 + 16 + 8 + samples, 4);
  b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  PutLE(b, 16, 4);
  PutLE(b, 1, 2); // PCM
  PutLE(b, 1, 2); // mono
  PutLE(b, 1, 4); // 1 Hz
  PutLE(b, 1, 4); // bytes a second
  PutLE(b, 1, 2); // block
  PutLE(b, 8, 2); // bits
  b.insert(b.end(), {'d', 'a', 't', 'a'});
  PutLE(b, samples, 4);
  for (uint32_t i = 0; i < samples; ++i)
    b.push_back(static_cast<uint8_t>(i * 7));
  return b;
}

// A 2 KB four-channel module whose one pattern, played 128 times at the slowest speed and
// tempo, lasts five and a half hours.
std::vector<uint8_t> LongSong()
{
  std::vector<uint8_t> b(20, 0); // title
  for (int s = 0; s < 31; ++s) {
    std::vector<uint8_t> sample(30, 0);
    if (s == 0) {
      sample[23] = 16; // length in words, big-endian
      sample[25] = 64; // volume
      sample[29] = 16; // the whole sample repeats
    }
    b.insert(b.end(), sample.begin(), sample.end());
  }
  b.push_back(128); // orders played
  b.push_back(127);
  b.insert(b.end(), 128, 0); // every order plays pattern 0
  b.insert(b.end(), {'M', '.', 'K', '.'});
  std::vector<uint8_t> pattern(64 * 4 * 4, 0);
  // Row 0: speed 31 ticks a row, tempo 32, and a note of sample 1.
  const uint8_t row0[16] = {0x00, 0x00, 0x0F, 31,   0x00, 0x00, 0x0F, 32,
                            0x01, 0xAC, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00};
  std::copy(std::begin(row0), std::end(row0), pattern.begin());
  b.insert(b.end(), pattern.begin(), pattern.end());
  for (int i = 0; i < 32; ++i)
    b.push_back(i < 16 ? 0x60 : 0xA0);
  return b;
}

// A scene with one audio track, its sound marked with the given device type.
std::vector<uint8_t> SceneWithSound(const std::vector<uint8_t>& sound, uint8_t device)
{
  QTemporaryDir dir;
  const std::string path = dir.path().toStdString() + "/track.wav";
  vm::TMemoryStream(sound).SaveToFile(path);
  vm::TVistamorScene_VM scene;
  scene.Width = 64;
  scene.Height = 64;
  vm::TAudioFile* track = scene.AddAudioFile();
  track->FileName = path;
  track->DeviceType = device;
  return PackedScene(BodyOf(scene));
}

// 3,000 tracks of one name, each with its own few bytes.
std::vector<uint8_t> ManyTracksScene()
{
  QTemporaryDir dir;
  vm::TVistamorScene_VM scene;
  scene.Width = 64;
  scene.Height = 64;
  for (uint32_t i = 0; i < 3000; ++i) {
    const std::string folder = dir.path().toStdString() + "/" + std::to_string(i);
    QDir().mkpath(QString::fromStdString(folder));
    std::vector<uint8_t> sound = {'R', 'I', 'F', 'F'};
    PutLE(sound, i, 4);
    vm::TMemoryStream(sound).SaveToFile(folder + "/bell.wav");
    vm::TAudioFile* track = scene.AddAudioFile();
    track->FileName = folder + "/bell.wav";
    track->DeviceType = vm::dtWaveAudio;
  }
  return PackedScene(BodyOf(scene));
}

std::vector<uint8_t> LowRateSoundScene()
{
  return SceneWithSound(LowRateWav(), vm::dtAVIVideo);
}

std::vector<uint8_t> LongSongScene()
{
  return SceneWithSound(LongSong(), vm::dtWaveAudio);
}

// A scene with one line frame drawn again from its points when read.
std::vector<uint8_t> LineScene(vm::TPoint start, vm::TPoint end)
{
  vm::TVistamorScene_VM scene;
  scene.Width = 64;
  scene.Height = 64;
  int32_t index = 0;
  vm::TSprite* sprite = scene.AddSprite(index);
  vm::TFrame* frame = sprite->AddFrame();
  vm::TBitmap dot(2, 2, vm::pf24bit);
  frame->SetPicture(dot, 0, 0, -1, -1);
  frame->Kind = vm::fkLine;
  frame->LineStart = start;
  frame->LineEnd = end;
  frame->OutlineWidth = 1;
  frame->KeepData = 0; // the picture is left out, as for the shapes drawn from their values
  return PackedScene(BodyOf(scene));
}

std::vector<uint8_t> LargeLineScene()
{
  return LineScene({0, 0}, {15000, 15000});
}

std::vector<uint8_t> FarLineScene()
{
  return LineScene({INT32_MIN, 0}, {INT32_MAX, 0});
}

// A scene with rectangle or ellipse frames of the largest size a picture may have, drawn
// again from their values when read.
std::vector<uint8_t> ShapeScene(int32_t kind, int count)
{
  vm::TVistamorScene_VM scene;
  scene.Width = 64;
  scene.Height = 64;
  int32_t index = 0;
  vm::TSprite* sprite = scene.AddSprite(index);
  for (int i = 0; i < count; ++i) {
    vm::TFrame* frame = sprite->AddFrame();
    vm::TBitmap dot(2, 2, vm::pf24bit);
    frame->SetPicture(dot, 0, 0, -1, -1);
    frame->Kind = kind;
    frame->Width = 8192;
    frame->Height = 8192;
    frame->FillStyle = 0;
    frame->FillAngle = 30;
    frame->BorderKind = 1;
    frame->BorderWidth = 40;
    frame->OutlineWidth = 3;
    frame->CornerRadius = 500;
    frame->KeepData = 0;
  }
  return PackedScene(BodyOf(scene));
}

std::vector<uint8_t> LargeEllipseScene()
{
  return ShapeScene(vm::fkEllipse, 1);
}

std::vector<uint8_t> SixteenLargeRectanglesScene()
{
  return ShapeScene(vm::fkRectangle, 16);
}

// A flat, arithmetic-coded progressive grey JPEG of 8192 x 8192 pixels whose every
// coefficient comes in its own scan, refined bit by bit: 704 valid scans in a few kilobytes,
// each of which the decoder takes over the whole picture.
std::vector<uint8_t> ManyScansJpeg()
{
  constexpr int side = 8192;
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr err{};
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &out, &size);
  cinfo.image_width = side;
  cinfo.image_height = side;
  cinfo.input_components = 1;
  cinfo.in_color_space = JCS_GRAYSCALE;
  jpeg_set_defaults(&cinfo);
  cinfo.arith_code = TRUE;
  std::vector<jpeg_scan_info> scans;
  constexpr int lowest = 10; // the deepest point transform the encoder allows
  for (int k = 0; k < 64; ++k) {
    scans.push_back({1, {0, 0, 0, 0}, k, k, 0, lowest});
    for (int bit = lowest; bit > 0; --bit)
      scans.push_back({1, {0, 0, 0, 0}, k, k, bit, bit - 1});
  }
  cinfo.scan_info = scans.data();
  cinfo.num_scans = static_cast<int>(scans.size());
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<JSAMPLE> row(side);
  while (cinfo.next_scanline < cinfo.image_height) {
    std::fill(row.begin(), row.end(), JSAMPLE{128});
    JSAMPROW rows[] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  std::vector<uint8_t> bytes(out, out + size);
  jpeg_destroy_compress(&cinfo);
  std::free(out);
  return bytes;
}

// 1,500 one-pixel sprites, each stretched over the whole of an 8192 x 8192 scene.
std::vector<uint8_t> StretchedSpritesScene()
{
  vm::TVistamorScene_VM scene;
  scene.Width = 8192;
  scene.Height = 8192;
  for (int i = 0; i < 1500; ++i) {
    int32_t index = 0;
    vm::TSprite* sprite = scene.AddSprite(index);
    vm::TBitmap dot(1, 1, vm::pf24bit);
    sprite->AddFrame()->SetPicture(dot, 0, 0, -1, -1);
    vm::TMovingStepParams fixed;
    fixed.Kind = vm::mkFixed;
    fixed.X1 = fixed.X2 = fixed.StartX = 0;
    fixed.Y1 = fixed.Y2 = fixed.StartY = 0;
    fixed.StaySteps = -1;
    fixed.StartScaleX = fixed.FinishScaleX = 8192;
    fixed.StartScaleY = fixed.FinishScaleY = 8192;
    sprite->Motion->AddStepWithParams(fixed, sprite);
  }
  return PackedScene(BodyOf(scene));
}

// A small sprite moving over 511 still ones stretched over the whole of a 1024 x 1024 scene:
// a first step of 2^29 pixels, within what a step may draw. Later steps draw the still ones
// again only where the small one was and goes.
std::vector<uint8_t> StillStretchedUnderAMoverScene()
{
  vm::TVistamorScene_VM scene;
  scene.Width = 1024;
  scene.Height = 1024;
  const auto add = [&](const vm::TMovingStepParams& step) {
    int32_t index = 0;
    vm::TSprite* sprite = scene.AddSprite(index);
    vm::TBitmap dot(2, 2, vm::pf24bit);
    sprite->AddFrame()->SetPicture(dot, 1, vm::clWhite, -1, -1);
    sprite->Motion->PositionUnits = 1;
    sprite->Motion->SpeedUnits = 1;
    sprite->Motion->AddStepWithParams(step, sprite);
  };
  for (int i = 0; i < 511; ++i) {
    vm::TMovingStepParams fixed;
    fixed.Kind = vm::mkFixed;
    fixed.StaySteps = -1;
    fixed.StartScaleX = fixed.FinishScaleX = 512;
    fixed.StartScaleY = fixed.FinishScaleY = 512;
    add(fixed);
  }
  vm::TMovingStepParams linear;
  linear.Kind = vm::mkLinear;
  linear.X1 = linear.StartX = 0;
  linear.X2 = 1000;
  linear.Y1 = linear.Y2 = linear.StartY = 500;
  linear.StartSpeed = linear.FinishSpeed = 5;
  add(linear);
  return PackedScene(BodyOf(scene));
}

std::string LoadScene(vm::TStream& in)
{
  vm::TRecordingMessageBox boxes;
  vm::TScopedMessageBoxHandler handler(&boxes);
  vm::TMediaPlayer player;
  vm::TVistamorScene_VM scene;
  scene.MediaPlayer = &player; // as in the builder, which plays the scene's tracks
  scene.LoadFromStream(in);
  if (scene.Failed)
    return "refused: " + (boxes.Shown.empty() ? scene.ErrorText : boxes.Shown.back().Text);
  // A few steps drawn, as the player would.
  if (int64_t{scene.Width} * scene.Height > 0 && int64_t{scene.Width} * scene.Height <= 1 << 22) {
    vm::TBitmap output(scene.Width, scene.Height, vm::pf32bit);
    scene.OutputBitmap = &output;
    for (int i = 0; i < 3; ++i)
      scene.TimerTick(nullptr);
  }
  return "loaded";
}

std::string LoadGif(vm::TStream& in)
{
  vm::TGifFile gif;
  gif.LoadFromStream(in);
  vm::TBitmap picture;
  for (int i = 1; i <= gif.FrameCount(); ++i)
    gif.DrawFrame(i, picture);
  return "loaded";
}

std::string LoadSound(const std::string& path, int device)
{
  vm::TMediaPlayer player;
  player.SetDeviceType(device);
  player.SetFileName(path);
  if (!player.Open() || !player.Play())
    return "refused: media error " + std::to_string(player.Error());
  player.Close();
  return "loaded";
}

std::string LoadJpeg(vm::TStream& in)
{
  vm::TJPEGImage jpeg;
  jpeg.LoadFromStream(&in);
  return "loaded";
}

} // namespace

const std::vector<THostileCase>& HostileCases()
{
  static const std::vector<THostileCase> cases = {
      {"rle_end_of_picture.vmd", EndOfPictureScene},
      {"rain_500x10000.vmd", RainScene, true},
      {"ten_million_empty_strings.vmd", EmptyStringsScene},
      {"20000_frames_256x256.gif", ManyFramesGif},
      {"frame_16384x16384.gif", HugeFrameGif},
      {"screen_8192x8192.gif", LargeScreenGif, true},
      {"claims_13000x13000.jpg", HugeJpeg},
      {"704_scans.jpg", ManyScansJpeg},
      {"rate_1hz.wav", LowRateWav, false, vm::dtWaveAudio},
      {"rate_1hz_as_avi_sound.wav", LowRateWav, true, vm::dtAVIVideo},
      {"song_of_five_hours.mod", LongSong, true, vm::dtWaveAudio},
      {"sound_rate_1hz_as_avi.vmd", LowRateSoundScene, true},
      {"song_of_five_hours.vmd", LongSongScene, true},
      {"3000_tracks_one_name.vmd", ManyTracksScene, true},
      {"1500_sprites_stretched_8192x8192.vmd", StretchedSpritesScene},
      {"511_still_stretched_under_a_mover_1024x1024.vmd", StillStretchedUnderAMoverScene, true},
      {"line_15000x15000.vmd", LargeLineScene},
      {"line_across_32_bits.vmd", FarLineScene},
      {"ellipse_8192x8192.vmd", LargeEllipseScene, true},
      {"16_rectangles_8192x8192.vmd", SixteenLargeRectanglesScene},
  };
  return cases;
}

std::string LoadHostileFile(const std::string& path)
{
  try {
    vm::TMemoryStream in;
    in.LoadFromFile(path);
    const std::string ext = path.substr(path.rfind('.') + 1);
    const std::string name = path.substr(path.rfind('/') + 1);
    try {
      for (const THostileCase& c : HostileCases())
        if (c.FileName == name && c.SoundDevice != 0)
          return LoadSound(path, c.SoundDevice);
      if (ext == "vmd")
        return LoadScene(in);
      if (ext == "gif")
        return LoadGif(in);
      return LoadJpeg(in);
    } catch (const vm::Exception& e) {
      return std::string("refused: ") + e.what();
    }
  } catch (const std::bad_alloc&) {
    return "bad_alloc";
  } catch (const std::exception& e) {
    return std::string("exception: ") + e.what();
  }
}

} // namespace vmtest
