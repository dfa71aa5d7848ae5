/*
 * Lets the user edit the two package icons and the three version texts kept in the scene.
 * EditPackagesProperties runs the whole cycle: ShowScene copies the scene's values into the
 * dialog, and ApplyToScene writes them back after Ok. Until then the chosen icons live in the
 * dialog's own SaverIcon and InstallerIcon, so Cancel leaves the scene alone. A file name, typed
 * or picked with Browse, reaches LoadIconFile through the edit's textChanged signal. An event
 * filter on the tagged widgets changes the tip text as the pointer moves over them.
 */
#include "output/PropertiesSSFrm.h"

#include "engine/Scene.h"
#include "engine/Undo.h"
#include "output/IconFromBitmap.h"
#include "platform/Help.h"
#include "platform/Streams.h"

#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>

namespace vm {

namespace {

// Tags start at 1 because a widget without the property reads as 0, which selects no tip.
constexpr int IconTag = 1;
constexpr int TextTag = 2;
const char* const TagProperty = "tipTag";

void SetTag(QWidget* w, int tag)
{
  w->setProperty(TagProperty, tag);
}

} // namespace

const char* const TPropertiesSSFrm::IconTip =
    "Type icon file name or press the Browse button to select a file. The file will be converted "
    "to 32x32 pixels, 16 color icon.";
const char* const TPropertiesSSFrm::TextTip =
    "Properties window appeares when user clicks right mouse button on your screen saver file or "
    "on the installation package.";
// Shown until the pointer first enters a tagged widget; after that the last tip stays, as leaving
// a widget changes nothing.
const char* const TPropertiesSSFrm::InitialTip =
    "Change screen saver and installation package icon. Properties window appeares when user "
    "clicks right mouse button.";

TPropertiesSSFrm::TPropertiesSSFrm(QWidget* owner) : QDialog(owner)
{
  setWindowTitle(QStringLiteral("Packages Properties"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  setFixedSize(452, 366);

  // Labels get a Qt parent, the dialog unless another is given, which deletes them; that is why no
  // pointer is kept.
  const auto label = [this](const QString& text, int x, int y, int w, QWidget* parent = nullptr) {
    auto* l = new QLabel(text, parent ? parent : this);
    l->setGeometry(x, y, w, 16);
    return l;
  };
  // Builds one icon row and stores its widgets in the members passed by reference. Positions
  // follow from y: the second row, at 72, has its edit at 90 and its size note at 114.
  const auto iconRow = [&](const QString& caption, int y, QLineEdit*& edit, QPushButton*& browse,
                           QLabel*& image) {
    label(caption, 8, y, 200);
    edit = new QLineEdit(this);
    edit->setGeometry(8, y + 18, 268, 22);
    browse = new QPushButton(QStringLiteral("Browse..."), this);
    browse->setGeometry(282, y + 17, 75, 24);
    image = new QLabel(this);
    image->setGeometry(368, y + 4, 36, 36);
    image->setFrameShape(QFrame::Box);
    image->setAlignment(Qt::AlignCenter);
    label(QStringLiteral("32x32, 16 colors"), 8, y + 42, 200);
    for (QWidget* w : {static_cast<QWidget*>(edit), static_cast<QWidget*>(browse),
                       static_cast<QWidget*>(image)}) {
      SetTag(w, IconTag);
      w->installEventFilter(this);
    }
  };
  iconRow(QStringLiteral("Screen Saver icon:"), 8, IconFileName_Edit, IconBrowse_Btn, Icon_Image);
  iconRow(QStringLiteral("Installation Package icon:"), 72, InstallIcon_Edit, InstallIconBrowse_Btn,
          InstallIcon_Image);

  Properties_Group = new QGroupBox(QStringLiteral("Properties window"), this);
  Properties_Group->setGeometry(8, 136, 436, 108);
  // The coordinates are relative to the group box, as it is the parent of both the label and the
  // edit.
  const auto textRow = [&](const QString& caption, int y, QLineEdit*& edit) {
    label(caption, 10, y + 3, 110, Properties_Group);
    edit = new QLineEdit(Properties_Group);
    edit->setGeometry(124, y, 300, 22);
    // The limit counts UTF-16 units, as PatchVersionString does, so a text always fits in its 100
    // units. A longer text from the scene is cut when it is shown, and Ok then stores the cut
    // text.
    edit->setMaxLength(99);
    SetTag(edit, TextTag);
    edit->installEventFilter(this);
  };
  textRow(QStringLiteral("Company Name:"), 20, CompanyName_Edit);
  textRow(QStringLiteral("Legal Trademarks:"), 48, Trademarks_Edit);
  textRow(QStringLiteral("Comments:"), 76, Comments_Edit);

  Tips_Label = new QLabel(QString::fromUtf8(InitialTip), this);
  Tips_Label->setGeometry(8, 252, 436, 64);
  Tips_Label->setWordWrap(true);
  Tips_Label->setFrameShape(QFrame::Panel);
  Tips_Label->setFrameShadow(QFrame::Sunken);
  Tips_Label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Tips_Label->setMargin(4);

  Ok_Btn = new QPushButton(QStringLiteral("&Ok"), this);
  Ok_Btn->setGeometry(208, 330, 75, 25);
  Ok_Btn->setDefault(true);
  Cancel_Btn = new QPushButton(QStringLiteral("&Cancel"), this);
  Cancel_Btn->setGeometry(288, 330, 75, 25);
  Help_Btn = new QPushButton(QStringLiteral("&Help"), this);
  Help_Btn->setGeometry(368, 330, 75, 25);

  // Ok just closes the dialog with Accepted; the scene is written by EditPackagesProperties once
  // exec returns.
  connect(Ok_Btn, &QPushButton::clicked, this, &QDialog::accept);
  connect(Cancel_Btn, &QPushButton::clicked, this, &QDialog::reject);
  connect(Help_Btn, &QPushButton::clicked, this, [this] { HelpClick(); });
  connect(IconBrowse_Btn, &QPushButton::clicked, this, [this] { IconBrowseClick(); });
  connect(InstallIconBrowse_Btn, &QPushButton::clicked, this, [this] { InstallIconBrowseClick(); });
  // Runs on each change while a name is being typed, so LoadIconFile has to put up with incomplete
  // names without a message.
  connect(IconFileName_Edit, &QLineEdit::textChanged, this,
          [this](const QString& name) { LoadIconFile(name, SaverIcon, Icon_Image); });
  connect(InstallIcon_Edit, &QLineEdit::textChanged, this,
          [this](const QString& name) { LoadIconFile(name, InstallerIcon, InstallIcon_Image); });
}

void TPropertiesSSFrm::ShowScene(const TVistamorScene_VM& scene)
{
  // With no icon in the scene the preview stays blank. The file name boxes are left empty in
  // either case, as an icon is taken from the scene as an image, not by name.
  if (!scene.SaverIcon.Empty()) {
    SaverIcon = scene.SaverIcon;
    ShowIcon(SaverIcon, Icon_Image);
  }
  if (!scene.InstallerIcon.Empty()) {
    InstallerIcon = scene.InstallerIcon;
    ShowIcon(InstallerIcon, InstallIcon_Image);
  }
  CompanyName_Edit->setText(QString::fromStdString(scene.CompanyName));
  Trademarks_Edit->setText(QString::fromStdString(scene.LegalTrademarks));
  Comments_Edit->setText(QString::fromStdString(scene.Comments));
}

void TPropertiesSSFrm::ApplyToScene(TVistamorScene_VM& scene) const
{
  // Has to come before the assignments, so that the settings saved for undo are the old ones.
  AddUndoRecord(3, "Packages Properties", 0, 0, 0, uaRestoreSceneSettings,
                [&scene](TStream& s) { scene.SaveSettings(s); });
  // Assigned without a check: if no file was loaded, this is still the icon ShowScene took from
  // the scene. Emptying the file name box does not remove an icon.
  scene.SaverIcon = SaverIcon;
  scene.InstallerIcon = InstallerIcon;
  scene.CompanyName = CompanyName_Edit->text().toStdString();
  scene.LegalTrademarks = Trademarks_Edit->text().toStdString();
  scene.Comments = Comments_Edit->text().toStdString();
}

void TPropertiesSSFrm::ShowIcon(const TIcon& icon, QLabel* image)
{
  // A null pixmap clears the frame, so an empty icon does not leave the previous picture standing.
  image->setPixmap(icon.Empty() ? QPixmap() : QPixmap::fromImage(icon.Image));
}

// Loads a picture, brings it to 32 x 32 and 16 colours, and replaces icon and preview together at
// the end. A name with another extension, such as a half-typed "logo.bm", returns before the disk
// is touched and keeps the current icon.
void TPropertiesSSFrm::LoadIconFile(const QString& fileName, TIcon& icon, QLabel* image)
{
  const QString ext = QFileInfo(fileName).suffix().toUpper();
  if (ext != QLatin1String("BMP") && ext != QLatin1String("ICO"))
    return;
  try {
    TIcon loaded;
    if (ext == QLatin1String("BMP")) {
      TBitmap bitmap;
      bitmap.LoadFromFile(fileName.toStdString());
      // The size matters later: the builder's icon patch skips an icon that is not 32 x 32.
      loaded = IconFromBitmap(bitmap, 32, 32);
    } else {
      loaded.LoadFromFile(fileName.toStdString());
      // An icon file without a 32 x 32 image is shown (and later written) at that size.
      if (loaded.Image.size() != QSize(32, 32))
        loaded.Image = loaded.Image.scaled(32, 32, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    // What the patch will write: the icon as 16 colours.
    TMemoryStream bytes;
    WriteIconToStream(bytes, loaded, 16);
    // Writing left the position at the end; reading the icon back has to start at the beginning.
    bytes.SetPosition(0);
    TIcon shown;
    shown.LoadFromStream(bytes);
    // Assigned after the steps that can throw, so a failed load keeps the old icon as well as the
    // old picture.
    icon = shown;
    ShowIcon(icon, image);
  } catch (...) {
    // A file that cannot be read leaves the preview as it was.
  }
}

void TPropertiesSSFrm::Browse(QLineEdit* edit)
{
  QFileDialog dialog(this, QString(), QString::fromStdString(PictureFolder));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  // Qt takes the patterns from the last pair of parentheses; the first pair is part of the text
  // the user sees.
  dialog.setNameFilters({QStringLiteral("All (*.bmp;*.ico) (*.bmp *.ico)"),
                         QStringLiteral("Bitmaps (*.bmp) (*.bmp)"),
                         QStringLiteral("Icons (*.ico) (*.ico)")});
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
    return;
  const QString chosen = dialog.selectedFiles().front();
  // Remembered as the starting folder of the next Browse: "/pics/a.ico" gives "/pics/". A
  // cancelled dialog returns above and leaves it as it was.
  PictureFolder = QFileInfo(chosen).absolutePath().toStdString() + "/";
  // Setting the text is what loads the icon, through textChanged; a direct call to LoadIconFile
  // here would load it twice.
  edit->setText(chosen);
}

void TPropertiesSSFrm::IconBrowseClick()
{
  Browse(IconFileName_Edit);
}

void TPropertiesSSFrm::InstallIconBrowseClick()
{
  Browse(InstallIcon_Edit);
}

void TPropertiesSSFrm::HelpClick()
{
  Help::ShowTopic("CustomizingPackage");
}

// Looks at the event without consuming it: the base class result is returned, so the widget still
// handles the pointer entering it.
bool TPropertiesSSFrm::eventFilter(QObject* watched, QEvent* event)
{
  if (event->type() == QEvent::Enter) {
    const int tag = watched->property(TagProperty).toInt();
    if (tag == IconTag)
      Tips_Label->setText(QString::fromUtf8(IconTip));
    else if (tag == TextTag)
      Tips_Label->setText(QString::fromUtf8(TextTip));
  }
  return QDialog::eventFilter(watched, event);
}

void TPropertiesSSFrm::keyPressEvent(QKeyEvent* event)
{
  if (event->key() == Qt::Key_F1) {
    HelpClick();
    // Accepting the key keeps F1 from travelling on to the parent window; other keys go to
    // QDialog, which handles Escape and Enter.
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

// Returns true after Ok even if no value was changed. On false neither the scene nor the undo list
// has been touched.
bool EditPackagesProperties(QWidget* owner, TVistamorScene_VM& scene)
{
  TPropertiesSSFrm dlg(owner);
  dlg.ShowScene(scene);
  if (dlg.exec() != QDialog::Accepted)
    return false;
  dlg.ApplyToScene(scene);
  return true;
}

} // namespace vm
