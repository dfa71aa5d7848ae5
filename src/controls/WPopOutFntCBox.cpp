/*
 * Shows a combo box of font names that draws its own list items and previews the highlighted font
 * beside the open list. showPopup fills the empty list, places the preview and sets IsDroppedDown;
 * hidePopup then queues CloseUp, which reorders the list, takes over the chosen name and runs the
 * callbacks. A choice made while the list is closed goes through Activated instead. Both paths use
 * SetFontName, which keeps the stored name, the current item, the preview and the overlay text in
 * step.
 */
#include "controls/WPopOutFntCBox.h"

#include "controls/PForm.h"

#include <QAbstractItemView>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QStyledItemDelegate>

namespace vm {

namespace {

const QString SampleText = QStringLiteral("AaBbYyZz");
constexpr int EdgeWidth = 2; // the sunken edge round the text area

// Hands every list item to the box's own drawing, at one fixed height.
class TFontItemDelegate : public QStyledItemDelegate {
public:
  explicit TFontItemDelegate(TWPopOutFntCBox* box) : QStyledItemDelegate(box), Box(box) {}

  void paint(QPainter* p, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override
  {
    const bool focused =
        option.state & (QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_MouseOver);
    Box->DrawItem(*p, index.row(), option.rect, focused);
  }
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
  {
    return {Box->width(), Box->fontMetrics().height() + 2};
  }

private:
  TWPopOutFntCBox* Box;
};

} // namespace

TWPopOutFntCBox::TWPopOutFntCBox(QWidget* parent) : QComboBox(parent)
{
  FontFamilies = [] { return QFontDatabase::families(); };
  IsTrueType = [](const QString& family) { return QFontDatabase::isSmoothlyScalable(family); };
  setItemDelegate(new TFontItemDelegate(this));

  PreviewForm = new TPForm(this);
  PreviewForm->resize(PopUpW, PopUpH);
  QPalette pal = PreviewForm->palette();
  pal.setColor(QPalette::Window, Qt::white);
  PreviewForm->setPalette(pal);

  // The name is shown in a flat read-only edit over the text area; clicks pass through it to
  // the box.
  OverlayEdit = new QLineEdit(this);
  OverlayEdit->setReadOnly(true);
  OverlayEdit->setFrame(false);
  OverlayEdit->setAttribute(Qt::WA_TransparentForMouseEvents);
  OverlayEdit->setFocusPolicy(Qt::NoFocus);
  OverlayEdit->setPalette(palette());
  PlaceOverlay();
  OverlayEdit->raise();

  connect(this, &QComboBox::activated, this, &TWPopOutFntCBox::Activated);
  // Needs PreviewForm and OverlayEdit, so it comes last. The list is still empty, so no item is
  // selected, but the name is kept for showPopup to look up.
  SetFontName(QStringLiteral("MS Sans Serif"));
}

TWPopOutFntCBox::~TWPopOutFntCBox() = default;

void TWPopOutFntCBox::PlaceOverlay()
{
  const int arrow = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  OverlayEdit->setGeometry(EdgeWidth, EdgeWidth, width() - 2 * EdgeWidth - arrow,
                           height() - 2 * EdgeWidth);
}

void TWPopOutFntCBox::resizeEvent(QResizeEvent* event)
{
  QComboBox::resizeEvent(event);
  PlaceOverlay();
}

void TWPopOutFntCBox::SetPopUpWidth(int w)
{
  PopUpW = w;
  PreviewForm->resize(PopUpW, PopUpH);
}

void TWPopOutFntCBox::SetPopUpHeight(int h)
{
  PopUpH = h;
  PreviewForm->resize(PopUpW, PopUpH);
}

void TWPopOutFntCBox::SetPreviewText(const QString& text)
{
  PreviewTextValue = text;
  PreviewForm->Panel1->setText(text);
}

void TWPopOutFntCBox::SetFontName(const QString& name)
{
  FontNameValue = name;
  // findText gives -1 for a name not in the list, which clears the selection; the name is stored
  // and previewed all the same.
  setCurrentIndex(findText(name, Qt::MatchFixedString | Qt::MatchCaseSensitive));
  PreviewForm->SetFace(name);
  OverlayEdit->setText(name);
  if (OnChange)
    OnChange(this);
}

void TWPopOutFntCBox::showPopup()
{
  IsDroppedDown = true;
  if (AttachedEdit)
    SetPreviewText(AttachedEdit->hasSelectedText() ? AttachedEdit->selectedText() : SampleText);
  // Filled only while empty, so the order made by CloseUp lasts. Filling makes the first item
  // current, hence the new lookup of the stored name.
  if (count() == 0) {
    QStringList names = FontFamilies();
    if (TrueTypeOnly)
      names.removeIf([this](const QString& n) { return !IsTrueType(n); });
    addItems(names);
    setCurrentIndex(findText(FontNameValue, Qt::MatchFixedString | Qt::MatchCaseSensitive));
  }
  QComboBox::showPopup();

  // Beside the box's bottom-right corner; to its left or above it when the screen ends.
  const QPoint topLeft = mapToGlobal(QPoint(0, 0));
  QPoint p = mapToGlobal(QPoint(width(), height()));
  const QScreen* screen = QGuiApplication::screenAt(topLeft);
  const QRect desk = (screen ? screen : QGuiApplication::primaryScreen())->geometry();
  // right() is the last pixel inside the screen, hence the + 1. On a 1280 wide screen, a 145 wide
  // box at x 1000 gives 1145 + 300 > 1280, so the preview moves to 1000 - 300 = 700.
  if (p.x() + PopUpW > desk.right() + 1)
    p.setX(topLeft.x() - PopUpW);
  if (p.y() + PopUpH > desk.bottom() + 1)
    p.setY(topLeft.y() - PopUpH);
  PreviewForm->move(p);
  PreviewForm->show();
}

void TWPopOutFntCBox::hidePopup()
{
  QComboBox::hidePopup();
  // The list applies the chosen item after hiding itself: close up once it has.
  if (IsDroppedDown)
    QMetaObject::invokeMethod(this, &TWPopOutFntCBox::CloseUp, Qt::QueuedConnection);
}

void TWPopOutFntCBox::CloseUp()
{
  // A second queued call finds the flag cleared and does nothing.
  if (!IsDroppedDown)
    return;
  IsDroppedDown = false;
  const int i = currentIndex();
  if (MoveUsedToTop && i > 0) {
    // The name is copied before its item goes. With LastUsed at 0, choosing item 3 makes the block
    // items 0 and 1; choosing item 1 next only reorders them, as 1 < 1 fails.
    const QString name = itemText(i);
    removeItem(i);
    insertItem(0, name);
    setCurrentIndex(0);
    if (LastUsed < i)
      ++LastUsed;
  }
  PreviewForm->hide();
  // Closed with no item selected (the name is not in the list): the name stays.
  if (currentIndex() >= 0)
    SetFontName(currentText());
  if (OnFontChange)
    OnFontChange(this);
  if (OnClick)
    OnClick(this);
}

void TWPopOutFntCBox::Activated()
{
  // CloseUp is queued, so the flag is still set when a choice from the open list arrives here.
  if (IsDroppedDown)
    return; // the close-up reports it
  SetFontName(currentText());
  if (OnClick)
    OnClick(this);
}

void TWPopOutFntCBox::DrawItem(QPainter& p, int index, const QRect& r, bool focused)
{
  // A handler replaces the whole drawing, the preview update and the separator included.
  if (OnDrawItem) {
    OnDrawItem(this, index, p, r, focused);
    return;
  }
  const QPalette& pal = palette();
  p.fillRect(r, focused ? pal.color(QPalette::Highlight) : pal.color(QPalette::Base));
  const QColor ink = focused ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::Text);
  p.setPen(ink);
  p.setFont(font());
  const QString name = itemText(index);
  p.drawText(r.adjusted(4, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, name);
  if (focused) {
    PreviewForm->SetFace(name);
    if (PreviewTextValue.isEmpty())
      PreviewForm->Panel1->setText(SampleText);
  }
  if (MoveUsedToTop && index == LastUsed) {
    // An item at top 20 with height 15 gives bottom 35 and lines at 32 and 34, both inside the
    // item.
    const int bottom = r.top() + r.height(); // one below the item, as the system counts
    p.drawLine(r.left(), bottom - 3, r.right(), bottom - 3);
    p.drawLine(r.left(), bottom - 1, r.right(), bottom - 1);
  }
}

} // namespace vm
