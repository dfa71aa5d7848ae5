/*
 * Extends Qt's file dialog with a panel that previews the selected file. A selection change or a
 * click on the check box goes to DoSelectionChange, which has LoadPreviewPicture choose a reader
 * by extension and fill the shared Picture, ImageCount and PixelFormatCode. The label text is made
 * from these, and the paint box draws Picture through its OnPaint callback. Whatever cannot be
 * loaded ends in the same empty state, so no earlier picture stays on view. PreviewClick shows the
 * same Picture in a separate window. exec resets the panel before the modal loop starts.
 */
#include "controls/OpenGraphicDialog.h"

#include "controls/BusyCursor.h"
#include "engine/Frame.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/codecs/AviAccess.h"
#include "engine/codecs/GifFile.h"
#include "engine/codecs/JpgImg.h"
#include "engine/utils/MinGDIBitmap.h"
#include "platform/Graphics.h"
#include "platform/Streams.h"
#include "platform/widgets/WindowPlacement.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>

namespace vm {

namespace {

} // namespace

// The result is an index into the texts of ColorText: 24 bits give 6, shown as "16 mil.", and an
// unknown depth gives 0, shown as "RGB".
uint8_t PixelFormatCodeOfBits(int bits)
{
  switch (bits) {
  case 1:
    return 1;
  case 4:
    return 2;
  case 8:
    return 3;
  case 15:
    return 4;
  case 16:
    return 5;
  case 24:
    return 6;
  case 32:
    return 7;
  default:
    return 0;
  }
}

namespace {

// Takes the first frame as the picture. A file that does not open leaves the picture and count as
// the caller reset them.
void LoadAviPreview(const std::string& fileName, TBitmap& picture, int32_t& imageCount,
                    uint8_t& pixelFormatCode)
{
  TAVIObject avi;
  PAVIFILE file = avi.OpenFile(fileName);
  if (!file)
    return;
  if (PAVISTREAM stream = avi.OpenVideoStream(file)) {
    if (std::unique_ptr<TBitmap> frame = avi.GetFrameBitmap(avi.FirstFrame))
      picture.Assign(*frame);
    imageCount = avi.FrameCount;
    // The fetched frame's header: biBitCount at offset 14.
    const int bits = avi.FrameHeader[14] | avi.FrameHeader[15] << 8;
    // The two header bytes are joined low byte first: 24 and 0 make 24, which becomes code 6.
    pixelFormatCode = PixelFormatCodeOfBits(bits);
    // The stream was opened from the file, so it is closed before it.
    avi.CloseVideoStream(stream);
  }
  avi.CloseFile(file);
}

// Prefers the bitmap stored in the scene file and draws the scene itself only when there is none.
// A failed load returns early with the caller's empty picture and a count of 0.
void LoadScenePreview(const std::string& fileName, TBitmap& picture, int32_t& imageCount,
                      uint8_t& pixelFormatCode)
{
  TVistamorScene scene(nullptr);
  scene.NotifyWindow = nullptr;
  scene.Width = 640;
  scene.Height = 480;
  // Failure is assumed beforehand, so a load that never reaches the point of clearing the flag
  // counts as failed.
  scene.Failed = 1;
  TFileStream file(fileName, fmOpenRead | fmShareDenyNone);
  scene.PreviewOnly = 1;
  scene.IncludeSprites = 0;
  scene.LoadFromStream(file);
  if (scene.Failed)
    return;
  if (scene.PreviewBitmap && !scene.PreviewBitmap->Empty()) {
    picture.Assign(*scene.PreviewBitmap);
    // No code of its own: the stored picture's format.
    pixelFormatCode = static_cast<uint8_t>(picture.PixelFormat());
  } else {
    // Versions 1 and 2 keep their sprites ahead of the settings, so the first read has them;
    // later versions read them only when asked to.
    if (scene.FileVersion > 2) {
      // The first read has moved the stream on; the second needs it from the start.
      file.SetPosition(0);
      scene.IncludeSprites = 1;
      scene.LoadFromStream(file);
      if (scene.Failed)
        return;
    }
    // A scene with a zero or negative size still gets a bitmap of at least 1 x 1.
    TBitmap drawn(std::max(1, scene.Width), std::max(1, scene.Height), pf24bit);
    scene.OutputBitmap = &drawn;
    scene.TimerTick(nullptr);
    // drawn is destroyed before scene, so the scene must not keep a pointer to it.
    scene.OutputBitmap = nullptr;
    picture.Assign(drawn);
    // Code 3 reads "256". One sprite whose first image is not 8-bit is enough to change it to 8,
    // which reads "RGB", and to end the search.
    pixelFormatCode = 3;
    for (const auto& sprite : scene.Sprites) {
      if (sprite->Frames().Count() == 0)
        continue;
      TMinGDIBitmap* image = sprite->Frames()[0]->Image.get();
      if (!image)
        continue;
      const bool mixed = !image->Empty() && image->PixelFormat() != pf8bit;
      image->StoreAndRelease();
      if (mixed) {
        pixelFormatCode = 8;
        break;
      }
    }
  }
  imageCount = scene.StepsPerPass;
}

} // namespace

// Takes names and patterns in pairs: "Windows Bitmap (*.bmp)|*.bmp" first loses the group in its
// caption and then gets it back once, as "Windows Bitmap (*.bmp)".
QStringList ToNameFilters(const std::string& filter)
{
  // A caption that already ends with its patterns, "Bitmap (*.bmp)" or "Palette [*.pal]", gives
  // them up to the group the file dialog reads, so that they show once.
  static const QRegularExpression ownGroup(
      QStringLiteral(R"(^(.*\S)\s*[(\[]([^()\[\]]*)[)\]]\s*$)"));
  static const QRegularExpression separators(QStringLiteral(R"([;,\s]+)"));
  const QStringList parts = QString::fromStdString(filter).split(QLatin1Char('|'));
  QStringList result;
  // A last name without patterns has no partner and is dropped.
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QStringList given;
    QStringList patterns;
    for (const QString& p : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
      // given keeps "*.*" as written, so that it can match a caption ending in "(*.*)"; only the
      // pattern for Qt becomes "*".
      given << p.trimmed().toLower();
      patterns << (p.trimmed() == QLatin1String("*.*") ? QStringLiteral("*") : p.trimmed());
    }
    QString caption = parts[i];
    if (const QRegularExpressionMatch m = ownGroup.match(caption); m.hasMatch()) {
      QStringList named = m.captured(2).toLower().split(separators, Qt::SkipEmptyParts);
      // Both lists are in lower case and sorted, so "Images (*.PNG, *.bmp)" matches "*.bmp;*.png"
      // despite order, case and separators.
      named.sort();
      given.sort();
      if (named == given)
        caption = m.captured(1);
    }
    result << caption + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                  QStringLiteral(")");
  }
  return result;
}

std::string ColorText(uint8_t code)
{
  static const char* const texts[] = {"RGB", "2",       "16",       "256", "32K",
                                      "RGB", "16 mil.", "4.3 bil.", "RGB"};
  // Codes past the end of the table read "RGB", just as 0, 5 and 8 do.
  return code < std::size(texts) ? texts[code] : "RGB";
}

QRect PreviewPlacement(int pw, int ph, int bw, int bh)
{
  if (pw <= bw && ph <= bh)
    return {(bw - pw) / 2, (bh - ph) / 2, pw, ph};
  // The longer side of the picture sets the scale: in a box of 160 x 160, 640 x 480 becomes 160 x
  // 120 and 300 x 600 becomes 80 x 160. The divisor is that longer side, which cannot be 0 once
  // the picture has failed to fit. The product is taken in 64 bits so that large pictures do not
  // overflow it.
  if (ph < pw)
    return {0, 0, bw, static_cast<int>(static_cast<int64_t>(ph) * bw / pw)};
  return {0, 0, static_cast<int>(static_cast<int64_t>(pw) * bh / ph), bh};
}

bool LoadPreviewPicture(const std::string& fileName, TBitmap& picture, int32_t& imageCount,
                        uint8_t& pixelFormatCode)
{
  TBusyCursor busy;
  // Still pictures leave the count at 0, and the label then shows no number of frames.
  imageCount = 0;
  const std::string ext = UpperExtension(fileName);
  if (ext == ".BMP") {
    picture.LoadFromFile(fileName);
    pixelFormatCode = static_cast<uint8_t>(picture.PixelFormat());
  } else if (ext == ".GIF") {
    TGifFile gif;
    gif.LoadFromFile(fileName);
    imageCount = gif.FrameCount();
    std::unique_ptr<TBitmap> first = gif.GetFirstBitmap();
    // A GIF without a first bitmap must clear the picture, or the one from the previous selection
    // would remain.
    if (first)
      picture.Assign(*first);
    else
      picture.Clear();
    pixelFormatCode = static_cast<uint8_t>(picture.PixelFormat());
  } else if (ext == ".JPG") {
    TJPEGImage jpeg;
    jpeg.SetFileName(fileName);
    picture.Assign(jpeg.Picture);
    pixelFormatCode = static_cast<uint8_t>(picture.PixelFormat());
  } else if (ext == ".AVI") {
    // Cleared beforehand, because the loader may return without assigning anything; scene files
    // need the same.
    picture.Clear();
    LoadAviPreview(fileName, picture, imageCount, pixelFormatCode);
  } else if (ext == ".VMD" || ext == ".3DG") {
    picture.Clear();
    LoadScenePreview(fileName, picture, imageCount, pixelFormatCode);
  } else {
    return false;
  }
  return true;
}

void TPreviewPaintBox::paintEvent(QPaintEvent*)
{
  QPainter painter(this);
  if (OnPaint)
    OnPaint(painter);
}

void TPreviewPaintBox::mouseDoubleClickEvent(QMouseEvent* event)
{
  QWidget::mouseDoubleClickEvent(event);
  // The box finds its dialog through the top-level window; inside any other window a double click
  // opens nothing.
  if (auto* dialog = qobject_cast<TOpenGraphicDialog*>(window()))
    dialog->PreviewClick();
}

TOpenGraphicDialog::TOpenGraphicDialog(QWidget* owner)
    : QFileDialog(owner), Picture(std::make_unique<TBitmap>())
{
  // Only Qt's own dialog has a widget layout that can take the panel; a native one could not be
  // extended below.
  setOption(QFileDialog::DontUseNativeDialog);
  setOption(QFileDialog::ReadOnly);
  setFileMode(QFileDialog::ExistingFile);
  SetFilter(DefaultGraphicFilter);

  PicturePanel = new QWidget(this);
  PicturePanel->setObjectName(QStringLiteral("PicturePanel"));
  PicturePanel->setMinimumWidth(170);
  auto* panelLayout = new QVBoxLayout(PicturePanel);
  panelLayout->setContentsMargins(6, 6, 6, 6);
  auto* top = new QHBoxLayout;
  PictureLabel = new QLabel(QStringLiteral("Picture:"), PicturePanel);
  PictureLabel->setObjectName(QStringLiteral("PictureLabel"));
  top->addWidget(PictureLabel, 1);
  PreviewButton = new QToolButton(PicturePanel);
  PreviewButton->setObjectName(QStringLiteral("PreviewButton"));
  PreviewButton->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
  PreviewButton->setToolTip(QStringLiteral("Preview"));
  PreviewButton->setAutoRaise(true);
  PreviewButton->setEnabled(false);
  top->addWidget(PreviewButton);
  panelLayout->addLayout(top);
  PaintPanel = new QFrame(PicturePanel);
  PaintPanel->setObjectName(QStringLiteral("PaintPanel"));
  PaintPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  PaintPanel->setLineWidth(2);
  auto* paintLayout = new QVBoxLayout(PaintPanel);
  paintLayout->setContentsMargins(2, 2, 2, 2);
  PaintBox = new TPreviewPaintBox(PaintPanel);
  PaintBox->setObjectName(QStringLiteral("PaintBox"));
  PaintBox->OnPaint = [this](QPainter& p) { PaintBoxPaint(p); };
  paintLayout->addWidget(PaintBox);
  panelLayout->addWidget(PaintPanel, 1);
  PreviewBox = new QCheckBox(QStringLiteral("&Preview"), PicturePanel);
  PreviewBox->setObjectName(QStringLiteral("PreviewBox"));
  PreviewBox->setChecked(true);
  panelLayout->addWidget(PreviewBox);

  // The panel takes the right side of the dialog, from top to bottom.
  if (auto* grid = qobject_cast<QGridLayout*>(layout()))
    grid->addWidget(PicturePanel, 0, grid->columnCount(), grid->rowCount(), 1);

  connect(this, &QFileDialog::currentChanged, this,
          [this](const QString& path) { DoSelectionChange(path); });
  // Replays the last path, so that ticking or clearing the box takes effect without a new
  // selection.
  connect(PreviewBox, &QCheckBox::toggled, this, [this] { DoSelectionChange(CurrentPath); });
  connect(PreviewButton, &QToolButton::clicked, this, [this] { PreviewClick(); });
}

TOpenGraphicDialog::~TOpenGraphicDialog() = default;

void TOpenGraphicDialog::SetFilter(const std::string& filter)
{
  setNameFilters(ToNameFilters(filter));
}

void TOpenGraphicDialog::SetPreviewEnabled(bool flag)
{
  FPreviewEnabled = flag;
  PreviewBox->setVisible(flag);
  PreviewButton->setVisible(flag);
}

namespace {

// The preview panel takes its width from the file list: once the dialog is up it widens (inside
// the screen) until the detail view shows every column at least at its natural width.
void FitDetailColumns(QFileDialog& dialog)
{
  // Qt gives its detail list this object name. In list mode the tree is hidden and there is
  // nothing to fit.
  auto* tree = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
  if (!tree || !tree->isVisible())
    return;
  QHeaderView* header = tree->header();
  int last = -1; // the rightmost shown column, which may stretch
  for (int v = header->count() - 1; v >= 0 && last < 0; --v)
    if (!header->isSectionHidden(header->logicalIndex(v)))
      last = header->logicalIndex(v);
  // Widening can change the layout and so the space needed; the limit of three passes keeps this
  // from going on without end.
  for (int pass = 0; pass < 3; ++pass) {
    int needed = 0;
    for (int i = 0; i < header->count(); ++i) {
      if (header->isSectionHidden(i))
        continue;
      const int hint = header->sectionSizeHint(i);
      // A stretched last column is as wide as the space left over, so its hint is counted instead
      // of its present size.
      if (i == last && header->stretchLastSection()) {
        needed += hint;
        continue;
      }
      if (header->sectionSize(i) < hint)
        header->resizeSection(i, hint);
      needed += header->sectionSize(i);
    }
    const int shortfall = needed - tree->viewport()->width();
    if (shortfall <= 0)
      return;
    QRect outer = dialog.frameGeometry();
    // The widening is split between both sides: a shortfall of 81 moves the left edge by 40 and
    // the right by 41.
    outer.adjust(-shortfall / 2, 0, shortfall - shortfall / 2, 0);
    PlaceWindow(&dialog, outer);
    // Delivers pending resize and layout events, so that the next pass measures the new viewport
    // width.
    QCoreApplication::sendPostedEvents();
    // outer includes the window frame, so the frame's width is taken off before comparing. A
    // dialog still narrower than that did not get the width asked for, and another pass would gain
    // nothing.
    if (dialog.width() < outer.width() - (dialog.frameGeometry().width() - dialog.width()))
      return; // the screen is full
  }
}

} // namespace

int TOpenGraphicDialog::exec()
{
  PreviewBox->setText(QStringLiteral("&Preview"));
  DoShow();
  // The zero timer fires only once the event loop inside exec is running; before that the tree is
  // not visible and the fitting would return at once.
  QTimer::singleShot(0, this, [this] { FitDetailColumns(*this); });
  const int result = QFileDialog::exec();
  DoClose();
  return result;
}

void TOpenGraphicDialog::DoShow()
{
  Picture->Clear();
  ImageCount = 0;
  PictureLabel->setText(QStringLiteral("Picture:"));
  PreviewButton->setEnabled(false);
  PaintBox->update();
}

void TOpenGraphicDialog::DoClose()
{
  QToolTip::hideText();
}

void TOpenGraphicDialog::DoSelectionChange(const QString& path)
{
  CurrentPath = path;
  const std::string fileName = path.toStdString();
  // With an error code is_regular_file answers false instead of throwing, which matters because
  // the call stands outside the try block.
  std::error_code ec;
  // A FIFO or device under a picture's name would block the dialog.
  bool valid = !fileName.empty() && std::filesystem::is_regular_file(fileName, ec);
  if (valid && PreviewBox->isChecked()) {
    try {
      if (LoadPreviewPicture(fileName, *Picture, ImageCount, PixelFormatCode)) {
        QString text = QStringLiteral(" (%1x%2)").arg(Picture->Width()).arg(Picture->Height());
        if (ImageCount >= 1)
          text += QStringLiteral(",%1 fr.").arg(ImageCount);
        text += QStringLiteral(",") + QString::fromStdString(ColorText(PixelFormatCode)) +
                QStringLiteral(" col.");
        // An animation of 12 frames reads " (640x480),12 fr.,256 col."; a still picture goes
        // without the middle part.
        PictureLabel->setText(text);
        PreviewButton->setEnabled(true);
      } else {
        valid = false;
      }
    } catch (...) {
      // A reader may throw after filling part of Picture; the block below then empties it.
      valid = false;
    }
  }
  // An invalid file and a cleared check box share this reset, which also disables the button.
  if (!valid || !PreviewBox->isChecked()) {
    PictureLabel->setText(QStringLiteral("Picture:"));
    PreviewButton->setEnabled(false);
    Picture->Clear();
  }
  PaintBox->update();
}

void TOpenGraphicDialog::PaintBoxPaint(QPainter& painter)
{
  const QRect box = PaintBox->rect();
  painter.fillRect(box, PaintBox->palette().color(QPalette::Window));
  if (Picture->Empty()) {
    painter.drawText(box, Qt::AlignCenter, QStringLiteral("(None)"));
    return;
  }
  painter.drawImage(
      PreviewPlacement(Picture->Width(), Picture->Height(), box.width(), box.height()),
      Picture->ToImage());
}

// Runs from the button and from a double click on the paint box. The double click also works
// without a picture, which gives an empty window.
void TOpenGraphicDialog::PreviewClick()
{
  QDialog form(this, Qt::Tool);
  form.setObjectName(QStringLiteral("PreviewForm"));
  form.setWindowTitle(QStringLiteral("Preview"));
  auto* layout = new QVBoxLayout(&form);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* panel = new QFrame(&form);
  panel->setFrameStyle(QFrame::Box | QFrame::Plain);
  panel->setAutoFillBackground(true);
  QPalette pal = panel->palette();
  pal.setColor(QPalette::Window, pal.color(QPalette::Base));
  panel->setPalette(pal);
  auto* panelLayout = new QVBoxLayout(panel);
  panelLayout->setContentsMargins(5, 5, 5, 5);
  auto* image = new QLabel(panel);
  image->setScaledContents(true);
  if (!Picture->Empty())
    image->setPixmap(QPixmap::fromImage(Picture->ToImage()));
  panelLayout->addWidget(image);
  layout->addWidget(panel);
  // The 10 covers the panel's margin of 5 on both sides; a picture of 320 x 240 gives a window of
  // 342 x 262.
  if (Picture->Width() > 0)
    form.resize(Picture->Width() + 12 + 10, Picture->Height() + 12 + 10);
  if (const QScreen* s = screen())
    form.move(s->geometry().center() - form.rect().center());
  // The form lives on the stack, so the handler must not keep the reference after it returns.
  if (OnPreviewWindow) {
    OnPreviewWindow(form);
    return;
  }
  // QDialog closes on Escape.
  form.exec();
}

} // namespace vm
