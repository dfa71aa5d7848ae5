// 3D text frames: the designer module run from the sprite editor.
#include "controls/BusyCursor.h"
#include "controls/DigitalDisplay.h"
#include "controls/URL.h"
#include "dialogs/OpenGLNotFoundFrm.h"
#include "editor/MainForm.h"
#include "editor/Text3DBridge.h"
#include "editor/sprite/EditPictureFrm.h"
#include "engine/Sprite.h"
#include "platform/MessageBox.h"

#include <QLabel>
#include <QTableWidget>

namespace vm {

// Runs the external 3D text designer and turns its answer into a sprite frame. Run3DTextDesigner
// loads the module, passes settings and options as byte buffers, and reads them back after the
// dialog; the picture is fetched between OpenMapFile and CloseMapFile. The add and edit handlers
// stop playback first, work on their own settings record and a fresh bitmap, change the sprite
// only when the run returns true, and then resume playback.
bool TEditPictureFrm::Run3DTextDesigner(T3DTextSettingsRecord& settings, TBitmap& bitmap)
{
  std::string message;
  const int loaded = LoadGlyphonModule(message);
  if (loaded != 0) {
    TOpenGL_not_Found_Frm dialog(Form.OtherSettings.OpenGLDownloadAddress, this);
    dialog.LabelMessage->setText(QString::fromStdString(message));
    dialog.URL1->setVisible(loaded != 2);
    RunDialog(dialog);
    return false;
  }
  const TGlyphonEntries& entry = GlyphonEntries();
  T3DTextOptionsRecord& options = Form.OptionsRecord;
  options.DigitColor = static_cast<int32_t>(
      Form.CurrentStep ? Form.CurrentStep->ColorOfText() : Form.OtherSettings.DigitalDisplayColor);
  options.TextureFolder = QString::fromStdString(Form.PicturesDirectory).left(255).toStdString();

  T3DTextSettingsBytes settingsBytes = WriteSettingsRecord(settings);
  T3DTextOptionsBytes optionsBytes = WriteOptionsRecord(options);
  Form.DesignerOpenHandle = entry.InitForm();
  const int32_t confirmed = entry.Light002(settingsBytes.data(), optionsBytes.data());
  Form.DesignerOpenHandle = 0;
  // The options are taken back even after a cancelled run, the settings only after a confirmed
  // one. ReadGlyphonPicture below relies on the ImageSize that comes back here.
  options = ReadOptionsRecord(optionsBytes);
  bool result = false;
  if (confirmed != 0) {
    settings = ReadSettingsRecord(settingsBytes);
    entry.OpenMapFile();
    std::string error;
    try {
      ReadGlyphonPicture(options.ImageSize, bitmap);
      result = true;
    } catch (const std::exception& x) {
      error = x.what();
    }
    entry.CloseMapFile();
    if (!error.empty()) {
      // The module stays loaded: the next run takes it as it is.
      ShowErrorBox(error);
      return false;
    }
  }
  UnloadGlyphonModule();
  return result;
}

void TEditPictureFrm::Add3DTextClick()
{
  CheckSprite();
  if (!Sprite)
    return;
  Form.StopPlayback();
  StopBtnClick();
  T3DTextSettingsRecord settings = T3DTextSettingsRecord::Defaults();
  TBitmap bitmap;
  if (Run3DTextDesigner(settings, bitmap))
    AddLastFrame([&] { Sprite->Add3DTextFrame(settings, bitmap, clWhite, 0); });
  Form.ResumePlayback();
}

void TEditPictureFrm::Edit3DTextFrame(int32_t index)
{
  Form.StopPlayback();
  // This is a copy of the frame's record, so a cancelled or failed run leaves the frame as it was.
  T3DTextSettingsRecord settings = Sprite->Frames()[index]->Settings3D[0];
  TBitmap bitmap;
  if (Run3DTextDesigner(settings, bitmap)) {
    // The frame list may have changed while the designer was open, so the sprite and the index are
    // tested before the frame is touched.
    CheckSprite();
    if (Sprite && index < Sprite->Frames().Count()) {
      const TFrame& f = *Sprite->Frames()[index];
      {
        TBusyCursor busy;
        Sprite->Change3DTextFrame(index, settings, f.TransparentColor, f.Transparent, bitmap, 0,
                                  settings);
      }
      PicturesGrid->viewport()->update();
      PicturesGridClick();
      ApplySprite();
    }
  }
  Form.ResumePlayback();
}

} // namespace vm
