#pragma once

#include <QDialog>
#include <QImage>
#include <QRect>
#include <cstdint>
#include <functional>

class QLabel;
class QPushButton;
class QScrollArea;
class QWidget;

namespace vm {

class TDigitalDisplay;
class TSelectionBox;

// "Image Size": the user chooses the part of the rendered picture that becomes the frame.
class TFormRectangle : public QDialog {
  Q_OBJECT

public:
  // Between the selection frame's outer bounds and the box it draws: handle margin and border.
  static constexpr int BoxInset = 7;

  explicit TFormRectangle(QWidget* parent = nullptr);

  // The picture to crop; the creator sets it before showing.
  void SetPicture(const QImage& picture);
  const QImage& Picture() const { return Picture1; }

  QWidget* PanelHint = nullptr;
  QLabel* HintLabel = nullptr;
  QScrollArea* ScrollBox1 = nullptr;
  QLabel* VisualImage = nullptr;
  QLabel* Image1 = nullptr; // hidden; holds the full picture
  TSelectionBox* SelectionBox1 = nullptr;
  QWidget* PanelButtons = nullptr;
  TDigitalDisplay* DigitalDisplayX = nullptr;
  TDigitalDisplay* DigitalDisplayY = nullptr;
  TDigitalDisplay* DigitalDisplayWidth = nullptr;
  TDigitalDisplay* DigitalDisplayHeight = nullptr;
  QPushButton* OkBtn = nullptr;
  QPushButton* CancelBtn = nullptr;
  QPushButton* HelpBtn = nullptr;

  // Outer bounds of the selection frame in picture pixels; width -1: the whole picture.
  int32_t SelLeft = 0, SelTop = 0, SelWidth = -1, SelHeight = 0;

  // The selection's outer bounds now.
  QRect Selection() const;
  // The box inside them: what the crop takes.
  QRect CropRect() const;
  // The darkened picture with the box shown unchanged.
  const QImage& Shown() const { return ShownPicture; }

  void FormShow();
  void SelectionBox1Moved();
  void SelectionBox1Resize();
  void FormKeyUp(QKeyEvent* event);
  void HelpBtnClick();

  // Told when the dialog is shown: it is then the window to bring forward.
  std::function<void(QWidget*)> OnFormShow;

protected:
  void showEvent(QShowEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void SetSelection(const QRect& outer);

  QImage Picture1;
  QImage ShownPicture;
};

// The picture with everything outside the box darkened to 255 - (v | 128) per channel.
QImage DarkenOutside(const QImage& picture, const QRect& box);

// The box of the picture, whole; parts of it outside the picture take the fill colour.
QImage CropPicture(const QImage& picture, const QRect& box, const QColor& fill);

} // namespace vm
