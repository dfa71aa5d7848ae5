/*
 * Drives the JPEG export dialog with clicks, keys and value changes, and checks its projected
 * size, preview, help and closing. Sample supplies the picture and EncodedSize encodes it apart
 * from the form, which gives the number the label must show. The form works its size out when
 * CalculateTimer runs out, so a test either waits for the Calculations counter or calls
 * CalculateTimerTimer itself. The control's position is not the quality: position 30 is encoded at
 * 71 and 76 at 25, their sum being 101.
 */
#include "output/JPEGExportFrm.h"

#include "dialogs/Modal_support.h"
#include "platform/Help.h"
#include "platform/SolidBitmap_support.h"
#include "platform/Streams.h"
#include "platform/WholeWindow_support.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <cstdlib>
#include <gtest/gtest.h>

namespace vm {
namespace {

// A picture with detail, so that the size depends on the quality.
TBitmap Sample()
{
  // Red and blue rise smoothly to 234 and 232, while the green product reaches 39 * 29 = 1131 and
  // wraps at 256, which makes the sharp edges that cost bytes.
  TBitmap b(40, 30, pf24bit);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x)
      b.SetPixel(x, y,
                 RGB(static_cast<uint8_t>(x * 6), static_cast<uint8_t>((x * y) % 256),
                     static_cast<uint8_t>(y * 8)));
  return b;
}

// Takes the encoder's quality, not the control's position, so callers convert first.
int64_t EncodedSize(const TBitmap& picture, int quality)
{
  TJPEGImage jpeg;
  jpeg.SetQuality(static_cast<t_jpeg_quality>(quality));
  jpeg.Picture.Assign(picture);
  TMemoryStream out;
  jpeg.SaveToStream(&out);
  return out.Size();
}

TEST(JPEGExportForm, ProjectedSizeGroupsThousands)
{
  struct Case {
    int64_t Bytes;
    const char* Text;
  };
  // Zero leaves the number out altogether, which is why the first text has two spaces in a row.
  for (const Case c :
       {Case{0, "Projected file size:  bytes"}, Case{999, "Projected file size: 999 bytes"},
        Case{1234, "Projected file size: 1,234 bytes"},
        Case{1234567, "Projected file size: 1,234,567 bytes"}})
    EXPECT_EQ(ProjectedSizeText(c.Bytes), c.Text);
}

// Five single steps of the track bar from 25 to 30 work the size out once, after the last one,
// at quality 71; unticking keeps the last size greyed and takes the preview away.
TEST(JPEGExportForm, SizeIsWorkedOutOnceAfterTheLastChange)
{
  // The form is given only a pointer, so the sample is declared first and outlives it.
  const TBitmap sample = Sample();
  TJPEGExportForm form;
  form.SampleImage = &sample;
  form.CalculateTimer.SetInterval(150);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  EXPECT_EQ(form.QualitySpin->value(), 25);
  EXPECT_FALSE(form.PreviewButton->isEnabled());
  EXPECT_FALSE(form.JPEGSizeLabel->isEnabled());
  QTest::mouseClick(form.CalculateSizeCheckBox, Qt::LeftButton);
  EXPECT_TRUE(form.JPEGSizeLabel->isEnabled());
  form.QualityTrackBar->setFocus();
  for (int i = 0; i < 5; ++i)
    QTest::keyClick(form.QualityTrackBar, Qt::Key_Right);
  EXPECT_EQ(form.QualitySpin->value(), 30);
  // Each step has to restart the wait, or the first one's 150 ms could run out on its own and add
  // a calculation.
  EXPECT_EQ(form.Calculations, 0);
  QTRY_COMPARE_WITH_TIMEOUT(form.Calculations, 1, 30000);
  // Twice the timer's interval, long enough for a second, unwanted calculation to show itself.
  QTest::qWait(300);
  EXPECT_EQ(form.Calculations, 1);
  const std::string size = ProjectedSizeText(EncodedSize(sample, 71));
  EXPECT_EQ(form.JPEGSizeLabel->text().toStdString(), size);
  EXPECT_TRUE(form.PreviewButton->isEnabled());
  // The spin moves the track bar.
  form.QualitySpin->setValue(76);
  EXPECT_EQ(form.QualityTrackBar->value(), 76);
  QTRY_COMPARE_WITH_TIMEOUT(form.Calculations, 2, 30000);
  EXPECT_EQ(form.JPEGSizeLabel->text().toStdString(), ProjectedSizeText(EncodedSize(sample, 25)));

  QTest::mouseClick(form.CalculateSizeCheckBox, Qt::LeftButton);
  EXPECT_FALSE(form.PreviewButton->isEnabled());
  EXPECT_FALSE(form.JPEGSizeLabel->isEnabled());
  EXPECT_EQ(form.JPEGSizeLabel->text().toStdString(), ProjectedSizeText(EncodedSize(sample, 25)));
  form.QualitySpin->setValue(40);
  // Well over the 150 ms interval: with the box unticked, a changed value must not start the
  // timer's work again.
  QTest::qWait(400);
  EXPECT_EQ(form.Calculations, 2);
}

TEST(JPEGExportForm, PreviewShowsThePictureAsTheFileWillShowIt)
{
  const TBitmap sample = Sample();
  TJPEGExportForm form;
  form.SampleImage = &sample;
  form.CalculateSizeCheckBox->setChecked(true);
  // Calling the handler directly gives the form its size at once, without showing it or waiting.
  form.CalculateTimerTimer();
  QString name;
  QSize picture;
  // The hook takes the place of running the preview, so nothing waits for a user. If no label is
  // found, the size stays invalid and the check below fails.
  form.RunPreview = [&](QDialog& preview) {
    name = preview.objectName();
    if (auto* image = preview.findChild<QLabel*>(QStringLiteral("Image")))
      picture = image->pixmap().size();
  };
  QTest::mouseClick(form.PreviewButton, Qt::LeftButton);
  EXPECT_EQ(name, QStringLiteral("PreviewForm"));
  EXPECT_EQ(picture, QSize(40, 30));
  // The encoder holds the decoded file, not the sample.
  EXPECT_EQ(form.Encoder->Picture.Width(), 40);
  int differ = 0;
  // One row is enough: at quality 76 the encoding changes some pixels, whereas an untouched copy
  // of the sample would give 0.
  for (int x = 0; x < 40; ++x)
    differ += form.Encoder->Picture.Pixel(x, 15) != sample.Pixel(x, 15);
  EXPECT_GT(differ, 0);
}

TEST(JPEGExportForm, WithoutSampleTheSizeControlsAreHiddenAndEscapeCloses)
{
  TJPEGExportForm form;
  std::vector<std::string> topics;
  Help::SetTopicOpener([&](const std::string& t) {
    topics.push_back(t);
    return true;
  });
  bool hidden = false;
  // Set up before exec, which doesn't return until the dialog closes. Visibility is read inside,
  // because in a closed dialog every control counts as invisible.
  vmtest::OnNextModal<TJPEGExportForm>([&](TJPEGExportForm& d) {
    hidden = !d.CalculateSizeCheckBox->isVisible() && !d.JPEGSizeLabel->isVisible();
    EXPECT_EQ(vmtest::CutCaptions(&d).join(QStringLiteral("; ")).toStdString(), "");
    QTest::mouseClick(d.HelpBtn, Qt::LeftButton);
    QTest::keyClick(&d, Qt::Key_Escape);
  });
  EXPECT_EQ(form.exec(), QDialog::Rejected);
  // The opener refers to the local topics list, so it is taken out before that list goes away.
  Help::SetTopicOpener({});
  EXPECT_TRUE(hidden);
  EXPECT_EQ(topics, std::vector<std::string>{"JPEGCompression"});
  EXPECT_EQ(form.windowTitle(), QStringLiteral("JPEG Export"));
}

// Under the virtual display: the dialog with its size worked out, kept as a screenshot; every
// caption whole and the window on the screen.
TEST(JPEGExportForm, ScreenshotWithTheProjectedSize)
{
  const char* artefacts = std::getenv("VM_SCREENSHOT_DIR");
  if (!artefacts || !*artefacts)
    GTEST_SKIP() << "only under the virtual display";
  const TBitmap sample = Sample();
  TJPEGExportForm form;
  form.SampleImage = &sample;
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  QTest::mouseClick(form.CalculateSizeCheckBox, Qt::LeftButton);
  form.CalculateTimerTimer();
  QTest::qWait(300);
  EXPECT_TRUE(vmtest::OnScreen(&form));
  EXPECT_EQ(vmtest::CutCaptions(&form).join(QStringLiteral("; ")).toStdString(), "");
  QDir().mkpath(QString::fromUtf8(artefacts));
  // Window 0 is the whole screen, so the picture also shows where the dialog stands.
  const QPixmap shot = form.screen()->grabWindow(0);
  ASSERT_TRUE(shot.save(QString::fromUtf8(artefacts) + "/jpeg-export.png"));
  EXPECT_TRUE(form.JPEGSizeLabel->text().startsWith(QStringLiteral("Projected file size: ")));
}

} // namespace
} // namespace vm
