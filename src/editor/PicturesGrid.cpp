/*
 * Lets the owner paint a one-column table: the delegate hands cells to OnDrawCell, and
 * SetSpriteCount keeps one row more than there are sprites, with row 0 barred from selection. Key
 * handling adds a signal for moves made from the keyboard.
 */
#include "editor/PicturesGrid.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace vm {

namespace {

class TCellDelegate : public QStyledItemDelegate {
public:
  explicit TCellDelegate(TPicturesGrid* grid) : QStyledItemDelegate(grid), Grid(grid) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override
  {
    if (!Grid->OnDrawCell)
      return;
    // The callback may change the pen, font or clip; restoring keeps that out of the next cell.
    painter->save();
    Grid->OnDrawCell(*painter, index.row(), option.rect, Grid->currentRow() == index.row());
    painter->restore();
  }

private:
  TPicturesGrid* Grid;
};

} // namespace

TPicturesGrid::TPicturesGrid(QWidget* parent) : QTableWidget(parent)
{
  setColumnCount(1);
  horizontalHeader()->hide();
  verticalHeader()->hide();
  horizontalHeader()->setStretchLastSection(true);
  setShowGrid(false);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setItemDelegate(new TCellDelegate(this));
  SetSpriteCount(0);
}

void TPicturesGrid::keyPressEvent(QKeyEvent* event)
{
  // Comparing rows around the base handler leaves out keys that move nothing, such as Down on the
  // last row.
  const int before = currentRow();
  QTableWidget::keyPressEvent(event);
  if (currentRow() != before)
    emit rowChosenByKey();
}

void TPicturesGrid::SetSpriteCount(int count)
{
  // A count of 3 gives rows 0 to 3. Rows that already have an item keep it.
  setRowCount(count + 1);
  for (int r = 0; r < rowCount(); ++r)
    if (!item(r, 0))
      setItem(r, 0, new QTableWidgetItem);
  // The header row cannot be chosen.
  if (QTableWidgetItem* header = item(0, 0))
    header->setFlags(Qt::ItemIsEnabled);
  viewport()->update();
}

} // namespace vm
