#pragma once

// "OpenGL not found": why the 3D text designer cannot be used, with a link to where the OpenGL
// libraries come from.

#include <QDialog>
#include <string>

class QLabel;
class QPushButton;

namespace vm {

class TURL;

class TOpenGL_not_Found_Frm : public QDialog {
  Q_OBJECT

public:
  // The link shows address when it is a web address (http or https), else the default one.
  explicit TOpenGL_not_Found_Frm(const std::string& address, QWidget* parent = nullptr);

  static constexpr const char* DefaultAddress = "https://www.mesa3d.org/";

  QLabel* Image1 = nullptr;
  QLabel* LabelMessage = nullptr;
  TURL* URL1 = nullptr;
  QPushButton* OkBtn = nullptr;

protected:
  void keyReleaseEvent(QKeyEvent* event) override;
};

} // namespace vm
