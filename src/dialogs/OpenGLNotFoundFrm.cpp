// The window shown when the 3D text designer module cannot be used.
#include "dialogs/OpenGLNotFoundFrm.h"

#include "controls/URL.h"
#include "platform/Shell.h"
#include "platform/widgets/WindowPlacement.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace vm {

// LabelMessage is left without text here, so the caller has to write the reason into it. Widgets
// made without a parent get the dialog as theirs when the layouts are installed.
TOpenGL_not_Found_Frm::TOpenGL_not_Found_Frm(const std::string& address, QWidget* parent)
    : QDialog(parent)
{
  setWindowTitle("OpenGL not found");
  setObjectName("OpenGL_not_Found_Frm");
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

  Image1 = new QLabel;
  Image1->setObjectName("Image1");
  Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
  Image1->setAlignment(Qt::AlignTop);
  LabelMessage = new QLabel;
  LabelMessage->setObjectName("LabelMessage");
  LabelMessage->setWordWrap(true);
  LabelMessage->setMinimumSize(238, 81);
  LabelMessage->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  URL1 = new TURL;
  URL1->setObjectName("URL1");
  // An address that IsWebAddress refuses, such as an empty one, is replaced by DefaultAddress, so
  // the link has a target either way.
  URL1->SetText(IsWebAddress(address) ? address : DefaultAddress);
  // Measured from the text just set, with 8 pixels to spare, so a long address is not cut off; it
  // has to follow SetText.
  URL1->setMinimumWidth(URL1->fontMetrics().horizontalAdvance(URL1->text()) + 8);
  OkBtn = new QPushButton("&Ok");
  OkBtn->setObjectName("OkBtn");
  OkBtn->setDefault(true);
  connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);

  auto* texts = new QVBoxLayout;
  texts->addWidget(LabelMessage, 1);
  texts->addWidget(URL1);
  auto* top = new QHBoxLayout;
  top->addWidget(Image1);
  top->addLayout(texts, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top, 1);
  layout->addWidget(OkBtn, 0, Qt::AlignHCenter);
  resize(311, 164);
  KeepWindowWhole(this, QSize(311, 164));
  // A dialog border: not resizable, centred on the screen.
  setFixedSize(size());
  // Comes after the size is fixed, since the centred position depends on it.
  CentreWindow(this);
}

// The release of whichever key reaches the dialog closes it as accepted. The event is accepted
// first so that it does not travel on to the parent.
void TOpenGL_not_Found_Frm::keyReleaseEvent(QKeyEvent* event)
{
  event->accept();
  accept();
}

} // namespace vm
