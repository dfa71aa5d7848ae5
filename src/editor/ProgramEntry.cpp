#include "editor/ProgramEntry.h"

#include "controls/MsgDialog.h"
#include "editor/MainForm.h"
#include "editor/SoundFrm.h"
#include "editor/sprite/EditPictureFrm.h"
#include "engine/utils/Utils.h"
#include "platform/Display.h"
#include "platform/MessageBox.h"
#include "platform/widgets/WindowPlacement.h"

#include <QApplication>
#include <QStyle>
#include <QWidget>
#include <filesystem>

namespace vm {

bool EnoughFreeResources()
{
  const int percent = FreeResourcesPercent();
  if (percent >= MinimumFreeResources)
    return true;
  MessageBox("Out of system resources. Please close one or more unused applications or run the "
             "program under Windows NT.\r\rNow - " +
                 std::to_string(percent) + "%, must be at least - " +
                 std::to_string(MinimumFreeResources) + "%",
             ProductName, MB_OK | MB_ICONERROR);
  return false;
}

std::string CommandLineSceneFile(const std::vector<std::string>& args)
{
  if (args.empty() || args.front().empty())
    return {};
  std::error_code ec;
  const auto path = std::filesystem::absolute(args.front(), ec);
  return ec ? args.front() : path.lexically_normal().string();
}

void CloseProgramWindows()
{
  // Each box ends its own loop once control returns to it; a bounded count guards against a
  // widget that refuses to close.
  for (int i = 0; i < 16; ++i) {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal)
      break;
    modal->close();
  }
  QApplication::closeAllWindows();
}

int RunBuilder(const std::vector<std::string>& args)
{
  if (!EnoughFreeResources())
    return 1;
  Display::SetVerticalScrollBarWidth(
      QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent));
  CloseCompletersWithTheirDialogs();
  // The long-lived windows that exist, in their order; the message box belongs to the main
  // window, whose font it shows.
  TMainForm mainForm(CommandLineSceneFile(args));
  mainForm.EditPictureFrm = new TEditPictureFrm(mainForm);
  // The docked panel's first width until the settings give one.
  mainForm.SpritePanelWidth = mainForm.EditPictureFrm->width();
  mainForm.SoundFrm = new TSoundFrm(mainForm);
  mainForm.MsgDialog = new TMsgDialog(&mainForm);
  mainForm.CreateExportWindow();
  mainForm.ConnectHelp();
  mainForm.show();
  return QApplication::exec();
}

} // namespace vm
