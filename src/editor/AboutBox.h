#pragma once

#include <QDialog>
#include <string>

class QLabel;
class QPushButton;

namespace vm {

class TMovie;
class TURL;

// "About": the product, its version, the maker's home page as a link and a playing film strip.
// Any key closes it.
class TAboutBox : public QDialog {
  Q_OBJECT

public:
  TAboutBox(const std::string& homePage, QWidget* parent = nullptr);

  QLabel* ProductName = nullptr;
  QLabel* Version = nullptr;
  TURL* WWWAddress = nullptr;
  TMovie* Movie = nullptr;
  QPushButton* CloseBtn = nullptr;

protected:
  void keyPressEvent(QKeyEvent* event) override;
};

} // namespace vm
