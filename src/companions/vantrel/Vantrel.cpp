/*
 * Runs the uninstall dialogue from the registry key to the final report. VantrelMain reads the
 * display name, asks for confirmation, and then hands the key to RemoveInstalledPackage, which
 * reports back through a small view that writes into the progress window. The steps before the
 * confirmation change nothing, and each early exit returns 0 just as success does.
 */
#include "companions/vantrel/Vantrel.h"

#include "companions/vantrel/Uninstaller.h"
#include "platform/MessageBox.h"
#include "platform/Registry.h"
#include "platform/widgets/CompanionWindow.h"

#include <QCoreApplication>

namespace vm {

namespace {

// Passes removal progress on to the window. It holds a reference, so the window must outlive it.
class TWindowView : public IUninstallView {
public:
  TWindowView(TCompanionWindow& window, int fileLine) : Window(window), FileLine(fileLine) {}
  void ShowRemovedFile(const std::string& path) override { Window.SetLineText(FileLine, path); }
  void SetProgress(int percent) override { Window.SetProgress(percent); }

private:
  TCompanionWindow& Window;
  int FileLine;
};

void StopBox(const std::string& text)
{
  MessageBox(text, "Error", MB_OK | MB_ICONSTOP);
}

} // namespace

void RequestProgramClose(const std::string&) {}

int VantrelMain(const std::vector<std::string>& args)
{
  if (args.empty()) {
    StopBox("To remove program:\r1. Click the Start button\r2. Click Settings\r3. Click Control "
            "Panel\r4. Double-click Add/Remove Programs\r5. Select the program and click the "
            "Add/Remove... button\r6. Click the Yes button to confirm deletion");
    return 0;
  }
  const std::string installKey = JoinArguments(args);

  // Declared outside the block because reg should be gone before the removal opens and deletes the
  // same key.
  std::string name;
  {
    TRegistry reg(THive::CurrentUser);
    // A key path made only of separators would name the hive's root.
    if (!IsUsableInstallKey(installKey) || !reg.OpenKey(installKey + "\\install", false)) {
      StopBox("Can not open the registry key:\r" + installKey + "\\install");
      return 0;
    }
    name = reg.ReadString("Name");
  }
  if (name.empty()) {
    StopBox("Can not read installation data from the registry.");
    return 0;
  }
  // The second button, No, is the default, and any answer other than IDYES leaves the package
  // untouched.
  if (MessageBox("Do you really want to completely remove " + name + " and all of its components?",
                 "Uninstall " + name, MB_YESNO | MB_ICONINFORMATION | MB_DEFBUTTON2) != IDYES)
    return 0;

  RequestProgramClose(name);

  TCompanionWindow window("Uninstall " + name, 448, 270, QRect(10, 188, 426, 22));
  window.AddLine(10, 10, "Uninstall program will remove " + name + " from your computer.");
  window.AddLine(10, 30, "Please wait while each of the following components is removed.");
  window.AddLine(10, 50, "* Shared program files.");
  window.AddLine(10, 70, "* Folder items.");
  window.AddLine(10, 90, "* Program folders.");
  window.AddLine(10, 110, "* Program directories.");
  window.AddLine(10, 130, "* Program registry entries.");
  // Starts empty and sits one font height above y = 188; its index tells the view which line to
  // overwrite.
  const int fileLine = window.AddLine(10, 188 - window.FontHeight(), "");
  window.ShowAndPaint();

  TWindowView view(window, fileLine);
  // The removal runs to its end before this box appears, as its result supplies the text.
  MessageBox(RemovalReport(RemoveInstalledPackage(installKey, name, view)), "Success",
             MB_OK | MB_ICONINFORMATION);

  // Menus here watch their folders, so no settings-changed broadcast is needed.
  window.close();
  QCoreApplication::processEvents();
  return 0;
}

} // namespace vm
