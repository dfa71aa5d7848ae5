#include "editor/ProgramEntry.h"

#include "editor/MainForm.h"
#include "editor/SoundFrm.h"
#include "editor/controls/MsgDialog.h"
#include "engine/utils/Utils.h"
#include "platform/Display.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QStyle>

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

int RunBuilder(const std::vector<std::string>& args)
{
  if (!EnoughFreeResources())
    return 1;
  Display::SetVerticalScrollBarWidth(
      QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent));
  // The long-lived windows that exist, in their order; the message box belongs to the main
  // window, whose font it shows.
  TMainForm mainForm(args.empty() ? std::string() : args.front());
  mainForm.SoundFrm = new TSoundFrm(mainForm);
  mainForm.MsgDialog = new TMsgDialog(&mainForm);
  // Help goes through the message box's hook.
  mainForm.SoundFrm->OnHelp = [&mainForm](const std::string& topic) {
    if (mainForm.MsgDialog && mainForm.MsgDialog->OnHelp)
      mainForm.MsgDialog->OnHelp(topic);
  };
  mainForm.show();
  return QApplication::exec();
}

} // namespace vm
