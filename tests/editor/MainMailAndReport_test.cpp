// "Send Screen Saver...", "Send Greeting..." and "Size Consultant..." of the main window.

#include "controls/MsgDialog.h"
#include "dialogs/Modal_support.h"
#include "editor/MainForm.h"
#include "editor/MainFormFixture_support.h"
#include "engine/Scene.h"
#include "engine/SceneFixtures_support.h"
#include "platform/Mail.h"
#include "platform/Streams.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QTest>
#include <QToolButton>

namespace vm {
namespace {

using vmtest::AcceptFile;
using vmtest::OnNextModal;

// Gives each test a form that is already shown, with a recorder in place of the mail program.
class MailAndReportTest : public MainFormTest {
protected:
  void SetUp() override
  {
    MainFormTest::SetUp();
    SetMailHandler(&Mail);
    Form = std::make_unique<TTestMainForm>();
    // Msg is a member declared before Form and TearDown drops the form first, so the form's
    // pointer to it stays valid for the whole life of the form.
    Form->MsgDialog = &Msg;
    Show(*Form);
  }
  void TearDown() override
  {
    Form.reset();
    // The handler points at a member of this fixture, so it is withdrawn before the fixture goes.
    SetMailHandler(nullptr);
    MainFormTest::TearDown();
  }
  // Makes an empty file, which is enough to be picked in a dialog, and returns its full path. The
  // folder must already exist.
  std::string Touch(const std::string& name)
  {
    QFile f(QString::fromStdString(Path(name)));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    return Path(name);
  }
  // Answers the consultant's question by a click, ticking "never show" as asked.
  void AnswerQuestion(bool yes, bool neverAgain)
  {
    // Has to be called before the consultant is started, because the question blocks until it is
    // answered. Question keeps title, text and button captions joined by "|", so one comparison
    // covers them all.
    OnNextModal<TMsgDialog>([this, yes, neverAgain](TMsgDialog& d) {
      Question = d.windowTitle().toStdString() + "|" + d.Lines().join('\n').toStdString() + "|" +
                 d.OkBtn->Caption().toStdString() + "/" + d.CancelBtn->Caption().toStdString();
      d.NeverAsk->setChecked(neverAgain);
      QTest::mouseClick(yes ? d.OkBtn : d.CancelBtn, Qt::LeftButton);
    });
  }
  // The documents opened through the shell.
  std::vector<std::string> Opened() const
  {
    std::vector<std::string> files;
    for (const TShellRequest& r : Shell.Requests)
      if (r.Kind == TShellRequest::TKind::OpenFile)
        files.push_back(r.Target);
    return files;
  }
  std::string Reports() const { return DataFolder(TDataFolder::Reports); }

  TRecordingMail Mail;
  TMsgDialog Msg;
  std::unique_ptr<TTestMainForm> Form;
  std::string Question;
};

TEST_F(MailAndReportTest, SendDialogsHandTheChosenFileToTheMailProgram)
{
  QDir().mkpath(QString::fromStdString(Path("savers")));
  QDir().mkpath(QString::fromStdString(Path("cards")));
  Form->ScrSavDirectory = Path("savers") + "/";
  Form->ExeDirectory = Path("cards") + "/";
  // Called after the folders are assigned, to hand them to the file dialogs.
  Form->SetDialogFolders();
  const std::string saver = Touch("savers/Night sky.scr");
  const std::string card = Touch("cards/card.exe");

  QStringList filters;
  QString folder;
  OnNextModal<QFileDialog>([&](QFileDialog& d) {
    filters = d.nameFilters();
    folder = d.directory().absolutePath();
    AcceptFile(d, QString::fromStdString(saver));
  });
  Form->SendScreenSaver1->trigger();
  EXPECT_EQ(filters, (QStringList{"Screen Savers (*.scr *.exe)", "All files (*)"}));
  // The stored folder ends in a slash, but absolutePath gives it without one, so the comparison
  // leaves it off.
  EXPECT_EQ(folder.toStdString(), Path("savers"));
  EXPECT_EQ(Mail.Sent, std::vector<std::string>{saver});
  EXPECT_TRUE(Boxes.Shown.empty());

  // The mail program cannot make the message: the box, and nothing else.
  Mail.Result = false;
  OnNextModal<QFileDialog>([&](QFileDialog& d) {
    filters = d.nameFilters();
    folder = d.directory().absolutePath();
    AcceptFile(d, QString::fromStdString(card));
  });
  Form->SendGreeting1->trigger();
  EXPECT_EQ(filters, (QStringList{"Greetings (*.exe)", "All files (*)"}));
  EXPECT_EQ(folder.toStdString(), Path("cards"));
  // The file was handed over even though the recorder reported a failure.
  EXPECT_EQ(Mail.Sent.back(), card);
  ASSERT_EQ(Boxes.Shown.size(), 1u);
  EXPECT_EQ(Boxes.Shown[0].Text, "Cannot create e-mail message.");
  EXPECT_EQ(Boxes.Shown[0].Caption, "Error");

  // Cancel sends nothing.
  OnNextModal<QFileDialog>([](QFileDialog& d) { d.reject(); });
  Form->SendScreenSaver1->trigger();
  // The two are the sends above; the cancelled dialog added none.
  EXPECT_EQ(Mail.Sent.size(), 2u);
}

TEST_F(MailAndReportTest, ConsultantAsksUnlessToldNeverToAndOpensItsReport)
{
  int32_t index = 0;
  TBitmap picture = vmtest::Solid(300, 900, clRed);
  Form->Scene->AddSprite(index)->AddFrame()->SetPicture(picture, 0, clWhite, -1, -1);
  const std::string report = Reports() + "SizeReport.htm";

  // No: nothing written or opened.
  AnswerQuestion(false, false);
  Form->SizeConsultant1->trigger();
  EXPECT_EQ(Question, "Information|The size consultant will analyze the animation and create a "
                      "report with some advices how to reduce size of animation. It will take "
                      "some time.\n\nDo you want to proceed?|Yes/No");
  EXPECT_FALSE(FileExists(report));
  EXPECT_TRUE(Opened().empty());
  // Answering No without the tick keeps the question for the next time.
  EXPECT_FALSE(Form->NeverAskAboutSizeConsultant);

  // Yes, never to be asked again: the report with its thumbnail, opened as a local file.
  AnswerQuestion(true, true);
  Form->SizeConsultant1->trigger();
  EXPECT_TRUE(Form->NeverAskAboutSizeConsultant);
  const std::vector<uint8_t> page = ReadWholeFile(report);
  EXPECT_NE(std::string(page.begin(), page.end()).find("<IMG SRC=\"Image0.jpg\""),
            std::string::npos);
  EXPECT_TRUE(FileExists(Reports() + "Image0.jpg"));
  EXPECT_EQ(Opened(), std::vector<std::string>{report});

  // Not asked any more; the tool button runs it as well.
  Question.clear();
  Form->SizeConsultantButton->click();
  EXPECT_TRUE(Question.empty());
  // Each run opens the report again, so the same path is now listed twice.
  EXPECT_EQ(Opened().size(), 2u);
  Form->close();
  // The answer is kept between runs: closing writes it to the settings.
  EXPECT_EQ(Stored("NeverAskAboutSizeConsultant"), "1");
}

TEST_F(MailAndReportTest, AFailedReportLeavesNoPartialFileAndStillOpens)
{
  // Set directly so that no question appears, as none is prepared to be answered.
  Form->NeverAskAboutSizeConsultant = 1;
  int32_t index = 0;
  TBitmap picture = vmtest::Solid(8, 8, clRed);
  Form->Scene->AddSprite(index)->AddFrame()->SetPicture(picture, 0, clWhite, -1, -1);
  // A folder where the thumbnail goes: the advice fails, the page is closed without it.
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(Reports() + "Image0.jpg")));
  Form->SizeConsultant1->trigger();
  const std::vector<uint8_t> page = ReadWholeFile(Reports() + "SizeReport.htm");
  const std::string text(page.begin(), page.end());
  EXPECT_EQ(text.find("<IMG"), std::string::npos);
  // The compared ending is 22 characters long: 6 for the rule with its line break, 14 for the two
  // closing tags and 2 for the last line break. The page is closed properly although the advice
  // failed.
  EXPECT_EQ(text.substr(text.size() - 22), "<HR>\r\n</BODY></HTML>\r\n");
  // Image0.jpg is the folder made above. An exact list, hidden entries included, shows that no
  // temporary file was left beside the report.
  EXPECT_EQ(QDir(QString::fromStdString(Reports()))
                .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            (QStringList{"Image0.jpg", "SizeReport.htm"}));
  EXPECT_EQ(Opened(), std::vector<std::string>{Reports() + "SizeReport.htm"});
  EXPECT_TRUE(Boxes.Shown.empty());
}

} // namespace
} // namespace vm
