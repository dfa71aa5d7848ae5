// The main window's scene-wide settings: the "Animation Properties" dialog and its apply, the
// size of the animation area and its standard sizes.

#include "controls/BusyCursor.h"
#include "controls/SelectionBox.h"
#include "dialogs/FramesIntervalForm.h"
#include "dialogs/SetBackgroundFrm.h"
#include "dialogs/SizeRules.h"
#include "editor/MainForm.h"
#include "editor/MainFormUndo.h"
#include "editor/PictureBackground.h"
#include "engine/Scene.h"
#include "engine/Undo.h"
#include "platform/MessageBox.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QMenu>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <cmath>

namespace vm {

namespace {

// Runs a handler when the watched widget is double-clicked.
class TDoubleClickWatch : public QObject {
public:
  TDoubleClickWatch(QObject* parent, std::function<void()> handler)
      : QObject(parent), Handler(std::move(handler))
  {
  }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override
  {
    if (event->type() == QEvent::MouseButtonDblClick) {
      Handler();
      return true;
    }
    return QObject::eventFilter(watched, event);
  }

private:
  std::function<void()> Handler;
};

// The repetitions as the repeat box shows them: "Forever" or the number.
QString RepeatText(const TVistamorScene& scene)
{
  return scene.RepeatCount < 0 ? QStringLiteral("Forever") : QString::number(scene.RepeatCount);
}

} // namespace

// Also the record of a picture dropped on the window.
void RecordSceneSettings(TVistamorScene& scene, const std::string& caption,
                         bool withBackgroundPicture)
{
  if (UndoJournal)
    AddUndoRecord(3, caption, 0, 0, 0, uaRestoreSceneSettings,
                  [&scene, withBackgroundPicture](TStream& s) {
                    scene.SaveSettings(s, withBackgroundPicture);
                  });
}

void TMainForm::CreateScenePropertiesCommands()
{
  AnimationProperties1 = EditMenu->addAction(QStringLiteral("&Animation Properties..."), this,
                                             [this] { SetBackgroundBtnClick(); });
  Background1 =
      InsertMenu->addAction(QStringLiteral("&Background..."), QKeySequence(Qt::CTRL | Qt::Key_B),
                            this, [this] { SetBackgroundBtnClick(); });
  const std::pair<const char*, void (TMainForm::*)()> sizes[] = {
      {"640x480 pixels", &TMainForm::N640x480pixels1Click},
      {"800x600 pixels", &TMainForm::N800x600pixels1Click},
      {"1024x768 pixels", &TMainForm::N1024x768pixels1Click},
      {"1280x1024 pixels", &TMainForm::N1280x1024pixels1Click},
      {"1600x1200 pixels", &TMainForm::N1600x1200pixels1Click}};
  auto addSizes = [&](QMenu* menu) {
    for (const auto& size : sizes) {
      const auto handler = size.second; // a lambda may not capture a structured binding
      menu->addAction(QString::fromLatin1(size.first), this,
                      [this, handler] { (this->*handler)(); });
    }
  };
  SizeOfAnimationArea1 = ViewMenu->addMenu(QStringLiteral("Size of Animation Area"));
  addSizes(SizeOfAnimationArea1);
  SizeOfAnimationArea1->addSeparator();
  Custom1 = SizeOfAnimationArea1->addAction(QStringLiteral("&Custom..."), this,
                                            [this] { Custom1Click(); });
  // The banner sizes, Fit to Screen and the workspace colour follow the standard sizes.
  const auto addBanners = [this](QMenu* menu) {
    menu->addAction(QStringLiteral("400x40 pixels"), this, [this] { N400x40pixels1Click(); });
    menu->addAction(QStringLiteral("400x50 pixels"), this, [this] { N400x50pixels2Click(); });
    menu->addAction(QStringLiteral("468x60 pixels"), this, [this] { N486x60pixels1Click(); });
    return menu;
  };
  Banner1 = addBanners(ViewMenu->addMenu(QStringLiteral("Banner")));
  ViewMenu->addAction(QStringLiteral("&Fit to Screen"), this, [this] { Fittoscreen1Click(); });
  // The sprite editor's and the export window's previews add their colours to this menu.
  WorkspaceColor1 = ViewMenu->addMenu(QStringLiteral("Workspace Color"));
  WorkspaceColor1->addAction(QStringLiteral("&Animation..."), this, [this] { Workspace1Click(); });

  if (!AnimationPopupMenu)
    AnimationPopupMenu = new QMenu(this);
  QAction* popupBackground = AnimationPopupMenu->addAction(
      QStringLiteral("Set Background..."), this, [this] { SetBackgroundBtnClick(); });
  // The window's own Ctrl+B runs the command; the pop-up only shows the key.
  popupBackground->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_B));
  popupBackground->setShortcutContext(Qt::WidgetShortcut);
  addSizes(AnimationPopupMenu->addMenu(QStringLiteral("Screen Resolution Size")));
  AnimationPopupMenu->addAction(QStringLiteral("Set Custom Size..."), this,
                                [this] { Custom1Click(); });
  Banner2 = addBanners(AnimationPopupMenu->addMenu(QStringLiteral("Banner")));
  AnimationPopupMenu->addAction(QStringLiteral("Fit to Screen's Size"), this,
                                [this] { Fittoscreen1Click(); });
  AnimationPopupMenu->addAction(QStringLiteral("Workspace Color..."), this,
                                [this] { Workspace1Click(); });
  if (AutoHideSpritePropertiesPanel1)
    AnimationPopupMenu->addAction(AutoHideSpritePropertiesPanel1);
  for (QWidget* w : std::initializer_list<QWidget*>{Workspace, PanelAnimation}) {
    if (!w)
      continue;
    w->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(w, &QWidget::customContextMenuRequested, this,
            [this, w](const QPoint& at) { AnimationPopupMenu->popup(w->mapToGlobal(at)); });
  }
  AddToolButton(QStringLiteral("Set Background"), QStyle::SP_DesktopIcon,
                [this] { SetBackgroundBtnClick(); });
  if (PanelAnimation)
    PanelAnimation->installEventFilter(
        new TDoubleClickWatch(PanelAnimation, [this] { SetBackgroundBtnClick(); }));
}

void TMainForm::SetBackgroundBtnClick()
{
  RunAnimationProperties(0);
}

void TMainForm::Custom1Click()
{
  RunAnimationProperties(1);
}

bool TMainForm::RunAnimationProperties(int page)
{
  if (!Scene)
    return false;
  StopPlayback();
  TSetBackgroundFrm dialog(*Scene, RepeatText(*Scene), PicturesDirectory, this);
  dialog.OnApply = [this, &dialog] { ApplyAnimationProperties(dialog); };
  dialog.PageControl->setCurrentIndex(page);
  const bool applied = dialog.exec() == QDialog::Accepted;
  if (applied)
    ApplyAnimationProperties(dialog);
  ResumePlayback();
  return applied;
}

void TMainForm::ApplyAnimationProperties(TSetBackgroundFrm& dialog)
{
  if (!Scene)
    return;
  TVistamorScene& scene = *Scene;
  const bool newPicture = dialog.FileNameEdit->text().toStdString() != scene.BackgroundFile;
  RecordSceneSettings(scene, "Change Animation Properties", newPicture);

  StopPlayback();
  scene.FillAngle = dialog.ScBackFillAngle->value();
  scene.SetBackground(false, dialog.BackgroundKind(), nullptr, dialog.PicturePlacement(),
                      dialog.PanelFinishColor->Color(), dialog.PanelColor->Color(),
                      dialog.FileNameEdit->text().toStdString());
  // The picture shows the new background at once; the next full redraw adds the sprites.
  ResetPictureBackground();
  ResumePlayback();
  RefreshCommands();

  const int32_t steps = dialog.SpinEditNumberOfFrames->value();
  const int32_t perSecond = dialog.StepsPerSecSpin->value();
  const int32_t interval =
      perSecond == 0 ? 1000 : static_cast<int32_t>(std::nearbyint(1000.0 / perSecond));
  const std::string name = dialog.EditKeyName->text().toStdString();
  const uint8_t closeAfter = dialog.CloseGreetingCheckBox->isChecked() ? 1 : 0;
  if (steps != scene.StepsPerPass || name != scene.AnimationName ||
      interval != scene.Timer.Interval() || closeAfter != scene.CloseAfterLastLoop)
    RecordSceneSettings(scene, "Change Options");

  scene.TimerInterval = interval;
  scene.Timer.SetInterval(interval);
  scene.StepsPerPass = steps;
  scene.AnimationName = name;
  // The transport shows the new values and runs its handlers: steps and speed are applied
  // already (the handlers then record nothing but pass the new step limits on), the repeat
  // box's handler records and sets a changed number of repetitions.
  {
    const QSignalBlocker stepsBlock(NumbOfStepsSpin);
    const QSignalBlocker speedBlock(StepsPerSecSpin);
    const QSignalBlocker loopsBlock(LoopingComboBox);
    NumbOfStepsSpin->setValue(steps);
    StepsPerSecSpin->setValue(perSecond);
    LoopingComboBox->setEditText(dialog.LoopingComboBox->currentText());
  }
  NumbOfStepsSpinChange();
  StepsPerSecSpinChange();
  LoopingComboBoxChange();
  scene.CloseAfterLastLoop = closeAfter;
  SyncWithScene();

  SetSceneSize(dialog.WidthPixels->value(), dialog.HeightPixels->value());
  PostMessage(this, WM_CLEARSCREEN, 0, 0);
}

bool TMainForm::SetSceneSize(int32_t width, int32_t height)
{
  // A scene larger than its file can hold could be saved but never opened again.
  if (!SceneSizeAllowed(width, height)) {
    MessageBox(SceneSizeRefusedText(), "Error", MB_OK | MB_ICONERROR);
    return false;
  }
  const TBusyCursor busy;
  PanelAnimation->SetBoxWidth(width);
  PanelAnimation->SetBoxHeight(height);
  if (Workspace->height() < PanelAnimation->height() - 5 ||
      Workspace->width() < PanelAnimation->width() - 5)
    setWindowState(windowState() | Qt::WindowMaximized);
  LayoutAnimationArea();
  return true;
}

bool TMainForm::AskAviRange(const std::string& file, int32_t& first, int32_t& count)
{
  return AskAviFrameRange(file, count, first, count, this);
}

} // namespace vm
