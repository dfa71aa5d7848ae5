/*
 * Checks the palette editor, a grid of 16 cells to a row with spin boxes, a colour field, and load
 * and save buttons. A test points Palette at its own vector, which has to stay alive while the
 * form uses it, and shows the form; PaletteRecord then holds the form's own copy, which edits and
 * loads change. Results are read from that copy, from the painted grid or from the saved file.
 * Handlers for file and colour dialogs are registered before the click that opens them.
 */
#include "dialogs/EditPaletteForm.h"

#include "Modal_support.h"
#include "TestSupport.h"
#include "platform/MessageBox.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

using namespace vm;
using vmtest::OnNextModal;

namespace {

// Entries run row by row, 16 to a row: entry 53 lies in column 5 of row 3.
QPoint CellCentre(const TEditPaletteForm& form, int index)
{
  return form.ColorsGrid->CellRect(index % 16, index / 16).center();
}

void ClickCell(TEditPaletteForm& form, int index)
{
  QTest::mouseClick(form.ColorsGrid, Qt::LeftButton, {}, CellCentre(form, index));
}

// Reads what is really painted, in the middle of the cell and so away from its border. The result
// is built from red, green and blue only and therefore carries no flag bits.
TColor ShownColor(TEditPaletteForm& form, int index)
{
  const QImage image = form.ColorsGrid->grab().toImage();
  const QColor c = image.pixelColor(CellCentre(form, index));
  return RGB(static_cast<uint8_t>(c.red()), static_cast<uint8_t>(c.green()),
             static_cast<uint8_t>(c.blue()));
}

// Answers the next file dialog with path.
void ChooseFile(const QString& path)
{
  // The path is captured by value, because the handler runs after this function has returned.
  OnNextModal<QFileDialog>([path](QFileDialog& d) { vmtest::AcceptFile(d, path); });
}

// Gives n different colours for n up to 256; entry 2, for example, is (2, 253, 7).
std::vector<TColor> Ramp(int n)
{
  std::vector<TColor> colors;
  for (int i = 0; i < n; ++i)
    colors.push_back(RGB(static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), 7));
  return colors;
}

} // namespace

TEST(EditPaletteForm, CountsColoursWithoutTheTrailingRepeats)
{
  const TColor other = RGB(1, 200, 3);
  // Entries 200 to 255 share one colour. Of these 56 only the first counts, which gives 201; if
  // the colour is already at entry 3, that one is a repeat too and 200 remain.
  auto tail = [&](bool alsoAtThree) {
    std::vector<TColor> c = Ramp(256);
    std::fill(c.begin() + 200, c.end(), other);
    if (alsoAtThree)
      c[3] = other;
    return c;
  };
  struct Case {
    const char* Name;
    std::vector<TColor> Palette;
    // The count does not fall to zero: an empty palette gives 1, like a palette of a single
    // colour.
    int Count;
  } cases[] = {
      {"a new colour in 200..255", tail(false), 201},
      {"that colour also at entry 3", tail(true), 200},
      {"16 distinct colours", Ramp(16), 16},
      {"the last colour seen before", {clRed, clBlue, clRed}, 2},
      {"one colour everywhere", std::vector<TColor>(256, clWhite), 1},
      {"no palette entries", {}, 1},
  };
  for (const Case& c : cases) {
    TEditPaletteForm form;
    form.Palette = &c.Palette;
    form.show();
    EXPECT_EQ(form.PaletteRecord.NumEntries, c.Count) << c.Name;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Colors table [%1 colors]").arg(c.Count))
        << c.Name;
  }
}

TEST(EditPaletteForm, ShowsUsedCellsAndRefusesTheOthers)
{
  const std::vector<TColor> palette = Ramp(16);
  TEditPaletteForm form;
  form.Palette = &palette;
  // The form looks this colour up in the palette and starts with its entry, number 9, selected.
  form.PreselectColor = palette[9];
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  EXPECT_EQ(form.IndexLabel->text(), QStringLiteral("Index 9"));
  // clBtnFace stands for a system colour, so it has to be resolved to RGB before it can be
  // compared with a pixel.
  const TColor fixed = ColorToRGB(clBtnFace);
  EXPECT_EQ(ShownColor(form, 15), palette[15]);
  EXPECT_EQ(ShownColor(form, 16), fixed);
  EXPECT_EQ(ShownColor(form, 255), fixed);

  // Entry 53 lies beyond the 16 in use, so the click must leave the selection at 9.
  ClickCell(form, 53);
  EXPECT_EQ(form.ResultIndex(), 9);
  ClickCell(form, 2);
  EXPECT_EQ(form.ResultIndex(), 2);
  EXPECT_EQ(form.IndexLabel->text(), QStringLiteral("Index 2"));
  EXPECT_EQ(form.GreenSpinEdit->value(), 253);
  EXPECT_EQ(form.CurColor->Color(), palette[2]);
}

TEST(EditPaletteForm, EditingAnEntryKeepsItsFlags)
{
  // These bits lie in the top byte, above the 24 bits of the colour itself.
  const TColor flags = 0x04000000;
  const std::vector<TColor> palette = {RGB(10, 20, 30) | flags, RGB(40, 50, 60) | flags,
                                       RGB(70, 80, 90)};
  TEditPaletteForm form;
  form.Palette = &palette;
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  ClickCell(form, 1);
  // Typing 77 over the selected 40 changes the red byte alone. The entry is compared with its
  // flags, the painted cell without them.
  form.RedSpinEdit->selectAll();
  QTest::keyClicks(form.RedSpinEdit, "77");
  EXPECT_EQ(form.PaletteRecord.Entries[1], RGB(77, 50, 60) | flags);
  EXPECT_EQ(ShownColor(form, 1), RGB(77, 50, 60));

  // The colour dialog, opened by a double click, writes through the same path.
  OnNextModal<QColorDialog>([](QColorDialog& d) {
    d.setCurrentColor(QColor(1, 2, 3));
    d.accept();
  });
  QTest::mouseDClick(form.ColorsGrid, Qt::LeftButton, {}, CellCentre(form, 1));
  EXPECT_EQ(form.PaletteRecord.Entries[1], RGB(1, 2, 3) | flags);
  EXPECT_EQ(form.PaletteRecord.Entries[0], palette[0]);
  EXPECT_EQ(form.PaletteRecord.Entries[2], palette[2]);
}

TEST(EditPaletteForm, SavesOneLinePerEntryInUse)
{
  QTemporaryDir dir;
  const QString path = dir.filePath("three.pal");
  vmtest::WriteFileBytes(path.toStdString(), vmtest::Str("old contents that are longer\r\n"));
  // The repeated last colour is not written again, so four entries give three lines. The flag byte
  // of the first entry must not reach the file.
  const std::vector<TColor> palette = {RGB(0, 10, 255) | 0x01000000, RGB(255, 255, 255),
                                       RGB(7, 0, 100), RGB(7, 0, 100)};
  TEditPaletteForm form;
  form.Palette = &palette;
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  ChooseFile(path);
  QTest::mouseClick(form.SavePalBtn, Qt::LeftButton);
  EXPECT_EQ(vmtest::ReadFileBytes(path.toStdString()),
            vmtest::Str("0 10 255\r\n255 255 255\r\n7 0 100\r\n"));
}

TEST(EditPaletteForm, AFailedSaveLeavesTheOldFile)
{
  QTemporaryDir dir;
  const QString path = dir.filePath("kept.pal");
  const auto old = vmtest::Str("1 2 3\r\n");
  vmtest::WriteFileBytes(path.toStdString(), old);
  // Each line takes at least 9 bytes, so the second one already passes the limit of 16 set below.
  const std::vector<TColor> palette = Ramp(40);
  TEditPaletteForm form;
  form.Palette = &palette;
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

  // Takes the error message in place of a real box, which would wait for a click. It is declared
  // before the scope object and so outlives it.
  TRecordingMessageBox boxes;
  TScopedMessageBoxHandler scope(&boxes);
  // A file-size limit makes every write past 16 bytes fail, also for a privileged user.
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  // Only the soft limit is lowered; the hard limit stays, so the old value can be put back.
  small.rlim_cur = 16;
  // Passing the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets the
  // write return an error that the form can report.
  auto* previous = std::signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &small);
  ChooseFile(path);
  QTest::mouseClick(form.SavePalBtn, Qt::LeftButton);
  // Limit and signal are restored before the first check, because a failing ASSERT returns at once
  // and would leave both in force for later tests.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);

  ASSERT_EQ(boxes.Shown.size(), 1u);
  EXPECT_EQ(boxes.Shown[0].Caption, "Error");
  EXPECT_EQ(vmtest::ReadFileBytes(path.toStdString()), old);
  // The failed save must not leave a temporary file beside the old one either.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"kept.pal"});
}

TEST(EditPaletteForm, LoadsAPaletteFile)
{
  QTemporaryDir dir;
  const QString path = dir.filePath("fixture.pal");
  // Blanks, commas and trailing letters around the numbers; a two-number line is skipped.
  vmtest::WriteFileBytes(path.toStdString(),
                         vmtest::Str("255 0 0\r\n  12, 200 ;7x\r\n1 2\r\n0 0 128\r\n"));
  // Starting from 100 colours shows that a load replaces the palette: three remain, and cell 3, in
  // use before, must now look unused.
  const std::vector<TColor> palette = Ramp(100);
  TEditPaletteForm form;
  form.Palette = &palette;
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  ChooseFile(path);
  QTest::mouseClick(form.LoadPalBtn, Qt::LeftButton);
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Colors table [3 colors]"));
  EXPECT_EQ(form.PaletteRecord.Colors(),
            (std::vector<TColor>{RGB(255, 0, 0), RGB(12, 200, 7), RGB(0, 0, 128)}));
  EXPECT_EQ(ShownColor(form, 1), RGB(12, 200, 7));
  EXPECT_EQ(ShownColor(form, 3), ColorToRGB(clBtnFace));
}

TEST(EditPaletteForm, ReadOnlyUseReturnsTheClickedColour)
{
  const std::vector<TColor> palette = Ramp(32);
  TEditPaletteForm form;
  form.Palette = &palette;
  // Passing false still switches the editing controls off, but OK stays visible, so the form
  // serves to pick a colour.
  form.SetReadOnlyUse(false);
  OnNextModal<TEditPaletteForm>([&](TEditPaletteForm& shown) {
    // Checked inside the handler, because a control counts as visible only while its window is
    // shown.
    EXPECT_FALSE(shown.RedSpinEdit->isEnabled());
    EXPECT_FALSE(shown.CurColor->isEnabled());
    EXPECT_FALSE(shown.SetToAllCheckBox->isVisible());
    EXPECT_TRUE(shown.OkBtn->isVisible());
    ClickCell(shown, 21);
    QTest::mouseClick(shown.OkBtn, Qt::LeftButton);
  });
  ASSERT_EQ(form.exec(), QDialog::Accepted);
  EXPECT_EQ(form.ResultIndex(), 21);
  // The form returns the palette's own colour for the clicked entry, and the palette itself comes
  // through unchanged.
  EXPECT_EQ(form.ResultColor(), palette[21]);
  EXPECT_EQ(form.PaletteRecord.Colors(), palette);
}
