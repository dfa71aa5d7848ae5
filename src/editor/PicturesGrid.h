#pragma once

#include <QTableWidget>
#include <functional>

namespace vm {

// The sprite list of the main window: a one-column grid whose cells its owner draws.
class TPicturesGrid : public QTableWidget {
  Q_OBJECT

public:
  explicit TPicturesGrid(QWidget* parent = nullptr);

  // Draws row's cell into rect; selected tells the grid's current cell.
  std::function<void(QPainter&, int row, const QRect& rect, bool selected)> OnDrawCell;

  int GridLineWidth = 1;
  QColor GridColor = QColor(192, 192, 192);
  // Row count n + 1 for n sprites; row 0 is the fixed header while there are sprites.
  void SetSpriteCount(int count);

signals:
  // The user moved to another row with the keyboard (a click reports cellClicked).
  void rowChosenByKey();

protected:
  void keyPressEvent(QKeyEvent* event) override;
};

} // namespace vm
