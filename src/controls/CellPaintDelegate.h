#pragma once

// A grid whose rows its window paints itself, as an owner-drawn grid does: each cell's painting
// goes to one function with the row, the cell's rectangle and whether it is selected.

#include <QStyledItemDelegate>
#include <functional>

namespace vm {

class TCellPaintDelegate : public QStyledItemDelegate {
public:
  using TPaint = std::function<void(QPainter& painter, int row, const QRect& rect, bool selected)>;
  TCellPaintDelegate(TPaint paint, QObject* parent)
      : QStyledItemDelegate(parent), Paint(std::move(paint))
  {
  }
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override
  {
    Paint(*painter, index.row(), option.rect, (option.state & QStyle::State_Selected) != 0);
  }

private:
  TPaint Paint;
};

} // namespace vm
