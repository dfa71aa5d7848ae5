// The main window's outward-facing small commands: the update check, help pages, the read-me,
// license and home page, the two system tools and the About box.
#include "controls/MsgDialog.h"
#include "controls/URL.h"
#include "editor/AboutBox.h"
#include "editor/MainForm.h"
#include "editor/SoundFrm.h"
#include "engine/utils/Utils.h"
#include "platform/DataFolders.h"
#include "platform/Help.h"
#include "platform/MessageBox.h"
#include "platform/Registry.h"

#include <QAction>
#include <QMenu>

namespace vm {

namespace {

// Each help handler below ends here, and ConnectHelp hands the same function to the OnHelp hooks
// of the message dialog and the sound window.
void ShowHelpTopic(const std::string& topic)
{
  Help::ShowTopic(topic);
}

} // namespace

std::string DefaultHomePage()
{
  return VM_HOME_PAGE;
}

// ToolsMenu and HelpMenu must exist before this runs, as both are used without a check. The order
// of the calls is the order the user sees in the menus.
void TMainForm::CreateHelpCommands()
{
  // A launcher that is already set stays in place. A launcher returns an error text, and an empty
  // one means the program started; RunUpdateChecker and RunSystemTool both depend on that.
  if (!ProgramLauncher)
    ProgramLauncher = [](const std::string& program) { return RunProgramQuoted(program, {}); };
  // This link control stays hidden: the read-me, license and home page handlers put a target in
  // its text and click it from code.
  TmpURL = new TURL(this);
  TmpURL->hide();
  // This only hooks up the handler; the timer is not started here.
  TimerRunCheckUpdate.OnTimer = [this] { TimerRunCheckUpdateTimer(); };

  Recordingasound1 = ToolsMenu->addAction(QStringLiteral("Recording a Sound..."), this,
                                          [this] { Recordingasound1Click(); });
  Createabitmap1 = ToolsMenu->addAction(QStringLiteral("Create a picture..."), this,
                                        [this] { Createabitmap1Click(); });

  Contents1 = HelpMenu->addAction(QStringLiteral("&Contents"), QKeySequence(Qt::Key_F1), this,
                                  [this] { Contents1Click(); });
  CreateScreenSaver1 = HelpMenu->addAction(QStringLiteral("Create &Screen Saver"), this,
                                           [this] { CreateScreenSaver1Click(); });
  CreateGIFbanner1 = HelpMenu->addAction(QStringLiteral("Create &GIF banner"), this,
                                         [this] { CreateGIFbanner1Click(); });
  FrequentlyAskedQuestions1 =
      HelpMenu->addAction(QStringLiteral("&Frequently Asked Questions"), this,
                          [this] { FrequentlyAskedQuestions1Click(); });
  HelpMenu->addSeparator();
  ReadMe1 =
      HelpMenu->addAction(QStringLiteral("\"&Read Me\" File"), this, [this] { ReadMe1Click(); });
  LicenseAgreement1 = HelpMenu->addAction(QStringLiteral("&License Agreement"), this,
                                          [this] { LicenseAgreement1Click(); });
  OrvaneHomePage1 = HelpMenu->addAction(QStringLiteral("&Orvane Home Page"), this,
                                        [this] { OrvaneHomePage1Click(); });
  HelpMenu->addSeparator();
  // The action flips its own check before the handler reads it.
  Checknewversion1 = HelpMenu->addAction(QStringLiteral("Check for &Upgrade"));
  Checknewversion1->setCheckable(true);
  Checknewversion1->setChecked(CheckNewVersion != 0);
  // The triggered signal comes from the user's choice and not from setChecked, so code that sets
  // the mark, as RunUpdateChecker and ApplyOptionSettings do, does not run the handler.
  connect(Checknewversion1, &QAction::triggered, this, [this] { Checknewversion1Click(); });
  HelpMenu->addSeparator();
  About1 = HelpMenu->addAction(QStringLiteral("&About..."), this, [this] { About1Click(); });
}

// Call this once the two windows exist: a null one is skipped and gets no help hook. Calling it
// again just assigns the same hooks.
void TMainForm::ConnectHelp()
{
  if (MsgDialog)
    MsgDialog->OnHelp = ShowHelpTopic;
  if (SoundFrm)
    SoundFrm->OnHelp = ShowHelpTopic;
}

// Returns false only when the checker could not be started. A check that is switched off counts as
// success, so callers have nothing to report then.
bool TMainForm::RunUpdateChecker()
{
  if (!CheckNewVersion)
    return true;
  // Only the checker beside this program, by its full path: never one found elsewhere.
  if (ProgramLauncher(ProgramFolder() + "Lattern.ovl").empty())
    return true;
  // A failed start also switches the check off, so later calls return at once until the user ticks
  // the command again.
  CheckNewVersion = 0;
  if (Checknewversion1)
    Checknewversion1->setChecked(false);
  return false;
}

void TMainForm::TimerRunCheckUpdateTimer()
{
  // Switching the timer off first makes this run once for each time it is enabled. The result is
  // dropped, so a failed start shows no message here, unlike in Checknewversion1Click.
  TimerRunCheckUpdate.SetEnabled(false);
  RunUpdateChecker();
}

void TMainForm::Checknewversion1Click()
{
  CheckNewVersion = Checknewversion1->isChecked() ? 1 : 0;
  if (!CheckNewVersion)
    return;
  {
    // "-1" asks the checker for a check now, with its result shown.
    TRegistry registry;
    // If the key cannot be opened, the checker is still started, just without these two values.
    // The surrounding block destroys the registry object before that start.
    if (registry.OpenKey(BuilderSettingsKey, true)) {
      registry.WriteString("LastTest", "0");
      registry.WriteString("CurrentVersion", "-1");
    }
  }
  // By the time this message shows, RunUpdateChecker has already cleared the flag and the menu's
  // check mark.
  if (!RunUpdateChecker())
    MessageBox("The checking for upgrade cannot be performed. Some files is missing or corrupted.",
               "Error", MB_OK | MB_ICONERROR);
}

void TMainForm::Contents1Click()
{
  ShowHelpTopic(Help::ContentsTopic);
}

void TMainForm::CreateScreenSaver1Click()
{
  ShowHelpTopic("ScreensaverCreationSteps");
}

void TMainForm::CreateGIFbanner1Click()
{
  ShowHelpTopic("CreateAnimatedGIF");
}

void TMainForm::FrequentlyAskedQuestions1Click()
{
  ShowHelpTopic("FAQs");
}

void TMainForm::ReadMe1Click()
{
  TmpURL->SetText(ProgramFolder() + "readme.txt");
  TmpURL->Click();
}

void TMainForm::LicenseAgreement1Click()
{
  TmpURL->SetText(ProgramFolder() + "License.txt");
  TmpURL->Click();
}

void TMainForm::OrvaneHomePage1Click()
{
  TmpURL->SetText(HomePage);
  TmpURL->Click();
}

namespace {

// Failure comes back as text rather than as an exception; the box shows the program's name with
// that text on the next line.
void RunSystemTool(TMainForm& form, const std::string& program)
{
  const std::string error = form.ProgramLauncher(program);
  if (!error.empty())
    MessageBox(program + "\r" + error, ProductName, MB_OK | MB_ICONERROR);
}

} // namespace

void TMainForm::Recordingasound1Click()
{
  RunSystemTool(*this, "Sndrec32.exe");
}

void TMainForm::Createabitmap1Click()
{
  RunSystemTool(*this, "Pbrush.exe");
}

void TMainForm::About1Click()
{
  StopPlayback();
  {
    // The inner block destroys the box before playback resumes, so the scene stays still for as
    // long as the box exists.
    TAboutBox box(HomePage, this);
    // Above the floating sprite editor, which stays on top of the main window.
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.exec();
  }
  ResumePlayback();
}

} // namespace vm
