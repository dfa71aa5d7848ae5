/*
 * Drives TMsgDialog through real modal runs and checks its text, buttons, "never show" option and
 * scroll bar. RunModal starts the dialog's blocking ShowText and lets a zero timer call the test's
 * lambda from inside that event loop. State that exists only while the box is up is copied into
 * locals there and compared after ShowText returns. Several tests reuse one dialog for consecutive
 * runs, so they also depend on what closing resets and what it keeps.
 */
#include "controls/MsgDialog.h"

#include <QCheckBox>
#include <QFrame>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using namespace vm;

namespace {

// Shows the box and runs `act` once it is up; a box that `act` leaves open is closed with a
// result no button gives, so a fault fails the test instead of hanging it.
constexpr int LeftOpen = 99;

// The lambdas capture by reference, which holds because ShowText blocks until the dialog closes,
// so the timers, `act` and `dlg` outlive every call.
int RunModal(TMsgDialog& dlg, const std::function<void()>& act,
             const QString& text = QStringLiteral("Text"))
{
  QTimer step, fallback;
  step.setSingleShot(true);
  fallback.setSingleShot(true);
  QObject::connect(&step, &QTimer::timeout, [&] {
    act();
    // Started only after `act` returns, so events it caused are handled first. If `act` closed the
    // box, the visibility check keeps its own result from being replaced by 99.
    fallback.start(0);
  });
  QObject::connect(&fallback, &QTimer::timeout, [&] {
    if (dlg.isVisible())
      dlg.done(LeftOpen);
  });
  step.start(0);
  return dlg.ShowText(QStringLiteral("Warning"), text);
}

} // namespace

TEST(MsgDialog, SplitsLinesAtCarriageReturns)
{
  // Only \r separates lines; \n stays inside its line, so "A\nB\r\nC" gives "A\nB" and "\nC". A
  // trailing \r adds an empty last line, and a null text still gives one empty line, not an empty
  // list.
  struct Case {
    QString Text;
    QStringList Lines;
  } cases[] = {
      {QStringLiteral("A\rB\r\rC"), {"A", "B", "", "C"}},
      {QStringLiteral("A\r"), {"A", ""}},
      {QString(), {""}},
      {QStringLiteral("A\nB\r\nC"), {"A\nB", "\nC"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SplitMessageLines(c.Text), c.Lines) << c.Text.toStdString();
}

TEST(MsgDialog, ShowsTheLinesUnderTheCaption)
{
  TMsgDialog dlg;
  EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Error"));
  QString shownTitle, shownText;
  RunModal(
      dlg,
      [&] {
        shownTitle = dlg.windowTitle();
        shownText = dlg.MessageTxt->toPlainText();
        dlg.done(mrOk);
      },
      QStringLiteral("A\rB\r\rC"));
  EXPECT_EQ(shownTitle, QStringLiteral("Warning"));
  EXPECT_EQ(shownText, QStringLiteral("A\nB\n\nC"));
  // Lines() still returns the split text after closing, while the memo joined the same four
  // entries with \n.
  EXPECT_EQ(dlg.Lines(), (QStringList{"A", "B", "", "C"}));
}

TEST(MsgDialog, ButtonsAndKeysGiveTheirResults)
{
  TMsgDialog dlg;
  std::vector<std::string> help;
  dlg.OnHelp = [&](const std::string& topic) { help.push_back(topic); };

  // The result belongs to the button, not its caption: OkBtn gives mrOk as Ok or Yes. Help and F1
  // close nothing, so those rows end through RunModal's fallback with LeftOpen.
  struct Case {
    const char* Name;
    bool YesNo;
    std::function<void()> Act;
    int Result;
  } cases[] = {
      {"Ok button", false, [&] { QTest::mouseClick(dlg.OkBtn, Qt::LeftButton); }, mrOk},
      {"Enter", false, [&] { QTest::keyClick(dlg.MessageTxt, Qt::Key_Return); }, mrOk},
      {"Escape with only Ok", false, [&] { QTest::keyClick(dlg.MessageTxt, Qt::Key_Escape); },
       mrCancel},
      {"Yes", true, [&] { QTest::mouseClick(dlg.OkBtn, Qt::LeftButton); }, mrOk},
      {"No", true, [&] { QTest::mouseClick(dlg.CancelBtn, Qt::LeftButton); }, mrCancel},
      {"Help button", false, [&] { QTest::mouseClick(dlg.HelpBtn, Qt::LeftButton); }, LeftOpen},
      {"F1", false, [&] { QTest::keyClick(dlg.MessageTxt, Qt::Key_F1); }, LeftOpen},
      {"Close box", false, [&] { dlg.close(); }, mrCancel},
  };
  for (const Case& c : cases) {
    // Needed before each Yes/No row, because closing the previous run put Ok and Help back. The
    // rows after "No" rely on that same reset.
    if (c.YesNo)
      dlg.SetButtons(TMsgDialog::bkYes, TMsgDialog::bkNo, TMsgDialog::bkHidden);
    EXPECT_EQ(RunModal(dlg, c.Act), c.Result) << c.Name;
  }
  // One entry for the Help button and one for F1; the other rows must not ask for help.
  EXPECT_EQ(help, (std::vector<std::string>{"HelpID_5", "HelpID_5"}));
}

TEST(MsgDialog, YesNoLayoutAndResetAfterClosing)
{
  TMsgDialog dlg;
  dlg.SetButtons(TMsgDialog::bkYes, TMsgDialog::bkNo, TMsgDialog::bkHidden);
  // Each flag starts opposite to the value expected, so a lambda that never ran fails the test.
  bool okShown = false, cancelShown = false, helpShown = true;
  QString okCaption, cancelCaption;
  RunModal(dlg, [&] {
    okShown = dlg.OkBtn->isVisible();
    cancelShown = dlg.CancelBtn->isVisible();
    helpShown = dlg.HelpBtn->isVisible();
    okCaption = dlg.OkBtn->Caption();
    cancelCaption = dlg.CancelBtn->Caption();
    dlg.done(mrOk);
  });
  EXPECT_TRUE(okShown);
  EXPECT_TRUE(cancelShown);
  EXPECT_FALSE(helpShown);
  EXPECT_EQ(okCaption, QStringLiteral("Yes"));
  EXPECT_EQ(cancelCaption, QStringLiteral("No"));

  // After closing: Ok and Help again, Ok in Cancel's place.
  EXPECT_FALSE(dlg.OkBtn->isHidden());
  // isHidden() reads the button's own state; isVisible() would be false here simply because the
  // dialog is closed.
  EXPECT_FALSE(dlg.HelpBtn->isHidden());
  EXPECT_TRUE(dlg.CancelBtn->isHidden());
  EXPECT_EQ(dlg.OkBtn->Caption(), QStringLiteral("Ok"));
  EXPECT_EQ(dlg.OkBtn->x(), dlg.CancelBtn->x());
  EXPECT_EQ(dlg.OkBtn->OnColor(), RGB(0, 255, 0));

  dlg.SetButtons(TMsgDialog::bkYes, TMsgDialog::bkNo, TMsgDialog::bkHidden);
  // With two buttons Ok moves left of Cancel, leaving a gap of 2 pixels.
  EXPECT_EQ(dlg.OkBtn->x() + dlg.OkBtn->width() + 2, dlg.CancelBtn->x());
  EXPECT_EQ(dlg.CancelBtn->OnColor(), RGB(255, 0, 0));
  EXPECT_EQ(dlg.CancelBtn->OffColor(), RGB(255, 0, 0));
  // Unknown kinds change nothing.
  dlg.SetButtons(7, 9, 3);
  EXPECT_EQ(dlg.OkBtn->Caption(), QStringLiteral("Yes"));
  EXPECT_EQ(dlg.HelpBtn->OnColor(), RGB(0, 0, 128));
}

TEST(MsgDialog, NeverShowOptionIsOfferedOnceAndItsStateKept)
{
  TMsgDialog dlg;
  EXPECT_TRUE(dlg.NeverAsk->isHidden());
  EXPECT_EQ(dlg.NeverAsk->text(), QStringLiteral("&Never show this note"));

  dlg.ShowNeverAskOption();
  bool offered = false;
  RunModal(dlg, [&] {
    offered = dlg.NeverAsk->isVisible() && dlg.AskBevel->isVisible();
    // Clicks 8 pixels from the left edge, on the tick box, since a QCheckBox may be wider than the
    // area that reacts to a click.
    QTest::mouseClick(dlg.NeverAsk, Qt::LeftButton, {}, QPoint(8, dlg.NeverAsk->height() / 2));
    QTest::keyClick(dlg.NeverAsk, Qt::Key_Return);
  });
  EXPECT_TRUE(offered);
  // The tick outlives the run although the option is hidden again, so a caller can read it once
  // ShowText has returned.
  EXPECT_TRUE(dlg.NeverAsk->isChecked());
  EXPECT_TRUE(dlg.NeverAsk->isHidden());
  EXPECT_TRUE(dlg.AskBevel->isHidden());

  bool offeredAgain = true;
  EXPECT_EQ(RunModal(dlg,
                     [&] {
                       offeredAgain = dlg.NeverAsk->isVisible();
                       dlg.done(mrOk);
                     }),
            mrOk);
  EXPECT_FALSE(offeredAgain);
  EXPECT_TRUE(dlg.NeverAsk->isChecked());

  // The next warning that offers the option starts from its own flag, not the old tick.
  dlg.ShowNeverAskOption();
  bool tickedWhenOffered = true;
  RunModal(dlg, [&] {
    tickedWhenOffered = dlg.NeverAsk->isChecked();
    dlg.done(mrOk);
  });
  EXPECT_FALSE(tickedWhenOffered);
  EXPECT_FALSE(dlg.NeverAsk->isChecked());
}

TEST(MsgDialog, ScrollBarOnlyForLongTexts)
{
  TMsgDialog dlg;
  // Both start at a policy that neither check expects, so a skipped lambda cannot pass.
  Qt::ScrollBarPolicy shortPolicy = Qt::ScrollBarAsNeeded, longPolicy = Qt::ScrollBarAsNeeded;
  RunModal(dlg, [&] {
    shortPolicy = dlg.MessageTxt->verticalScrollBarPolicy();
    dlg.done(mrOk);
  });
  QString many;
  // 40 returns make 41 lines, the last one empty.
  for (int i = 0; i < 40; ++i)
    many += QStringLiteral("line\r");
  RunModal(
      dlg,
      [&] {
        longPolicy = dlg.MessageTxt->verticalScrollBarPolicy();
        dlg.done(mrOk);
      },
      many);
  EXPECT_EQ(shortPolicy, Qt::ScrollBarAlwaysOff);
  EXPECT_EQ(longPolicy, Qt::ScrollBarAlwaysOn);

  // One line far wider than the memo counts as several.
  Qt::ScrollBarPolicy widePolicy = Qt::ScrollBarAsNeeded;
  // Without a \r the 400 letters are a single entry for SplitMessageLines, so the bar must depend
  // on wrapped lines, not on that count.
  RunModal(
      dlg,
      [&] {
        widePolicy = dlg.MessageTxt->verticalScrollBarPolicy();
        dlg.done(mrOk);
      },
      QString(400, QLatin1Char('W')));
  EXPECT_EQ(widePolicy, Qt::ScrollBarAlwaysOn);
}
