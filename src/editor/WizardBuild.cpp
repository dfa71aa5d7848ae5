// The creation wizard's build from own pictures: random appearance, slideshow with transition
// effects, or bouncing pictures, run inside the progress dialog.

#include "controls/BitmapButton.h"
#include "dialogs/EffectsForm.h"
#include "editor/MainForm.h"
#include "editor/WizardFrm.h"
#include "engine/Frame.h"
#include "engine/Moving.h"
#include "engine/Random.h"
#include "engine/Scene.h"
#include "engine/codecs/Cancel.h"

#include <QCheckBox>
#include <QImage>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QWidget>
#include <unordered_map>

namespace vm {

namespace {

// The thumbnails are small: a list of many photographs must not hold them whole.
constexpr int ThumbnailSize = 64;

// One step with the values every step of the wizard shares.
TMovingStepParams WizardStep(int32_t kind)
{
  TMovingStepParams p;
  p.Kind = kind;
  p.Angle = 1;
  p.StartSpeed = p.FinishSpeed = 10.0;
  p.StartScaleX = p.FinishScaleX = p.StartScaleY = p.FinishScaleY = 1.0;
  p.ObjectCount = 1;
  p.Level = 50.0;
  p.DropAngle = 270;
  p.Hidden = 0;
  p.StartLevel = p.FinishLevel = 100;
  return p;
}

void SetArea(TMovingStepParams& p, double x1, double y1, double x2, double y2)
{
  p.X1 = x1;
  p.Y1 = y1;
  p.X2 = x2;
  p.Y2 = y2;
}

// Overwrites the duration of the frames the sprite holds at the time of the call, so it has to run
// after AddPicture has put them there.
void SetDurations(TSprite& sprite, int32_t duration)
{
  for (const auto& f : sprite.Frames())
    f->Duration = duration;
}

} // namespace

// The full picture lives only inside the try block, so each list entry keeps just the small copy.
// A file that fails to load, loads empty or throws gives an empty bitmap.
TBitmap PictureThumbnail(const std::string& fileName)
{
  TBitmap thumbnail;
  try {
    TBitmap picture;
    if (!LoadPictureFile(fileName, picture).Loaded || picture.Empty())
      return thumbnail;
    // The aspect ratio is dropped on purpose of the square cell: a 640 by 480 picture becomes 64
    // by 64, and StringsDrawGridDrawCell draws it into a square too.
    thumbnail.FromImage(picture.ToImage().scaled(ThumbnailSize, ThumbnailSize,
                                                 Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
  } catch (const std::exception&) {
    // A file that cannot be read is listed without a picture; the build reports it.
    thumbnail.Clear();
  }
  return thumbnail;
}

// Counts the colours the pixels use, then answers in one of two ways. A paletted picture gives its
// rarest used colour; any other picture gives the lowest colour value that was not met while
// counting.
TColor EffectBackgroundColor(const TBitmap& picture, const std::function<bool()>& cancelled)
{
  // Colours in the order they were first met, with their pixel counts.
  std::vector<std::pair<TColor, int64_t>> colours;
  // Maps a colour to its position in colours, which keeps the order of first meeting.
  std::unordered_map<TColor, std::size_t> where;
  const bool paletted = picture.PixelFormat() == pf8bit;
  const std::vector<TColor>& palette = picture.Palette();
  const QImage image = paletted ? QImage() : picture.ToImage();
  bool full = false;
  for (int y = 0; y < picture.Height() && !full; ++y) {
    // Polled once per row. A cancel only ends the counting, and a colour is still returned from
    // what was counted so far.
    if (cancelled && cancelled())
      break;
    const uint8_t* indices = paletted ? picture.ScanLine(y) : nullptr;
    const auto* line = paletted ? nullptr : reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < picture.Width(); ++x) {
      TColor c;
      if (paletted) {
        const uint8_t i = indices[x];
        // An index beyond the end of the palette is counted as colour 0 instead of reading past
        // the vector.
        c = i < palette.size() ? palette[i] : 0;
      } else {
        c = RGB(qRed(line[x]), qGreen(line[x]), qBlue(line[x]));
      }
      // For a known colour try_emplace keeps the stored position. For a new one it stores
      // colours.size(), the position the entry gets below; when the limit is reached the loop is
      // left before that position is used.
      const auto [it, added] = where.try_emplace(c, colours.size());
      if (added) {
        if (colours.size() >= static_cast<std::size_t>(MaxCountedColors)) {
          full = true;
          break;
        }
        colours.emplace_back(c, 0);
      }
      ++colours[it->second].second;
    }
  }
  if (paletted) {
    if (colours.empty())
      return 0;
    std::size_t rarest = 0;
    // The strict comparison lets the colour met first win a tie: counts of 500, 3 and 3 pick the
    // second colour.
    for (std::size_t i = 1; i < colours.size(); ++i)
      if (colours[i].second < colours[rarest].second)
        rarest = i;
    return colours[rarest].first;
  }
  TColor c = 0;
  // With 0, 1 and 2 met and 3 not met, this stops at 3. The map is finite, so the search ends.
  while (where.contains(c))
    ++c;
  return c;
}

// Only 0 is replaced by a draw; the added 1 keeps a draw of 0 from meaning "random" again. Other
// values, -1 for no effect among them, pass through. BuildAnimation calls this once per picture,
// so each picture gets its own draw.
int32_t SlideshowEffect(int32_t effectIndex)
{
  return effectIndex == 0 ? RandInt(9) + 1 : effectIndex;
}

std::unique_ptr<TVistamorScene_VM> TWizardFrm::NewScene()
{
  // The main window's area owns the scene, so that its message boxes never point at this
  // window once the scene is handed over.
  auto scene = std::make_unique<TVistamorScene_VM>(&Form);
  scene->TempFolder = Form.SoundDirectory;
  scene->NotifyWindow = this;
  // The scene only borrows the player, which the wizard owns, so the wizard's player must outlive
  // the scene's use of it.
  scene->MediaPlayer = MediaPlayer.get();
  scene->Width = PanelAnimation->width();
  scene->Height = PanelAnimation->height();
  return scene;
}

void TWizardFrm::AddPicture(TSprite& sprite, const std::string& fileName)
{
  sprite.AddFramesFromFile(fileName, 0, true, -1, -1, clWhite);
}

// The last index equals the maximum: five pictures report 0 to 4 out of 4. ProgressWindow is set
// only while Notebook1PageChanged runs the dialog.
void TWizardFrm::ReportProgress(int index)
{
  SendMessage(ProgressWindow, WM_JOBPROGRESS, index, Pictures.Count() - 1);
}

void TWizardFrm::BuildAnimation()
{
  TextsChanged = 1;
  SetNavigationEnabled(false);
  // The destructor turns navigation on again on every way out, the early returns and exceptions
  // included.
  struct TEnableAgain {
    TWizardFrm& W;
    ~TEnableAgain() { W.SetNavigationEnabled(true); }
  } enableAgain{*this};
  SceneFileName.clear();
  if (Pictures.Count() == 0)
    return;
  const TRecordingOff off;
  if (Scene)
    Scene->Stop();
  // The old scene has been stopped by now and is destroyed by this assignment, after the new one
  // has been made. With no pictures this point is not reached and the old scene stays.
  Scene = NewScene();
  TVistamorScene_VM& scene = *Scene;
  scene.SetBackground(false, 2, nullptr, 1, clBlack, clBlack, "");
  Form.StoreSettingsWindow(scene);
  Form.StoreAboutWindow(scene);
  const int count = Pictures.Count();

  // Random appearance puts all pictures into one sprite as frames; the other two ways make one
  // sprite per picture.
  if (RandomRadio->isChecked()) {
    int32_t index = 0;
    TSprite& sprite = *scene.AddSprite(index);
    TMovingStepParams p = WizardStep(mkRandom);
    SetArea(p, 0, 0, 80, 80);
    p.StaySteps = 39; // each position lasts 40 steps
    p.AppearanceDelay = 1;
    sprite.Motion->AddStepWithParams(p, &sprite);
    for (int i = 0; i < count; ++i) {
      AddPicture(sprite, Pictures[i]->FileName);
      ReportProgress(i);
      if (CancelRequested)
        break;
    }
    // Placed after the loop so that frames loaded before a cancel get their duration as well.
    SetDurations(sprite, 41);
    return;
  }

  if (SlideshowRadio->isChecked()) {
    TEffectsForm effects(this);
    effects.StepsPerFrameEdit->setValue(1);
    // First and last step of the current picture's interval. With transitions the ranges run 1 to
    // 50, 47 to 101, 98 to 152: k becomes 51 and then 102, and 4 is taken off for the overlap.
    int32_t k = 1, e = 50;
    for (int i = 0; i < count; ++i) {
      int32_t index = 0;
      TSprite& sprite = *scene.AddSprite(index);
      sprite.Motion->SetStretchToScreen(1);
      sprite.Motion->SetProportionalStretch(1);
      sprite.Motion->SetRelativeX(50);
      sprite.Motion->SetRelativeY(50);
      TMovingStepParams p = WizardStep(mkFixed);
      SetArea(p, 0, 0, 100, 100);
      p.StartX = p.StartY = 50;
      p.StaySteps = 100;
      p.AppearanceDelay = 80;
      sprite.Motion->AddStepWithParams(p, &sprite);
      AddPicture(sprite, Pictures[i]->FileName);
      // Runs before AddTransition, so it touches the picture's own frames and not the generated
      // ones.
      for (const auto& f : sprite.Frames())
        f->SetTransparent(0);
      const int32_t d = SlideshowEffect(EffectIndex);
      if (d > 0 && sprite.Frames().Count() > 0)
        AddTransition(sprite, effects, d);
      if (sprite.Frames().Count() > 0) {
        TFrame* picture = sprite.Frames()[0];
        picture->Duration = 500;
        // Frame 0 is the picture and the transition frames follow it, so picture, t1, t2 becomes
        // t1, t2, picture: the transition leads up to the picture.
        sprite.Frames().Move(0, sprite.Frames().Count() - 1);
      }
      // Each transition starts 4 steps before the previous picture's interval ends.
      if (d == -1 || k <= 4)
        sprite.AddAppearanceRange(k, e);
      else
        sprite.AddAppearanceRange(k - 4, e);
      k = e + 1;
      e = k + 50;
      ReportProgress(i);
      if (CancelRequested)
        break;
    }
    // k is one past the end of the last interval added, 51 after one picture and 102 after two, so
    // a cancelled build gets a pass that fits the pictures it has.
    scene.StepsPerPass = k;
    return;
  }

  for (int i = 0; i < count; ++i) {
    int32_t index = 0;
    TSprite& sprite = *scene.AddSprite(index);
    TMovingStepParams p = WizardStep(mkBounce);
    SetArea(p, 0, 0, 80, 80);
    p.StartX = -1.0; // a random side
    p.StartY = 0;
    p.Angle = 1 + RandInt(80);
    // A single draw feeds both speeds, so the picture starts and finishes at the same speed.
    p.StartSpeed = p.FinishSpeed = 1 + RandInt(20);
    p.StaySteps = 1;
    p.AppearanceDelay = 80;
    sprite.Motion->AddStepWithParams(p, &sprite);
    AddPicture(sprite, Pictures[i]->FileName);
    SetDurations(sprite, 20);
    ReportProgress(i);
    if (CancelRequested)
      break;
  }
}

// Makes the effect's frames from the sprite's first frame and moves them in behind it. The sprite
// must have a frame already. The effects form is shared by all pictures of the build, so the
// choices are set again for each one.
void TWizardFrm::AddTransition(TSprite& sprite, TEffectsForm& effects, int32_t effect)
{
  TFrame* picture = sprite.Frames()[0];
  TColor background = 0;
  if (picture->Image)
    background = EffectBackgroundColor(*picture->Image, [] { return CancelRequested != 0; });
  effects.BackgroundColorButton->SetButtonColor(background);
  if (effect == efBlind)
    effects.StripCount = 10;
  else if (effect == efFade)
    effects.StripCount = 1;
  effects.SourceFrame = picture;
  effects.NextFrame = nullptr;
  effects.BlendRadioGroup->Item(0)->setChecked(true);      // "Color"
  effects.DissolveRadioGroup->Item(0)->setChecked(true);   // "Background Color"
  effects.BlendInOutRadioGroup->Item(1)->setChecked(true); // "Appearance"
  effects.TransparencyCheckBox->setChecked(effect != efBlend);
  try {
    effects.GenerateEffectFrames(effect);
    // The effects object goes with the build: its frames move into the sprite, after the
    // picture's frame, in order.
    int at = 1;
    while (effects.GeneratedFrames.Count() > 0 && !CancelRequested) {
      std::unique_ptr<TFrame> f = effects.GeneratedFrames.Extract(0);
      f->Sprite = &sprite;
      sprite.Frames().Insert(at++, std::move(f));
    }
  } catch (const std::exception&) {
    // A transition that cannot be made leaves the picture without it.
  }
  // Also reached after an exception or a cancel. Frames left here would otherwise end up in the
  // next picture's transition, and the source pointer would outlast its use.
  effects.GeneratedFrames.Clear();
  effects.SourceFrame = nullptr;
}

} // namespace vm
