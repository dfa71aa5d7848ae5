// The main window's side of the export window: making it, its command and its settings.

#include "editor/MainForm.h"

#include "controls/MsgDialog.h"
#include "engine/Scene.h"
#include "output/ExportFrm.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>

namespace vm {

namespace {

// What the export window may know of the main window.
class TMainExportHost : public QObject, public IExportHost {
public:
  explicit TMainExportHost(TMainForm& owner) : QObject(&owner), Owner(owner) {}
  TVistamorScene* ExportScene() override { return Owner.Scene.get(); }
  int32_t TypeOfResize() const override { return Owner.TypeOfResize; }
  void SetTypeOfResize(int32_t value) override { Owner.TypeOfResize = value; }
  bool ShowCursorCoordinates() const override { return Owner.ShowCursorCoordinates != 0; }
  bool NeverAskAboutColors() const override { return Owner.NeverAskAboutColors != 0; }
  void SetNeverAskAboutColors(bool value) override { Owner.NeverAskAboutColors = value ? 1 : 0; }
  std::string PicturesDirectory() const override { return Owner.PicturesDirectory; }
  void SetPicturesDirectory(const std::string& folder) override
  {
    Owner.PicturesDirectory = folder;
  }
  HWND NotifyWindow() override { return &Owner; }
  void PausePlayback() override { Owner.StopPlayback(); }
  void ResumePlayback() override { Owner.ResumePlayback(); }

private:
  TMainForm& Owner;
};

} // namespace

void TMainForm::CreateExportWindow()
{
  if (ExportFrm)
    return;
  ExportFrm = new TExportFrm(new TMainExportHost(*this), this);
  ExportFrm->MsgDialog = MsgDialog;
  RefreshPasteCommands();
  // It opens at the bottom right of the screen.
}

void TMainForm::CreateExportCommands()
{
  const QString text = QStringLiteral("Create Images (.gif, .bmp, .jpg or .avi) from Animation");
  CreateImages1 = CreateMenu->addAction(text, this, [this] { ExportBtnClick(); });
  CreateImagesButton =
      AddToolButton(text, QStyle::SP_FileDialogDetailedView, [this] { ExportBtnClick(); });
}

void TMainForm::ExportBtnClick()
{
  if (!ExportFrm)
    return;
  if (ExportFrm->isVisible()) {
    ExportFrm->hide();
    return;
  }
  ExportFrm->show();
  ExportFrm->raise();
  ExportFrm->activateWindow();
}

void TMainForm::ApplyExportSettings(const TBuilderSettings& s)
{
  if (!ExportFrm)
    return;
  const TWindowBounds& b = s.ExportFrmBounds;
  if (b.Width > 0 && b.Height > 0) {
    ExportFrm->resize(QSize(b.Width, b.Height).expandedTo(ExportFrm->minimumSize()));
    ExportFrm->Placed = false;
  }
  ExportFrm->PanelFramePreview = s.ExportFrmPanelFramePreview;
  ExportFrm->PreviewColor = s.ExportFrmPanelColor;
  ExportFrm->HideHelp->setChecked(s.ShowExportTips);
  ExportFrm->HideHelpClick();
  ExportFrm->HideShowMenu->setChecked(s.ShowExportMenu);
  ExportFrm->HideShowMenuClick();
}

void TMainForm::StoreExportSettings(TBuilderSettings& s) const
{
  if (!ExportFrm)
    return;
  const QRect g = ExportFrm->geometry();
  s.ExportFrmBounds = {g.left(), g.top(), g.width(), g.height()};
  s.ExportFrmPanelFramePreview = ExportFrm->PreviewPanelHeight();
  s.ExportFrmPanelColor = ExportFrm->PreviewColor;
  s.ShowExportTips = ExportFrm->HideHelp->isChecked();
  s.ShowExportMenu = ExportFrm->HideShowMenu->isChecked();
}

} // namespace vm
