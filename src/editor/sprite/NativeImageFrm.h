#pragma once

// "Frame sequence": asks whether a GIF or AVI file comes in as one frame that keeps the whole
// file or as one frame per image.

#include <QDialog>

class QRadioButton;
class QGroupBox;

namespace vm {

class TNativeImageFrm : public QDialog {
  Q_OBJECT

public:
  explicit TNativeImageFrm(QWidget* parent = nullptr);

  // 0 "&Entire file", 1 "&Separate frames".
  int ItemIndex() const;
  void SetItemIndex(int index);

  QGroupBox* OpenAs_RadioGroup = nullptr;
  QRadioButton* EntireFile = nullptr;
  QRadioButton* SeparateFrames = nullptr;
};

} // namespace vm
