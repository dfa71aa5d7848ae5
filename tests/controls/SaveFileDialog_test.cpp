/*
 * Runs TSaveFileDialog modally against real files in a temporary folder, typing a name and
 * answering the overwrite question. Each row pairs a default suffix and a name rule with the files
 * already present, then checks the question asked, whether the dialog stayed open and the path
 * returned. The dialog only picks a name, so the existing files must come through unchanged.
 */
#include "controls/SaveFileDialog.h"

#include "TestSupport.h"
#include "dialogs/Modal_support.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

namespace vm {
namespace {

QString AddBmp(const QString& chosen)
{
  return chosen + QStringLiteral(".bmp");
}

// Swaps only the last suffix: "a.b.png" becomes "a.b.bmp" in the same folder.
QString ReplaceByBmp(const QString& chosen)
{
  const QFileInfo info(chosen);
  return info.path() + "/" + info.completeBaseName() + ".bmp";
}

// The overwrite question names the file the command will write (the dialog's default suffix
// and the command's own rule applied), not the typed name; declining keeps the dialog open.
TEST(SaveFileDialogTest, AsksAboutTheFileThatWillBeWritten)
{
  struct Case {
    const char* Typed;
    const char* DefaultSuffix;
    TSaveFileDialog::TNameRule Rule;
    std::vector<const char*> Existing;
    const char* Asked; // the file named in the question, "" for none
    QMessageBox::StandardButton Answer;
    const char* Written; // the dialog's result, "" when it stays open
  };
  // The suffix comes first, then the rule: "x.gif" already has a suffix, so "bmp" is not added and
  // AddBmp makes "x.gif.bmp". An existing "x.gif" therefore raises no question, nor does "x" when
  // the result is "x.vmd".
  const std::vector<Case> cases = {
      {"x", "scr", {}, {"x.scr"}, "x.scr", QMessageBox::No, ""},
      {"x", "scr", {}, {"x.scr"}, "x.scr", QMessageBox::Yes, "x.scr"},
      {"x",
       "",
       [](const QString& c) { return c + ".scr"; },
       {"x", "x.scr"},
       "x.scr",
       QMessageBox::No,
       ""},
      {"x.gif", "bmp", AddBmp, {"x.gif"}, "", QMessageBox::No, "x.gif.bmp"},
      {"x.gif", "bmp", AddBmp, {"x.gif", "x.gif.bmp"}, "x.gif.bmp", QMessageBox::Yes, "x.gif.bmp"},
      {"x.png", "bmp", ReplaceByBmp, {"x.png"}, "", QMessageBox::No, "x.bmp"},
      {"x.png", "bmp", ReplaceByBmp, {"x.bmp"}, "x.bmp", QMessageBox::No, ""},
      {"x", "vmd", {}, {"x"}, "", QMessageBox::No, "x.vmd"},
  };
  QWidget owner;
  owner.show();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Typed) + " -> " + c.Written);
    // A fresh folder for each row keeps one row's files from raising a question in the next.
    QTemporaryDir dir;
    for (const char* name : c.Existing)
      vmtest::WriteFileBytes(dir.filePath(name).toStdString(), {'o', 'l', 'd'});
    TSaveFileDialog dialog(&owner, QStringLiteral("Create Screen Saver"));
    dialog.setDefaultSuffix(QString::fromUtf8(c.DefaultSuffix));
    dialog.setDirectory(dir.path());
    QString asked;
    bool stayedOpen = false;
    // Must be set up before Execute, which blocks until the dialog closes.
    vmtest::OnNextModal<TSaveFileDialog>([&](TSaveFileDialog& shown) {
      EXPECT_EQ(&shown, &dialog);
      asked = vmtest::EnterNameAndAnswer(shown, QString::fromUtf8(c.Typed), c.Answer);
      stayedOpen = shown.isVisible();
      // After a refused overwrite the dialog is still running; without this Execute would not
      // return. The rejected run yields an empty path.
      if (stayedOpen)
        shown.reject();
    });
    const QString written = dialog.Execute(c.Rule);
    const QString expectedQuestion =
        *c.Asked ? QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(c.Asked)
                 : QString();
    EXPECT_EQ(asked.toStdString(), expectedQuestion.toStdString());
    EXPECT_EQ(stayedOpen, !*c.Written);
    EXPECT_EQ(written.toStdString(),
              (*c.Written ? dir.filePath(c.Written) : QString()).toStdString());
    // Holds after a Yes as well: agreeing to replace the file does not touch it here.
    for (const char* name : c.Existing)
      EXPECT_EQ(vmtest::ReadFileBytes(dir.filePath(name).toStdString()),
                (std::vector<uint8_t>{'o', 'l', 'd'}));
  }
}

} // namespace
} // namespace vm
