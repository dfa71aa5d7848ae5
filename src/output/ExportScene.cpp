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

// The images-interval and resize dialogs are not available to this window yet: the number of
// images and the resize commands are disabled, and an AVI file gives all of its frames.
void TExportFrm::NumberOfFramesButtonClick() {}

void TExportFrm::ResizeButtonClick() {}

bool TExportFrm::ChooseAviRange(const std::string&, int32_t frameCount, int32_t& first,
                                int32_t& count)
{
  first = 1;
  count = frameCount;
  return true;
}

} // namespace vm
