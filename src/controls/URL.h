#pragma once

#include <QLineEdit>
#include <functional>
#include <string>

namespace vm {

// A link label: read-only text, blue and underlined, without a border, on its parent's colour.
// A click opens the text through ShellOpenUrl, but only when the desktop has a web browser
// (BrowserCommand not empty): without one a link does nothing, also for local documents. The
// pointer is a hand exactly then.
class TURL : public QLineEdit {
  Q_OBJECT

public:
  explicit TURL(QWidget* parent = nullptr);

  // The desktop's program for web addresses, read at creation; empty when there is none.
  std::string BrowserCommand;
  // Runs before the link opens (the inherited click event).
  std::function<void()> OnClick;

  void SetText(const std::string& text) { setText(QString::fromStdString(text)); }
  void Click();

protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
};

} // namespace vm
