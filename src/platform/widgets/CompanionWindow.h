#pragma once

#include <QRect>
#include <QWidget>
#include <string>
#include <vector>

class QProgressBar;

namespace vm {

// The small fixed-size window of the companion programs: a few text lines painted at given
// places in the default GUI font, button-text on the button-face colour, and one progress bar
// with the range 0..100. It is centred on the screen and cannot be resized.
class TCompanionWindow : public QWidget {
public:
  TCompanionWindow(const std::string& title, int width, int height, const QRect& barRect);

  // Adds a line whose top-left corner is at (x, y); returns its index. An empty text is not
  // painted.
  int AddLine(int x, int y, const std::string& text);
  void SetLineText(int index, const std::string& text);
  const std::string& LineText(int index) const { return Lines.at(index).Text; }

  // Height of the default GUI font, 15 when it cannot be measured; lines placed above the bar
  // are positioned with it.
  int FontHeight() const;

  // Moves the bar and paints the window at once: the programs work on the main thread.
  void SetProgress(int percent);
  int Progress() const;
  QProgressBar* Bar() const { return ProgressBar; }

  // Shows the window and lets it paint once before the caller's work starts.
  void ShowAndPaint();

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  struct TLine {
    int X;
    int Y;
    std::string Text;
  };
  std::vector<TLine> Lines;
  QProgressBar* ProgressBar;
};

} // namespace vm
