#pragma once

// The "Packages Properties" dialog: the icons of produced screensavers and greetings and of
// distribution packages, and the three version texts the package builder writes into produced
// files. All five belong to the scene.
//
//   TPropertiesSSFrm dlg(owner);
//   dlg.ShowScene(scene);
//   if (dlg.exec() == QDialog::Accepted)
//     dlg.ApplyToScene(scene); // one undo step "Packages Properties"

#include "platform/Graphics.h"

#include <QDialog>
#include <string>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vm {

class TVistamorScene_VM;

class TPropertiesSSFrm : public QDialog {
  Q_OBJECT

public:
  explicit TPropertiesSSFrm(QWidget* owner = nullptr);

  QLineEdit* IconFileName_Edit = nullptr;
  QPushButton* IconBrowse_Btn = nullptr;
  QLabel* Icon_Image = nullptr;
  QLineEdit* InstallIcon_Edit = nullptr;
  QPushButton* InstallIconBrowse_Btn = nullptr;
  QLabel* InstallIcon_Image = nullptr;
  QGroupBox* Properties_Group = nullptr;
  QLineEdit* CompanyName_Edit = nullptr;
  QLineEdit* Trademarks_Edit = nullptr;
  QLineEdit* Comments_Edit = nullptr;
  QLabel* Tips_Label = nullptr;
  QPushButton* Ok_Btn = nullptr;
  QPushButton* Cancel_Btn = nullptr;
  QPushButton* Help_Btn = nullptr;

  // What the two previews show.
  TIcon SaverIcon;
  TIcon InstallerIcon;
  // The folder the picture dialog last chose from.
  std::string PictureFolder;

  // Opening values: the scene's icons (when it has them) and texts.
  void ShowScene(const TVistamorScene_VM& scene);
  // OK: the undo step, then both icons and the three texts into the scene.
  void ApplyToScene(TVistamorScene_VM& scene) const;

  void IconBrowseClick();
  void InstallIconBrowseClick();
  void HelpClick();

  static const char* const IconTip;
  static const char* const TextTip;
  static const char* const InitialTip;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  // Loads a ".bmp" or ".ico" file into the preview; any failure leaves it as it was.
  void LoadIconFile(const QString& fileName, TIcon& icon, QLabel* image);
  // The picture dialog; the chosen file goes into edit.
  void Browse(QLineEdit* edit);
  static void ShowIcon(const TIcon& icon, QLabel* image);
};

// Opens the dialog for scene and applies it on OK; true then.
bool EditPackagesProperties(QWidget* owner, TVistamorScene_VM& scene);

} // namespace vm
