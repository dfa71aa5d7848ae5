// The export window's commands that work on the scene: the number of images to capture and the
// export size.

#include "output/ExportFrm.h"

#include <QToolButton>

namespace vm {

void TExportFrm::CreateFramesButtonClick()
{
  // The capture from the scene is not part of this window yet; its button stays disabled.
}

void TExportFrm::WizardSpeedButtonClick()
{
  StopBtnClick();
}

void TExportFrm::NumberOfFramesButtonClick() {}

void TExportFrm::ResizeButtonClick() {}

} // namespace vm
