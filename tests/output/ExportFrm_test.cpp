/*
 * Drives a TExportFrm the way a user and its host would, through clicks, handlers and public
 * fields, and checks the resulting image list, captions, message boxes and written files. The
 * fixture gives each test a new form over a fake host, a fake display, a recording message box and
 * a temporary folder. Modal dialogs block the call that opens them, so a test leaves its answer
 * with OnNextModal, or in one of the form's callbacks, before making that call. The global
 * CancelRequested flag is what stops a conversion, and it outlives a job, so both the fixture and
 * several tests set it on purpose.
 */
#include "output/ExportFrm.h"

#include "controls/MsgDialog.h"
#include "dialogs/FramesIntervalForm.h"
#include "dialogs/Modal_support.h"
#include "dialogs/StretchForm.h"

#include "engine/Frame.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/codecs/AviAccess.h"
#include "engine/codecs/Cancel.h"
#include "engine/codecs/GifFile.h"
#include "engine/codecs/JpgImg.h"
#include "output/JPEGExportFrm.h"
#include "output/ProgressFrm.h"
#include "output/RawAvi_support.h"
#include "platform/Avi_support.h"
#include "platform/Display.h"
#include "platform/Help.h"
#include "platform/MessageBox.h"
#include "platform/SolidBitmap_support.h"
#include "platform/Streams.h"
#include "platform/WholeWindow_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <gtest/gtest.h>

namespace vm {
namespace {

// Answers the form from plain public fields, so a test sets what the form will read and afterwards
// sees what the form stored. Scene is borrowed: it points at a scene local to the test body, which
// is gone before TearDown destroys the form.
class TFakeHost : public IExportHost {
public:
  TVistamorScene* ExportScene() override { return Scene; }
  int32_t TypeOfResize() const override { return Resize; }
  void SetTypeOfResize(int32_t value) override { Resize = value; }
  bool ShowCursorCoordinates() const override { return Coordinates; }
  bool NeverAskAboutColors() const override { return NeverAsk; }
  void SetNeverAskAboutColors(bool value) override { NeverAsk = value; }
  std::string PicturesDirectory() const override { return Folder; }
  void SetPicturesDirectory(const std::string& folder) override { Folder = folder; }
  HWND NotifyWindow() override { return nullptr; }
  int32_t JpegCompression() const override { return Compression; }
  void SetJpegCompression(int32_t value) override { Compression = value; }
  TVistamorScene* Scene = nullptr;
  int32_t Compression = 25;
  // Any value other than 0 shows a change here, because 0 is what the stretch dialog's
  // AntiAliasRadio leaves behind.
  int32_t Resize = 1;
  bool Coordinates = false;
  bool NeverAsk = false;
  std::string Folder;
};

// The form keeps a pointer to Host, and the display and message box hooks are global pointers to
// members of this fixture. The form therefore has to be built after the hooks are set and
// destroyed before they are cleared.
class ExportFrmTest : public testing::Test {
protected:
  void SetUp() override
  {
    Display::SetForTests(&DisplayInfo);
    SetMessageBoxHandler(&Boxes);
    // The flag is global and would otherwise carry a cancel from one test into the next.
    CancelRequested = 0;
    Form = std::make_unique<TExportFrm>(&Host);
    Form->resize(640, 480);
    // Conversions run in the progress dialog, modally, their job starting at once.
    Form->RunProgressDialog = [](TProgressFrm& d) {
      d.Timer1.SetInterval(1);
      // exec returns once the dialog has closed, so when a conversion call comes back to the test
      // its job has either finished or been stopped, and the images can be checked straight away.
      d.exec();
    };
  }
  void TearDown() override
  {
    // Goes first, while the display and message box that its destruction might still reach are in
    // place. The pointers cleared below refer to members that die with the fixture.
    Form.reset();
    SetMessageBoxHandler(nullptr);
    Display::SetForTests(nullptr);
    CancelRequested = 0;
  }
  std::string Path(const std::string& name) const { return Dir.path().toStdString() + "/" + name; }
  // Puts a copy of the picture straight into the list, past the form's own loading, so selection,
  // labels and buttons do not follow by themselves. Tests that depend on them call SelectRow
  // afterwards.
  void Add(const TBitmap& b)
  {
    auto item = std::make_unique<TSetOfBitmapsItem>();
    item->Bitmap->Assign(b);
    Form->Images.Add(std::move(item));
  }
  // Three images told apart by their colour.
  void AddThree()
  {
    for (TColor c : {clRed, clLime, clBlue})
      Add(SolidBitmap(8, 6, c));
    Form->SelectRow(0);
  }
  // Reads the list as one colour per image, taken from the top left pixel. This identifies an
  // image only while the pictures in a test have different colours in that corner.
  std::vector<TColor> Order() const
  {
    std::vector<TColor> out;
    for (const auto& item : Form->Images)
      out.push_back(item->Bitmap->Pixel(0, 0));
    return out;
  }
  // The text shown last, or an empty string when no box came up, so it can be streamed into a
  // failure message without a check.
  std::string LastBox() const { return Boxes.Shown.empty() ? "" : Boxes.Shown.back().Text; }

  TDisplayInfo DisplayInfo;
  TRecordingMessageBox Boxes;
  TFakeHost Host;
  QTemporaryDir Dir;
  std::unique_ptr<TExportFrm> Form;
};

// ---- Adding from files -----------------------------------------------------------------------

// A GIF whose first image is 1 pixel wide (its delay has nowhere to go), later images with their
// own colour tables, comments, a 1-row image whose delay joins the image before it, and two
// transparent images: one whose key colour occurs in it, one whose key colour does not.
// At its least size every caption of each page is whole, and the first showing puts the window
// at the bottom right inside the screen's available area, also when it is asked to be larger.
TEST_F(ExportFrmTest, OpensWholeAtTheBottomRightOfTheScreen)
{
  const QRect area = AvailableArea(Form.get());
  EXPECT_GE(Form->minimumWidth(), 420);
  EXPECT_GE(Form->minimumHeight(), 320);
  // The least size is the hardest case for the captions, so they are checked there and not at the
  // fixture's 640 x 480.
  Form->resize(Form->minimumSize());
  Form->show();
  QTest::qWait(20);
  EXPECT_TRUE(vmtest::OnScreen(Form.get()));
  EXPECT_EQ(Form->frameGeometry().bottomRight(), area.bottomRight());
  for (int page = 0; page < Form->PageControl->count(); ++page) {
    // Pages are looked at one by one, each made current first and given a turn of the event loop
    // to lay itself out before its captions are measured.
    Form->PageControl->setCurrentIndex(page);
    QTest::qWait(1);
    EXPECT_EQ(vmtest::CutCaptions(Form.get()).join(QStringLiteral("; ")).toStdString(), "")
        << "page " << page;
  }
  Form->hide();
  // Clearing Placed makes the next show count as the first one again, so the placement runs a
  // second time, now for a window asked to be 100 pixels wider and higher than the available area.
  Form->Placed = false;
  Form->resize(area.size() + QSize(100, 100));
  Form->show();
  QTest::qWait(20);
  EXPECT_TRUE(vmtest::OnScreen(Form.get()));
}

// Four frames go into the file and two images come out. The 1 pixel wide frame is dropped together
// with its delay of 40, and the 1 row frame disappears into the image before it, leaving only its
// delay behind.
TEST_F(ExportFrmTest, GifImagesTakeTheirDelaysTransparencyCommentsAndPaletteChoice)
{
  const std::string path = Path("anim.gif");
  {
    TGifFile gif;
    gif.LocalPalettes = true;
    TBitmap thin = SolidBitmap(1, 10, clRed);
    gif.AddGraphic(thin);
    TBitmap two = SolidBitmap(12, 10, clRed);
    // This single blue pixel is what makes the key colour set below occur in the picture, so the
    // image stays transparent after loading.
    two.SetPixel(3, 3, clBlue);
    gif.AddGraphic(two);
    TBitmap tall = SolidBitmap(12, 12, clLime);
    tall.SetPixel(1, 1, clRed);
    gif.AddGraphic(tall);
    TBitmap row = SolidBitmap(12, 1, clBlue);
    gif.AddGraphic(row);
    // Delays are in hundredths of a second, the unit the form's Delay uses too: a Delay of 125 is
    // shown as 1.25 sec.
    gif.Frames[0]->SetDelay(40);
    gif.Frames[1]->SetDelay(7);
    gif.Frames[1]->SetTransparent(true);
    gif.Frames[1]->SetTransparentColor(clBlue); // present
    gif.Frames[1]->SetDisposal(2);
    gif.Frames[1]->Left = 3;
    gif.Frames[1]->Top = 4;
    gif.Frames[2]->SetDelay(12);
    gif.Frames[2]->SetTransparent(true);
    gif.Frames[2]->SetTransparentIndex(3); // an unused entry: black is not in the picture
    gif.Frames[2]->Interlaced = true;
    gif.Frames[2]->UpdateFlags();
    gif.Frames[3]->SetDelay(5);
    TStringList first;
    first.Add("made by the test");
    gif.Frames[0]->SetComment(first);
    TStringList second;
    second.Add("second line");
    gif.Frames[2]->SetComment(second);
    ASSERT_TRUE(gif.SaveToFile(path));
  }
  // Text from earlier work has to be replaced by the file's comments; the exact comparison at the
  // end would fail if they were appended.
  Form->GifCommentMemo->setPlainText(QStringLiteral("old text"));
  Form->AddImagesFromFile(path);
  ASSERT_TRUE(Boxes.Shown.empty()) << LastBox();
  ASSERT_EQ(Form->Images.Count(), 2);
  const TSetOfBitmapsItem& a = *Form->Images[0];
  const TSetOfBitmapsItem& b = *Form->Images[1];
  EXPECT_EQ(a.Bitmap->Width(), 12);
  EXPECT_EQ(a.Delay, 7);
  EXPECT_EQ(a.Transparent, 1);
  // The mask leaves the three colour bytes, so whatever the top byte of the transparent colour
  // holds does not take part in the comparison.
  EXPECT_EQ(a.Bitmap->TransparentColor() & 0xFFFFFF, clBlue);
  EXPECT_EQ(a.Disposal, 2);
  EXPECT_EQ(a.Left, 3);
  EXPECT_EQ(a.Top, 4);
  EXPECT_EQ(a.Interlaced, 0);
  // The third frame's own 12 plus the 5 of the one row frame that was merged into it, 17 in all.
  EXPECT_EQ(b.Delay, 12 + 5);
  // The frame was marked transparent, but no pixel has its key colour, so the mark is dropped on
  // loading.
  EXPECT_EQ(b.Transparent, 0);
  EXPECT_EQ(b.Interlaced, 1);
  EXPECT_EQ(b.Bitmap->Pixel(1, 1), clRed);
  // Comments are collected from the frames in file order, one line each, including the one on the
  // first frame, whose picture did not make it into the list.
  EXPECT_EQ(Form->GifCommentMemo->toPlainText(), QStringLiteral("made by the test\nsecond line"));
  EXPECT_TRUE(Form->LocalPaletteRadio->isChecked());
  EXPECT_EQ(Form->FileName, path);
}

TEST_F(ExportFrmTest, UnreadableOrTooLargePicturesLeaveTheListAsItWas)
{
  AddThree();
  // A BMP header that claims 40000 x 40000 pixels, and a file that is no picture.
  TMemoryStream huge;
  const uint8_t header[] = {'B', 'M', 0x36, 0, 0,    0,    0, 0, 0,    0,    0x36, 0, 0, 0,
                            40,  0,   0,    0, 0x40, 0x9C, 0, 0, 0x40, 0x9C, 0,    0, 1, 0,
                            24,  0,   0,    0, 0,    0,    0, 0, 0,    0,    0,    0, 0, 0,
                            0,   0,   0,    0, 0,    0,    0, 0, 0,    0,    0,    0};
  // At 1.6 billion claimed pixels the refusal has to come from the header alone, since the file
  // holds nothing after it.
  huge.WriteBuffer(header, sizeof header);
  huge.SaveToFile(Path("huge.bmp"));
  TMemoryStream junk;
  junk.WriteBuffer("not a picture", 13);
  for (const char* name : {"junk.jpg", "junk.gif"})
    junk.SaveToFile(Path(name));
  for (const char* name : {"huge.bmp", "junk.jpg", "junk.gif"}) {
    SCOPED_TRACE(name);
    // Cleared for each file so that the check below means exactly one box per failed file, neither
    // none nor a second one.
    Boxes.Shown.clear();
    Form->AddImagesFromFile(Path(name));
    EXPECT_EQ(Boxes.Shown.size(), 1u);
    EXPECT_EQ(Form->Images.Count(), 3);
  }
}

// Writes a small clip of 8 x 6 pictures, one solid colour per frame, so that a test can tell from
// a pixel which frame it got. The list must not be empty, because its first colour also supplies
// the picture that the stream is created from.
void WriteAvi(const std::string& path, const std::vector<TColor>& colors)
{
  TRecordingAviSaveOptions raw;
  IAviSaveOptionsHandler* previous = GetAviSaveOptionsHandler();
  // The handler is a local object and the hook is global, so the previous handler is remembered
  // here and put back before the function returns; otherwise the hook would keep pointing at a
  // dead object.
  SetAviSaveOptionsHandler(&raw);
  TAVIObject avi;
  const PAVIFILE file = avi.CreateFile(path, 10);
  const TBitmap first = SolidBitmap(8, 6, colors.front());
  const PAVISTREAM stream = avi.CreateVideoStream(file, first);
  for (std::size_t i = 0; i < colors.size(); ++i)
    avi.WriteFrame(file, stream, AVIIF_KEYFRAME, static_cast<int32_t>(i),
                   SolidBitmap(8, 6, colors[i]));
  // The stream is released before the file is closed, and the text has to be written while the
  // file is still open.
  avi.ReleaseStream(stream);
  avi.WriteDisplayText(file, "clip text");
  avi.CloseFile(file);
  SetAviSaveOptionsHandler(previous);
}

TEST_F(ExportFrmTest, AviFromThirdFrameCountTwoAddsFramesTwoAndThree)
{
  ASSERT_TRUE(AVILibraryAvailable);
  const std::vector<TColor> colors = {RGB(10, 0, 0), RGB(20, 0, 0), RGB(30, 0, 0), RGB(40, 0, 0),
                                      RGB(50, 0, 0)};
  WriteAvi(Path("clip.avi"), colors);
  // The start counts from 1: starting at 3 and taking 2 gives the entries with index 2 and 3 of
  // colors.
  ASSERT_TRUE(Form->AddAviFrames(Path("clip.avi"), 3, 2));
  ASSERT_EQ(Form->Images.Count(), 2);
  EXPECT_EQ(Form->Images[0]->Bitmap->Pixel(1, 1), colors[2]);
  EXPECT_EQ(Form->Images[1]->Bitmap->Pixel(1, 1), colors[3]);
  EXPECT_EQ(Form->GifCommentMemo->toPlainText(), QStringLiteral("clip text"));
  // Ranges past the end are cut to the frames there are.
  Form->Images.Clear();
  // Frames 4 to 12 are asked for and the clip ends at 5, so two images come and the call still
  // succeeds.
  ASSERT_TRUE(Form->AddAviFrames(Path("clip.avi"), 4, 9));
  ASSERT_EQ(Form->Images.Count(), 2);
  EXPECT_EQ(Form->Images[1]->Bitmap->Pixel(1, 1), colors[4]);

  // A chosen file offers all of its frames; the range answered in the dialog is what comes.
  Form->Images.Clear();
  int maximum = 0;
  int offered = 0;
  // The answer has to be in place before AddImagesFromFile runs, since that call does not return
  // until the dialog has closed. The values are copied out here because the dialog may be gone by
  // the time they are checked.
  vmtest::OnNextModal<TFramesIntervalForm>([&](TFramesIntervalForm& dialog) {
    maximum = dialog.StepSpinEdit->maximum();
    offered = dialog.StepSpinEdit->value();
    dialog.StepSpinEdit->setValue(2);
    dialog.FirstStep->setValue(3);
    QTest::mouseClick(dialog.OkBtn, Qt::LeftButton);
  });
  Form->AddImagesFromFile(Path("clip.avi"));
  EXPECT_EQ(maximum, 5);
  EXPECT_EQ(offered, 5);
  ASSERT_EQ(Form->Images.Count(), 2);
  EXPECT_EQ(Form->Images[0]->Bitmap->Pixel(1, 1), colors[2]);
  EXPECT_EQ(Form->Images[1]->Bitmap->Pixel(1, 1), colors[3]);
  // Cancel adds nothing.
  vmtest::OnNextModal<TFramesIntervalForm>(
      [](TFramesIntervalForm& dialog) { QTest::mouseClick(dialog.CancelBtn, Qt::LeftButton); });
  Form->AddImagesFromFile(Path("clip.avi"));
  // The two images from the accepted dialog are still there, so a cancel neither adds to the list
  // nor empties it.
  EXPECT_EQ(Form->Images.Count(), 2);
  EXPECT_TRUE(Boxes.Shown.empty()) << LastBox();
}

TEST_F(ExportFrmTest, AviWithoutReadableVideoNamesTheFileAndAddsNothing)
{
  TMemoryStream junk;
  // The text begins like an AVI file but holds no stream, so the failure comes from opening the
  // video and not from the file's name or extension.
  junk.WriteBuffer("RIFF....AVI junk", 16);
  junk.SaveToFile(Path("broken.avi"));
  Form->AddImagesFromFile(Path("broken.avi"));
  EXPECT_EQ(Form->Images.Count(), 0);
  ASSERT_EQ(Boxes.Shown.size(), 1u);
  EXPECT_NE(LastBox().find(Path("broken.avi")), std::string::npos) << LastBox();
}

// Stored values may no longer suit the scene, so the dialog has to bring them into its 50 steps
// before offering them, and what the user accepts replaces the stored pair.
TEST_F(ExportFrmTest, NumberOfImagesOffersARangeWithinTheSceneAndStoresIt)
{
  TVistamorScene scene;
  scene.Width = 200;
  scene.Height = 100;
  scene.StepsPerPass = 50;
  Host.Scene = &scene;
  Form->ExportWidth = 100;
  Form->ExportHeight = 50;
  Host.Resize = 0;
  struct Case {
    int32_t Count, First;       // stored before
    int ShownCount, ShownFirst; // offered
  };
  // A count of 0 is raised to 1 and one of 80 is cut to 50. With 30 images the last possible start
  // is 50 - 30 + 1 = 21, so a stored start of 40 comes up as 21.
  for (const Case c : {Case{0, 80, 1, 1}, Case{30, 40, 30, 21}, Case{80, 1, 50, 1}}) {
    SCOPED_TRACE(testing::Message() << c.Count << " from " << c.First);
    Form->ImageCount = c.Count;
    Form->FirstStep = c.First;
    int shownCount = 0;
    int shownFirst = 0;
    int firstMaximum = 0;
    // Starts at a value that is no choice, so the check below fails if the dialog never opened.
    int resample = -1;
    vmtest::OnNextModal<TFramesIntervalForm>([&](TFramesIntervalForm& dialog) {
      shownCount = dialog.StepSpinEdit->value();
      shownFirst = dialog.FirstStep->value();
      firstMaximum = dialog.FirstStep->maximum();
      resample = dialog.TypeOfResizeIndex();
      EXPECT_EQ(dialog.PreviewScene, &scene);
      EXPECT_EQ(dialog.WidthPixels->value(), 100);
      EXPECT_EQ(dialog.HeightPixels->value(), 50);
      // The count goes first because it limits the start. In the third case 50 images are offered,
      // which allows no start but 1, and the 5 entered next would not be accepted until the count
      // has come down to 10.
      dialog.StepSpinEdit->setValue(10);
      dialog.FirstStep->setValue(5);
      QTest::mouseClick(dialog.OkBtn, Qt::LeftButton);
    });
    Form->NumberOfFramesButtonClick();
    EXPECT_EQ(shownCount, c.ShownCount);
    EXPECT_EQ(shownFirst, c.ShownFirst);
    // The last start that still leaves room for the offered count: 21 for 30 images, 1 for 50.
    EXPECT_EQ(firstMaximum, 50 - c.ShownCount + 1);
    EXPECT_EQ(resample, 0);
    EXPECT_EQ(Form->ImageCount, 10);
    EXPECT_EQ(Form->FirstStep, 5);
  }
  // Cancel keeps what was stored.
  vmtest::OnNextModal<TFramesIntervalForm>(
      [](TFramesIntervalForm& dialog) { QTest::mouseClick(dialog.CancelBtn, Qt::LeftButton); });
  Form->NumberOfFramesButtonClick();
  EXPECT_EQ(Form->ImageCount, 10);
  EXPECT_EQ(Form->FirstStep, 5);
  Host.Scene = nullptr;
}

// The percentage in the dialog refers to the scene's 200 x 100 and not to the current export size,
// which is why an export width of 300 is shown as 150.
TEST_F(ExportFrmTest, ResizeTakesTheExportSizeAndTheResampleChoice)
{
  EXPECT_TRUE(Form->ResizeButton->isEnabled());
  EXPECT_TRUE(Form->NumberOfFramesButton->isEnabled());
  TVistamorScene scene;
  scene.Width = 200;
  scene.Height = 100;
  Host.Scene = &scene;
  Form->ExportWidth = 300;
  Form->ExportHeight = 150;
  Host.Resize = 1;
  bool radioShown = false;
  int shownWidth = 0;
  int shownPercent = 0;
  vmtest::OnNextModal<TStretchForm>([&](TStretchForm& dialog) {
    radioShown = dialog.TypeOfResizeRadio->isVisible();
    shownWidth = dialog.WidthPixels->value();
    shownPercent = dialog.PercentOfStretch->value(); // of the scene's size
    QTest::mouseClick(dialog.AntiAliasRadio, Qt::LeftButton);
    // Half of the scene's 200 x 100 gives 100 x 50. Had it been taken from the current 300 x 150
    // the result would be 150 x 75.
    dialog.PercentOfStretch->setValue(50);
    QTest::mouseClick(dialog.OkBtn, Qt::LeftButton);
  });
  Form->ResizeButtonClick();
  EXPECT_TRUE(radioShown);
  EXPECT_EQ(shownWidth, 300);
  EXPECT_EQ(shownPercent, 150);
  EXPECT_EQ(Host.Resize, 0);
  EXPECT_EQ(Form->ExportWidth, 100);
  EXPECT_EQ(Form->ExportHeight, 50);
  // Cancel changes nothing.
  vmtest::OnNextModal<TStretchForm>([](TStretchForm& dialog) {
    // Without the cancel this would make the width 400, so a value that leaks through shows up in
    // the checks below.
    dialog.PercentOfStretch->setValue(200);
    QTest::mouseClick(dialog.CancelBtn, Qt::LeftButton);
  });
  Form->ResizeButtonClick();
  EXPECT_EQ(Form->ExportWidth, 100);
  EXPECT_EQ(Host.Resize, 0);
  Host.Scene = nullptr;
}

TEST_F(ExportFrmTest, DroppedLocalFilesReplaceTheListAndOthersAreIgnored)
{
  AddThree();
  // Drops are taken from the first showing on.
  Form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
  SolidBitmap(20, 10, clRed).SaveToFile(Path("a.bmp"));
  SolidBitmap(5, 30, clBlue).SaveToFile(Path("b.bmp"));
  QMimeData data;
  // The web address sits between the two local files to show that it is passed over without a box
  // and without ending the loop over the rest.
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(Path("a.bmp"))),
                QUrl(QStringLiteral("http://example.invalid/c.bmp")),
                QUrl::fromLocalFile(QString::fromStdString(Path("b.bmp")))});
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  // The events are sent straight to the form, so no real drag is needed. Acceptance of the enter
  // event is checked separately, because with a real drag it decides whether a drop can follow.
  QApplication::sendEvent(Form.get(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(Form.get(), &drop);
  EXPECT_EQ(Order(), (std::vector<TColor>{clRed, clBlue}));
  // The export size takes the greatest width and the greatest height on their own: 20 x 10 and 5 x
  // 30 together give 20 x 30, a size neither picture has.
  EXPECT_EQ(Form->ExportWidth, 20);
  EXPECT_EQ(Form->ExportHeight, 30);
  EXPECT_TRUE(Boxes.Shown.empty()) << LastBox();
}

// ---- Player and composition ------------------------------------------------------------------

TEST_F(ExportFrmTest, AnImageStaysForItsDelayRoundedUpToFiftyMilliseconds)
{
  // Each tick stands for 50 ms and a delay unit for 10 ms: 7 is 70 ms and needs 2 ticks, 10 is
  // exactly 2, 11 is 110 ms and needs 3, and 5 is exactly 1.
  for (const auto& [delay, ticks] : {std::pair{7, 2}, {10, 2}, {11, 3}, {5, 1}}) {
    SCOPED_TRACE(delay);
    Form->Images.Clear();
    AddThree();
    Form->Images[0]->Delay = delay;
    Form->SetCurrentImage(0);
    // Ticks counted before this point would shorten the first image's stay, so the count starts
    // from zero.
    Form->TickCount = 0;
    int n = 0;
    // The handler is called directly, so no time passes. The limit of 100 turns a player that
    // never moves on into a failed check and not an endless loop.
    while (Form->CurrentImage == 0 && n < 100) {
      Form->TimerMovingTimer();
      ++n;
    }
    EXPECT_EQ(n, ticks);
    EXPECT_EQ(Form->CurrentImage, 1);
  }
  // Past the last image and before the first, the index starts again at 0.
  Form->SetCurrentImage(2);
  Form->NextBtnClick();
  EXPECT_EQ(Form->CurrentImage, 0);
  // Going back from the first image stays at 0 and does not wrap round to the last one.
  Form->PrevBtnClick();
  EXPECT_EQ(Form->CurrentImage, 0);
  EXPECT_EQ(Form->CurMovieFrame->text(), QStringLiteral("001"));
}

// Image 2 restores the background: before image 3 is drawn its rectangle takes the preview's
// background colour when it is transparent, and white when it is not.
TEST_F(ExportFrmTest, RestoreBackgroundFillsThePreviousRectangleBeforeTheNextImage)
{
  const TColor background = RGB(1, 2, 3);
  for (const auto& [transparent, fill] :
       {std::pair<uint8_t, TColor>{1, background}, {0, clWhite}}) {
    SCOPED_TRACE(int(transparent));
    Form->Images.Clear();
    Add(SolidBitmap(20, 20, clRed));
    TBitmap second = SolidBitmap(10, 10, clLime);
    second.SetPixel(0, 0, clYellow);
    Add(second);
    Add(SolidBitmap(4, 4, clBlue));
    Form->Images[1]->Left = 5;
    Form->Images[1]->Top = 5;
    Form->Images[1]->Disposal = 2;
    Form->Images[1]->Transparent = transparent;
    Form->Images[1]->Bitmap->SetTransparentColor(clYellow);
    Form->ViewRect = Rect(0, 0, 20, 20);
    TBitmap target(20, 20, pf24bit);
    // The first call passes true and the later ones false, and they draw over what target already
    // holds. The images must therefore be composed in order on the same bitmap, as the red left at
    // (18, 3) after the third call shows.
    Form->ComposeImage(target, true, background, 0);
    Form->ComposeImage(target, false, background, 1);
    EXPECT_EQ(target.Pixel(10, 10), clLime);
    // The yellow corner pixel of the second image lands at (5, 5) because of its offset. With
    // transparency on, the red of the first image shows through there.
    EXPECT_EQ(target.Pixel(5, 5), transparent ? clRed : clYellow);
    Form->ComposeImage(target, false, background, 2);
    EXPECT_EQ(target.Pixel(10, 10), fill);
    // The second image covers 5 to 14 in both directions, so (14, 14) is the last pixel that is
    // filled and (15, 15) the first that keeps the red.
    EXPECT_EQ(target.Pixel(14, 14), fill);
    EXPECT_EQ(target.Pixel(15, 15), clRed);
    EXPECT_EQ(target.Pixel(2, 2), clBlue);
    EXPECT_EQ(target.Pixel(18, 3), clRed);
  }
}

TEST_F(ExportFrmTest, ResultPreviewCentresTheCompositionAndFramesIt)
{
  Form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
  Add(SolidBitmap(10, 4, clRed));
  Add(SolidBitmap(6, 8, clBlue));
  Form->SelectRow(1);
  const TRect comp = Form->GetCompositionRect();
  // Both images start at (0, 0), so the composition is as wide as the first and as high as the
  // second: 10 x 8.
  EXPECT_EQ(comp, Rect(0, 0, 10, 8));
  const int pw = Form->ImageMoving->width();
  const int ph = Form->ImageMoving->height();
  EXPECT_EQ(Form->ViewRect,
            Rect((pw - 10) / 2, (ph - 8) / 2, (pw - 10) / 2 + 10, (ph - 8) / 2 + 8));
  // The selected second image is drawn over the first and covers this corner. One pixel further
  // out lies the black frame, which is drawn outside the composition and so hides none of it.
  EXPECT_EQ(Form->PreviewBitmap.Pixel(Form->ViewRect.Left, Form->ViewRect.Top), clBlue);
  EXPECT_EQ(Form->PreviewBitmap.Pixel(Form->ViewRect.Left - 1, Form->ViewRect.Top - 1), clBlack);
  EXPECT_EQ(Form->CurMovieFrame->text(), QStringLiteral("002"));
}

// ---- Scene routines --------------------------------------------------------------------------

TEST_F(ExportFrmTest, ScenePaletteComesFromPictureFramesFirstThenOtherFramesThenBackground)
{
  const std::vector<TColor> text = {clRed, clLime};
  const std::vector<TColor> picture = {clBlue, clYellow};
  const std::vector<TColor> back = {clAqua, clFuchsia};
  auto paletted = [](const std::vector<TColor>& pal) {
    TBitmap b(2, 2, pf8bit);
    b.SetPalette(pal);
    return b;
  };
  struct Case {
    const char* Name;
    bool Text, Picture, Background, BackgroundFile;
    std::vector<TColor> Expected;
  };
  const Case cases[] = {
      {"picture frame after a text frame", true, true, true, true, picture},
      {"text frame only", true, false, true, true, text},
      {"background picture only", false, false, true, true, back},
      {"background picture without its file", false, false, true, false, {}},
      {"nothing paletted", false, false, false, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TVistamorScene scene;
    TSprite* sprite = scene.Sprites.Add(std::make_unique<TSprite>(&scene));
    // A picture frame without a palette comes first in each case, so the search has to go on past
    // it and not stop at the first picture it meets.
    TFrame* plain = sprite->AddFrame();
    plain->Kind = fkPicture;
    plain->Image->Assign(TBitmap(2, 2, pf24bit));
    if (c.Text) {
      TFrame* f = sprite->AddFrame();
      f->Kind = fkText;
      f->Image->Assign(paletted(text));
    }
    if (c.Picture) {
      TSprite* second = scene.Sprites.Add(std::make_unique<TSprite>(&scene));
      TFrame* f = second->AddFrame();
      f->Kind = fkPicture;
      f->Image->Assign(paletted(picture));
    }
    if (c.Background)
      scene.BackgroundPicture = paletted(back);
    // The background's palette counts only when the scene also names a background file. The fourth
    // case has the picture but no name and expects nothing.
    if (c.BackgroundFile)
      scene.BackgroundFile = "back.bmp";
    const std::vector<TColor> got = TExportFrm::GetScenePalette(&scene);
    // The palette may come back longer than the two colours put in, so only its beginning is
    // compared. The emptiness check below covers the cases that expect none, where comparing a
    // beginning would prove nothing.
    ASSERT_GE(got.size(), c.Expected.size());
    EXPECT_TRUE(std::equal(c.Expected.begin(), c.Expected.end(), got.begin()));
    EXPECT_EQ(got.empty(), c.Expected.empty());
  }
  EXPECT_TRUE(TExportFrm::GetScenePalette(nullptr).empty());
}

TEST_F(ExportFrmTest, ColourCountsExactAndInBuckets)
{
  // Quarters of red, (8, 16, 24), red and white: three colours.
  TBitmap picture(2, 2, pf24bit);
  picture.SetPixel(0, 0, clRed);
  picture.SetPixel(1, 0, RGB(8, 16, 24));
  picture.SetPixel(0, 1, clRed);
  picture.SetPixel(1, 1, clWhite);
  TColorHistogram exact = NewColorHistogram();
  int count = TExportFrm::CountImageColors(picture, exact, true, 0);
  EXPECT_EQ(count, 3);
  // Counts are shares of 10000 per picture, not pixels: red fills 2 of 4 pixels, which gives 5000,
  // and the other two colours get 2500 each. Red is entry 0 because it is met first.
  EXPECT_EQ(exact[0].Count, 5000);
  // Counting the same picture again finds no new colour.
  EXPECT_EQ(TExportFrm::CountImageColors(picture, exact, true, count), 3);
  EXPECT_EQ(exact[0].Count, 10000);

  TColorHistogram buckets = NewColorHistogram();
  TExportFrm::CountImageColors(picture, buckets, false, 0);
  // Each channel keeps its top 5 bits, and red weighs most. For (8, 16, 24) that is 1, 2 and 3, so
  // the bucket is 1 * 1024 + 2 * 32 + 3 = 1091.
  EXPECT_EQ(buckets[1 * 1024 + 2 * 32 + 3].Count, 2500);
  EXPECT_EQ(buckets[31 * 1024 + 31 * 32 + 31].Count, 2500);
  EXPECT_EQ(buckets[31 * 1024].Count, 5000); // red
}

TEST_F(ExportFrmTest, ExportSettingsFollowTheScene)
{
  TVistamorScene scene;
  scene.Width = 320;
  scene.Height = 200;
  scene.StepsPerPass = 150;
  Host.Scene = &scene;
  Form->InitExportSettings();
  EXPECT_EQ(Form->ExportWidth, 320);
  EXPECT_EQ(Form->ExportHeight, 200);
  EXPECT_EQ(Form->ImageCount, 150);
  EXPECT_EQ(Form->FirstStep, 1);
  scene.Width = 1280;
  scene.Height = 1024;
  scene.StepsPerPass = 500;
  // A number that matches neither scene shows that a later call keeps the count it finds, although
  // the scene now has 500 steps.
  Form->ImageCount = 7;
  Form->InitExportSettings();
  // A scene of 1280 x 1024 is too large to be taken as it is: the width becomes that of the
  // preview and the height follows in proportion.
  EXPECT_EQ(Form->ExportWidth, Form->ImageMoving->width());
  EXPECT_EQ(Form->ExportHeight, std::lround(Form->ImageMoving->width() * 1024.0 / 1280.0));
  EXPECT_EQ(Form->ImageCount, 7);

  // A large scene's height follows the preview's width, a half going to the even neighbour.
  Form->ImageMoving->resize(125, 80);
  // With a width of 125 the first four scenes below give heights that end in exactly one half,
  // which is what the rounding check needs.
  ASSERT_EQ(Form->ImageMoving->width(), 125);
  struct Case {
    int32_t Width, Height, ExportHeight;
  };
  // 500 * 125 / 1000 is 62.5 and goes down to 62, while 540 gives 67.5 and goes up to 68. The last
  // case comes to 250, far above the preview's height of 80, so the height is not limited by the
  // preview.
  for (const Case& c : {Case{1000, 500, 62}, Case{1000, 580, 72}, Case{1000, 540, 68},
                        Case{1000, 620, 78}, Case{500, 1000, 250}}) {
    SCOPED_TRACE(std::to_string(c.Width) + " x " + std::to_string(c.Height));
    scene.Width = c.Width;
    scene.Height = c.Height;
    Form->InitExportSettings();
    EXPECT_EQ(Form->ExportWidth, 125);
    EXPECT_EQ(Form->ExportHeight, c.ExportHeight);
  }
}

// ---- Texts -----------------------------------------------------------------------------------

TEST_F(ExportFrmTest, SelectionTextsNameColoursAndDepthOfEachFormat)
{
  struct Case {
    TPixelFormat Format;
    const char* Colors;
    const char* Depth;
  };
  const Case cases[] = {{pf1bit, "2", "1 bit"},           {pf4bit, "16", "4 bit"},
                        {pf8bit, "256", "8 bit"},         {pf15bit, "32K", "15 bit"},
                        {pf16bit, "64K", "16 bit"},       {pf24bit, "16 million", "24 bit"},
                        {pf32bit, "4 billion", "32 bit"}, {pfCustom, "RGB", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Depth);
    const TFormatTexts t = FormatTexts(c.Format);
    EXPECT_EQ(t.Colors, c.Colors);
    EXPECT_EQ(t.Depth, c.Depth);
  }
  Add(SolidBitmap(40, 30, clRed, pf8bit));
  Add(SolidBitmap(4, 3, clRed, pf16bit));
  // Shown as 1.25 sec., since the delay is kept in hundredths of a second.
  Form->Images[1]->Delay = 125;
  Form->SelectRow(1);
  EXPECT_EQ(Form->StatusLabel->text().toStdString(),
            " Images count: 2, Image: 4x3, 64K colors, (16 bit), Duration 1.25 sec.");
  EXPECT_EQ(GridHintText(2, *Form->Images[0]->Bitmap),
            "Image: 40x30 pxs,\rFormat: 256 colors, (8 bit)\rTotal: 2 Images.");
  EXPECT_EQ(Form->FrameNumLabel->text(), QStringLiteral("002"));
}

// ---- Clipboard and order ---------------------------------------------------------------------

TEST_F(ExportFrmTest, PasteAddsANewImageAtTheSelectionOrReplacesTheCurrentPicture)
{
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->setImage(SolidBitmap(7, 5, clYellow).ToImage());
  // With an empty list there is no selected row to insert at, and the picture simply becomes the
  // first image.
  Form->PasteBtnClick();
  ASSERT_EQ(Form->Images.Count(), 1);
  EXPECT_EQ(Form->Images[0]->Bitmap->Width(), 7);

  Add(SolidBitmap(8, 6, clRed));
  Form->SelectRow(1);
  clipboard->setImage(SolidBitmap(3, 9, clBlue).ToImage());
  // The new image goes in front of the selected one and takes over its row, so the selection stays
  // at 1 while red moves to 2.
  Form->PasteBtnClick();
  EXPECT_EQ(Order(), (std::vector<TColor>{clYellow, clBlue, clRed}));
  EXPECT_EQ(Form->SelectedRow(), 1);
  // The widest picture is 8 x 6 and the highest 3 x 9, hence 8 x 9.
  EXPECT_EQ(Form->ExportWidth, 8);
  EXPECT_EQ(Form->ExportHeight, 9);

  // Replacing the picture must not lose the key colour, so it is set to one that the pasted
  // picture does not contain.
  Form->Images[2]->Bitmap->SetTransparentColor(clLime);
  Form->SelectRow(2);
  clipboard->setImage(SolidBitmap(2, 2, clAqua).ToImage());
  Form->Paste2Click();
  EXPECT_EQ(Order(), (std::vector<TColor>{clYellow, clBlue, clAqua}));
  EXPECT_EQ(Form->Images[2]->Bitmap->TransparentColor() & 0xFFFFFF, clLime);

  // Copy and cut put the current picture on the clipboard; cut also removes it.
  Form->SelectRow(0);
  Form->CutBtnClick();
  TBitmap copied;
  copied.FromImage(clipboard->image());
  EXPECT_EQ(copied.Pixel(0, 0), clYellow);
  EXPECT_EQ(Order(), (std::vector<TColor>{clBlue, clAqua}));
}

TEST_F(ExportFrmTest, DeleteUpAndDownMoveTheSelectionWithTheImage)
{
  AddThree();
  Form->SelectRow(0);
  Form->DownBtnClick();
  EXPECT_EQ(Order(), (std::vector<TColor>{clLime, clRed, clBlue}));
  EXPECT_EQ(Form->SelectedRow(), 1);
  Form->DownBtnClick();
  Form->DownBtnClick(); // already last
  EXPECT_EQ(Order(), (std::vector<TColor>{clLime, clBlue, clRed}));
  EXPECT_EQ(Form->SelectedRow(), 2);
  Form->UpBtnClick();
  EXPECT_EQ(Form->SelectedRow(), 1);
  EXPECT_EQ(Order(), (std::vector<TColor>{clLime, clRed, clBlue}));

  Form->SelectRow(2);
  // The Delete key is handled through the grid, so the grid needs the focus before the key is
  // sent.
  Form->PicturesGrid->setFocus();
  QTest::keyClick(Form->PicturesGrid, Qt::Key_Delete);
  EXPECT_EQ(Order(), (std::vector<TColor>{clLime, clRed}));
  // The deleted row was the last, so the selection moves up to the new last row and does not point
  // past the end.
  EXPECT_EQ(Form->SelectedRow(), 1);
  EXPECT_TRUE(Form->UpBtn->isEnabled());
  QTest::mouseClick(Form->UpBtn, Qt::LeftButton);
  EXPECT_EQ(Order(), (std::vector<TColor>{clRed, clLime}));
  EXPECT_EQ(Form->SelectedRow(), 0);
  Form->DelFrameClick();
  // With a single image left there is nowhere to move it, so both directions are off.
  EXPECT_FALSE(Form->UpBtn->isEnabled());
  EXPECT_FALSE(Form->Down1->isEnabled());
  // The player is started so that deleting the last image has a running timer to stop; with no
  // images left a tick would have nothing to show.
  Form->PlayBtnClick();
  Form->DelFrameClick();
  EXPECT_EQ(Form->Images.Count(), 0);
  EXPECT_FALSE(Form->TimerMoving.Enabled());
  EXPECT_EQ(Form->StatusLabel->text(), QStringLiteral("  0 images"));
  EXPECT_EQ(Form->FrameNumLabel->text(), QStringLiteral("000"));
  EXPECT_EQ(Form->CurMovieFrame->text(), QStringLiteral("000"));
  EXPECT_FALSE(Form->CopyBtn->isEnabled());
  // The view holds a pointer to a picture, which must be cleared once the item it was showing has
  // been deleted.
  EXPECT_EQ(Form->NativeImage->Picture, nullptr);
}

// ---- Conversions -----------------------------------------------------------------------------

TEST_F(ExportFrmTest, ConversionToRgbStopsAfterTheImageDuringWhichCancelWasAsked)
{
  AddThree();
  // A request left over from an earlier job does not stop this one.
  CancelRequested = 1;
  Form->ConvertToRGB(pf16bit);
  for (const auto& item : Form->Images)
    EXPECT_EQ(item->Bitmap->PixelFormat(), pf16bit);

  // An Escape during the first image stops the loop after it.
  TMessageRecorder target;
  // The first progress message arrives while the loop is at the first image. Setting the flag from
  // inside it stands in for a key press during that image, so image 0 is finished and the other
  // two keep their 16 bits.
  target.OnMessage = [](const TMessageRecorder::Entry&) { CancelRequested = 1; };
  Form->ProgressTarget = &target;
  Form->ConvertToRGB(pf32bit);
  EXPECT_EQ(Form->Images[0]->Bitmap->PixelFormat(), pf32bit);
  EXPECT_EQ(Form->Images[1]->Bitmap->PixelFormat(), pf16bit);
  EXPECT_EQ(Form->Images[2]->Bitmap->PixelFormat(), pf16bit);
}

// Every conversion runs in the progress dialog: Abort or Escape, given through the dialog's
// window while the first image converts, stops it after that image; a request left over from an
// earlier job stops nothing.
TEST_F(ExportFrmTest, ConversionsStopAtAbortOrEscapeInTheirProgressDialog)
{
  struct Conversion {
    const char* Name;
    std::function<void(TExportFrm&)> Run;
    TPixelFormat Result;
  };
  // Three ways into the same progress dialog, each with the format that tells a converted image
  // from one left alone.
  const Conversion conversions[] = {
      {"256 colours",
       [](TExportFrm& f) {
         f.PaletteSettings.PaletteKind = pkStandardVGA;
         f.ConvertToPaletted();
       },
       pf8bit},
      {"RGB", [](TExportFrm& f) { f.ConvertToRGB(pf16bit); }, pf16bit},
      {"palette to all",
       [](TExportFrm& f) { f.ApplyPalette(std::vector<TColor>(256, RGB(1, 2, 3)), true); }, pf8bit},
  };
  enum TWay { Nothing, AbortButton, EscapeKey };
  for (const Conversion& c : conversions) {
    for (const TWay way : {Nothing, AbortButton, EscapeKey}) {
      SCOPED_TRACE(std::string(c.Name) + (way == Nothing       ? ""
                                          : way == AbortButton ? ", Abort"
                                                               : ", Escape"));
      Form->Images.Clear();
      AddThree();
      CancelRequested = 1;
      int dialogs = 0;
      // Replaces the fixture's runner for one conversion. The form calls it from inside c.Run, so
      // the captured locals are still alive.
      Form->RunProgressDialog = [&](TProgressFrm& d) {
        ++dialogs;
        d.Timer1.SetInterval(1);
        bool given = false;
        // While exec blocks, only something inside its event loop can press a button. A timer with
        // interval 0 fires on each turn of that loop and so gets its chance while the job is
        // working.
        QTimer poke;
        poke.setInterval(0);
        QObject::connect(&poke, &QTimer::timeout, [&] {
          // Waits until the job has begun, then acts once. A request made earlier would test
          // closing the idle dialog, and a repeated one could reach it after it has stopped.
          if (given || !d.JobRunning())
            return;
          given = true;
          if (way == AbortButton)
            QTest::mouseClick(d.windowHandle(), Qt::LeftButton, {},
                              d.AbortBtn->geometry().center());
          else
            QTest::keyClick(d.windowHandle(), Qt::Key_Escape);
          // The request only asks for a stop. The dialog must stay up until the image in progress
          // is done.
          EXPECT_TRUE(d.isVisible());
        });
        if (way != Nothing)
          poke.start();
        d.exec();
        EXPECT_EQ(given, way != Nothing);
      };
      c.Run(*Form);
      EXPECT_EQ(dialogs, 1);
      // The conversion points ProgressTarget at its dialog while it runs. It has to be null again
      // afterwards, or later progress would be sent to a dialog that no longer exists.
      EXPECT_EQ(Form->ProgressTarget, nullptr);
      int converted = 0;
      for (const auto& item : Form->Images)
        converted += item->Bitmap->PixelFormat() == c.Result ? 1 : 0;
      // Undisturbed, all three images change; after Abort or Escape just the first, as the request
      // came while it was being converted.
      EXPECT_EQ(converted, way == Nothing ? 3 : 1);
      EXPECT_EQ(Form->Images[0]->Bitmap->PixelFormat(), c.Result);
    }
  }
}

TEST_F(ExportFrmTest, ConversionAndPaletteCommandsExplainWhyTheyCannotRun)
{
  Form->ConvertToPalettedButtonClick();
  ASSERT_EQ(Boxes.Shown.size(), 1u);
  EXPECT_EQ(Boxes.Shown[0].Text, "There is not image to convert.");
  EXPECT_EQ(Boxes.Shown[0].Caption, "Error");
  AddThree();
  EXPECT_FALSE(Form->EditPaletteButton->isEnabled());
  // The button is disabled at this point, so the handler is called directly to reach its own check
  // and the box it shows.
  Form->EditPaletteButtonClick();
  ASSERT_EQ(Boxes.Shown.size(), 2u);
  EXPECT_EQ(Boxes.Shown[1].Text, "The image has more than 256 colors and doesn't have palette.");
  EXPECT_EQ(Boxes.Shown[1].Icon(), unsigned{MB_ICONINFORMATION});
}

TEST_F(ExportFrmTest, EditedPaletteGoesToTheCurrentImageOrToAllWithTheirKeyColours)
{
  for (TColor c : {clRed, clBlue})
    Add(SolidBitmap(6, 4, c, pf8bit));
  Add(SolidBitmap(6, 4, clLime));
  Form->Images[1]->Bitmap->SetTransparentColor(clYellow);
  Form->SelectRow(0);
  // The palette entry for red is looked up and changed in the table, while the pixels keep their
  // indices. The picture shows the new colour without any pixel having been rewritten.
  const int red = NearestIndex(Form->Images[0]->Bitmap->Palette(), clRed);
  std::vector<TColor> colors = Form->Images[0]->Bitmap->Palette();
  colors[static_cast<std::size_t>(red)] = RGB(1, 2, 3);
  Form->ApplyPalette(colors, false);
  EXPECT_EQ(Form->Images[0]->Bitmap->Pixel(2, 2), RGB(1, 2, 3));
  // The second image has a palette too but was not selected, so it must keep its blue.
  EXPECT_EQ(Form->Images[1]->Bitmap->Pixel(2, 2), clBlue);

  // To all: every image becomes 8-bit with the edited table, its key colour kept.
  std::vector<TColor> all(256);
  // The entries differ only in red, so whichever one a pixel is matched to, its green must be 7
  // and its blue 9. The test does not have to know how colours are matched.
  for (std::size_t i = 0; i < all.size(); ++i)
    all[i] = RGB(static_cast<uint8_t>(i), 7, 9);
  Form->ApplyPalette(all, true);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const TBitmap& b = *Form->Images[i]->Bitmap;
    EXPECT_EQ(b.PixelFormat(), pf8bit);
    EXPECT_EQ(GetGValue(b.Pixel(1, 1)), 7);
    EXPECT_EQ(GetBValue(b.Pixel(1, 1)), 9);
  }
  EXPECT_EQ(Form->Images[1]->Bitmap->TransparentColor() & 0xFFFFFF, clYellow);
}

// ---- Transparency, progress, help --------------------------------------------------------------

TEST_F(ExportFrmTest, ClickOnTheImagePicksItsTransparentColour)
{
  TBitmap b = SolidBitmap(10, 10, clRed);
  b.SetPixel(4, 6, clBlue);
  Add(b);
  Form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
  Form->SelectRow(0);
  EXPECT_FALSE(Form->ImageColorPanel->isVisible());
  // The image is shown at its own size from the corner of the view, so the click position is also
  // the pixel position and hits the single blue pixel.
  QTest::mouseClick(Form->NativeImage, Qt::LeftButton, {}, QPoint(4, 6));
  const TSetOfBitmapsItem& item = *Form->Images[0];
  EXPECT_EQ(item.Transparent, 1);
  EXPECT_EQ(item.Bitmap->TransparentColor() & 0xFFFFFF, clBlue);
  EXPECT_EQ(item.TransparentX, 4);
  EXPECT_EQ(item.TransparentY, 6);
  // The picture has no palette, so the pick is kept as a colour and a position, and -1 stands for
  // no palette index.
  EXPECT_EQ(item.TransparentIndex, -1);
  EXPECT_TRUE(Form->TransparencyCheckBox->isChecked());
  EXPECT_TRUE(Form->ImageColorPanel->isVisible());
  // With the builder's read-out on, the colour under the pointer shows in the hint window.
  Host.Coordinates = true;
  QTest::mouseMove(Form->NativeImage, QPoint(2, 2));
  ASSERT_NE(Form->ColorHint, nullptr);
  EXPECT_EQ(Form->ColorHint->text(), QStringLiteral("Red: 255, Green: 0, Blue: 0"));
  EXPECT_TRUE(Form->ColorHint->isVisible());
  // Called directly in place of waiting for the timer to run out.
  Form->HideValueWindowTimer();
  EXPECT_FALSE(Form->ColorHint->isVisible());
  // Unticking keeps the colour and the pick.
  QTest::mouseClick(Form->TransparencyCheckBox, Qt::LeftButton);
  // Unticking just switches transparency off. The colour and position stay, so ticking the box
  // again would not need a new pick.
  EXPECT_EQ(item.Transparent, 0);
  EXPECT_EQ(item.Bitmap->TransparentColor() & 0xFFFFFF, clBlue);
  EXPECT_EQ(item.TransparentX, 4);
  EXPECT_FALSE(Form->ImageColorPanel->isVisible());
}

TEST_F(ExportFrmTest, ProgressGoesToTheJobWindowWhenOneIsSetElseToTheBar)
{
  Form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
  TMessageRecorder target;
  // With a target set, progress goes there as a message with the position in WParam and the total
  // in LParam. The form's own bar and its hide timer must stay untouched.
  Form->ProgressTarget = &target;
  Form->ShowProgress(3, 10);
  ASSERT_EQ(target.Received.size(), 1u);
  EXPECT_EQ(target.Received[0].Msg, WM_JOBPROGRESS);
  EXPECT_EQ(target.Received[0].WParam, 3);
  EXPECT_EQ(target.Received[0].LParam, 10);
  EXPECT_FALSE(Form->ProgressBar->isVisible());
  EXPECT_FALSE(Form->HideProgressTimer.Enabled());

  Form->ProgressTarget = nullptr;
  Form->ShowProgress(0, 4);
  EXPECT_TRUE(Form->ProgressBar->isVisible());
  // An encoder reports to the form's window by message; 1 of 3 is cut down to 33 percent.
  SendMessage(Form.get(), WM_ENCODEPROGRESS, 1, 3);
  EXPECT_EQ(Form->ProgressBar->value(), 33);
  EXPECT_EQ(Form->ProgressLabel->text(), QStringLiteral("  33% completed"));
  EXPECT_TRUE(Form->HideProgressTimer.Enabled());
  // The bar goes away by itself 10 seconds after the last progress, which covers a job that never
  // reports its end.
  EXPECT_EQ(Form->HideProgressTimer.Interval(), 10000);
  Form->HideProgressTimerTimer();
  EXPECT_FALSE(Form->ProgressBar->isVisible());
  Form->ShowProgress(0, 4);
  // Reaching the total hides the bar and its label at once, without waiting for the timer.
  Form->ShowProgress(4, 4);
  EXPECT_FALSE(Form->ProgressLabel->isVisible());
}

TEST_F(ExportFrmTest, TipsHelpAndEscape)
{
  std::vector<std::string> topics;
  // The opener is global and refers to the local topics, so it has to be taken out again before
  // the test ends.
  Help::SetTopicOpener([&](const std::string& t) {
    topics.push_back(t);
    return true;
  });
  Form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
  QEvent enter(QEvent::Enter);
  QApplication::sendEvent(Form->RestoreMethodComboBox, &enter);
  EXPECT_EQ(Form->TipsLabel->text().toStdString(), ExportTip(9));
  Form->PageControl->setCurrentIndex(1);
  QApplication::processEvents();
  QTest::mouseClick(Form->LocalPaletteRadio, Qt::LeftButton, {}, QPoint(6, 10));
  EXPECT_EQ(Form->TipsLabel->text().toStdString(), ExportTip(6));
  QTest::mouseClick(Form->HideHelp, Qt::LeftButton);
  EXPECT_FALSE(Form->TipsPanel->isVisible());
  QTest::mouseClick(Form->HideShowMenu, Qt::LeftButton);
  EXPECT_FALSE(Form->MainMenu->isVisible());
  QTest::mouseClick(Form->HelpBtn, Qt::LeftButton);
  EXPECT_EQ(topics, std::vector<std::string>{"Exporttheanimation"});
  Help::SetTopicOpener({});
  QTest::keyClick(Form.get(), Qt::Key_Escape);
  EXPECT_FALSE(Form->isVisible());
  // Qt::Tool is made of several bits, so the masked flags are compared with the full value. A
  // plain non-zero test would also pass for other kinds of window.
  EXPECT_EQ(Form->windowFlags() & (Qt::Tool | Qt::WindowStaysOnTopHint),
            Qt::Tool | Qt::WindowStaysOnTopHint);
}

TEST_F(ExportFrmTest, CopyWindowsBitmapToPutsBmpOnTheChosenName)
{
  TBitmap b = SolidBitmap(9, 7, clRed);
  b.SetPixel(2, 3, clBlue);
  Add(b);
  Form->SelectRow(0);
  const QString chosen = QString::fromStdString(Path("kept"));
  vmtest::OnNextModal<QFileDialog>([&](QFileDialog& dialog) {
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Copy Windows Bitmap to"));
    vmtest::AcceptFile(dialog, chosen);
  });
  Form->CopyTo1Click();
  TBitmap saved;
  // The name was chosen without an extension, and the file is found under the name with .bmp
  // added.
  saved.LoadFromFile(Path("kept.bmp"));
  EXPECT_EQ(saved.Width(), 9);
  EXPECT_EQ(saved.Pixel(2, 3), clBlue);
  EXPECT_EQ(Host.Folder, Dir.path().toStdString() + "/");
  // An existing extension is recognised in either case and left alone; a different one is kept and
  // .bmp is put after it, not in its place.
  EXPECT_EQ(WithBmpExtension("a.BMP"), "a.BMP");
  EXPECT_EQ(WithBmpExtension("a.gif"), "a.gif.bmp");
}

// ".bmp" is put on a name with another extension: the overwrite question is about that file.
TEST_F(ExportFrmTest, CopyWindowsBitmapToAsksAboutTheBmpFile)
{
  Add(SolidBitmap(4, 4, clRed));
  Form->SelectRow(0);
  const std::string taken = Path("x.gif.bmp");
  vmtest::WriteFileBytes(taken, {'o', 'l', 'd'});
  // Both names exist on disk, so the text of the question shows which of the two files was
  // checked, and the contents read at the end show that neither was touched.
  vmtest::WriteFileBytes(Path("x.gif"), {'g', 'i', 'f'});
  QString asked;
  vmtest::OnNextModal<QFileDialog>([&](QFileDialog& dialog) {
    dialog.setDirectory(Dir.path());
    asked = vmtest::EnterNameAndAnswer(dialog, QStringLiteral("x.gif"), QMessageBox::No);
    // Refusing the overwrite can leave the file dialog open, and CopyTo1Click would then never
    // return. Rejecting it ends the call.
    if (dialog.isVisible())
      dialog.reject();
  });
  Form->CopyTo1Click();
  EXPECT_EQ(asked.toStdString(),
            std::string("x.gif.bmp already exists.\nDo you want to replace it?"));
  EXPECT_EQ(vmtest::ReadFileBytes(taken), (std::vector<uint8_t>{'o', 'l', 'd'}));
  EXPECT_EQ(vmtest::ReadFileBytes(Path("x.gif")), (std::vector<uint8_t>{'g', 'i', 'f'}));
}

// On a display of 256 colours the first showing warns once; "Never show" keeps it quiet.
TEST_F(ExportFrmTest, FirstShowingWarnsAboutPaletteDisplays)
{
  DisplayInfo.BitsPerPixel = 8;
  Display::SetForTests(&DisplayInfo);
  TMsgDialog box;
  Form->MsgDialog = &box;
  QString text;
  vmtest::OnNextModal<TMsgDialog>([&](TMsgDialog& dialog) {
    text = dialog.MessageTxt->toPlainText();
    dialog.NeverAsk->setChecked(true);
    dialog.accept();
  });
  Form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
  EXPECT_TRUE(text.startsWith(
      QStringLiteral("This function works properly if your monitor has more than 256 colors.")))
      << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("Select Settings tab.")));
  EXPECT_TRUE(Host.NeverAsk);
}

// ---- Saving and capture ----------------------------------------------------------------------

// Save As offers the scene's name in lower case with the last filter; Save writes again under
// the name and filter it had; the folder is remembered.
TEST_F(ExportFrmTest, SaveAsOffersTheScenesNameAndSaveWritesAgain)
{
  TVistamorScene scene;
  scene.AnimationName = "Summer Film";
  Host.Scene = &scene;
  AddThree();
  EXPECT_TRUE(Form->WriteBtn->isEnabled());
  EXPECT_TRUE(Form->SaveAs1->isEnabled());
  std::string offered;
  int32_t offeredFilter = 0;
  // Stands in for the file dialog. The filter goes in as the one used last and comes out as the
  // one chosen, and the returned string is the chosen name.
  Form->OnChooseSaveName = [&](const std::string& suggested, int32_t& filter) {
    offered = suggested;
    offeredFilter = filter;
    // Filter 2 is BMP, and it outranks the typed extension: movie.gif is stored as movie.bmp, and
    // each image gets its own numbered file.
    filter = 2;
    return Path("movie.gif");
  };
  Form->SaveAsBtnClick();
  EXPECT_EQ(offered, "summer film");
  EXPECT_EQ(offeredFilter, 1);
  EXPECT_EQ(Form->FileName, Path("movie.bmp"));
  EXPECT_EQ(Form->SaveFolder, Dir.path().toStdString() + "/");
  EXPECT_EQ(Form->windowTitle(), QStringLiteral("movie.bmp"));
  for (const char* name : {"movie_001.bmp", "movie_002.bmp", "movie_003.bmp"})
    EXPECT_TRUE(FileExists(Path(name))) << name;
  // Save: the same name and filter, no dialog.
  QFile::remove(QString::fromStdString(Path("movie_002.bmp")));
  Form->OnChooseSaveName = [&](const std::string&, int32_t&) {
    ADD_FAILURE() << "Save asked for a name";
    return std::string();
  };
  QTest::mouseClick(Form->WriteBtn, Qt::LeftButton);
  EXPECT_TRUE(FileExists(Path("movie_002.bmp")));
  Host.Scene = nullptr;
}

// GIF needs 8-bit images: a box, and nothing written; once converted, the GIF is written and
// the list takes its pictures.
TEST_F(ExportFrmTest, GifRefusesImagesThatAreNot8BitWithItsBox)
{
  AddThree();
  Form->SaveFilterIndex = 1;
  // The refusal comes before the file is created, so nothing is left on disk.
  Form->SaveImages(Path("anim.gif"));
  ASSERT_FALSE(Boxes.Shown.empty());
  EXPECT_EQ(Boxes.Shown.back().Text,
            "All images must be converted to 256 colors before saving as GIF.");
  EXPECT_EQ(Boxes.Shown.back().Caption, "Information");
  EXPECT_FALSE(FileExists(Path("anim.gif")));
  for (const auto& item : Form->Images)
    item->Bitmap->SetPixelFormat(pf8bit);
  Form->SaveImages(Path("anim.gif"));
  ASSERT_TRUE(FileExists(Path("anim.gif")));
  EXPECT_EQ(Form->FileName, Path("anim.gif"));
  TGifFile back;
  back.LoadFromFile(Path("anim.gif"));
  EXPECT_EQ(back.FrameCount(), 3);
  EXPECT_EQ(Order(), (std::vector<TColor>{clRed, clLime, clBlue}));
}

// JPEG: the dialog opens with the remembered compression and the first image; its value is
// kept and written as quality 101 - value. Cancel writes nothing.
TEST_F(ExportFrmTest, JpegSaveAsksForTheCompressionAndRemembersIt)
{
  AddThree();
  Form->SaveFilterIndex = 4;
  Host.Compression = 40;
  int shown = 0;
  const TBitmap* sample = nullptr;
  Form->RunJpegDialog = [&](QDialog& d) {
    // The cast to a reference throws if the form ever opens a different dialog here, so the test
    // cannot go on with the wrong one.
    auto& dialog = dynamic_cast<TJPEGExportForm&>(d);
    shown = dialog.QualitySpin->value();
    sample = dialog.SampleImage;
    return int(QDialog::Rejected);
  };
  Form->SaveImages(Path("pic.jpg"));
  EXPECT_EQ(shown, 40);
  // The addresses are compared: the dialog previews the list's own first bitmap and not a copy of
  // it.
  EXPECT_EQ(sample, Form->Images[0]->Bitmap.get());
  EXPECT_FALSE(FileExists(Path("pic_001.jpg")));
  Form->RunJpegDialog = [&](QDialog& d) {
    // A compression of 1 gives quality 101 - 1 = 100, the figure read back from the files below.
    dynamic_cast<TJPEGExportForm&>(d).QualitySpin->setValue(1);
    return int(QDialog::Accepted);
  };
  Form->SaveImages(Path("pic.jpg"));
  EXPECT_EQ(Host.Compression, 1);
  EXPECT_EQ(Form->FileName, Path("pic.jpg"));
  for (const char* name : {"pic_001.jpg", "pic_002.jpg", "pic_003.jpg"}) {
    SCOPED_TRACE(name);
    bool ok = false;
    // The quality is read by ImageMagick's identify, a program apart from the code under test,
    // which has to be installed where the tests run.
    EXPECT_EQ(vmtest::RunProgram(QStringLiteral("identify"),
                                 {QStringLiteral("-format"), QStringLiteral("%Q"),
                                  QString::fromStdString(Path(name))},
                                 &ok),
              "100");
    TJPEGImage jpeg;
    jpeg.SetFileName(Path(name));
    const TColor got = jpeg.Picture.Pixel(4, 3);
    // Character 6 of a name such as pic_002.jpg is the last digit of its number, so '2' - '1'
    // leads to image 1.
    const TColor want = Form->Images[name[6] - '1']->Bitmap->Pixel(0, 0);
    // JPEG is lossy even at its best quality, so each colour byte may differ by up to 2.
    for (int shift : {0, 8, 16})
      EXPECT_NEAR(int((got >> shift) & 0xFF), int((want >> shift) & 0xFF), 2);
  }
}

// AVI: images of different durations are warned about; a folder that cannot hold the file
// gives an error box and leaves nothing.
TEST_F(ExportFrmTest, AviWarnsAboutDifferentDurationsAndReportsFailedWrites)
{
  vmtest::TRawAviScope raw;
  AddThree();
  // One image with a different delay is enough for the warning, which does not stop the save: the
  // file is written all the same.
  Form->Images[1]->Delay = 50;
  Form->SaveFilterIndex = 3;
  Form->SaveImages(Path("clip.avi"));
  ASSERT_GE(Boxes.Shown.size(), 1u);
  EXPECT_EQ(Boxes.Shown[0].Text, "The images have different duration. The AVI file frame rate will "
                                 "be set by first image.");
  EXPECT_EQ(Boxes.Shown[0].Caption, "Warning");
  EXPECT_TRUE(FileExists(Path("clip.avi")));
  EXPECT_EQ(Form->FileName, Path("clip.avi"));

  // An ordinary file takes the place of the folder, so nothing can be created below it, whatever
  // rights the test runs with.
  vmtest::WriteFileBytes(Path("plain"), {'x'});
  Boxes.Shown.clear();
  Form->SaveFilterIndex = 2;
  Form->SaveImages(Path("plain") + "/clip.bmp");
  ASSERT_EQ(Boxes.Shown.size(), 1u);
  EXPECT_EQ(Boxes.Shown[0].Caption, "Error");
}

// The capture fills the list from the scene at the export size and gives the scene back.
TEST_F(ExportFrmTest, CaptureFillsTheListAndGivesTheSceneBack)
{
  TVistamorScene scene;
  TBitmap output(60, 40, pf32bit);
  scene.Width = 60;
  scene.Height = 40;
  scene.OutputBitmap = &output;
  // The interval is in milliseconds while image delays are in hundredths of a second, so 100
  // becomes the Delay of 10 checked below.
  scene.TimerInterval = 100;
  scene.SoundOn = 1;
  Host.Scene = &scene;
  Form->ExportWidth = 30;
  Form->ExportHeight = 20;
  Form->ImageCount = 3;
  Form->NoOptimizeRadio->setChecked(true);
  QTest::mouseClick(Form->CreateFramesButton, Qt::LeftButton);
  EXPECT_EQ(Form->Initialized, 1);
  ASSERT_EQ(Form->Images.Count(), 3);
  for (const auto& item : Form->Images) {
    EXPECT_EQ(item->Bitmap->Width(), 30);
    EXPECT_EQ(item->Bitmap->Height(), 20);
    EXPECT_EQ(item->Delay, 10);
  }
  // The capture may redirect the scene's drawing and mute it while it works. Both settings must be
  // back, or the scene would go on drawing into a bitmap that belongs to the capture.
  EXPECT_EQ(scene.OutputBitmap, &output);
  EXPECT_EQ(scene.SoundOn, 1);
  EXPECT_TRUE(Form->WriteBtn->isEnabled());
  Host.Scene = nullptr;
}

} // namespace
} // namespace vm
