#pragma once

// What the Settings and About mock-ups of a produced screensaver share: a silver window panel in
// a teal frame with a navy title edit, two memos, a support line with its address and the mock
// "Go ->" button; outside it the "Go" check box, "Window Font...", OK, Cancel, Help, an
// instruction label and the tips panel. The user types into the mock window's texts; the main
// window reads them back into the scene.

#include <QDialog>
#include <QFont>
#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>

class QCheckBox;
class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace vm {

class TStringList;

class TScreensaverWindowFrm : public QDialog {
  Q_OBJECT

public:
  QFrame* FrameWindow = nullptr; // the teal frame
  QFrame* PanelWindow = nullptr; // the silver window
  QLineEdit* EditCaption = nullptr;
  QPlainTextEdit* Memo1 = nullptr;
  QLineEdit* EditSupport = nullptr;
  QLineEdit* EditURL = nullptr;
  QPlainTextEdit* Memo2 = nullptr;
  QPushButton* ButtonGo = nullptr;
  QCheckBox* CheckGoBtn = nullptr;
  QPushButton* ButtonFont = nullptr;
  QPushButton* OkBtn = nullptr;
  QPushButton* CancelBtn = nullptr;
  QPushButton* HelpBtn = nullptr;
  QLabel* InstructionLabel = nullptr;
  QLabel* TipsLabel = nullptr;

  // The mock window's font when the dialog is made: what a scene without its own font gets.
  static const char* const DefaultFontName;
  static constexpr int DefaultFontSize = 8;

  static const char* const TextTip; // tag 1
  static const char* const GoTip;   // tag 2
  static const char* const FontTip;

  // The mock window's font: its name and size in points (the URL edit follows it, underlined).
  QString WindowFontName() const;
  int WindowFontSize() const;
  // A name or size that no font can have keeps the current one.
  void SetWindowFont(const std::string& name, int size);

  // The title's editing look: white with black text while focused, navy with white after.
  void EditCaptionEnter();
  void EditCaptionExit();
  void CheckGoBtnClick();
  void ButtonFontClick();
  void ButtonGoClick();
  void OkBtnClick();
  void HelpBtnClick();

  // Runs the font dialog (replaced by tests): true and the chosen font on OK.
  std::function<bool(QFont& font)> FontDialogRunner;

  static void ToLines(const QPlainTextEdit* memo, TStringList& lines);
  static void FromLines(const TStringList& lines, QPlainTextEdit* memo);

  // What both windows keep in the scene, by reference to the scene's fields of one window.
  template <bool Const> struct TFieldsOf {
    template <class T> using F = std::conditional_t<Const, const T, T>&;
    F<std::string> Caption;
    F<TStringList> Memo1;
    F<std::string> Support;
    F<std::string> URL;
    F<TStringList> Memo2;
    F<uint8_t> GoVisible;
    F<std::string> FontName;
    F<int32_t> FontSize;
  };
  using TWindowFields = TFieldsOf<false>;
  using TSceneWindowFields = TFieldsOf<true>;
  void LoadFields(const TSceneWindowFields& fields);
  void StoreFields(const TWindowFields& fields) const;

protected:
  TScreensaverWindowFrm(QWidget* owner, const QString& title, const char* helpTopic,
                        const char* initialTip);

  // The parts each mock-up places in its own way.
  QLineEdit* MakeText(const QString& text);
  QPlainTextEdit* MakeMemo();
  QPushButton* MakeMockButton(const QString& caption, bool enabled);
  // The control's tag chooses the tip shown while the mouse is over it: 1 the texts, 2 "Go ->"
  // and its check box; the mock-ups number the rest.
  void SetTag(QWidget* control, int tag);
  virtual const char* TipForTag(int tag) const;
  // The support line: its label, the address and "Go ->".
  QHBoxLayout* SupportRow();
  // The panel's layout below the title, for the mock-up to fill.
  QVBoxLayout* WindowBody = nullptr;
  // The column beside the mock window, for the check boxes above "Window Font...".
  QVBoxLayout* OptionsColumn = nullptr;
  // Lays out the controls outside the window, once the mock-up has placed its own.
  void FinishLayout();

  // The other texts turn white while focused and silver after; the mouse over a control shows
  // its tip. Each mock-up names these handlers its own way.
  virtual void OtherTextEnter(QWidget* sender) = 0;
  virtual void OtherTextExit(QWidget* sender) = 0;
  virtual void MouseOver(QWidget* sender) = 0;
  void PaintText(QWidget* text, bool focused);
  void ShowTipOf(QWidget* control);

  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;

private:
  const char* HelpTopic;
  bool RunFontDialog(QFont& font);
};

// The check box caption for a mock button: its caption in double quotes and " button visible".
QString VisibleCaption(const QString& buttonCaption);

} // namespace vm
