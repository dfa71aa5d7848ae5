/*
 * Shows a bitmap in a short-lived window, with the picture in a label, the label in a frame and
 * the frame filling the dialog.
 */
#include "dialogs/PicturePreview.h"

#include "platform/Graphics.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

namespace vm {

namespace {

// The picture window: closes on any key.
class TPreviewWindow : public QDialog {
public:
  using QDialog::QDialog;

protected:
  // Modifier keys such as Shift arrive as key presses too, so they also close the window.
  void keyPressEvent(QKeyEvent*) override { reject(); }
};

} // namespace

void ShowPicturePreview(QWidget* parent, const TBitmap& picture,
                        const std::function<void(QDialog&)>& run)
{
  // The window is a local object and owns the widgets below, so run must be finished with it
  // before returning.
  TPreviewWindow window(parent);
  window.setObjectName(QStringLiteral("PreviewForm"));
  window.setWindowTitle(QStringLiteral("Preview"));
  window.setWindowFlags(Qt::Tool);
  auto* panel = new QFrame(&window);
  panel->setObjectName(QStringLiteral("Panel"));
  panel->setFrameStyle(QFrame::Box | QFrame::Plain);
  panel->setLineWidth(1);
  panel->setAutoFillBackground(true);
  panel->setBackgroundRole(QPalette::Base);
  auto* image = new QLabel(panel);
  image->setObjectName(QStringLiteral("Image"));
  image->setScaledContents(true);
  image->setPixmap(QPixmap::fromImage(picture.ToImage()));
  auto* inner = new QVBoxLayout(panel);
  // These 5 pixels and the 1 pixel frame line are the 5 + 1 in the size below: a picture 100 wide
  // gets a window 122 wide.
  inner->setContentsMargins(5, 5, 5, 5);
  inner->addWidget(image);
  auto* outer = new QVBoxLayout(&window);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(panel);
  // The picture with the panel's border and room, and 10 pixels to spare.
  if (picture.Width() > 0)
    window.resize(picture.Width() + 2 * (5 + 1) + 10, picture.Height() + 2 * (5 + 1) + 10);
  if (run)
    run(window);
  else
    window.exec();
}

} // namespace vm
