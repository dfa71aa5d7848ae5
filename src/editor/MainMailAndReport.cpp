// "Send Screen Saver...", "Send Greeting..." and the size consultant.

#include "controls/BusyCursor.h"
#include "controls/MsgDialog.h"
#include "controls/OpenGraphicDialog.h"
#include "editor/MainForm.h"
#include "engine/Scene.h"
#include "output/SizeReport.h"
#include "platform/DataFolders.h"
#include "platform/Mail.h"
#include "platform/MessageBox.h"
#include "platform/Shell.h"

#include <QAction>
#include <QCheckBox>
#include <QFileDialog>
#include <QMenu>
#include <QToolButton>
#include <exception>

namespace vm {

namespace {

// The dialog is a child of the main window, which deletes it, so callers keep only a plain
// pointer. The filter holds label and pattern pairs split by "|", which ToNameFilters turns into
// Qt's form.
QFileDialog* SendDialog(TMainForm& form, const QString& caption, const std::string& filter)
{
  auto* dialog = new QFileDialog(&form, caption);
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  dialog->setFileMode(QFileDialog::ExistingFile);
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  dialog->setNameFilters(ToNameFilters(filter));
  return dialog;
}

void RunSendDialog(TMainForm& form, QFileDialog& dialog)
{
  // Both tests come before front(), which must not be called on an empty list. Cancelling sends
  // nothing.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
    return;
  form.SendFileByMail(dialog.selectedFiles().front().toStdString());
}

std::string SizeConsultantQuestion()
{
  return "The size consultant will analyze the animation and create a report with some advices "
         "how to reduce size of animation. It will take some time.\r\rDo you want to proceed?";
}

} // namespace

// CreateMenu and ToolsMenu must exist already. The two dialogs are built once here and reused by
// their commands, which dereference them without a check.
void TMainForm::CreateMailAndReportCommands()
{
  SendNimbrelDialog = SendDialog(*this, QStringLiteral("Send Screen Saver"),
                                 "Screen Savers (*.scr; *.exe)|*.scr;*.exe|All files (*.*)|*.*");
  SendGreetingDialog = SendDialog(*this, QStringLiteral("Send Greeting"),
                                  "Greetings (*.exe)|*.exe|All files (*.*)|*.*");
  CreateMenu->addSeparator();
  SendScreenSaver1 = CreateMenu->addAction(QStringLiteral("Send Screen Saver..."), this,
                                           [this] { SendScreenSaver1Click(); });
  SendGreeting1 = CreateMenu->addAction(QStringLiteral("Send Greeting..."), this,
                                        [this] { SendGreeting1Click(); });

  SizeConsultant1 = ToolsMenu->addAction(QStringLiteral("Size Consultant..."), this,
                                         [this] { SizeConsultant1Click(); });
  SizeConsultantButton =
      AddToolButton(QStringLiteral("Size Consultant"), QStyle::SP_FileDialogInfoView,
                    [this] { SizeConsultant1Click(); });
}

void TMainForm::SendScreenSaver1Click()
{
  RunSendDialog(*this, *SendNimbrelDialog);
}

void TMainForm::SendGreeting1Click()
{
  RunSendDialog(*this, *SendGreetingDialog);
}

// Failure is reported here, so RunSendDialog needs no result.
void TMainForm::SendFileByMail(const std::string& fileName)
{
  if (!SendFileAsAttachment(fileName))
    ShowErrorBox("Cannot create e-mail message.");
}

void TMainForm::SizeConsultant1Click()
{
  // Without a message dialog there is nothing to ask with, so the report is made straight away,
  // just as when the user chose not to be asked again.
  if (!NeverAskAboutSizeConsultant && MsgDialog) {
    MsgDialog->SetButtons(TMsgDialog::bkYes, TMsgDialog::bkNo, TMsgDialog::bkHidden);
    MsgDialog->ShowNeverAskOption(false);
    const int answer = MsgDialog->ShowText(QStringLiteral("Information"),
                                           QString::fromStdString(SizeConsultantQuestion()));
    // The tick is stored before the answer is looked at, so it counts whichever button closed the
    // dialog.
    NeverAskAboutSizeConsultant = MsgDialog->NeverAsk->isChecked() ? 1 : 0;
    if (answer != mrOk)
      return;
  }
  // The file name is joined on directly, so the folder has to end with a separator.
  const std::string folder = DataFolder(TDataFolder::Reports);
  const std::string report = folder + SizeReportFileName;
  {
    // The block ends the busy cursor before the report is opened.
    TBusyCursor busy;
    WriteSizeReport(report, folder);
  }
  ShellOpenFile(report);
}

// Returns false without a scene or when writing throws a standard exception; otherwise it passes
// on the result of the free function of the same name.
bool TMainForm::WriteSizeReport(const std::string& reportPath, const std::string& folder)
{
  if (!Scene)
    return false;
  // Playing sources would change the pictures being analysed.
  StopPlayback();
  bool complete = false;
  try {
    // The vm:: prefix is needed because the member of the same name hides the free function. The
    // callback moves the status bar's progress while the pictures are analysed.
    complete = vm::WriteSizeReport(*Scene, reportPath, folder, [this](int32_t index, int32_t last) {
      ShowProgress(index, last);
    });
  } catch (const std::exception&) {
    // The page could not be written; an older one stays as it was.
  }
  // These last steps stand after the catch, so a failed report also resets the progress and starts
  // playback again.
  ShowProgress(1, 1); // the status bar back to its default page
  ResumePlayback();
  return complete;
}

} // namespace vm
