#pragma once

#include "platform/Graphics.h"

#include <QObject>
#include <QPointer>
#include <array>
#include <functional>
#include <memory>

class QColorDialog;
class QFrame;
class QPushButton;
class QSlider;
class QTableWidget;
class QWidget;

namespace vm {

// The pop-up colour chooser that colour buttons open: a grid of 28 swatches, three bars for
// red, green and blue, "More Colors..." for the full colour dialog and "Ok". It closes on a
// swatch click, "Ok", Escape or when it loses activation, and then reports the colour.
class TColorPicker : public QObject {
  Q_OBJECT

public:
  static constexpr int Columns = 7;
  static constexpr int Rows = 4;
  static const std::array<TColor, Columns * Rows> Swatches;

  explicit TColorPicker(QObject* owner = nullptr);
  ~TColorPicker() override;

  TColor Color() const { return ColorValue; }
  // Moves the bars to the colour and selects its swatch when it is one; the colour is kept
  // as given (a system colour stays one) and nothing is reported.
  void SetColor(TColor c);

  // Shows the pop-up with its top-left corner at the centre of the control, kept inside the
  // desktop's right and bottom edges. The pop-up becomes a window of the control's window, so
  // that it takes input while that window runs modally.
  void PopupAt(QWidget* control);

  std::function<void(TColorPicker* sender, TColor color)> OnColorChange;

  // The parts, for the owner's layout checks and for tests.
  QWidget* Popup() const;
  QTableWidget* Grid() const { return GridWidget; }
  QSlider* Bar(int channel) const { return Bars[static_cast<size_t>(channel)]; }
  QPushButton* MoreColorsButton() const { return MoreButton; }
  QPushButton* OkButton() const { return OkBtn; }
  QColorDialog* ColorDialog() const { return Dialog; }
  // The selected swatch, -1 when none was ever selected.
  int SelectedSwatch() const;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void BarChanged();
  void SwatchClicked(int row, int column);
  void MoreColorsClick();
  void ClosePopup();
  void WatchKeys(QWidget* w);

  // Owned here; a window the pop-up was given to may free it first.
  QPointer<QWidget> PopupWindow;
  QFrame* Panel = nullptr;
  QTableWidget* GridWidget = nullptr;
  std::array<QSlider*, 3> Bars{};
  QPushButton* MoreButton = nullptr;
  QPushButton* OkBtn = nullptr;
  QColorDialog* Dialog = nullptr;
  TColor ColorValue = clBlack;
  bool Updating = false;   // the bars follow SetColor: no colour change of their own
  bool DialogOpen = false; // the colour dialog takes activation without closing the pop-up
};

} // namespace vm
