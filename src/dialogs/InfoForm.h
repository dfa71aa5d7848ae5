#pragma once

// "Animation Info": the scene's name, file, size, memory and file sizes, colours, changed
// state and format version. The info command fills the labels before showing it.

#include <QDialog>

class QLabel;
class QPushButton;

namespace vm {

class TInfoForm : public QDialog {
public:
  explicit TInfoForm(QWidget* parent = nullptr);

  QLabel* NameLabel = nullptr;
  QLabel* FileNameLabel = nullptr;
  QLabel* WidthLabel = nullptr;
  QLabel* HeightLabel = nullptr;
  QLabel* SizeInMemoryLabel = nullptr;
  QLabel* ScreenSaverSize_Label = nullptr;
  QLabel* OriginalFileSizeLabel = nullptr;
  QLabel* ColorsLabel = nullptr;
  QLabel* ChangedLabel = nullptr;
  QLabel* VersionLabel = nullptr;
  QPushButton* OkBtn = nullptr;

  void FormShow();

protected:
  void showEvent(QShowEvent* event) override;
  // Escape closes with Cancel, Enter with OK.
  void keyPressEvent(QKeyEvent* event) override;
};

} // namespace vm
