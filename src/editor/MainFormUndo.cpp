#include "editor/MainFormUndo.h"

#include "controls/BusyCursor.h"
#include "editor/MainForm.h"

#include <QAction>
#include <QApplication>
#include <QToolButton>

namespace vm {

namespace {

QString Quoted(const std::string& caption)
{
  return QStringLiteral("\"") + QString::fromStdString(caption) + QStringLiteral("\"");
}

} // namespace

TMainFormUndo::TMainFormUndo(TMainForm& form) : TUndo(&form), Form(form) {}

void TMainFormUndo::AddRecord(int32_t scope, const std::string& caption, uint8_t replace,
                              int32_t index, int32_t objectId, int32_t action,
                              const TStateWriter& writeState)
{
  if (!Recording())
    return;
  TBusyCursor busy;
  const bool hadRecords = !IsEmpty();
  TUndo::AddRecord(scope, caption, replace, index, objectId, action, writeState);
  if (Enabled()) {
    // The memory bound empties the journal before the new record goes in.
    if (hadRecords && Top == 0)
      Complete = false;
    Form.UndoButton->setEnabled(true);
    Form.UndoButton->setToolTip(QStringLiteral("Undo ") + Quoted(caption));
    Form.Undo1->setEnabled(true);
    Form.Undo1->setText(QStringLiteral("&Undo ") + Quoted(caption));
  } else {
    Complete = false;
  }
  Form.SetModified(true);
}

void TMainFormUndo::UndoLast()
{
  if (IsEmpty())
    return;
  TBusyCursor busy;
  // Current is the newest record's header until the inherited undo moves to the next one.
  const int32_t scope = Current.Scope;
  // The record is gone even when its reversal raises, so the display follows in any case.
  struct TAfter {
    TMainFormUndo& Undo;
    int32_t Scope;
    ~TAfter() { Undo.AfterUndo(Scope); }
  } after{*this, scope};
  TUndo::UndoLast();
}

void TMainFormUndo::AfterUndo(int32_t scope)
{
  if (!IsEmpty()) {
    Form.UndoButton->setToolTip(QStringLiteral("Undo ") + QString::fromStdString(Current.Caption));
    Form.Undo1->setEnabled(true);
    Form.Undo1->setText(QStringLiteral("&Undo ") + QString::fromStdString(Current.Caption));
  } else {
    ShowEmpty();
    if (Complete)
      Form.SetModified(false);
  }
  try {
    Refresh(scope);
  } catch (...) {
    // A refresh must not escape a destructor; the windows repaint on their next change.
  }
}

void TMainFormUndo::ShowEmpty()
{
  Form.UndoButton->setEnabled(false);
  Form.UndoButton->setToolTip(QString());
  Form.Undo1->setEnabled(false);
  Form.Undo1->setText(QStringLiteral("&Undo"));
}

void TMainFormUndo::Clear()
{
  // Edits that the dropped records held are no longer in the journal.
  Complete = Complete && IsEmpty();
  EmptyJournal();
  ShowEmpty();
}

void TMainFormUndo::ClearForDocument()
{
  EmptyJournal();
  ShowEmpty();
  Complete = true;
  Form.SetModified(false);
}

void TMainFormUndo::Refresh(int32_t scope)
{
  switch (scope) {
  case 1:
    Form.RefreshSpriteList();
    Form.PicturesGridClick();
    Form.RefreshCommands();
    break;
  case 2:
    Form.RefreshAfterSpriteListUndo();
    break;
  case 3:
    Form.SyncWithScene();
    Form.RefreshSpriteList();
    Form.PicturesGridClick();
    Form.RefreshCommands();
    break;
  case 4:
    Form.RefreshSoundList();
    break;
  default:
    break;
  }
}

} // namespace vm
