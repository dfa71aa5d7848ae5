// "&Info...": the scene's size figures in the info dialog.

#include "controls/BusyCursor.h"
#include "dialogs/InfoForm.h"
#include "editor/MainForm.h"
#include "engine/Scene.h"
#include "output/PackageBuilder.h"
#include "platform/DataFolders.h"
#include "platform/Streams.h"

#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <exception>
#include <functional>

namespace vm {

// Fills the scene information dialog and adds the menu command that opens it. The command's
// handler stops playback, fills the labels from the scene and the window's own state, resumes
// playback and then shows the dialog. The size steps run in order, because the screen saver total
// reuses the body size that the step before it may have refreshed.
std::string GroupedNumber(int64_t value)
{
  // Negating in unsigned arithmetic keeps the most negative int64_t from overflowing.
  const uint64_t magnitude =
      value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  std::string digits = std::to_string(magnitude);
  // Working from the right keeps the remaining positions valid: 1234567 gets a comma at 4, then at
  // 1, giving 1,234,567. Stopping at 0 avoids a leading comma in 123.
  for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3)
    digits.insert(static_cast<std::size_t>(i), ",");
  if (value < 0)
    digits.insert(digits.begin(), '-');
  return digits;
}

void TMainForm::Info1Click()
{
  if (!Scene)
    return;
  TInfoForm dialog(this);
  {
    // The inner block ends before exec(), so the busy cursor doesn't last while the dialog is
    // open.
    TBusyCursor busy;
    StopPlayback();
    TVistamorScene_VM& scene = *Scene;
    // Each figure on its own: one that cannot be had leaves its label as it is.
    auto fill = [](const std::function<void()>& step) {
      try {
        step();
      } catch (const std::exception&) {
      }
    };
    fill([&] {
      dialog.NameLabel->setText(QString::fromStdString(scene.AnimationName));
      dialog.FileNameLabel->setText(QFileInfo(QString::fromStdString(DocumentFileName)).fileName());
      dialog.WidthLabel->setText(QString::fromStdString(GroupedNumber(scene.Width) + " pixels"));
      dialog.HeightLabel->setText(QString::fromStdString(GroupedNumber(scene.Height) + " pixels"));
    });
    fill([&] {
      // An unsaved change makes the stored size stale, so the scene is written to a counting
      // stream first. The label then reads BodySize, not the counter.
      if (scene.BodySize == 0 || Modified) {
        TGetSizeStream counter;
        scene.SaveToStream(counter, 0, 1024);
      }
      dialog.SizeInMemoryLabel->setText(
          QString::fromStdString(GroupedNumber(scene.BodySize) + " bytes"));
    });
    fill([&] {
      // Without a stub size the total is the body size alone.
      const int64_t stubSize = StubFileSize(ProgramFolder() + SaverStub).value_or(0);
      dialog.ScreenSaverSize_Label->setText(
          QString::fromStdString(GroupedNumber(stubSize + scene.BodySize) + " bytes"));
    });
    dialog.OriginalFileSizeLabel->setText(
        QString::fromStdString(GroupedNumber(SavedFileSize) + " bytes on disk"));
    dialog.ColorsLabel->setText(EditPalette1 && EditPalette1->isEnabled()
                                    ? QStringLiteral("256 colors")
                                    : QStringLiteral("16 million colors"));
    if (Modified) {
      dialog.ChangedLabel->setText(QStringLiteral("Animation has changed."));
      dialog.ChangedLabel->setStyleSheet(QStringLiteral("color: blue"));
    } else {
      dialog.ChangedLabel->setText(QStringLiteral("Animation has not changed."));
    }
    dialog.VersionLabel->setText(QString::fromStdString(scene.VersionName));
    ResumePlayback();
  }
  dialog.exec();
}

void TMainForm::CreateSceneInfoCommands()
{
  Info1 = new QAction(QStringLiteral("&Info..."), this);
  connect(Info1, &QAction::triggered, this, [this] { Info1Click(); });
  ToolsMenu->addAction(Info1);
}

} // namespace vm
