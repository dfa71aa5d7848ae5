#include "engine/FrameSource.h"

#include "SceneFixtures_support.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"

#include <gtest/gtest.h>

using namespace vm;
using namespace vmtest;

TEST(FrameSource, GifOfOneImageIsTimedLikeAPlainFrame)
{
  // A GIF that never loops must not hold its sprite: its frame is shown for its duration.
  for (const bool comment : {false, true}) {
    SCOPED_TRACE(comment ? "one image and a comment" : "one image");
    TVistamorScene scene;
    int32_t index = 0;
    TSprite* s = scene.AddSprite(index);
    auto gif = std::make_unique<TGifFile>();
    TBitmap red = Solid(4, 4, clRed);
    gif->AddGraphic(red);
    if (comment) {
      TStringList lines;
      lines.Add("made here");
      gif->SetComment(lines); // an image-less frame: two frames, still one image
    }
    TFrame* f = s->AddFrame();
    f->SetPictureSource(std::make_unique<TGifFrameSource>(std::move(gif)), 0, 0, 0, 0);
    f->Duration = 3;
    TBitmap blue = Solid(4, 4, clBlue);
    s->AddFrame()->SetPicture(blue, 0, 0, 0, 0);

    std::vector<int> shown;
    for (int i = 0; i < 4; ++i) {
      f->AdvanceSource(-1);
      EXPECT_FALSE(f->ImageChanged);
      EXPECT_FALSE(s->NextFrame());
      shown.push_back(s->GetCurrentFrame());
    }
    EXPECT_EQ(shown, (std::vector<int>{0, 0, 1, 1}));
  }
}
