#pragma once

#include <QDialog>

#include <array>

class QLabel;

namespace vm {

class TMovie;

// The motion chooser: a borderless window of six small films, one per motion kind, with
// their names below. A click on a film or a name chooses that kind and closes the window with
// OK. The caller places it (its top-left corner at the pointer) and runs it modally.
class TFormMoving : public QDialog {
  Q_OBJECT

public:
  static constexpr int ClientWidth = 113;
  static constexpr int ClientHeight = 289;

  explicit TFormMoving(QWidget* parent = nullptr);

  // The chosen kind (mkBounce .. mkStars), 0 until one is chosen.
  int ChosenKind = 0;

  // Any of the twelve controls: their Tag is the kind.
  void MovieTypeClick(QWidget* sender);

  std::array<TMovie*, 6> Movies{};
  std::array<QLabel*, 6> Labels{};

  // The film of a motion kind (1..6): a few frames side by side.
  static QImage MotionStrip(int kind);
  static constexpr int StripFrames = 4;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace vm
