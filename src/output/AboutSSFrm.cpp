/*
 * Lays out the About window mock-up from the fields of its base window and adds the disabled OK
 * button. Scene values pass through the base's LoadFields and StoreFields as lists of eight.
 */
#include "output/AboutSSFrm.h"

#include "engine/Scene.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vm {

const char* const TAboutSSFrm::InitialTip =
    "In this window you can type in your own caption and text for the screensaver's About "
    "dialog box.";

TAboutSSFrm::TAboutSSFrm(QWidget* owner)
    : TScreensaverWindowFrm(owner, QStringLiteral("About Window"), "CustomizeAboutBox", InitialTip)
{
  EditSupport->setText(QStringLiteral("WWW:"));
  ButtonOkMock = MakeMockButton(QStringLiteral("OK"), false);

  // The order of these calls is the order from top to bottom.
  WindowBody->addWidget(Memo1);
  WindowBody->addLayout(SupportRow());
  WindowBody->addWidget(Memo2);
  auto* buttons = new QHBoxLayout;
  // Equal stretches on both sides keep the button centred.
  buttons->addStretch(1);
  buttons->addWidget(ButtonOkMock);
  buttons->addStretch(1);
  WindowBody->addLayout(buttons);

  // Tag 3 is the one TipForTag answers with FontTip; other tags go to the base.
  SetTag(ButtonFont, 3);
  FinishLayout();
}

const char* TAboutSSFrm::TipForTag(int tag) const
{
  return tag == 3 ? FontTip : TScreensaverWindowFrm::TipForTag(tag);
}

void TAboutSSFrm::Memo1Enter(QWidget* sender)
{
  PaintText(sender, true);
}

void TAboutSSFrm::Memo1Exit(QWidget* sender)
{
  PaintText(sender, false);
}

void TAboutSSFrm::EditCaptionMouseMove(QWidget* sender)
{
  ShowTipOf(sender);
}

void TAboutSSFrm::LoadFromScene(const TVistamorScene& scene)
{
  const TVistamorScene& s = scene;
  LoadFields({s.AboutCaption, s.AboutMemo1, s.AboutWWWLabel, s.AboutURL, s.AboutMemo2,
              s.AboutGoVisible, s.AboutFontName, s.AboutFontSize});
}

void TAboutSSFrm::StoreToScene(TVistamorScene& s) const
{
  // The order must match the list in LoadFromScene, or values would land in the wrong fields.
  StoreFields({s.AboutCaption, s.AboutMemo1, s.AboutWWWLabel, s.AboutURL, s.AboutMemo2,
               s.AboutGoVisible, s.AboutFontName, s.AboutFontSize});
}

} // namespace vm
