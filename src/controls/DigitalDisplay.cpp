/*
 * Draws a caption as a row of fixed-size cells taken from recoloured copies of the digit images.
 * The constructor loads the images into DigitBitmaps and copies them to Working; the colour
 * setters rewrite Working from DigitBitmaps, and paintEvent draws from Working or, for characters
 * without a cell, through FontCell. Left presses and releases become the clicked and doubleClicked
 * signals.
 */
#include "controls/DigitalDisplay.h"

#include "controls/ControlColors.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

// Resources of a static library need an explicit start; Q_INIT_RESOURCE must be used outside
// any namespace.
static void InitDigitResources()
{
  Q_INIT_RESOURCE(Digits);
}

namespace vm {

namespace {
constexpr QRgb ResourceBlack = 0xFF000000u;
constexpr QRgb ResourceRed = 0xFFFF0000u;
} // namespace

TDigitalDisplay::TDigitalDisplay(QWidget* parent) : QWidget(parent)
{
  // Must run before the loop opens the :/controls images, or they would load as null and be
  // replaced by black cells.
  InitDigitResources();
  for (int i = 0; i < CellCount; ++i) {
    QImage cell(QStringLiteral(":/controls/D%1").arg(i));
    // A missing resource would be a build fault; a blank cell keeps the control usable.
    if (cell.isNull()) {
      cell = QImage(CellWidth, CellHeight, QImage::Format_RGB32);
      cell.fill(Qt::black);
    }
    // RGB32 makes pixel() return full alpha, which the exact comparison in Recolor with
    // ResourceBlack and ResourceRed relies on.
    DigitBitmaps[static_cast<size_t>(i)] = cell.convertToFormat(QImage::Format_RGB32);
    Working[static_cast<size_t>(i)] = DigitBitmaps[static_cast<size_t>(i)];
  }
  // The label's own default colour; the cells stay black until a colour is given.
  BackColor = clBtnFace;
  resize(6 * CellWidth, CellHeight);
}

int TDigitalDisplay::CellFor(QChar ch)
{
  const char16_t u = ch.unicode();
  if (u >= u'0' && u <= u'9')
    return u - u'0';
  switch (u) {
  case u',':
    return 11;
  case u'.':
    return 12;
  case u':':
    return 13;
  default:
    return -1;
  }
}

void TDigitalDisplay::SetCaption(const QString& caption)
{
  if (caption == CaptionText)
    return;
  CaptionText = caption;
  update();
}

// Looks for the pixels in the images as loaded, not in Working, so digits and background can still
// be told apart after both were given the same colour. Pixels of neither resource colour keep
// their loaded value.
void TDigitalDisplay::Recolor(QRgb source, const QColor& target)
{
  const QRgb to = target.rgb();
  for (size_t i = 0; i < DigitBitmaps.size(); ++i) {
    const QImage& from = DigitBitmaps[i];
    QImage& work = Working[i];
    for (int y = 0; y < from.height(); ++y)
      for (int x = 0; x < from.width(); ++x)
        if (from.pixel(x, y) == source)
          work.setPixel(x, y, to);
  }
}

void TDigitalDisplay::SetColor(TColor c)
{
  // The control always takes the colour: a first colour equal to the cells' black would
  // otherwise leave the area beside the digits in the label's default colour.
  BackColor = c;
  if (c != LastBackColor) {
    LastBackColor = c;
    Recolor(ResourceBlack, ControlColor(c));
  }
  update();
}

void TDigitalDisplay::SetColorOfText(TColor c)
{
  if (c == TextColor)
    return;
  TextColor = c;
  Recolor(ResourceRed, ControlColor(c));
  update();
}

void TDigitalDisplay::SetFont(const QFont& font, TColor fontColor)
{
  setFont(font);
  SetColorOfText(fontColor);
  // Besides repainting, this brings the cells to BackColor when they still hold another colour, as
  // after construction, where BackColor is clBtnFace but LastBackColor is clBlack.
  SetColor(BackColor);
}

void TDigitalDisplay::SetTransparent(bool on)
{
  if (on == IsTransparent)
    return;
  IsTransparent = on;
  // A transparent display leaves the area beside the cells unpainted, so Qt must not be told that
  // paintEvent covers everything.
  setAttribute(Qt::WA_OpaquePaintEvent, !on);
  update();
}

QImage TDigitalDisplay::FontCell(QChar ch) const
{
  const QFontMetrics fm(font());
  const QSize size(std::max(1, fm.horizontalAdvance(QLatin1Char('O'))), std::max(1, fm.height()));
  QImage cell(size, QImage::Format_RGB32);
  cell.fill(ControlColor(BackColor));
  QPainter p(&cell);
  p.setFont(font());
  p.setPen(ControlColor(TextColor));
  p.drawText(0, fm.ascent(), QString(ch));
  p.end();
  // A font whose O is 14 wide and whose height is 26 is halved in both directions.
  return cell.scaled(CellWidth, CellHeight, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

void TDigitalDisplay::paintEvent(QPaintEvent*)
{
  QPainter p(this);
  if (!IsTransparent)
    p.fillRect(rect(), ControlColor(BackColor));
  for (int i = 0; i < CaptionText.size(); ++i) {
    const int x = i * CellWidth;
    const int cell = CellFor(CaptionText[i]);
    if (cell >= 0)
      p.drawImage(x, 0, Working[static_cast<size_t>(cell)]);
    else
      p.drawImage(x, 0, FontCell(CaptionText[i]));
  }
}

void TDigitalDisplay::mousePressEvent(QMouseEvent* event)
{
  Pressed = event->button() == Qt::LeftButton;
  QWidget::mousePressEvent(event);
}

void TDigitalDisplay::mouseReleaseEvent(QMouseEvent* event)
{
  const bool click =
      Pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  Pressed = false;
  QWidget::mouseReleaseEvent(event);
  if (click)
    emit clicked();
}

void TDigitalDisplay::mouseDoubleClickEvent(QMouseEvent* event)
{
  if (event->button() == Qt::LeftButton)
    emit doubleClicked();
  // QWidget's handler calls mousePressEvent, which sets Pressed again, so the second release emits
  // clicked once more after doubleClicked.
  QWidget::mouseDoubleClickEvent(event);
}

} // namespace vm
