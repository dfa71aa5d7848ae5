#pragma once

#include "engine/Frame.h"
#include "platform/Collection.h"
#include "platform/Graphics.h"

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

namespace vm {

class TTimelineSlider;
using TTimeLineEvent = std::function<void(TTimelineSlider* sender, int durationNumber)>;

// The step timeline: a scale of the animation steps with a slider for the current step and,
// behind it, one bar per appearance interval. The slider, a whole bar or a bar's edges can be
// dragged; the intervals of the given collection are edited in place and reported.
class TTimelineSlider : public QWidget {
  Q_OBJECT

public:
  static constexpr int ScaleMarginLeft = 10;
  static constexpr int ScaleMarginRight = 10;
  static constexpr int EdgeGrab = 3;

  explicit TTimelineSlider(QWidget* parent = nullptr);

  // Not owned; nullptr shows no bars.
  TCollection<TStartAndFinish>* TimeLineCollection() const { return Collection; }
  void SetTimeLineCollection(TCollection<TStartAndFinish>* c);
  int Max() const { return MaxValue; }
  void SetMax(int v); // <= 0 gives 1
  int Position() const { return PositionValue; }
  void SetPosition(int v); // clamped to 0..Max; repaints only the slider
  bool Border() const { return BorderValue; }
  void SetBorder(bool on);
  TColor Color() const { return ColorValue; }
  void SetColor(TColor c);
  TColor ColorOfScale() const { return ScaleColor; }
  void SetColorOfScale(TColor c);
  TColor ColorOfDuration() const { return DurationColor; }
  void SetColorOfDuration(TColor c);
  TColor ColorOfSlider() const { return SliderColor; }
  void SetColorOfSlider(TColor c);
  int Frequency() const { return FrequencyValue; }
  void SetFrequency(int v); // <= 0 gives 1
  int SliderWidth() const { return SliderW; }
  void SetSliderWidth(int v);
  int SliderHeight() const { return SliderH; }
  void SetSliderHeight(int v);
  QString HintForStartStep;
  QString HintForFinishStep;

  std::function<void(TTimelineSlider* sender)> OnChange;  // every slider move
  std::function<void(TTimelineSlider* sender)> OnChanged; // release after the position changed
  TTimeLineEvent OnTimelineListChange;                    // every bar move
  TTimeLineEvent OnTimelineListChanged;                   // release after a bar changed
  // A press that starts a drag, and the end of that drag: the release, or the drag cut short
  // (Escape, the window losing the mouse or the focus, the control hidden). Every press is
  // followed by exactly one end.
  std::function<void(TTimelineSlider* sender)> OnMouseDown;
  std::function<void(TTimelineSlider* sender)> OnMouseUp;

  // The x of step v on the scale.
  int StepX(int v) const;
  // 0 none, 1 slider, 2 whole bar, 3 left edge, 4 right edge.
  int DragZone() const { return Zone; }
  int CurrentInterval() const { return Interval; }
  // How often the background (bars, scale, ticks) was drawn: a slider move draws none.
  int BackgroundDraws() const { return CacheDraws; }

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool event(QEvent* event) override;

private:
  int ScaleLength() const { return width() - ScaleMarginLeft - ScaleMarginRight; }
  void Changed();
  // Ends a drag: the reports of what it changed, then OnMouseUp.
  void EndDrag();
  template <class T> void Store(T& field, T value);
  void Hover(int x);
  void Drag(int x);
  void DrawBackground();
  void DrawBar(TCanvas& c, int a, int b) const;
  void DrawSlider(TCanvas& c);
  const QString& SavedHintText();

  TCollection<TStartAndFinish>* Collection = nullptr;
  int MaxValue = 100;
  int PositionValue = 1;
  bool BorderValue = true;
  TColor ColorValue = clBlue;
  TColor ScaleColor = RGB(255, 255, 0);
  TColor DurationColor = clNavy;
  TColor SliderColor = clSilver;
  int FrequencyValue = 10;
  int SliderW = 15;
  int SliderH = 20;

  bool Dragging = false;
  int PressX = 0;
  int Zone = 0;
  int Interval = 0;
  int SliderX = 0;
  bool PositionChanged = false;
  bool IntervalChanged = false;
  bool BackgroundDirty = true; // bars, scale or colours changed since the cache was drawn
  TBitmap BackgroundCache;
  std::optional<QString> SavedHint; // the control's own hint, taken on first use
  int CacheDraws = 0;
};

} // namespace vm
