// The "Options" command: the preferences dialog filled from this window and taken back on OK,
// and the stored values of the same group applied at start and kept at close.
#include "controls/DigitalDisplay.h"
#include "controls/OpenGraphicDialog.h"
#include "dialogs/OptionsFrm.h"
#include "editor/MainForm.h"
#include "editor/MainFormUndo.h"
#include "editor/sprite/EditPictureFrm.h"
#include "engine/Scene.h"
#include "output/ExportFrm.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

namespace vm {

namespace {

// An empty folder stays empty, since adding the separator would turn it into the root folder. "/a"
// becomes "/a/", and "/a/" stays as it is.
std::string WithSeparator(std::string folder)
{
  if (!folder.empty() && folder.back() != '/')
    folder += '/';
  return folder;
}

// Works on a copy of the label's palette, so colours other than the text colour are kept. A null
// label is ignored.
void SetLabelColor(QLabel* label, TColor color)
{
  if (!label)
    return;
  QPalette p = label->palette();
  p.setColor(QPalette::WindowText, ToQColor(color));
  label->setPalette(p);
}

} // namespace

void TMainForm::CreateOptionsCommands()
{
  ToolsMenu->addSeparator();
  Options1 = ToolsMenu->addAction(QStringLiteral("&Options..."), QKeySequence(Qt::CTRL | Qt::Key_J),
                                  this, [this] { OptionsBtnClick(); });
  OptionsBtn = AddToolButton(QStringLiteral("Options"), QStyle::SP_FileDialogDetailedView,
                             [this] { OptionsBtnClick(); });
  // The animation window's popup menu is optional; its entry, the Tools menu item and the tool
  // button all lead to OptionsBtnClick.
  if (AnimationPopupMenu) {
    AnimationPopupMenu->addSeparator();
    AnimationOptions1 = AnimationPopupMenu->addAction(QStringLiteral("&Options..."), this,
                                                      [this] { OptionsBtnClick(); });
  }
}

// The dialog edits a copy of the window's values. Fields are written back only after OK, so Cancel
// leaves them as they were; playback pauses in both cases.
void TMainForm::OptionsBtnClick()
{
  StopPlayback();
  TOptionsValues v;
  v.WritePacking = WritePacking != 0;
  v.CreatePacking = CreatePacking != 0;
  v.CompressDistrib = CompressDistrib != 0;
  v.CreatePackedGift = CreatePackedGift != 0;
  v.CreateBackup = CreateBackup != 0;
  v.Autosave = Autosave != 0;
  v.AutosaveInterval = AutosaveInterval;
  v.DialogFont = DialogFont;
  // The current colour is read from this display, as no separate field holds it. Without the
  // display, the default of TOptionsValues goes into the dialog.
  if (CurrentStep)
    v.DigitColor = CurrentStep->ColorOfText();
  // The order here must match the folders array further down, since the values are taken back by
  // position.
  v.Folders = {DataDirectory,   ExeDirectory,   PicturesDirectory,
               ScrSavDirectory, SoundDirectory, SSDistributives};
  v.ShowCursorCoordinates = ShowCursorCoordinates != 0;
  // Without an undo journal the option shows as enabled.
  v.UndoEnabled = !Undo || Undo->Enabled();
  v.MaxLastOpened = MaxLastOpened;
  v.LastOpenedEnabled = LastOpenedEnabled != 0;

  bool taken = false;
  {
    TOptionsFrm dialog(this);
    // Above the floating sprite editor, which stays on top of the main window.
    dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
    dialog.SetValues(v);
    if (dialog.exec() == QDialog::Accepted) {
      v = dialog.Values();
      taken = true;
    }
  }
  if (taken) {
    WritePacking = v.WritePacking;
    CreatePacking = v.CreatePacking;
    CompressDistrib = v.CompressDistrib;
    CreatePackedGift = v.CreatePackedGift;
    CreateBackup = v.CreateBackup;
    if (EditPictureFrm && Scene)
      EditPictureFrm->TimerMoving.SetInterval(Scene->TimerInterval);
    ApplyDialogFont(v.DialogFont);
    if (EditPictureFrm)
      EditPictureFrm->update();
    std::string* folders[] = {&DataDirectory,   &ExeDirectory,   &PicturesDirectory,
                              &ScrSavDirectory, &SoundDirectory, &SSDistributives};
    // The index pairs each value with its field, so a folder added to one list must be added to
    // the other at the same place. The separator matters because file names are appended directly
    // to these folders.
    for (size_t k = 0; k < v.Folders.size(); ++k)
      *folders[k] = WithSeparator(v.Folders[k]);
    Autosave = v.Autosave;
    AutosaveInterval = v.AutosaveInterval;
    // The option is in minutes and the timer in milliseconds: 5 becomes 300000. The interval is
    // set before the timer is switched on.
    AutosaveTimer.SetInterval(AutosaveInterval * 60000);
    AutosaveTimer.SetEnabled(Autosave != 0);
    ShowCursorCoordinates = v.ShowCursorCoordinates;
    if (Undo)
      Undo->SetEnabled(v.UndoEnabled);
    ApplyDigitColor(v.DigitColor);
    MaxLastOpened = v.MaxLastOpened;
    LastOpenedEnabled = v.LastOpenedEnabled;
    AddRecentFile({});
    SetDialogFolders();
    RefreshCommands();
  }
  ResumePlayback();
}

// Gives one colour to the digital displays and to the export window's plain labels. Windows that
// do not exist are skipped. CurrentStep has to stay among them, because the options dialog and
// StoreOptionSettings read the colour back from it.
void TMainForm::ApplyDigitColor(TColor color)
{
  for (TDigitalDisplay* display :
       {CurrentStep, SpriteNumLabel, EditPictureFrm ? EditPictureFrm->FrameNumLabel : nullptr})
    if (display)
      display->SetColorOfText(color);
  if (ExportFrm) {
    SetLabelColor(ExportFrm->FrameNumLabel, color);
    SetLabelColor(ExportFrm->CurMovieFrame, color);
  }
}

// Run this after the windows are created, since settings for a missing one are passed over.
void TMainForm::ApplyOptionSettings(const TBuilderSettings& s)
{
  if (Undo)
    Undo->SetEnabled(s.UndoEnabled);
  ApplyDigitColor(s.DigitalDisplayColor);
  if (EditPictureFrm && EditPictureFrm->OpenFrameDlg)
    EditPictureFrm->OpenFrameDlg->PreviewBox->setChecked(s.PreviewPicture);
  if (OpenDialog)
    OpenDialog->PreviewBox->setChecked(s.PreviewAnimation);
  // This mark comes from the CheckNewVersion field and not from the settings passed in, so the
  // field must be set first.
  if (Checknewversion1)
    Checknewversion1->setChecked(CheckNewVersion != 0);
}

// The reverse of ApplyOptionSettings. Where a window is missing, the value already in the settings
// is left alone, so pass in a filled structure and not a blank one if stored values are to
// survive.
void TMainForm::StoreOptionSettings(TBuilderSettings& s) const
{
  if (Undo)
    s.UndoEnabled = Undo->Enabled();
  if (CurrentStep)
    s.DigitalDisplayColor = CurrentStep->ColorOfText();
  if (EditPictureFrm && EditPictureFrm->OpenFrameDlg)
    s.PreviewPicture = EditPictureFrm->OpenFrameDlg->PreviewBox->isChecked();
  if (OpenDialog)
    s.PreviewAnimation = OpenDialog->PreviewBox->isChecked();
}

} // namespace vm
