/*
 * Shows a frameless dialog in which a motion kind is picked from six small animated pictures. The
 * constructor draws a film strip for each kind, hands it to a TMovie and puts a caption below.
 * Picture and caption both carry the kind in a property and share the dialog's event filter. A
 * left click on either goes through the filter to MovieTypeClick, which leaves the kind in
 * ChosenKind and accepts the dialog.
 */
#include "editor/sprite/FormMoving.h"

#include "controls/Movie.h"
#include "engine/MovingStep.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace vm {

namespace {

constexpr int FrameW = 40, FrameH = 30;
const char* const TagProperty = "Tag";
// Entry i belongs to kind i + 1, so the order has to follow the kind values. The ampersand marks
// the underlined letter, different in each name.
const char* const KindNames[] = {"&Bounce", "&Linear", "&Fixed", "&Random", "R&ain", "&Stars"};

void Ball(QPainter& p, int x, int y)
{
  p.setPen(Qt::darkBlue);
  p.setBrush(QColor(40, 90, 220));
  p.drawEllipse(QPoint(x, y), 4, 4);
}

// One frame (f = 0 .. StripFrames - 1) of a motion kind's film.
void DrawFrame(QPainter& p, int kind, int f)
{
  switch (kind) {
  case mkBounce: {
    p.setPen(Qt::gray);
    p.setBrush(Qt::NoBrush);
    p.drawRect(1, 1, FrameW - 3, FrameH - 3);
    // The frame number indexes this table directly, so a strip of more than four frames needs more
    // points.
    static const QPoint path[] = {{6, 22}, {16, 6}, {26, 22}, {34, 12}};
    Ball(p, path[f].x(), path[f].y());
    break;
  }
  case mkLinear:
    p.setPen(QPen(Qt::gray, 1, Qt::DotLine));
    p.drawLine(5, 24, 35, 5);
    // Integer division gives heights 24, 18, 12 and 5 for frames 0 to 3, ending on the line's
    // upper end.
    Ball(p, 5 + 10 * f, 24 - 19 * f / 3);
    break;
  case mkFixed:
    p.setPen(Qt::gray);
    p.drawLine(20, 4, 20, 26);
    p.drawLine(8, 15, 32, 15);
    Ball(p, 20, 15);
    break;
  case mkRandom: {
    static const QPoint spots[] = {{9, 8}, {30, 20}, {13, 22}, {29, 7}};
    Ball(p, spots[f].x(), spots[f].y());
    break;
  }
  case mkRain:
    p.setPen(QPen(QColor(40, 90, 220), 2));
    for (int i = 0; i < 5; ++i) {
      const int x = 4 + 8 * i;
      // The remainder brings a drop back in at the top: drop 4 in frame 3 is at (3 + 44 + 21) % 30
      // = 8.
      const int y = (3 + 11 * i + 7 * f) % FrameH;
      p.drawLine(x, y, x, y + 4);
    }
    break;
  case mkStars:
    p.setPen(QColor(220, 170, 0));
    p.setBrush(QColor(250, 210, 40));
    for (int i = 0; i < 6; ++i) {
      const double a = i * 3.14159265358979 / 3.0;
      // Six dots, 60 degrees apart, move outwards from radius 3 to 15 over frames 0 to 3.
      const int r = 3 + 4 * f;
      p.drawEllipse(QPoint(20 + static_cast<int>(std::lround(r * std::cos(a))),
                           15 + static_cast<int>(std::lround(r * std::sin(a)))),
                    1, 1);
    }
    break;
  default:
    break;
  }
}

} // namespace

QImage TFormMoving::MotionStrip(int kind)
{
  QImage strip(FrameW * StripFrames, FrameH, QImage::Format_RGB32);
  strip.fill(Qt::white);
  QPainter p(&strip);
  for (int f = 0; f < StripFrames; ++f) {
    // Saving and restoring undoes the shift and the clip, so each frame is placed from the strip's
    // left edge and cannot draw into its neighbour.
    p.save();
    p.translate(f * FrameW, 0);
    p.setClipRect(0, 0, FrameW, FrameH);
    DrawFrame(p, kind, f);
    p.restore();
  }
  return strip;
}

TFormMoving::TFormMoving(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
  setFixedSize(ClientWidth, ClientHeight);
  auto* panel = new QLabel(this);
  panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
  panel->setGeometry(0, 0, ClientWidth, ClientHeight);
  const int cell = ClientHeight / 6;
  for (int i = 0; i < 6; ++i) {
    const int kind = i + 1;
    TMovie* movie = new TMovie(panel);
    movie->SetPicture(MotionStrip(kind));
    movie->SetNumFrames(StripFrames);
    movie->SetFramesPerSecond(2);
    movie->AnimateWhenMouseMove = true;
    movie->SetMovieEnabled(false); // plays a pass when the pointer moves over it
    movie->setMouseTracking(true);
    movie->setCursor(Qt::PointingHandCursor);
    movie->setGeometry((ClientWidth - FrameW) / 2, i * cell + 3, FrameW, FrameH);
    QLabel* label = new QLabel(QString::fromLatin1(KindNames[i]), panel);
    label->setBuddy(movie); // shows the underlined letter
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setCursor(Qt::PointingHandCursor);
    // The caption takes what is left of the cell below the picture, so a cell must be higher than
    // FrameH + 3.
    label->setGeometry(2, i * cell + 3 + FrameH, ClientWidth - 4, cell - FrameH - 3);
    for (QWidget* w : {static_cast<QWidget*>(movie), static_cast<QWidget*>(label)}) {
      w->setProperty(TagProperty, kind);
      w->installEventFilter(this);
    }
    Movies[static_cast<size_t>(i)] = movie;
    Labels[static_cast<size_t>(i)] = label;
  }
}

void TFormMoving::MovieTypeClick(QWidget* sender)
{
  ChosenKind = sender->property(TagProperty).toInt();
  accept();
}

bool TFormMoving::eventFilter(QObject* watched, QEvent* event)
{
  if (event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    // The cast holds because the filter is installed only on the movies and labels.
    auto* w = static_cast<QWidget*>(watched);
    // A pressed widget still gets the release after the pointer has left it, so dragging off
    // before letting go chooses nothing.
    if (w->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
      MovieTypeClick(w);
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

} // namespace vm
