// The module's entries. Its state lives from the module's load to its unload.
#include "glyphon/Glyphon.h"

#include "engine/utils/MemMapStream.h"
#include "glyphon/LightModule.h"
#include "platform/MessageBox.h"
#include "platform/widgets/ProgramMessageBox.h"

#include <QPointer>
#include <algorithm>
#include <memory>

namespace {

struct TGlyphonModule {
  // The pointer turns null by itself when the window is deleted, so Light002 can test it after
  // exec and deleting it a second time does nothing.
  QPointer<vm::TLightForm1> Form;
  vm::T3DTextSettingsBytes Settings{};
  vm::T3DTextOptionsBytes Options{};
  // The BMP file image of the last confirmed design.
  std::unique_ptr<vm::TMemoryStream> ResultImage;
  // OpenMapFile creates the block and it must stay here while the picture is being read;
  // CloseMapFile or the module's end releases it.
  std::unique_ptr<vm::TMemMapStream> SharedBlock;
  intptr_t CurrentHandle = 0;
  std::unique_ptr<vm::IMessageBoxHandler> MessageBox;

  ~TGlyphonModule()
  {
    SharedBlock.reset();
    delete Form.data();
  }
};

TGlyphonModule& Module()
{
  static TGlyphonModule module;
  return module;
}

intptr_t HandleOf(QWidget* window)
{
  return reinterpret_cast<intptr_t>(window);
}

} // namespace

extern "C" {

intptr_t InitForm()
{
  TGlyphonModule& m = Module();
  // The module's own copy of the message-box layer needs its window implementation.
  if (!m.MessageBox)
    m.MessageBox = vm::InstallProgramMessageBox();
  // A second call replaces the window, so a handle returned earlier no longer points to a live
  // one.
  delete m.Form.data();
  m.Form = new vm::TLightForm1;
  m.Form->OnFormActivate = [](QWidget* window) { Module().CurrentHandle = HandleOf(window); };
  // The image moves out of the form because the form is deleted at the end of Light002, before
  // OpenMapFile copies the image.
  m.Form->OnResultImage = [](std::unique_ptr<vm::TMemoryStream> image) {
    Module().ResultImage = std::move(image);
  };
  return HandleOf(m.Form);
}

int32_t Light002(uint8_t* settings, uint8_t* options)
{
  TGlyphonModule& m = Module();
  if (settings == nullptr || options == nullptr || m.Form.isNull())
    return 0;
  int32_t result = 0;
  try {
    // Work goes on in the module's own copies. The caller's bytes are overwritten only after an
    // accepted dialog, so a cancelled one leaves them as they were.
    std::copy_n(options, m.Options.size(), m.Options.begin());
    std::copy_n(settings, m.Settings.size(), m.Settings.begin());
    vm::TLightForm1* form = m.Form;
    form->DrivenByCaller = true;
    form->LoadRecords(vm::ReadSettingsRecord(m.Settings), vm::ReadOptionsRecord(m.Options));
    // exec runs its own event loop, during which the window can be deleted; the form is read only
    // if it still exists.
    if (form->exec() == QDialog::Accepted && !m.Form.isNull()) {
      m.Settings = vm::WriteSettingsRecord(form->Settings);
      m.Options = vm::WriteOptionsRecord(form->Options);
      std::copy(m.Options.begin(), m.Options.end(), options);
      std::copy(m.Settings.begin(), m.Settings.end(), settings);
      result = 1;
    }
  } catch (const std::exception&) {
    result = 0;
  }
  // One InitForm serves one Light002: after this the pointer is null, and a further call returns 0
  // until InitForm runs again.
  delete m.Form.data();
  // The window is gone: nothing may bring it forward any more.
  m.CurrentHandle = 0;
  return result;
}

bool OpenMapFile()
{
  TGlyphonModule& m = Module();
  try {
    if (!m.ResultImage || m.ResultImage->Size() <= 0)
      return false;
    // The old block goes first because the new one is created under the same name.
    m.SharedBlock.reset();
    const auto size = static_cast<int32_t>(m.ResultImage->Size());
    m.SharedBlock = std::make_unique<vm::TMemMapStream>("", vm::GlyphonBlockName, size);
    m.SharedBlock->WriteBuffer(m.ResultImage->Memory(), size);
    return true;
  } catch (const std::exception&) {
    m.SharedBlock.reset();
    return false;
  }
}

bool CloseMapFile()
{
  try {
    Module().SharedBlock.reset();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

intptr_t GetFormHandle()
{
  return Module().CurrentHandle;
}

} // extern "C"
