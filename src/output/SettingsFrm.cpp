/*
 * Builds the Settings mock-up on the shared mock window and carries its contents between the
 * widgets and the scene. The constructor places its widgets in the base's two columns and then has
 * the base finish the layout. Loading and storing hand the common fields to the base as references
 * and treat only the speed line and the "About" choice here. The check box drives the mock
 * button's visibility, and storing reads that choice back from the button.
 */
#include "output/SettingsFrm.h"

#include "engine/Scene.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace vm {

const char* const TSettingsFrm::InitialTip =
    "In this window you can type in your own caption and text for the screensaver's Settings "
    "dialog box.";
const char* const TSettingsFrm::AboutTip =
    "If you\u2019ve left this button visible, it will show the About dialog box";

TSettingsFrm::TSettingsFrm(QWidget* owner)
    : TScreensaverWindowFrm(owner, QStringLiteral("Settings Window"), "CustomizeSettingsBox",
                            InitialTip)
{
  EditCaption->setText(QStringLiteral("Settings"));
  EditSpeed = MakeText(QStringLiteral("Speed:"));
  EditSupport->setText(QStringLiteral("Support at:"));

  SpeedBar = new QScrollBar(Qt::Horizontal, PanelWindow);
  SpeedBar->setRange(0, 40);
  SpeedBar->setValue(20);
  SpeedBar->setEnabled(false);
  SpeedBar->setMinimumWidth(180);
  // This text is fixed and nothing derives it from the bar's value of 20, so changing one means
  // changing the other by hand.
  SpeedLabel = new QLabel(QStringLiteral("20 frames per second"), PanelWindow);
  SpeedLabel->setEnabled(false);
  PlaySoundCheck = new QCheckBox(QStringLiteral("Play Sound"), PanelWindow);
  PlaySoundCheck->setEnabled(false);
  ButtonOkMock = MakeMockButton(QStringLiteral("OK"), false);
  ButtonCancelMock = MakeMockButton(QStringLiteral("Cancel"), false);
  ButtonAbout = MakeMockButton(QStringLiteral("About"), true);
  SetTag(ButtonAbout, 3);

  WindowBody->addWidget(EditSpeed);
  auto* speed = new QHBoxLayout;
  speed->addWidget(SpeedBar, 1);
  speed->addWidget(SpeedLabel);
  WindowBody->addLayout(speed);
  WindowBody->addWidget(Memo1);
  WindowBody->addWidget(PlaySoundCheck);
  WindowBody->addLayout(SupportRow());
  WindowBody->addWidget(Memo2);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ButtonOkMock);
  buttons->addWidget(ButtonCancelMock);
  buttons->addWidget(ButtonAbout);
  WindowBody->addLayout(buttons);

  CheckAbout = new QCheckBox(VisibleCaption(ButtonAbout->text()), this);
  CheckAbout->setChecked(true);
  SetTag(CheckAbout, 3);
  OptionsColumn->addWidget(CheckAbout);
  SetTag(ButtonFont, 5);
  FinishLayout();

  // clicked comes from the user's clicks and not from setChecked(), so code that sets the box must
  // call CheckAboutClick() itself, as LoadFromScene() does.
  connect(CheckAbout, &QCheckBox::clicked, this, [this] { CheckAboutClick(); });
  connect(ButtonAbout, &QPushButton::clicked, this, [this] { ButtonAboutClick(); });
}

const char* TSettingsFrm::TipForTag(int tag) const
{
  return tag == 3 ? AboutTip : tag == 5 ? FontTip : TScreensaverWindowFrm::TipForTag(tag);
}

void TSettingsFrm::LoadFromScene(const TVistamorScene& scene)
{
  const TVistamorScene& s = scene;
  // The list fills TSceneWindowFields by position. Several neighbours share a type, so two swapped
  // strings would still compile and land in the wrong edit.
  LoadFields({s.SettingsCaption, s.SettingsMemo1, s.SettingsSupportLabel, s.SettingsURL,
              s.SettingsMemo2, s.SettingsGoVisible, s.SettingsFontName, s.SettingsFontSize});
  EditSpeed->setText(QString::fromStdString(scene.SettingsSpeedLabel));
  CheckAbout->setChecked(scene.SettingsAboutVisible != 0);
  CheckAboutClick();
}

void TSettingsFrm::StoreToScene(TVistamorScene& s) const
{
  StoreFields({s.SettingsCaption, s.SettingsMemo1, s.SettingsSupportLabel, s.SettingsURL,
               s.SettingsMemo2, s.SettingsGoVisible, s.SettingsFontName, s.SettingsFontSize});
  s.SettingsSpeedLabel = EditSpeed->text().toStdString();
  // isHidden() reflects the button's own hiding. isVisible() would also be false once the dialog
  // has closed, which is when the caller stores.
  s.SettingsAboutVisible = ButtonAbout->isHidden() ? 0 : 1;
}

void TSettingsFrm::EditSpeedEnter(QWidget* sender)
{
  PaintText(sender, true);
}

void TSettingsFrm::EditSpeedExit(QWidget* sender)
{
  PaintText(sender, false);
}

void TSettingsFrm::TopicMouseMove(QWidget* sender)
{
  ShowTipOf(sender);
}

void TSettingsFrm::CheckAboutClick()
{
  // The layout gives a hidden button no room, so the mock "OK" and "Cancel" move right into its
  // place.
  ButtonAbout->setVisible(CheckAbout->isChecked());
}

void TSettingsFrm::ButtonAboutClick()
{
  // Calling an empty std::function throws, so without a handler the click does nothing.
  if (OnAbout)
    OnAbout();
}

} // namespace vm
