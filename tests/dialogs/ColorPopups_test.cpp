// The colour pop-up as the dialogs that own it use it: each owner runs modally, and the pop-up
// is reached only through its own window, as the window system hands a user's input to it.

#include "Modal_support.h"
#include "controls/BitmapButton.h"
#include "controls/ColorPicker.h"
#include "dialogs/EditTextFrm.h"
#include "dialogs/EffectsForm.h"
#include "dialogs/SetBackgroundFrm.h"
#include "engine/Frame.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"

#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace vm;

namespace {

// What the shared test needs to know about one dialog. Dialog owns the form, while the other
// pointers and the callbacks reach into that form, so they are good only as long as Dialog lives.
struct TPopupOwner {
  std::unique_ptr<QDialog> Dialog;
  QWidget* ColorButton = nullptr; // opens the pop-up
  TColorPicker* Picker = nullptr; // the pop-up it opens
  // Left empty where the button shows from the start, so it has to be tested before the call.
  std::function<void()> Prepare;  // brings the button into view
  std::function<TColor()> Result; // what the dialog keeps after OK
  QPushButton* Ok = nullptr;
};

// A row of the table: the name goes into the failure trace, and Make builds a fresh dialog on the
// scene it is given.
struct TCase {
  const char* Name;
  std::function<TPopupOwner(TVistamorScene&)> Make;
};

// Clicks the widget through the window it lies in.
void ClickThroughWindow(QWidget* w, QPoint at)
{
  // Input given to the window passes Qt's modality check, which drops events for windows blocked
  // by a modal dialog. An event sent straight to the widget would skip that check.
  QWidget* top = w->window();
  QWindow* window = top->windowHandle();
  // The handle exists only once the top-level window has been created. A failing ASSERT leaves
  // just this helper, and the calling test goes on.
  ASSERT_NE(window, nullptr);
  QTest::mouseClick(window, Qt::LeftButton, {}, w->mapTo(top, at));
}

void ClickThroughWindow(QWidget* w)
{
  ClickThroughWindow(w, w->rect().center());
}

const TCase Cases[] = {
    {"animation properties, Set Color...",
     [](TVistamorScene& scene) {
       auto* form = new TSetBackgroundFrm(scene, QStringLiteral("Forever"), "");
       TPopupOwner o;
       o.Dialog.reset(form);
       o.ColorButton = form->SetColorBtn;
       o.Picker = form->StartColorPicker;
       o.Prepare = [form] { form->PictureRadio->click(); }; // the colours' page
       o.Result = [form] { return form->PanelColor->Color(); };
       o.Ok = form->OkBtn;
       return o;
     }},
    {"text dialog, shadow colour",
     [](TVistamorScene&) {
       auto* form = new TEditTextFrm;
       TPopupOwner o;
       o.Dialog.reset(form);
       o.ColorButton = form->ShadowColor;
       o.Picker = form->ColorPicker1;
       o.Result = [form] { return form->ShadowColor->ButtonColor(); };
       o.Ok = form->OkBtn;
       return o;
     }},
    {"text dialog, text colour",
     [](TVistamorScene&) {
       auto* form = new TEditTextFrm;
       TPopupOwner o;
       o.Dialog.reset(form);
       o.ColorButton = form->SetTextColorBtn;
       // Both text dialog cases use the same picker, so together they check that a colour goes to
       // the button that opened it.
       o.Picker = form->ColorPicker1;
       o.Result = [form] { return form->TextFont.Color; };
       o.Ok = form->OkBtn;
       return o;
     }},
    {"effects dialog, emboss colour",
     [](TVistamorScene& scene) {
       int32_t index = 0;
       // The form works on a frame, so the scene gets a sprite with one small picture first.
       TSprite* sprite = scene.AddSprite(index);
       TBitmap picture(8, 6, pf24bit);
       sprite->AddFrame()->SetPicture(picture, 0, clWhite, 0, 0);
       auto* form = new TEffectsForm;
       form->SourceFrame = sprite->Frames()[0];
       TPopupOwner o;
       o.Dialog.reset(form);
       o.ColorButton = form->Button_EmbossColor;
       o.Picker = form->ColorPicker1;
       o.Prepare = [form] { form->EffectsComboBox->setCurrentText(QStringLiteral("Emboss")); };
       o.Result = [form] { return form->Button_EmbossColor->ButtonColor(); };
       o.Ok = form->OkBtn;
       return o;
     }},
};

} // namespace

// Escape closes the pop-up alone; a swatch click chooses the colour and OK keeps it.
TEST(ColorPopups, TakeInputWhileTheirOwnerRunsModally)
{
  constexpr int Swatch = 25; // 128, 128, 255: no owner starts with it
  for (const TCase& c : Cases) {
    SCOPED_TRACE(c.Name);
    TVistamorScene scene;
    scene.Width = 64;
    scene.Height = 48;
    // Declared after the scene, so the dialog is destroyed before the scene it was built on.
    TPopupOwner owner = c.Make(scene);
    ASSERT_NE(owner.Picker, nullptr);
    QWidget* popup = owner.Picker->Popup();
    bool escapeKeptTheDialog = false;
    bool swatchClosedThePopup = false;
    // Registered before exec, which blocks; the handler then runs inside the dialog's own event
    // loop. The locals it captures by reference are still alive, because exec returns within this
    // scope.
    vmtest::OnNextModal<QDialog>([&](QDialog& dialog) {
      if (owner.Prepare)
        owner.Prepare();
      ClickThroughWindow(owner.ColorButton);
      // Without the pop-up the remaining steps make no sense. Rejecting lets exec return, so the
      // test fails instead of hanging.
      if (!popup->isVisible())
        return dialog.reject();
      QTest::keyClick(popup->windowHandle(), Qt::Key_Escape);
      escapeKeptTheDialog = !popup->isVisible() && dialog.isVisible();

      // Escape closed the pop-up, so it is opened again for the swatch.
      ClickThroughWindow(owner.ColorButton);
      QTableWidget* grid = owner.Picker->Grid();
      // Swatches fill the grid row by row: the quotient by Columns is the row, the remainder the
      // column.
      const QRect cell = grid->visualRect(
          grid->model()->index(Swatch / TColorPicker::Columns, Swatch % TColorPicker::Columns));
      ClickThroughWindow(grid->viewport(), cell.center());
      swatchClosedThePopup = !popup->isVisible();
      ClickThroughWindow(owner.Ok);
      // If the click on OK did not get through, the dialog is closed here, and the check for
      // Accepted reports it.
      if (dialog.isVisible())
        dialog.reject();
    });
    EXPECT_EQ(owner.Dialog->exec(), QDialog::Accepted);
    EXPECT_TRUE(escapeKeptTheDialog);
    EXPECT_TRUE(swatchClosedThePopup);
    EXPECT_EQ(owner.Result(), TColorPicker::Swatches[Swatch]);
  }
}
