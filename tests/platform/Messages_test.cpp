/*
 * Checks message delivery, the timer, message boxes, and the string list and collection. Posted
 * messages and timer ticks arrive only while events are being processed, so those tests run the
 * loop themselves and look at the results afterwards. Message boxes are tested twice: with a
 * recorder that answers from a queue, and with a real Qt box clicked from a timer callback.
 */
#include "platform/Collection.h"
#include "platform/MessageBox.h"
#include "platform/Messages.h"
#include "platform/StringList.h"
#include "platform/Timer.h"
#include "platform/widgets/QtMessageBox.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QAbstractButton>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

using namespace vm;

TEST(Messages, SendIsDirectPostIsQueuedAndNullGetsNothing)
{
  TMessageRecorder target;
  SendMessage(&target, WM_JOBPROGRESS, 3, 10);
  ASSERT_EQ(target.Received.size(), 1u);
  // The plain number pins the value of the constant, which a comparison with WM_JOBPROGRESS could
  // not do.
  EXPECT_EQ(target.Received[0].Msg, 1004u);
  PostMessage(&target, WM_STEPDONE, 0, 0);
  EXPECT_EQ(target.Received.size(), 1u); // not yet
  QCoreApplication::processEvents();
  ASSERT_EQ(target.Received.size(), 2u);
  EXPECT_EQ(target.Received[1].Msg, 1006u);
  EXPECT_EQ(SendMessage(nullptr, WM_STEPDONE, 0, 0), 0);
  PostMessage(nullptr, WM_STEPDONE, 0, 0);

  // A message posted to a target that is gone before the loop runs is dropped.
  auto gone = std::make_unique<TMessageRecorder>();
  PostMessage(gone.get(), WM_CLEARSCREEN, 0, 0);
  gone.reset();
  QCoreApplication::processEvents();
}

TEST(Timer, FiresWhileEnabledAndStopsWithIntervalZero)
{
  TTimer t;
  int ticks = 0;
  t.OnTimer = [&] { ++ticks; };
  t.SetInterval(5);
  t.SetEnabled(true);
  QElapsedTimer clock;
  clock.start();
  // The time limit makes a timer that never fires fail the check below instead of looping forever.
  while (ticks < 3 && clock.elapsed() < 5000)
    ProcessMessages();
  EXPECT_GE(ticks, 3);
  // Enabled stays true, so the zero interval alone must stop the ticks. The 30 ms watched
  // afterwards would have held about six of the earlier 5 ms periods.
  t.SetInterval(0);
  const int at = ticks;
  clock.restart();
  while (clock.elapsed() < 30)
    ProcessMessages();
  EXPECT_EQ(ticks, at);
}

TEST(MessageBox, RecorderAnswersAndRecords)
{
  TRecordingMessageBox rec;
  // Declared after rec so that it is destroyed first, while the recorder it refers to still
  // exists.
  TScopedMessageBoxHandler scope(&rec);
  rec.Answers = {IDNO};
  EXPECT_EQ(MessageBox("Save?", "Vistamor", MB_YESNOCANCEL | MB_ICONQUESTION), IDNO);
  EXPECT_EQ(MessageBox("Again?", "Vistamor", MB_YESNO), IDYES); // queue empty: first button
  ShowErrorBox("Broken");
  ASSERT_EQ(rec.Shown.size(), 3u);
  EXPECT_EQ(rec.Shown[0].Icon(), static_cast<unsigned>(MB_ICONQUESTION));
  EXPECT_EQ(rec.Shown[2].Caption, "Error");
  EXPECT_EQ(rec.Shown[2].Icon(), static_cast<unsigned>(MB_ICONERROR));
}

TEST(MessageBox, QtBoxMapsButtonsAndResults)
{
  TQtMessageBox qt;
  // Answer the modal box from inside its own loop.
  QTimer::singleShot(0, [] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle(), "Error");
    EXPECT_EQ(box->icon(), QMessageBox::Critical);
    box->button(QMessageBox::No)->click();
  });
  EXPECT_EQ(qt.Show({"Text", "Error", MB_YESNOCANCEL | MB_ICONERROR}), IDNO);
}

TEST(StringList, TextRoundTripAndCollectionOrder)
{
  TStringList l;
  l.SetText("a\r\nb\nc\r");
  // CR LF, a lone LF and a lone CR each end a line, and the final CR adds no empty fourth one.
  // Text then writes CR LF after every line, the last included.
  EXPECT_EQ(l.Count(), 3);
  EXPECT_EQ(l.Text(), "a\r\nb\r\nc\r\n");
  EXPECT_EQ(l.IndexOf("b"), 1);

  TCollection<int> c;
  c.Emplace(1);
  c.Emplace(2);
  int* three = c.Emplace(3);
  // Moving index 2 to 0 turns 1, 2, 3 into 3, 1, 2, so the Extract(1) below takes out the 1 and
  // leaves two items.
  c.Move(2, 0);
  EXPECT_EQ(*c[0], 3);
  EXPECT_EQ(c[0], three); // stable address
  EXPECT_EQ(c.IndexOf(three), 0);
  auto taken = c.Extract(1);
  EXPECT_EQ(*taken, 1);
  EXPECT_EQ(c.Count(), 2);
}
