// The produced screensaver's Settings and About windows, edited through their mock-up dialogs.

#include "editor/MainForm.h"
#include "editor/MainFormUndo.h"
#include "engine/Scene.h"
#include "engine/Undo.h"
#include "output/AboutSSFrm.h"
#include "output/SettingsFrm.h"

#include <QAction>
#include <QMenu>

namespace vm {

namespace {

// Points the window's reference at the open dialog for as long as it runs.
template <class T> class TOpenDialog {
public:
  // Slot is bound first and Previous then copies the old pointer, before the body overwrites it.
  // The destructor puts that pointer back on each way out, early returns and exceptions included.
  TOpenDialog(T*& slot, T& dialog) : Slot(slot), Previous(slot) { Slot = &dialog; }
  ~TOpenDialog() { Slot = Previous; }
  TOpenDialog(const TOpenDialog&) = delete;
  TOpenDialog& operator=(const TOpenDialog&) = delete;

private:
  T*& Slot;
  T* Previous;
};

} // namespace

void TMainForm::CreateScreensaverWindowCommands()
{
  CustomizeSettingswindow1 =
      CreateMenu->addAction(QStringLiteral("Customize Settings window..."), this,
                            [this] { CustomizeSettingswindow1Click(); });
  CustomizeAboutwindow1 = CreateMenu->addAction(QStringLiteral("Customize About window..."), this,
                                                [this] { CustomizeAboutwindow1Click(); });
  ShowAboutwindow1 =
      CreateMenu->addAction(QStringLiteral("&Show About window after Greeting's closing"), this,
                            [this] { ShowAboutwindow1Click(); });
  ShowAboutwindow1->setCheckable(true);
  CustomizeAboutwindow2 = new QAction(QStringLiteral("&Customize About window..."), this);
  connect(CustomizeAboutwindow2, &QAction::triggered, this,
          [this] { CustomizeAboutwindow1Click(); });
}

// Runs the Settings mock-up modally on the given scene and returns true once an accepted edit is
// stored. The dialog is declared before its guard, so the guard is destroyed first and SettingsFrm
// never points at a dead dialog.
bool TMainForm::CustomizeSettingsWindow(TVistamorScene& scene)
{
  TSettingsFrm dialog(this);
  const TOpenDialog<TSettingsFrm> open(SettingsFrm, dialog);
  LoadSettingsWindow(scene);
  // The About dialog opened from here stores into the scene by itself, so an accepted About edit
  // stays even when the Settings dialog is then cancelled.
  dialog.OnAbout = [this, &scene] { CustomizeAboutWindow(scene); };
  if (dialog.exec() != QDialog::Accepted)
    return false;
  StoreSettingsWindow(scene);
  // The wizard passes its own scene, and an edit of that one must not mark the open document as
  // changed.
  if (&scene == Scene.get())
    SetModified(true);
  return true;
}

bool TMainForm::CustomizeAboutWindow(TVistamorScene& scene)
{
  TAboutSSFrm dialog(this);
  const TOpenDialog<TAboutSSFrm> open(AboutSSFrm, dialog);
  LoadAboutWindow(scene);
  if (dialog.exec() != QDialog::Accepted)
    return false;
  StoreAboutWindow(scene);
  if (&scene == Scene.get())
    SetModified(true);
  return true;
}

void TMainForm::LoadSettingsWindow(const TVistamorScene& scene)
{
  if (SettingsFrm)
    SettingsFrm->LoadFromScene(scene);
}

void TMainForm::LoadAboutWindow(const TVistamorScene& scene)
{
  if (AboutSSFrm)
    AboutSSFrm->LoadFromScene(scene);
}

// An edit of the document's scene is one undo step; the journal restores into the document's
// scene only, so the wizard's scene records none.
void TMainForm::StoreSettingsWindow(TVistamorScene& scene)
{
  if (SettingsFrm) {
    // The record is made before StoreToScene overwrites the settings, while the scene still has
    // the old ones.
    if (&scene == Scene.get())
      RecordSceneSettings(scene, "Change Settings Window");
    SettingsFrm->StoreToScene(scene);
  } else {
    // With no dialog open, a temporary one that has loaded nothing from the scene supplies its
    // initial values, and no undo step is recorded.
    TSettingsFrm(this).StoreToScene(scene);
  }
}

void TMainForm::StoreAboutWindow(TVistamorScene& scene)
{
  if (AboutSSFrm) {
    if (&scene == Scene.get())
      RecordSceneSettings(scene, "Change About Window");
    AboutSSFrm->StoreToScene(scene);
  } else {
    TAboutSSFrm(this).StoreToScene(scene);
  }
  // Brings the menu mark in line with the flag now in the scene. setChecked does not emit
  // triggered, so ShowAboutwindow1Click is not run by it.
  if (ShowAboutwindow1)
    ShowAboutwindow1->setChecked(scene.ShowAboutAfterClose != 0);
}

void TMainForm::CustomizeSettingswindow1Click()
{
  if (Scene)
    CustomizeSettingsWindow(*Scene);
}

void TMainForm::CustomizeAboutwindow1Click()
{
  if (Scene)
    CustomizeAboutWindow(*Scene);
}

void TMainForm::ShowAboutwindow1Click()
{
  if (!Scene)
    return;
  // The action has toggled its check already.
  RecordSceneSettings(*Scene, "Show About Window in Greetings");
  Scene->ShowAboutAfterClose = ShowAboutwindow1->isChecked() ? 1 : 0;
  RefreshCommands();
}

} // namespace vm
