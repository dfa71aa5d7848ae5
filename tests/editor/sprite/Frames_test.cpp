/*
 * Drives the sprite editor's frame tab through its handlers, menu actions and real input events,
 * then checks the scene's sprite, the grid, the preview and the undo list against each other.
 * Tests that add files first write small pictures, GIFs and AVIs to a temporary folder and then
 * let a scripted Answer play the user in each dialog. The copy tests remove that hook and answer
 * the real save dialog while it runs modally. Frames count from 0 in the sprite but from 1 in the
 * grid, whose row 0 is a header, so most checks shift by one.
 */
#include "editor/sprite/Frames_support.h"

#include "controls/BitmapButton.h"
#include "controls/Cursors.h"
#include "controls/DigitalDisplay.h"
#include "controls/OpenGraphicDialog.h"
#include "dialogs/EditPaletteForm.h"
#include "dialogs/EditTextFrm.h"
#include "dialogs/EffectsForm.h"
#include "dialogs/FramesIntervalForm.h"
#include "dialogs/Modal_support.h"
#include "editor/sprite/NativeImageFrm.h"
#include "engine/AviFrameSource.h"
#include "engine/codecs/AviAccess.h"
#include "engine/codecs/GifFile.h"
#include "output/ExportFrm.h"
#include "platform/WholeWindow_support.h"

#include "TestSupport.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QDir>
#include <QDropEvent>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QTest>
#include <QToolButton>
#include <QUrl>
#include <csignal>
#include <sys/resource.h>

namespace vm {
namespace {

using vmtest::Solid;

std::string Write(const std::string& path, const TBitmap& picture)
{
  picture.SaveToFile(path);
  return path;
}

// Each colour becomes one 6 x 4 image, so a list of three colours gives a GIF of three frames.
std::string WriteGif(const std::string& path, std::initializer_list<TColor> colours)
{
  TGifFile gif;
  for (TColor c : colours) {
    TBitmap b = Solid(6, 4, c);
    gif.AddGraphic(b);
  }
  EXPECT_TRUE(gif.SaveToFile(path));
  return path;
}

// One solid 8 x 6 frame per colour, uncompressed, through our own writer.
std::string WriteAvi(const std::string& path, const std::vector<TColor>& colours, int fps)
{
  // The handler is global and raw lives on this stack frame, so the previous handler has to be put
  // back before the function returns; otherwise a later AVI write would reach a dead object.
  TRecordingAviSaveOptions raw;
  IAviSaveOptionsHandler* previous = GetAviSaveOptionsHandler();
  SetAviSaveOptionsHandler(&raw);
  {
    // The inner block ends the life of avi while raw is still the installed handler.
    TAVIObject avi;
    const PAVIFILE file = avi.CreateFile(path, fps);
    EXPECT_NE(file, 0);
    // The first picture gives the stream its format, and every frame written later has the same
    // size and depth. The colour list must not be empty: at(0) throws on an empty one.
    TBitmap first = Solid(8, 6, colours.at(0));
    first.SetPixelFormat(pf24bit);
    const PAVISTREAM stream = avi.CreateVideoStream(file, first);
    for (std::size_t i = 0; i < colours.size(); ++i) {
      TBitmap b = Solid(8, 6, colours[i]);
      b.SetPixelFormat(pf24bit);
      EXPECT_TRUE(avi.WriteFrame(file, stream, AVIIF_KEYFRAME, static_cast<int32_t>(i), b));
    }
    // The stream is released before the file that contains it is closed.
    avi.ReleaseStream(stream);
    avi.CloseFile(file);
  }
  SetAviSaveOptionsHandler(previous);
  return path;
}

// Gives neighbouring values of k clearly different colours: 1 is (30, 128, 210) and 8 is (240,
// 128, 0). Red and blue each move by 30 per step, far more than the tolerance of 8 in the AVI
// tests, so a frame out of place is noticed. Above 8 the red value no longer fits a byte.
TColor Shade(int k)
{
  return RGB(static_cast<uint8_t>(30 * k), 0x80, static_cast<uint8_t>(0xF0 - 30 * k));
}

// Plays the user for the dialogs that adding files can open. The members hold the replies and are
// read when a dialog arrives, so a test may set Range after AnswerSequence, as long as it does so
// before the files are added. A dialog of another type is rejected.
class FramesAddingTest : public FramesTest {
protected:
  // "Frame sequence" answered with the given choice (0 whole, 1 separate); -1 cancels it.
  void AnswerSequence(int choice)
  {
    SequenceChoice = choice;
    Answer = [this](QDialog& d) {
      if (auto* open = dynamic_cast<TOpenGraphicDialog*>(&d)) {
        open->setDirectory(QString::fromStdString(Path("")));
        QString names;
        for (const std::string& f : Chosen)
          names += QStringLiteral("\"%1\" ").arg(QString::fromStdString(f));
        // Several names go in as one quoted list, the form a Qt file dialog uses for multiple
        // files: a.bmp and b.gif become "a.bmp" "b.gif".
        open->selectFile(names.trimmed());
        return int(QDialog::Accepted);
      }
      if (auto* seq = dynamic_cast<TNativeImageFrm*>(&d)) {
        // A negative choice stands for the Cancel button. It is tested first because the other
        // values are passed on as the item to select.
        if (SequenceChoice < 0)
          return int(QDialog::Rejected);
        seq->SetItemIndex(SequenceChoice);
        return int(QDialog::Accepted);
      }
      if (auto* range = dynamic_cast<TFramesIntervalForm*>(&d)) {
        // Recorded before the fields are changed, so that a test sees what the program offered and
        // not its own answer.
        Offered = {range->FirstStep->value(), range->StepSpinEdit->value(),
                   range->StepSpinEdit->maximum()};
        if (Range.Y > 0) {
          range->StepSpinEdit->setValue(Range.Y);
          range->FirstStep->setValue(Range.X);
        }
        return int(QDialog::Accepted);
      }
      return int(QDialog::Rejected);
    };
  }
  int SequenceChoice = 0;
  std::vector<std::string> Chosen; // names in the temporary folder
  TPoint Range;                    // from step X, Y steps; Y = 0 keeps what is offered
  std::vector<int> Offered;        // the range dialog's first, number and maximum
};

TEST_F(FramesAddingTest, ChosenFilesStopAtTheFirstCancelledSequenceDialog)
{
  TSprite* s = SpriteWith({});
  Write(Path("a.bmp"), Solid(5, 4, clRed));
  WriteGif(Path("b.gif"), {clBlue, clLime});
  Write(Path("c.bmp"), Solid(5, 4, clYellow));
  Chosen = {"a.bmp", "b.gif", "c.bmp"};
  AnswerSequence(-1);
  Editor->AddPicture1Click();
  // a.bmp comes in without a question, b.gif asks and is cancelled, and c.bmp is never reached.
  // The one frame added before the cancel stays; with the header that makes two grid rows.
  ASSERT_EQ(s->Frames().Count(), 1);
  EXPECT_EQ(PixelOf(*s->Frames()[0], 0, 0), clRed);
  EXPECT_EQ(Dialogs, 2); // the open dialog and the cancelled sequence dialog
  EXPECT_EQ(Editor->PicturesGrid->rowCount(), 2);
  EXPECT_EQ(Editor->FrameNumLabel->Caption(), QStringLiteral("001"));
}

TEST_F(FramesAddingTest, AnAviWithoutReadableVideoIsNamedAndTheNextChosenFileStillComesIn)
{
  TSprite* s = SpriteWith({});
  const std::string bad = Path("broken.avi");
  // Twelve bytes that form a RIFF header and nothing more: the length of 4 covers just the "AVI "
  // tag, so there is no stream to read.
  vmtest::WriteFileBytes(bad, {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', ' '});
  Write(Path("next.bmp"), Solid(3, 3, clBlue));
  Form->OpenSequenceWhole = 0;
  Chosen = {"broken.avi", "next.bmp"};
  AnswerSequence(1);
  Editor->AddPicture1Click();
  ASSERT_EQ(Boxes.Shown.size(), 1u);
  EXPECT_NE(Boxes.Shown[0].Text.find(bad), std::string::npos) << Boxes.Shown[0].Text;
  EXPECT_EQ(Dialogs, 2); // the open and sequence dialogs; no interval dialog without frames
  ASSERT_EQ(s->Frames().Count(), 1);
  EXPECT_EQ(PixelOf(*s->Frames()[0], 0, 0), clBlue);
}

TEST_F(FramesAddingTest, AnAviAsSeparateFramesAddsOneFramePerVideoFrame)
{
  TSprite* s = SpriteWith({});
  const std::vector<TColor> colours = {Shade(1), Shade(2), Shade(3), Shade(4), Shade(5)};
  WriteAvi(Path("clip.avi"), colours, 10);
  // Starts at the opposite of the answer given below, so the 0 expected afterwards can come only
  // from the choice made in the dialog.
  Form->OpenSequenceWhole = 1;
  Chosen = {"clip.avi"};
  AnswerSequence(1);
  Editor->AddPicture1Click();
  EXPECT_EQ(Form->OpenSequenceWhole, 0);
  EXPECT_EQ(Offered, (std::vector<int>{1, 5, 5})); // the whole video is offered
  ASSERT_EQ(s->Frames().Count(), 5);
  for (int i = 0; i < 5; ++i) {
    // A frame taken out of the video holds a picture of its own and keeps no link to the file,
    // unlike a video added whole.
    EXPECT_EQ(s->Frames()[i]->HasSource, 0) << i;
    const TColor got = PixelOf(*s->Frames()[i], 3, 3);
    for (int c = 0; c < 3; ++c) // the codec's rounding aside
      EXPECT_NEAR((got >> (8 * c)) & 0xFF, (colours[i] >> (8 * c)) & 0xFF, 8) << i;
  }
}

TEST_F(FramesAddingTest, AnAviAsSeparateFramesBringsOnlyTheChosenRange)
{
  TSprite* s = SpriteWith({});
  std::vector<TColor> colours;
  for (int k = 1; k <= 8; ++k)
    colours.push_back(Shade(k));
  WriteAvi(Path("clip.avi"), colours, 10);
  Form->OpenSequenceWhole = 0;
  Chosen = {"clip.avi"};
  AnswerSequence(1);
  Range = {3, 5}; // from step 3, 5 steps: video frames 3 to 7
  Editor->AddPicture1Click();
  // The range counts from 1 and colours from 0, so frame i is compared with colours[i + 2]: frame
  // 0 with the third shade, frame 4 with the seventh. A range off by one would miss by 30 in red
  // and blue.
  ASSERT_EQ(s->Frames().Count(), 5);
  for (int i = 0; i < 5; ++i) {
    const TColor got = PixelOf(*s->Frames()[i], 3, 3);
    for (int c = 0; c < 3; ++c) // the codec's rounding aside
      EXPECT_NEAR((got >> (8 * c)) & 0xFF, (colours[i + 2] >> (8 * c)) & 0xFF, 8) << i;
  }
}

TEST_F(FramesAddingTest, ADropAddsEveryLocalFileWithItsWholeNameAndIgnoresOtherAddresses)
{
  // The editor starts on a new sprite that is not in the scene yet, so the drop has to fill it and
  // also add it to the scene.
  Editor->NewSprite();
  // A name past 500 characters must not be cut to another file's name.
  QString deep = QString::fromStdString(Path(""));
  // Six nested folders named with 90 equal letters, d to i. With the slashes they add 6 x 91 = 546
  // characters, while each single name stays short enough for common file systems.
  for (int i = 0; i < 6; ++i)
    deep += QString(90, QChar('d' + i)) + "/";
  ASSERT_TRUE(QDir().mkpath(deep));
  const std::string longName = Write((deep + "picture.bmp").toStdString(), Solid(4, 4, clLime));
  ASSERT_GT(longName.size(), 500u);
  const std::string first = Write(Path("first.bmp"), Solid(4, 4, clRed));

  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(first)),
                QUrl(QStringLiteral("http://example.invalid/remote.bmp")),
                QUrl::fromLocalFile(QString::fromStdString(longName))});
  // A drag has to be accepted on entering before a drop can follow, so the test sends both events
  // in that order. They hold only a pointer to data, which must outlive them.
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(Editor, &enter);
  ASSERT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(Editor, &drop);

  // The new sprite got both frames in order and joined the scene.
  ASSERT_EQ(Scene().Sprites.Count(), 1);
  TSprite* s = Scene().Sprites[0];
  // Three addresses were dropped and two are local files. The web address between them is passed
  // over without a message and without disturbing the order.
  ASSERT_EQ(s->Frames().Count(), 2);
  EXPECT_EQ(PixelOf(*s->Frames()[0], 0, 0), clRed);
  EXPECT_EQ(PixelOf(*s->Frames()[1], 0, 0), clLime);
  EXPECT_EQ(s->Frames()[1]->FileName, longName);
  EXPECT_TRUE(Boxes.Shown.empty());
}

// --- Frame information ---

struct TInfoCase {
  int W, H;
  TPixelFormat Format;
  const char* FormatText;
  int32_t Bytes;
};

TEST_F(FramesTest, FrameInformationEstimatesTheSizeByPixelFormat)
{
  // The expected bytes are the row size, width x bits / 8 rounded to a whole number, times the
  // height. Ten pixels of 1 bit give 1.25, rounded to 1, and ten rows make 10 bytes. Rounding the
  // total instead would give 9375 and not 9400 for the first case.
  const TInfoCase cases[] = {
      {100, 50, pf15bit, "32K colors, (15 bit)", 9400}, // 187.5 rounds to even 188
      {5, 100, pf15bit, "32K colors, (15 bit)", 900},   // 9.375 rounds to 9
      {10, 10, pf1bit, "2 colors, (1 bit)", 10},
      {10, 10, pf4bit, "16 colors, (4 bit)", 50},
      {10, 10, pf8bit, "256 colors, (8 bit)", 100},
      {10, 10, pf16bit, "64K colors, (16 bit)", 200},
      {100, 50, pf24bit, "16 million colors, (24 bit)", 15000},
      {10, 10, pf32bit, "4 billion colors, (32 bit)", 400},
  };
  std::vector<TBitmap> pictures;
  for (const TInfoCase& c : cases) {
    TBitmap b = Solid(c.W, c.H, clGray);
    b.SetPixelFormat(c.Format);
    pictures.push_back(b);
  }
  TSprite* s = SpriteWith(pictures);
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(cases[i].FormatText);
    // The frame must have kept the depth it was given; otherwise the hint below would be compared
    // with the text of another format.
    ASSERT_EQ(s->Frames()[i]->Image->PixelFormat(), cases[i].Format);
    SelectRow(i + 1);
    EXPECT_EQ(Hint(), "Image: " + std::to_string(cases[i].W) + "x" + std::to_string(cases[i].H) +
                          " pxs, " + FormatByteSize(cases[i].Bytes) +
                          "\nFormat: " + cases[i].FormatText + "\nTotal: 8 frames in the sprite.");
  }
  // With no current cell the handler has no frame to describe: size and format fall to zero, while
  // the total still counts the sprite's eight frames.
  Editor->PicturesGrid->setCurrentCell(-1, -1);
  Editor->PicturesGridClick();
  EXPECT_EQ(Hint(), "Image: 0x0 pxs, 0 bytes\nFormat: 0\nTotal: 8 frames in the sprite.");
}

TEST_F(FramesAddingTest, FrameInformationOfKeptSourcesNamesTheFile)
{
  TSprite* s = SpriteWith({});
  QImage jpeg(12, 10, QImage::Format_RGB32);
  jpeg.fill(Qt::red);
  ASSERT_TRUE(jpeg.save(QString::fromStdString(Path("p.jpg")), "JPG"));
  const std::string gif = WriteGif(Path("g.gif"), {clRed, clBlue, clLime});
  const std::string avi = WriteAvi(Path("v.avi"), {Shade(1), Shade(2), Shade(3), Shade(4)}, 10);
  // Choice 0 keeps a sequence whole, so the three images of the GIF and the four of the AVI each
  // take a single frame of the sprite. The hint gives both counts: those of the file in its format
  // line, and the sprite's 3 in the total.
  Form->OpenSequenceWhole = 1;
  AnswerSequence(0);
  Editor->DropFiles({QString::fromStdString(Path("p.jpg")), QString::fromStdString(gif),
                     QString::fromStdString(avi)});
  ASSERT_EQ(s->Frames().Count(), 3);
  SelectRow(1);
  // For a kept file the size is that of the stored data and not an estimate from the pixels. The
  // format line has two spaces after the colon here and one for plain bitmaps, and the comparison
  // is exact.
  EXPECT_EQ(Hint(), "Image: 12x10 pxs, " + FormatByteSize(s->Frames()[0]->SourceBytes.Size()) +
                        "\nFormat:  JPEG file\nTotal: 3 frames in the sprite.");
  SelectRow(2);
  EXPECT_EQ(Hint(), "Image: 6x4 pxs, " +
                        FormatByteSize(static_cast<int32_t>(vmtest::ReadFileBytes(gif).size())) +
                        "\nFormat:  GIF file, 3 frames.\nTotal: 3 frames in the sprite.");
  SelectRow(3);
  // The AVI's size is asked from the frame's own source object; for the GIF above, it is the
  // length of the file on disk.
  EXPECT_EQ(Hint(), "Image: 8x6 pxs, " +
                        FormatByteSize(s->Frames()[2]->AviSource()->GetStoredSize()) +
                        "\nFormat:  AVI file, 4 frames, 10 fps.\nTotal: 3 frames in the sprite.");
}

// --- Transparency ---

TEST_F(FramesTest, APreviewClickPicksThePixelUnderItAndTheBorderPicksNothing)
{
  TBitmap picture = Solid(30, 30, clWhite);
  const TColor marked = RGB(12, 200, 34);
  picture.SetPixel(10, 20, marked);
  picture.SetPixel(0, 0, RGB(1, 2, 3));
  TSprite* s = SpriteWith({picture});
  SelectRow(1);
  TFrame& f = *s->Frames()[0];
  // Saved because the check after the border click is that the point did not change, whatever it
  // was at the start.
  const TPoint pointBefore = f.TransparentPoint;
  // Over the picture the pointer is the colour-picking dropper of the builder's windows.
  const QCursor pick = ControlCursor(crColorPick);
  EXPECT_EQ(Editor->NativeImage->cursor().shape(), Qt::BitmapCursor);
  EXPECT_EQ(Editor->NativeImage->cursor().hotSpot(), pick.hotSpot());
  EXPECT_EQ(Editor->NativeImage->cursor().pixmap().toImage(), pick.pixmap().toImage());

  // The border (outside the picture) changes nothing.
  QTest::mouseClick(Editor->NativeImage, Qt::LeftButton, {}, QPoint(0, 5));
  EXPECT_EQ(f.Transparent, 0);
  EXPECT_EQ(f.TransparentPoint, pointBefore);
  // clWhite is the colour SpriteWith gave the frame, so the click has not replaced it.
  EXPECT_EQ(f.TransparentColor, clWhite);
  EXPECT_FALSE(Editor->TransparencyCheckBox->isChecked());

  // The preview draws the picture inside a border one pixel wide, so widget position (11, 21) is
  // picture pixel (10, 20), the marked one.
  QTest::mouseClick(Editor->NativeImage, Qt::LeftButton, {}, QPoint(11, 21));
  EXPECT_EQ(f.Transparent, 1);
  EXPECT_EQ(f.TransparentPoint, (TPoint{10, 20}));
  EXPECT_EQ(f.TransparentColor & 0xFFFFFF, marked);
  EXPECT_TRUE(Editor->TransparencyCheckBox->isChecked());
  EXPECT_EQ(Editor->ImageColorPanel->ButtonColor() & 0xFFFFFF, marked);
}

TEST_F(FramesTest, SettingTransparencyForAllFramesStartsAfreshAndStopsWhenCancelled)
{
  TSprite* s = SpriteWith({Solid(4, 4, clRed), Solid(4, 4, clBlue), Solid(4, 4, clLime)});
  SelectRow(1);
  Editor->TransparencyCheckBox->setChecked(true);
  Editor->ImageColorPanel->SetButtonColor(clBlue);

  // A cancel left from an earlier job does not stop this one.
  CancelRequested = 1;
  Editor->ButtonSetAlColorClick();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(s->Frames()[i]->Transparent, 1) << i;
    EXPECT_EQ(s->Frames()[i]->TransparentColor, clBlue) << i;
  }
  // For three frames the last report is (2, 2): the index runs from 0, and the second number is
  // the last index, not the count.
  EXPECT_EQ(Form->Progress.back(), std::make_pair(2, 2));

  // Escape during the first frame stops after it.
  Editor->TransparencyCheckBox->setChecked(false);
  // This time the flag is set from the first progress message, after the job has begun, so
  // clearing an old cancel at the start does not remove it.
  Form->OnProgress = [](int) { CancelRequested = 1; };
  Editor->ButtonSetAlColorClick();
  EXPECT_EQ(s->Frames()[0]->Transparent, 0);
  // These two still have the value from the first run. A cancel leaves the rest of the frames
  // alone and does not take back what was done.
  EXPECT_EQ(s->Frames()[1]->Transparent, 1);
  EXPECT_EQ(s->Frames()[2]->Transparent, 1);
}

// --- Clipboard ---

TEST_F(FramesTest, ACopiedBitmapPastesAfterTheSelectedFrameAndUndoRemovesIt)
{
  TSprite* s = SpriteWith({Solid(4, 3, clRed), Solid(4, 3, clBlue), Solid(4, 3, clLime)});
  SelectRow(1);
  Editor->CopyBitmap1Click();
  // Row 3 is the last frame, so the pasted one becomes index 3 and row 4.
  SelectRow(3);
  Editor->Paste1Click();
  ASSERT_EQ(s->Frames().Count(), 4);
  EXPECT_EQ(PixelOf(*s->Frames()[3], 0, 0), clRed);
  EXPECT_EQ(s->Frames()[3]->Kind, int32_t(fkPicture));
  EXPECT_EQ(Editor->PicturesGrid->currentRow(), 4);
  EXPECT_EQ(Form->EditTarget, 2);
  EXPECT_EQ(LastUndoCaption(), "Add Frame");
  Form->UndoButtonClick();
  // The undo takes out the pasted frame alone: lime is the last frame again.
  ASSERT_EQ(s->Frames().Count(), 3);
  EXPECT_EQ(PixelOf(*s->Frames()[2], 0, 0), clLime);
}

TEST_F(FramesTest, AClipboardPicturePastTheSizeLimitAddsNoFrame)
{
  TSprite* s = SpriteWith({Solid(4, 3, clRed)});
  SelectRow(1);
  // At one bit per pixel the image needs only about 8.4 MB, so it is refused for its number of
  // pixels without the test using much memory.
  QImage huge(8200, 8200, QImage::Format_Mono); // 67.2 million pixels, just past the limit
  huge.fill(0);
  QApplication::clipboard()->setImage(huge);
  EXPECT_FALSE(Editor->PasteBitmapFrame());
  EXPECT_EQ(s->Frames().Count(), 1);
  EXPECT_EQ(Boxes.Shown.size(), 1u);
}

// --- Copy Bitmap To ---

class FramesCopyToTest : public FramesTest {
protected:
  void SetUp() override
  {
    // The base class creates the editor and installs its dialog hook, so it has to run before the
    // hook can be removed.
    FramesTest::SetUp();
    Editor->ExecDialog = nullptr; // the real dialog, answered below
    QDir().mkpath(QString::fromStdString(Folder));
  }
  // Runs "Copy Bitmap To..." from the grid's menu; act answers the real save dialog.
  void CopyTo(std::function<void(QFileDialog&)> act)
  {
    ASSERT_TRUE(Editor->CopyTo1->isVisible());
    ASSERT_TRUE(Editor->CopyTo1->isEnabled());
    // The answer is prepared before the trigger, because the trigger does not return until the
    // modal dialog has closed. A disabled action would open nothing, which is why its state is
    // asserted first.
    vmtest::OnNextModal<QFileDialog>(std::move(act));
    Editor->CopyTo1->trigger();
  }
  QStringList Files() const { return QDir(QString::fromStdString(Folder)).entryList(QDir::Files); }
  const std::string Folder = Path("copies");
};

// The chosen name's extension becomes ".bmp"; the file keeps the frame's own pixels and depth.
TEST_F(FramesCopyToTest, SavesTheSelectedFrameAsABmpFileThroughTheExportWindowsDialog)
{
  TBitmap paletted = Solid(5, 3, clWhite);
  paletted.SetPixel(2, 1, clBlue);
  // The picture is reduced to 8 bits after its pixels are set. It differs from the first frame in
  // size, colour and depth, so saving the wrong row or converting on the way would show.
  paletted.SetPixelFormat(pf8bit);
  SpriteWith({Solid(4, 3, clRed), paletted});
  SelectRow(2);
  CopyTo([&](QFileDialog& dialog) {
    EXPECT_EQ(&dialog, Form->ExportFrm->SaveBmpDialog);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Copy Windows Bitmap to"));
    EXPECT_EQ(dialog.nameFilters(), QStringList{QStringLiteral("Windows Bitmap (*.bmp)")});
    EXPECT_TRUE(dialog.testOption(QFileDialog::DontUseNativeDialog));
    vmtest::AcceptFile(dialog, QString::fromStdString(Folder + "/frame.png"));
  });
  EXPECT_EQ(Files(), QStringList{QStringLiteral("frame.bmp")});
  TBitmap saved;
  saved.LoadFromFile(Folder + "/frame.bmp");
  EXPECT_EQ(saved.PixelFormat(), pf8bit);
  ASSERT_EQ(std::make_pair(saved.Width(), saved.Height()), std::make_pair(5, 3));
  EXPECT_EQ(saved.Pixel(2, 1) & 0xFFFFFF, clBlue);
  EXPECT_EQ(saved.Pixel(0, 0) & 0xFFFFFF, clWhite);
  // The dialog belongs to the export window and still points to the chosen folder after it has
  // closed.
  EXPECT_EQ(Form->ExportFrm->SaveBmpDialog->directory().absolutePath().toStdString(), Folder);
  EXPECT_TRUE(Boxes.Shown.empty());
}

// Cancel writes nothing; a write that fails names the file, leaves no partial file and the file
// it would have replaced as it was.
TEST_F(FramesCopyToTest, CancelWritesNothingAndAFailedWriteKeepsTheReplacedFile)
{
  SpriteWith({Solid(4, 3, clRed)});
  SelectRow(1);
  CopyTo([](QFileDialog& dialog) { dialog.reject(); });
  EXPECT_TRUE(Files().isEmpty());

  // A disk that takes no more than a few bytes of the new file.
  const std::string kept = Folder + "/kept.bmp";
  vmtest::WriteFileBytes(kept, {'o', 'l', 'd'});
  rlimit oldLimit{};
  getrlimit(RLIMIT_FSIZE, &oldLimit);
  // Writing past the file size limit raises SIGXFSZ, which by default ends the process. When it is
  // ignored, the write fails with an error that the program can report.
  void (*oldSignal)(int) = std::signal(SIGXFSZ, SIG_IGN);
  CopyTo([&](QFileDialog& dialog) {
    dialog.setDirectory(QString::fromStdString(Folder));
    const QString asked = vmtest::EnterNameAndAnswer(
        dialog, QString::fromStdString(StripExtension(kept) + ".png"), QMessageBox::Yes);
    EXPECT_TRUE(asked.startsWith("kept.bmp")) << asked.toStdString();
    rlimit small = oldLimit;
    // Only the soft limit drops to 16 bytes; the hard limit stays, so the process may raise it
    // again afterwards. It is set at the end of the callback, so entering the name and answering
    // the question run without it.
    small.rlim_cur = 16;
    setrlimit(RLIMIT_FSIZE, &small);
  });
  // The limit goes back before the signal handler, so that no write can meet the small limit with
  // the default action in force. Both happen before the checks, which may print.
  setrlimit(RLIMIT_FSIZE, &oldLimit);
  std::signal(SIGXFSZ, oldSignal);
  ASSERT_EQ(Boxes.Shown.size(), 1u);
  EXPECT_NE(Boxes.Shown[0].Text.find(kept), std::string::npos) << Boxes.Shown[0].Text;
  EXPECT_EQ(vmtest::ReadFileBytes(kept), (std::vector<uint8_t>{'o', 'l', 'd'}));
  // One entry means that no temporary or partial file was left beside the old one.
  EXPECT_EQ(Files().size(), 1);
}

// The chosen name's extension is replaced: the overwrite question is about the ".bmp" file, and
// a No leaves it as it was.
TEST_F(FramesCopyToTest, OverwriteQuestionIsAboutTheBmpFile)
{
  SpriteWith({Solid(4, 3, clRed)});
  SelectRow(1);
  const std::string taken = Folder + "/x.bmp";
  vmtest::WriteFileBytes(taken, {'o', 'l', 'd'});
  QString asked;
  CopyTo([&](QFileDialog& dialog) {
    dialog.setDirectory(QString::fromStdString(Folder));
    asked = vmtest::EnterNameAndAnswer(dialog, QStringLiteral("x.png"), QMessageBox::No);
    // After a No the file dialog may still be open, waiting for another name. It must be closed
    // here or the trigger in CopyTo would not return.
    if (dialog.isVisible())
      dialog.reject();
  });
  EXPECT_EQ(asked.toStdString(), std::string("x.bmp already exists.\nDo you want to replace it?"));
  EXPECT_EQ(vmtest::ReadFileBytes(taken), (std::vector<uint8_t>{'o', 'l', 'd'}));
  EXPECT_EQ(Files(), QStringList{QStringLiteral("x.bmp")});
}

// --- Grid and preview ---

TEST_F(FramesTest, DeletingTheOnlyFrameLeavesAnEmptyGridAndAClearedPreview)
{
  TSprite* s = SpriteWith({Solid(6, 5, clRed)});
  SelectRow(1);
  EXPECT_EQ(Editor->FrameNumLabel->Caption(), QStringLiteral("001"));
  EXPECT_EQ(Editor->NativeImage->pixmap().toImage().pixel(3, 3), QColor(Qt::red).rgb());
  Editor->PicturesGrid->setFocus();
  QTest::keyClick(Editor->PicturesGrid, Qt::Key_Delete);
  EXPECT_EQ(s->Frames().Count(), 0);
  // The row that remains is the header.
  EXPECT_EQ(Editor->PicturesGrid->rowCount(), 1);
  EXPECT_EQ(Editor->FrameNumLabel->Caption(), QStringLiteral("000"));
  const QImage preview = Editor->NativeImage->pixmap().toImage();
  // The cleared preview is compared with the scroll box's current background and not a fixed
  // colour. Point (0, 0) lies on the border and (3, 3) where the picture was.
  const QRgb back = Editor->PreviewScrollBox->palette().color(QPalette::Window).rgb();
  for (QPoint p : {QPoint(0, 0), QPoint(3, 3)})
    EXPECT_EQ(preview.pixel(p), back);
}

TEST_F(FramesTest, MovingAFrameUpAndDownIsUndoneByMovingItBack)
{
  TSprite* s = SpriteWith({Solid(4, 3, clRed), Solid(4, 3, clBlue), Solid(4, 3, clLime)});
  // The frame is followed by its Id, which stays with it while its index changes.
  const int32_t lime = s->Frames()[2]->Id;
  SelectRow(3);
  Editor->UpBtnClick();
  EXPECT_EQ(s->Frames()[1]->Id, lime);
  EXPECT_EQ(Editor->PicturesGrid->currentRow(), 2);
  EXPECT_EQ(Form->Undo->Current.Action, int32_t(uaMoveFrame));
  EXPECT_EQ(LastUndoCaption(), "Move Up");
  Editor->DownBtnClick();
  EXPECT_EQ(s->Frames()[2]->Id, lime);
  EXPECT_EQ(LastUndoCaption(), "Move Down");
  // Each undo takes back one move, the latest first: lime went from index 2 to 1 and back to 2, so
  // the first undo puts it at 1 and the second at 2.
  Form->UndoButtonClick();
  EXPECT_EQ(s->Frames()[1]->Id, lime);
  Form->UndoButtonClick();
  EXPECT_EQ(s->Frames()[2]->Id, lime);
}

// Pressing Move Down or Move Up twice moves the same frame two places: the grid's selection,
// the frame number and the preview follow the moved frame.
TEST_F(FramesTest, TheSelectionFollowsTheMovedFrame)
{
  TSprite* s = SpriteWith({Solid(6, 5, clRed), Solid(6, 5, clBlue), Solid(6, 5, clLime)});
  const int32_t red = s->Frames()[0]->Id;
  struct Case {
    const char* Name;
    // A pointer to member, so that the table can name a button before there is an editor to take
    // it from.
    QToolButton* TEditPictureFrm::*Button;
    int Row;
  };
  const Case cases[] = {{"down", &TEditPictureFrm::DownBtn, 2},
                        {"down again", &TEditPictureFrm::DownBtn, 3},
                        {"up", &TEditPictureFrm::UpBtn, 2},
                        {"up again", &TEditPictureFrm::UpBtn, 1}};
  // Selected once, outside the loop. Every later click depends on the selection the previous move
  // left behind, so a selection that stayed on the old row would move another frame.
  SelectRow(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    QToolButton* button = Editor->*c.Button;
    ASSERT_TRUE(button->isVisible() && button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(s->Frames()[c.Row - 1]->Id, red);
    EXPECT_EQ(Editor->PicturesGrid->currentRow(), c.Row);
    // The row is padded with zeros to three digits: 2 becomes 002.
    EXPECT_EQ(Editor->FrameNumLabel->Caption(), QStringLiteral("%1").arg(c.Row, 3, 10, QChar('0')));
    EXPECT_EQ(Editor->NativeImage->pixmap().toImage().pixel(3, 3), QColor(Qt::red).rgb());
  }
}

TEST_F(FramesTest, ThumbnailsShowTheFramesAndTurnSquareWhenTheSplitterMoves)
{
  SpriteWith({Solid(8, 8, clRed), Solid(8, 8, clBlue)});
  SelectRow(2);
  Editor->Splitter2->setSizes({70, 200});
  // Setting the sizes from code does not send the splitter's moved signal, so its handler is
  // called directly.
  Editor->Splitter2Moved();
  QTableWidget* grid = Editor->PicturesGrid;
  // The header row is squeezed to one pixel; the frame rows are as high as the column is wide.
  EXPECT_EQ(grid->rowHeight(0), 1);
  EXPECT_EQ(grid->rowHeight(1), grid->columnWidth(0));
  const QImage shot = grid->viewport()->grab().toImage();
  const QRect r1 = grid->visualRect(grid->model()->index(1, 0));
  const QRect r2 = grid->visualRect(grid->model()->index(2, 0));
  EXPECT_EQ(shot.pixel(r1.center()), QColor(Qt::red).rgb());
  EXPECT_EQ(shot.pixel(r2.center()), QColor(Qt::blue).rgb());
  // The selected cell has its black outline.
  EXPECT_EQ(shot.pixel(r2.topLeft()), QColor(Qt::black).rgb());
}

TEST_F(FramesTest, ThePlayerAdvancesAKeptGifWithinItsFrame)
{
  TSprite* s = SpriteWith({});
  auto gif = std::make_unique<TGifFile>();
  for (TColor c : {clRed, clBlue}) {
    TBitmap b = Solid(4, 4, c);
    gif->AddGraphic(b);
  }
  // Ownership of the GIF passes to the source and from there to the frame, so gif is empty after
  // this line.
  s->AddFrame()->SetPictureSource(std::make_unique<TGifFrameSource>(std::move(gif)), 0, 0, 0, 0);
  // The frame was added to the sprite directly, without the editor, so the grid has to be told
  // before row 1 can be selected.
  Editor->UpdateFrameRows();
  SelectRow(1);
  auto shown = [this] { return Editor->NativeImage->pixmap().toImage().pixel(2, 2); };
  EXPECT_EQ(shown(), QColor(Qt::red).rgb());
  Editor->PlayBtnClick();
  EXPECT_TRUE(Editor->StopBtn->isEnabled());
  bool blue = false;
  // The timer's handler is called by hand in place of waiting. The number of ticks the red image
  // lasts is not assumed, and the bound of 20 ends the loop if blue never comes.
  for (int i = 0; i < 20 && !blue; ++i) {
    Editor->TimerMovingTimer();
    blue = shown() == QColor(Qt::blue).rgb();
  }
  EXPECT_TRUE(blue);
  Editor->StopBtnClick();
  EXPECT_FALSE(Editor->StopBtn->isEnabled());
}

TEST_F(FramesTest, TransitionFramesGoInAfterTheCurrentFrameAndUndoRestoresTheSprite)
{
  TSprite* s = SpriteWith({Solid(8, 6, clRed), Solid(8, 6, clBlue)});
  SelectRow(1);
  int generated = 0;
  Answer = [&generated](QDialog& d) {
    auto& effects = dynamic_cast<TEffectsForm&>(d);
    // The first frame is selected and another follows it, so the dialog must have been given a
    // frame to change into.
    EXPECT_NE(effects.NextFrame, nullptr);
    effects.GenerateEffectFrames(efFade);
    generated = effects.GeneratedFrames.Count();
    return int(QDialog::Accepted);
  };
  Editor->AddEffectButtonClick();
  ASSERT_GT(generated, 0);
  ASSERT_EQ(s->Frames().Count(), 2 + generated);
  EXPECT_EQ(PixelOf(*s->Frames()[0], 0, 0), clRed);
  // The new frames fill indexes 1 to generated, between red and blue. With 10 of them the sprite
  // has 12 frames and blue is at index 11.
  EXPECT_EQ(PixelOf(*s->Frames().At(1 + generated), 0, 0), clBlue);
  for (int i = 1; i <= generated; ++i)
    EXPECT_EQ(s->Frames()[i]->Sprite, s);
  EXPECT_EQ(LastUndoCaption(), "Change Sprite");
  Form->UndoButtonClick();
  // Read through the scene and not through s, so the check does not depend on s outliving an undo
  // of the whole sprite.
  EXPECT_EQ(Scene().Sprites[0]->Frames().Count(), 2);
}

// The effects dialog previews at the scene's speed and takes an 8-bit picture's background
// colour from the picture's palette in the read-only palette dialog.
TEST_F(FramesTest, TheEffectsDialogPlaysAtTheScenesSpeedAndPicksFromThePalette)
{
  TBitmap picture(4, 4, pf8bit);
  picture.SetPalette({clBlack, clYellow, clBlue});
  SpriteWith({picture});
  Scene().Timer.SetInterval(125);
  SelectRow(1);
  int pickers = 0;
  TColor chosen = clNone;
  Answer = [&](QDialog& d) {
    // Called again while the effects dialog is still being answered: its background button opens
    // the palette dialog through the same hook. This type is tested first because the reference
    // cast below throws for a dialog that is not the effects form.
    if (auto* picker = dynamic_cast<TEditPaletteForm*>(&d)) {
      ++pickers;
      EXPECT_FALSE(picker->RedSpinEdit->isEnabled());
      EXPECT_TRUE(picker->SetToAllCheckBox->isHidden());
      EXPECT_FALSE(picker->LoadPalBtn->isEnabled());
      EXPECT_FALSE(picker->SavePalBtn->isEnabled());
      picker->FormShow();
      // Column 1 of row 0 is the palette's second entry, yellow, which is the colour expected at
      // the end.
      picker->ColorsGrid->SetCell(1, 0);
      picker->ColorsGridClick();
      return int(QDialog::Accepted);
    }
    auto& effects = dynamic_cast<TEffectsForm&>(d);
    // The dialog is never really shown, so the work of its show and close events is started by
    // hand.
    effects.FormShow();
    EXPECT_EQ(effects.TimerMoving.Interval(), 125);
    // Without the hook the system's colour dialog would open instead.
    if (!effects.OnPickPaletteColor) {
      ADD_FAILURE() << "no palette picker";
      return int(QDialog::Rejected);
    }
    effects.BackgroundColorButtonClick();
    chosen = effects.BackgroundColorButton->ButtonColor();
    effects.FormClose();
    return int(QDialog::Rejected);
  };
  Editor->AddEffectButtonClick();
  EXPECT_EQ(pickers, 1);
  EXPECT_EQ(chosen & 0xFFFFFF, clYellow);
}

TEST_F(FramesTest, ATextFrameIsAddedAndEditedThroughTheTextEditor)
{
  TSprite* s = SpriteWith({Solid(4, 4, clRed)});
  SelectRow(1);
  Answer = [](QDialog& d) {
    auto& text = dynamic_cast<TEditTextFrm&>(d);
    text.TextEdit->setText(QStringLiteral("Hi"));
    text.ShadowCheckBox->setChecked(true);
    // Called after the text and the shadow are set, since the dialog is not shown and nothing else
    // runs this step before it is accepted.
    text.FormShow();
    return int(QDialog::Accepted);
  };
  Editor->AddTextPopup->trigger();
  ASSERT_EQ(s->Frames().Count(), 2);
  TFrame* f = s->Frames()[1];
  EXPECT_EQ(f->Kind, int32_t(fkText));
  EXPECT_EQ(f->Text, "Hi");
  EXPECT_EQ(f->TextEffect, 2);
  // The frame takes its width from the text as it was drawn, not from the picture next to it.
  EXPECT_EQ(f->Width, Editor->TextBitmap->Width());
  EXPECT_EQ(Editor->PicturesGrid->currentRow(), 2);

  // Editing starts from the frame's own values.
  Answer = [](QDialog& d) {
    auto& text = dynamic_cast<TEditTextFrm&>(d);
    // The fields are checked before anything is typed, so they can hold only what the editor
    // copied from the frame.
    EXPECT_EQ(text.TextEdit->text(), QStringLiteral("Hi"));
    EXPECT_TRUE(text.ShadowCheckBox->isChecked());
    text.TextEdit->setText(QStringLiteral("Hello"));
    text.FormShow();
    return int(QDialog::Accepted);
  };
  SelectRow(2);
  Editor->EditFrameClick();
  EXPECT_EQ(s->Frames()[1]->Text, "Hello");
  EXPECT_EQ(LastUndoCaption(), "Change Text");
  Form->UndoButtonClick();
  EXPECT_EQ(Scene().Sprites[0]->Frames()[1]->Text, "Hi");
}

// The shadow direction chosen for a new text frame is the frame's: editing it shows it again.
TEST_F(FramesTest, ANewTextFrameKeepsTheChosenShadowDirection)
{
  TSprite* s = SpriteWith({Solid(4, 4, clRed)});
  // Each radio button is paired with the number stored in the frame, going clockwise from the top
  // left.
  const std::pair<QRadioButton* TEditTextFrm::*, int32_t> directions[] = {
      {&TEditTextFrm::LeftTop, 1},
      {&TEditTextFrm::RightTop, 2},
      {&TEditTextFrm::RightBottom, 3},
      {&TEditTextFrm::LeftBottom, 4}};
  for (const auto& [button, code] : directions) {
    SCOPED_TRACE(code);
    SelectRow(1);
    // The button is captured under its own name with an initialiser because C++17 does not let a
    // lambda capture a structured binding directly.
    Answer = [button = button](QDialog& d) {
      auto& text = dynamic_cast<TEditTextFrm&>(d);
      text.TextEdit->setText(QStringLiteral("Hi"));
      text.ShadowCheckBox->setChecked(true);
      (text.*button)->setChecked(true);
      text.FormShow();
      return int(QDialog::Accepted);
    };
    Editor->AddTextPopup->trigger();
    const int row = Editor->PicturesGrid->currentRow();
    // Although row 1 was selected, the new text frame has to be the last: the second pass gives
    // three frames and row 3. It is also the current row, so the edit below opens this frame.
    ASSERT_EQ(row, s->Frames().Count());
    EXPECT_EQ(s->Frames()[row - 1]->ShadowDirection, code);
    bool shown = false;
    Answer = [&shown, button = button](QDialog& d) {
      shown = (dynamic_cast<TEditTextFrm&>(d).*button)->isChecked();
      // Rejected, as this second dialog is opened only to see which direction it shows.
      return int(QDialog::Rejected);
    };
    Editor->EditFrameClick();
    EXPECT_TRUE(shown);
  }
}

// Under a real X server (VM_SCREENSHOT_DIR set): the editor's frame tab with thumbnails, the
// preview of a transparent frame and the transparency panel, kept as a picture.
// The "Frame sequence" dialog, run modally as the program does, shows its text and both notes
// whole inside the screen; its Ok takes a click.
TEST_F(FramesTest, FrameSequenceDialogShowsItsNotesWholeOnScreen)
{
  TNativeImageFrm dialog(Editor);
  bool checked = false;
  // Prepared before exec, which blocks until the dialog closes. The checks and the click run
  // inside it.
  vmtest::OnNextModal<TNativeImageFrm>([&](TNativeImageFrm& d) {
    checked = true;
    QTest::qWait(400); // a window manager tells the frame late
    EXPECT_GE(d.width(), 306);
    EXPECT_GE(d.height(), 238);
    EXPECT_TRUE(vmtest::OnScreen(&d));
    EXPECT_EQ(vmtest::CutCaptions(&d).join(QStringLiteral("; ")).toStdString(), "");
    int notes = 0;
    for (const QLabel* label : d.findChildren<QLabel*>())
      notes += label->wordWrap() && label->isVisible() ? 1 : 0;
    // Counts the visible labels that wrap: the dialog's text and its two notes.
    EXPECT_EQ(notes, 3);
    EXPECT_TRUE(vmtest::KeepScreenshot(&d, QStringLiteral("frame-sequence-dialog")));
    d.SeparateFrames->click();
    QAbstractButton* ok = d.findChild<QDialogButtonBox*>()->buttons().at(0);
    ASSERT_EQ(ok->text(), QStringLiteral("&Ok"));
    QTest::mouseClick(ok, Qt::LeftButton);
  });
  EXPECT_EQ(dialog.exec(), int(QDialog::Accepted));
  // Shows that the callback really ran; without it the checks inside could have been passed over
  // in silence.
  EXPECT_TRUE(checked);
  EXPECT_EQ(dialog.ItemIndex(), 1);
}

TEST_F(FramesTest, ScreenshotOfTheFrameTab)
{
  const char* artefacts = std::getenv("VM_SCREENSHOT_DIR");
  if (!artefacts || !*artefacts)
    GTEST_SKIP() << "only under the virtual display";
  std::vector<TBitmap> pictures;
  for (int k = 0; k < 4; ++k)
    pictures.push_back(vmtest::Picture(60, 40, [k](int x, int y) {
      // Draws a disc around (30, 20) with a radius of about 17.3: (47, 20) gives 289 and is
      // coloured, (48, 20) gives 324 and stays white.
      return (x - 30) * (x - 30) + (y - 20) * (y - 20) < 300 ? Shade(k + 1) : clWhite;
    }));
  TSprite* s = SpriteWith(pictures);
  Editor->setGeometry(100, 100, 420, 520);
  Editor->Splitter2->setSizes({90, 330});
  Editor->Splitter2Moved();
  SelectRow(2);
  // Past the one-pixel border this is picture pixel (1, 1), which is white, so the background
  // around the disc becomes transparent.
  QTest::mouseClick(Editor->NativeImage, Qt::LeftButton, {}, QPoint(2, 2));
  EXPECT_EQ(s->Frames()[1]->Transparent, 1);
  EXPECT_TRUE(Editor->ImageColorPanel->isVisible());
  QTest::qWait(500);
  QDir().mkpath(QString::fromUtf8(artefacts));
  const QPixmap shot = Editor->grab();
  ASSERT_TRUE(
      shot.save(QString::fromUtf8(artefacts) + QStringLiteral("/sprite-editor-frames.png")));
  EXPECT_EQ(Editor->FrameNumLabel->Caption(), QStringLiteral("002"));
}

} // namespace
} // namespace vm
