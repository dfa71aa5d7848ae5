// The main window's part in the 3D text exchange.
#include "editor/MainForm.h"
#include "editor/Text3DBridge.h"

#include <QWidget>

namespace vm {

void TMainForm::AppActivate()
{
  if (DesignerOpenHandle == 0 || !GlyphonModuleLoaded())
    return;
  const TGetFormHandleEntry getFormHandle = GlyphonEntries().GetFormHandle;
  // The module's window (the designer, or its image-size dialog) lives in this process.
  if (auto* window = reinterpret_cast<QWidget*>(getFormHandle ? getFormHandle() : 0)) {
    window->raise();
    window->activateWindow();
  }
}

} // namespace vm
