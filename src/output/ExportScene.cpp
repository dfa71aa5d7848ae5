// The export window's commands that work on the scene: the number of images to capture, the
// export size (both end in a capture), and the range of AVI frames to add.

#include "output/ExportFrm.h"

#include "dialogs/FramesIntervalForm.h"
#include "dialogs/StretchForm.h"
#include "engine/Scene.h"
#include "output/OptimizationWizardForm.h"

#include <QGroupBox>
#include <QSpinBox>
#include <QToolButton>
#include <algorithm>

namespace vm {

namespace {

// The builder's resample choice is the dialogs' radio index: 0 anti-alias, 1 stretch.
int ResizeIndex(const IExportHost& host)
{
  return std::clamp(host.TypeOfResize(), 0, 1);
}

} // namespace

void TExportFrm::WizardSpeedButtonClick()
{
  if (Images.Count() == 0)
    return;
  StopBtnClick();
  {
    TOptimizationWizardForm wizard(*this);
    if (RunWizard)
      RunWizard(wizard);
    else
      wizard.exec();
  }
  Refresh();
  SelectRow(std::clamp(SelectedRow(), 0, Images.Count() - 1));
  UpdateControls();
  ShowResultImage(true);
}

void TExportFrm::NumberOfFramesButtonClick()
{
  TVistamorScene* scene = Host ? Host->ExportScene() : nullptr;
  if (!scene)
    return;
  const int32_t steps = std::max(1, scene->StepsPerPass);
  ImageCount = std::max(1, ImageCount);
  if (FirstStep > steps)
    FirstStep = 1;
  // The dialog draws its previews from the scene.
  Host->PausePlayback();
  TFramesIntervalForm dialog(steps, ImageCount, this);
  // The number first: it limits the first step, so the range offered stays within the scene.
  dialog.StepSpinEdit->setValue(ImageCount);
  dialog.FirstStep->setValue(FirstStep);
  dialog.PreviewScene = scene;
  dialog.BaseWidth = std::max(1, scene->Width);
  dialog.BaseHeight = std::max(1, scene->Height);
  dialog.InitialWidth = ExportWidth > 0 ? ExportWidth : dialog.BaseWidth;
  dialog.InitialHeight = ExportHeight > 0 ? ExportHeight : dialog.BaseHeight;
  dialog.SetTypeOfResizeIndex(ResizeIndex(*Host));
  const bool ok = dialog.exec() == QDialog::Accepted;
  if (ok) {
    FirstStep = dialog.FirstStep->value();
    ImageCount = dialog.StepSpinEdit->value();
  }
  Host->ResumePlayback();
  if (ok)
    CreateFramesButtonClick();
}

void TExportFrm::ResizeButtonClick()
{
  TVistamorScene* scene = Host ? Host->ExportScene() : nullptr;
  if (!scene)
    return;
  TStretchForm dialog(this);
  dialog.BaseWidth = std::max(1, scene->Width);
  dialog.BaseHeight = std::max(1, scene->Height);
  dialog.ResultWidth = ExportWidth > 0 ? ExportWidth : dialog.BaseWidth;
  dialog.ResultHeight = ExportHeight > 0 ? ExportHeight : dialog.BaseHeight;
  dialog.SetTypeOfResizeIndex(ResizeIndex(*Host));
  dialog.TypeOfResizeRadio->show();
  if (dialog.exec() != QDialog::Accepted)
    return;
  Host->SetTypeOfResize(dialog.TypeOfResizeIndex());
  ExportWidth = dialog.ResultWidth;
  ExportHeight = dialog.ResultHeight;
  CreateFramesButtonClick();
}

bool TExportFrm::ChooseAviRange(const std::string& fileName, int32_t frameCount, int32_t& first,
                                int32_t& count)
{
  return AskAviFrameRange(fileName, frameCount, first, count, this);
}

} // namespace vm
