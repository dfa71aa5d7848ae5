#pragma once

// The sound list: a non-modal tool window that edits the current scene's audio tracks (file,
// device, step ranges) through the scene's audio operations, which record their own undo
// entries, and plays a track for trial through the main window's media player.

#include "platform/Timer.h"

#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>

class QCheckBox;
class QComboBox;
class QFileDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace vm {

class TMainForm;
class TVistamorScene;
class TAudioFile;

class TSoundFrm : public QWidget {
  Q_OBJECT

public:
  explicit TSoundFrm(TMainForm& form);

  QTreeWidget* FileNamesList = nullptr;
  QLabel* FileNameLabel = nullptr;
  QLineEdit* FileNameEdit = nullptr;
  QPushButton* BrowseBtn = nullptr;
  QLabel* DeviceLabel = nullptr;
  QComboBox* DeviceTypesBox = nullptr;
  QToolButton* AddFile = nullptr;
  QToolButton* DelFile = nullptr;
  QToolButton* PlayBtn = nullptr;
  QToolButton* StopBtn = nullptr;
  QTreeWidget* StartStopList = nullptr;
  QLabel* StartLabel = nullptr;
  QSpinBox* StartSpin = nullptr;
  QSpinBox* FinishSpin = nullptr;
  QCheckBox* StopPlayCheckBox = nullptr;
  QToolButton* AddStartStop = nullptr;
  QToolButton* DelStartStop = nullptr;
  QFileDialog* OpenDialog1 = nullptr;
  QWidget* PanelHint = nullptr;
  QLabel* Hints1 = nullptr;
  QToolButton* HideHelp = nullptr;
  QPushButton* CancelBtn = nullptr;
  QPushButton* HelpBtn = nullptr;
  TTimer CheckPlayTimer;

  uint8_t UpdatingTrack = 0;
  uint8_t UpdatingRange = 0;
  uint8_t WasPlaying = 0;

  // The builder's help hook (topic name).
  std::function<void(const std::string& topic)> OnHelp;

  void FormCreate();
  void FormShow();
  void RefreshSoundList();
  void FillTrackItem(int i);
  void ApplySoundSource();
  void ApplyRange();
  void FillRangeItem(int i);
  void RefreshRanges();

  void BrowseBtnClick();
  void AddFileClick();
  void DelFileClick();
  void FileNamesListClick();
  void StartStopListClick();
  void StartSpinChange();
  void FinishSpinChange();
  void AddStartStopClick();
  void DelStartStopClick();
  void PlayBtnClick();
  void StopBtnClick();
  void CancelBtnClick() { close(); }
  void CheckPlayTimerTimer();
  void HelpBtnClick();
  void ShowTopicOnMouseMove(int tag);
  void HideHelpClick();
  // Dropped files, in their order; a name longer than MaxDroppedNameLength characters is
  // refused with a message.
  static constexpr int MaxDroppedNameLength = 500;
  void DropFiles(const std::vector<std::string>& fileNames);

  // The device box item of a stored device type, and back.
  static int DeviceItemOf(uint8_t deviceType);
  static uint8_t DeviceTypeOf(int item);

protected:
  // Runs OpenDialog1; false when cancelled.
  virtual bool RunOpenDialog(std::string& fileName);
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  TVistamorScene* Scene() const;
  TAudioFile* SelectedTrack() const;
  int SelectedTrackIndex() const;
  int SelectedRangeIndex() const;
  void SelectTrackItem(int i);
  // Adds an empty item at the end of the list and makes it the only selected one.
  static void AppendSelectedItem(QTreeWidget* list);
  // Sets the player to the track's device and file and opens it; false on any error.
  bool OpenOnPlayer(TAudioFile& track);
  void TrialOpen(TAudioFile& track);
  void SetRangeControlsEnabled();
  // Prepares the dialog in the folder of the edit's file; true with the chosen file.
  bool ChooseFile(std::string& fileName);
  void Tag(QWidget* w, int tag);

  TMainForm& Form;
};

} // namespace vm
