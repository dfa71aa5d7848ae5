/*
 * Shows the program's name, version and home page beside a small animation. FilmStrip paints the
 * animation's frames side by side into one image, which the constructor hands to the TMovie
 * control. The Close button and key presses that reach the dialog both end it as accepted.
 */
#include "editor/AboutBox.h"

#include "controls/Movie.h"
#include "controls/URL.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

namespace vm {

namespace {

// The film strip: a ring of dots with one bright dot going round, one frame per position.
QImage FilmStrip()
{
  // The constructor repeats these numbers in SetNumFrames and setFixedSize, so change them
  // together.
  constexpr int frames = 12;
  constexpr int side = 48;
  QImage strip(side * frames, side, QImage::Format_RGB32);
  strip.fill(QColor(0, 0, 64));
  QPainter p(&strip);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  for (int f = 0; f < frames; ++f) {
    for (int d = 0; d < frames; ++d) {
      const double a = 2 * M_PI * d / frames;
      // The dots sit 30 degrees apart on a circle of radius 16. The bright one, of radius 5,
      // reaches 21 pixels from the middle of a frame whose half side is 24, so it never spills
      // into the next frame. For f = 1 and d = 3 the centre is (72, 40).
      const QPointF centre(f * side + side / 2.0 + 16 * std::cos(a), side / 2.0 + 16 * std::sin(a));
      p.setBrush(d == f ? QColor(255, 220, 0) : QColor(70, 110, 200));
      p.drawEllipse(centre, d == f ? 5.0 : 3.0, d == f ? 5.0 : 3.0);
    }
  }
  return strip;
}

} // namespace

TAboutBox::TAboutBox(const std::string& homePage, QWidget* parent) : QDialog(parent)
{
  setWindowTitle(QStringLiteral("About"));
  // Set before the labels are made, since the product name's larger font is scaled from the one it
  // inherits here.
  if (parent)
    setFont(parent->font());
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  Movie = new TMovie(this);
  Movie->SetNumFrames(12);
  Movie->SetPicture(FilmStrip());
  Movie->setFixedSize(48, 48);
  Movie->SetFramesPerSecond(10);
  Movie->SetMovieEnabled(true);
  top->addWidget(Movie, 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  ProductName = new QLabel(QStringLiteral("Vistamor"), this);
  QFont big = ProductName->font();
  big.setPointSizeF(big.pointSizeF() * 1.6);
  big.setBold(true);
  ProductName->setFont(big);
  Version = new QLabel(QStringLiteral("Version 5.21"), this);
  WWWAddress = new TURL(this);
  WWWAddress->SetText(homePage);
  WWWAddress->setToolTip(QStringLiteral("Orvane Home Page"));
  // Measured after SetText, so that the width fits the address actually shown.
  WWWAddress->setMinimumWidth(WWWAddress->fontMetrics().horizontalAdvance(WWWAddress->text()) + 8);
  texts->addWidget(ProductName);
  texts->addWidget(Version);
  texts->addWidget(WWWAddress);
  top->addLayout(texts, 1);
  layout->addLayout(top);
  CloseBtn = new QPushButton(QStringLiteral("&Close"), this);
  CloseBtn->setDefault(true);
  connect(CloseBtn, &QPushButton::clicked, this, &QDialog::accept);
  layout->addWidget(CloseBtn, 0, Qt::AlignRight);
}

void TAboutBox::keyPressEvent(QKeyEvent* event)
{
  // QDialog's own key handling is not called, so even Escape closes the box as accepted and not as
  // rejected.
  event->accept();
  accept();
}

} // namespace vm
