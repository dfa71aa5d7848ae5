#pragma once

#include <QWidget>

class QLabel;

namespace vm {

// The font box's preview: a borderless stay-on-top window that shows a sample text in the
// font under the pointer, shown without taking activation from the list.
class TPForm : public QWidget {
  Q_OBJECT

public:
  explicit TPForm(QWidget* parent = nullptr);

  QLabel* Panel1 = nullptr;
  // The panel's font with another face; size and weight stay.
  void SetFace(const QString& family);
  QString Face() const;

protected:
  void resizeEvent(QResizeEvent* event) override;
};

} // namespace vm
