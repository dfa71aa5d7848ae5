#pragma once

#include "TestSupport.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QCompleter>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace vmtest {

// Acts once on the next modal dialog of type T when it is up. A dialog that never comes up
// within five seconds ends the wait; a modal dialog still open then is rejected and fails the
// test, so a fault fails the test instead of hanging it. A wait still pending at the end of its
// test is dropped there (TestScopedObjects), so it never answers a later test's dialog.
template <class T> void OnNextModal(std::function<void(T&)> act)
{
  auto* timer = new QTimer(TestScopedObjects());
  auto clock = std::make_shared<QElapsedTimer>();
  clock->start();
  QObject::connect(timer, &QTimer::timeout, [timer, clock, act] {
    auto* dialog = dynamic_cast<T*>(QApplication::activeModalWidget());
    if (dialog && dialog->isVisible()) {
      timer->stop();
      timer->deleteLater();
      act(*dialog);
    } else if (clock->elapsed() > 5000) {
      timer->stop();
      timer->deleteLater();
      if (auto* open = dynamic_cast<QDialog*>(QApplication::activeModalWidget())) {
        ADD_FAILURE() << "the awaited dialog never came up; \"" << open->windowTitle().toStdString()
                      << "\" was open instead";
        open->reject();
      }
    }
  });
  timer->start(10);
}

// Types the full path into the file dialog's name box and accepts it, as a user would;
// choosing it in the list would depend on the folder being listed by then.
inline void AcceptFile(QFileDialog& dialog, const QString& path)
{
  if (auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
    edit->setText(path);
  static_cast<QDialog&>(dialog).accept();
}

// Puts a name into the open save dialog's name box and presses Enter, as a user would. An
// overwrite question that comes up is answered with the given button; its text is returned
// (empty when none came).
inline QString EnterNameAndAnswer(QFileDialog& dialog, const QString& name,
                                 QMessageBox::StandardButton answer)
{
  QString asked;
  QObject scope;
  auto* timer = new QTimer(&scope);
  QObject::connect(timer, &QTimer::timeout, [timer, answer, &asked] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        box && box->isVisible()) {
      timer->stop();
      asked = box->text();
      box->button(answer)->click();
    }
  });
  timer->start(10);
  auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  if (!edit) {
    ADD_FAILURE() << "the dialog has no name box";
    return asked;
  }
  // The name is pasted in one keystroke: typed key by key, the box's completion of existing
  // names would change it on the way, depending on how far the folder is listed.
  QGuiApplication::clipboard()->setText(name);
  // The name box must have the focus: without it the dialog writes the name of a file that the
  // typed text selects in its list into the box.
  dialog.activateWindow();
  EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
  edit->setFocus();
  EXPECT_TRUE(edit->hasFocus());
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
  // Suggestions of existing names are dismissed, so that Enter takes the typed name.
  if (QCompleter* completer = edit->completer(); completer && completer->popup()->isVisible())
    QTest::keyClick(completer->popup(), Qt::Key_Escape);
  EXPECT_EQ(edit->text().toStdString(), name.toStdString());
  QTest::keyClick(edit, Qt::Key_Return);
  return asked;
}

} // namespace vmtest
