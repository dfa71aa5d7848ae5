// The produced screensaver's Settings and About windows, edited through their mock-up dialogs.

#include "editor/MainForm.h"

namespace vm {

bool TMainForm::CustomizeSettingsWindow(TVistamorScene&)
{
  return false;
}

bool TMainForm::CustomizeAboutWindow(TVistamorScene&)
{
  return false;
}

void TMainForm::LoadSettingsWindow(const TVistamorScene&) {}

void TMainForm::StoreSettingsWindow(TVistamorScene&) {}

void TMainForm::LoadAboutWindow(const TVistamorScene&) {}

void TMainForm::StoreAboutWindow(TVistamorScene&) {}

} // namespace vm
