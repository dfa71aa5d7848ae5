/*
 * Drives the AVI compression dialog through its widgets and checks which settings each encoder
 * leaves enabled and what the result then holds.
 */
#include "platform/widgets/QtAviSaveOptions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSlider>
#include <QSpinBox>
#include <gtest/gtest.h>

using namespace vm;

TEST(AviCompressDialog, ListsEncodersAndEnablesTheirSettings)
{
  TAviSaveOptionsRequest request;
  request.Encoders = AviAvailableEncoders();
  TAVICompressOptions start;
  start.Handler = MakeFourCC('M', 'J', 'P', 'G');
  // The spin box below must show 50 for this 5000, so the dialog divides the stored quality by
  // 100.
  start.Quality = 5000;
  TAviCompressDialog d(nullptr, request, start);
  ASSERT_EQ(d.EncoderBox->count(), 6);
  EXPECT_EQ(d.EncoderBox->currentText(), "Motion JPEG");
  EXPECT_EQ(d.QualitySpin->value(), 50);
  EXPECT_TRUE(d.QualitySlider->isEnabled());
  EXPECT_FALSE(d.KeyFrameSpin->isEnabled()); // until the box is ticked

  d.EncoderBox->setCurrentText("Cinepak Codec");
  EXPECT_FALSE(d.QualitySlider->isEnabled());
  // The tick comes first because the interval box is disabled without it; the interval of 10 then
  // reaches the result together with its flag.
  d.KeyFrameCheck->setChecked(true);
  d.KeyFrameSpin->setValue(10);
  const TAVICompressOptions o = d.Result();
  EXPECT_EQ(o.Handler, MakeFourCC('c', 'v', 'i', 'd'));
  EXPECT_EQ(o.KeyFrameEvery, 10u);
  EXPECT_NE(o.Flags & AVICOMPRESSF_KEYFRAMES, 0u);

  d.EncoderBox->setCurrentIndex(0); // uncompressed: nothing to set
  EXPECT_FALSE(d.KeyFrameCheck->isEnabled());
  EXPECT_FALSE(d.QualitySpin->isEnabled());
}
