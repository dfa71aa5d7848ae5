#pragma once

#include "controls/BlackBitButton.h"
#include "platform/ModalResult.h"

#include <QDialog>
#include <QStringList>
#include <functional>
#include <string>

class QCheckBox;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QWidget;

namespace vm {

// Lines of a message as the box shows them: a CR starts a new line; every other character,
// an LF too, belongs to the current line. The result always holds at least one line.
QStringList SplitMessageLines(const QString& text);

// The builder's modal box for warnings and questions that may carry the option
// "&Never show this note". Created once and reused: prepare it (SetButtons,
// ShowNeverAskOption with the caller's stored flag), call ShowText, then read the result and
// NeverAsk's check state and store it. Every closing puts the buttons back to Ok and Help
// and hides the option; the check state stays for the caller to read.
class TMsgDialog : public QDialog {
  Q_OBJECT

public:
  // Button kinds for SetButtons.
  enum { bkHidden = 0, bkOk = 1, bkCancel = 2, bkHelp = 3, bkYes = 4, bkNo = 5 };

  explicit TMsgDialog(QWidget* parent = nullptr);

  void SetButtons(int okKind, int cancelKind, int helpKind);
  // Offers the option for the next showing, ticked as the caller's flag says, so that a
  // tick left by another warning never silences this one.
  void ShowNeverAskOption(bool neverAsk = false);
  int ShowText(const QString& caption, const QString& text);

  // The memo's lines of the last ShowText.
  QStringList Lines() const { return MemoLines; }

  // Opens a help topic; the builder connects it to its help viewer.
  std::function<void(const std::string& topic)> OnHelp;
  static constexpr int HelpContext = 480;

  QLabel* Picture = nullptr;
  QPlainTextEdit* MessageTxt = nullptr;
  QWidget* BottomPanel = nullptr;
  TBlackBitButton* OkBtn = nullptr;
  TBlackBitButton* HelpBtn = nullptr;
  TBlackBitButton* CancelBtn = nullptr;
  QCheckBox* NeverAsk = nullptr;
  QFrame* AskBevel = nullptr;

  void done(int result) override;
  void reject() override;

protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void FormShow();
  void FormClose();
  void OkBtnClick();
  void CancelBtnClick();
  void HelpBtnClick();

  QStringList MemoLines;
};

} // namespace vm
