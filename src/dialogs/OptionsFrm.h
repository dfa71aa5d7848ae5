#pragma once

#include "platform/Graphics.h"

#include <QDialog>
#include <array>
#include <string>

class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTreeWidget;

namespace vm {

class TDigitalDisplay;

// What the "Options" dialog edits: the main window's preferences, handed in before it shows
// and read back after OK.
struct TOptionsValues {
  bool WritePacking = false;
  bool CreatePacking = false;
  bool CompressDistrib = true;
  bool CreatePackedGift = true;
  bool CreateBackup = false;
  bool Autosave = false;
  int AutosaveInterval = 10;
  TFont DialogFont;
  TColor DigitColor = clLime;
  // Animations, Greetings, Pictures, Screen Savers, Sounds, Distributives: the list's rows.
  std::array<std::string, 6> Folders;
  bool ShowCursorCoordinates = false;
  bool UndoEnabled = true;
  bool LastOpenedEnabled = true;
  int MaxLastOpened = 4;
};

// The rows of the folder list, in their order.
inline const std::array<const char*, 6> FileLocationCaptions = {
    "Animations", "Greetings", "Pictures", "Screen Savers", "Sounds", "Distributives"};

// The tip of a tag (1..15), "" for other tags.
std::string OptionsTipText(int tag);

class TOptionsFrm : public QDialog {
  Q_OBJECT

public:
  explicit TOptionsFrm(QWidget* parent = nullptr);

  void SetValues(const TOptionsValues& values);
  // The values as the controls hold them (folders as shown, without added separators).
  TOptionsValues Values() const;

  QTabWidget* PageControl = nullptr;
  QWidget* SavePage = nullptr;
  QWidget* FontPage = nullptr;
  QWidget* LocationsPage = nullptr;
  QWidget* MiscPage = nullptr;
  QCheckBox* CheckBoxPackData = nullptr;
  QCheckBox* CheckBoxPackCreate = nullptr;
  QCheckBox* CheckBoxCompressDistrib = nullptr;
  QCheckBox* CheckBoxCompressGift = nullptr;
  QCheckBox* CheckBoxBackup = nullptr;
  QCheckBox* AutosaveCheck = nullptr;
  QSpinBox* SaveIntervalSpin = nullptr;
  QLabel* MinutesLabel = nullptr;
  QLabel* DialogsText = nullptr;
  QPushButton* ChangeFont = nullptr;
  TDigitalDisplay* DigitalDisplay1 = nullptr;
  QPushButton* ButtonDigDisplay = nullptr;
  QTreeWidget* FileLocationsList = nullptr;
  QPushButton* ModifyBtn = nullptr;
  QCheckBox* ShowCursorCoordinatesCheck = nullptr;
  QCheckBox* CheckBoxUndo = nullptr;
  QCheckBox* CheckBoxOpennedFiles = nullptr;
  QSpinBox* SpinOpenedFiles = nullptr;
  QLabel* EntriesLabel = nullptr;
  QLabel* TipsLabel = nullptr;
  QPushButton* OkBtn = nullptr;
  QPushButton* CancelBtn = nullptr;
  QPushButton* HelpBtn = nullptr;

  void FormShow();
  void ChangeFontClick();
  void ButtonDigDisplayClick();
  void ModifyBtnClick();
  void SaveIntervalSpinChange();
  void CheckBoxOpennedFilesClick();
  void ShowTopicOnMouseMove(int tag);
  void HelpBtnClick();

protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void Tag(QWidget* control, int tag);
  TFont SampleFont;
};

} // namespace vm
