#pragma once

#include "engine/scenefile/Text3DRecords.h"
#include "glyphon/Renderer.h"
#include "glyphon/VisObjects.h"

#include <QDialog>
#include <QImage>
#include <QPointF>
#include <array>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QSpinBox;
class QTabWidget;
class QTimer;
class QToolButton;

namespace vm {

class TBitmapButton;
class TFormRectangle;
class TMemoryStream;
class TOpenGraphicDialog;
class TWPopOutFntCBox;

// The 3D view: shows the picture the designer renders at the view's size.
class TVisView : public QWidget {
  Q_OBJECT

public:
  explicit TVisView(QWidget* parent = nullptr);
  // Asks for a new picture at the next paint.
  void Redraw();
  // The picture at the current size, rendered now when a redraw is pending.
  const QImage& Picture();

  std::function<QImage(int width, int height)> OnRender;
  std::function<void(QMouseEvent*)> OnMouseDown, OnMouseMove, OnMouseUp;

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  QImage Shown;
  bool Pending = true;
};

// The controls of one light's page; lights 2 and 3 also have "Off".
struct TLightControls {
  QRadioButton* TypePointButton = nullptr;
  QRadioButton* TypeDirectButton = nullptr;
  QRadioButton* TypeSpotButton = nullptr;
  QRadioButton* TypeOffButton = nullptr;
  QLabel* ColorLabel = nullptr;
  QLabel* DirectionLabel = nullptr;
  QLabel* SpreadLabel = nullptr;
  QLabel* PositionLabel = nullptr;
  TBitmapButton* ColorButton = nullptr;
  QScrollBar *Red = nullptr, *Green = nullptr, *Blue = nullptr;
  QLineEdit *EditRed = nullptr, *EditGreen = nullptr, *EditBlue = nullptr;
  QScrollBar *X = nullptr, *Y = nullptr, *Z = nullptr;
  QLineEdit *EditX = nullptr, *EditY = nullptr, *EditZ = nullptr;
  QScrollBar* C = nullptr;
  QLineEdit* EditC = nullptr;
  QScrollBar *XPos = nullptr, *YPos = nullptr, *ZPos = nullptr;
  QLineEdit *EditXPos = nullptr, *EditYPos = nullptr, *EditZPos = nullptr;
};

// "3D Text": the window in which the user shapes an extruded text.
class TLightForm1 : public QDialog {
  Q_OBJECT

public:
  explicit TLightForm1(QWidget* parent = nullptr);
  ~TLightForm1() override;

  // Top bar.
  QLineEdit* EditNewText = nullptr;
  QComboBox* ComboBoxDepth = nullptr;
  TWPopOutFntCBox* FontsList = nullptr;
  QToolButton* Bold_TextButton = nullptr;
  QToolButton* Italic_Font_Button = nullptr;
  QToolButton* SpeedButtonFontSelect = nullptr;
  QToolButton* CameraZoomButton = nullptr;
  TVisView* VisView1 = nullptr;
  QTabWidget* MainPageControl = nullptr;
  QTabWidget* LightsPageControl = nullptr;
  // Text page.
  QScrollBar *ScrollBarTextX = nullptr, *ScrollBarTextY = nullptr, *ScrollBarTextZ = nullptr;
  QLineEdit *EditTextX = nullptr, *EditTextY = nullptr, *EditTextZ = nullptr;
  QScrollBar *ScrollBarTextRotX = nullptr, *ScrollBarTextRotY = nullptr,
             *ScrollBarTextRotZ = nullptr;
  QLineEdit *EditTextRotX = nullptr, *EditTextRotY = nullptr, *EditTextRotZ = nullptr;
  // Camera page.
  QScrollBar *ScrollBarCameraX = nullptr, *ScrollBarCameraY = nullptr, *ScrollBarCameraZ = nullptr;
  QLineEdit *EditCameraX = nullptr, *EditCameraY = nullptr, *EditCameraZ = nullptr;
  QScrollBar *ScrollBarCameraRotX = nullptr, *ScrollBarCameraRotY = nullptr,
             *ScrollBarCameraRotZ = nullptr;
  QLineEdit *EditCameraRotX = nullptr, *EditCameraRotY = nullptr, *EditCameraRotZ = nullptr;
  QSpinBox* CameraFOVSpin = nullptr;
  // Lights pages.
  std::array<TLightControls, 3> Lights;
  // Material page.
  QCheckBox* CheckBoxMaterial = nullptr;
  TBitmapButton* LightMaterialColorButton = nullptr;
  QScrollBar *ScrollBarMaterialRed = nullptr, *ScrollBarMaterialGreen = nullptr,
             *ScrollBarMaterialBlue = nullptr, *ScrollBarMaterialShininess = nullptr;
  QLineEdit *EditMaterialRed = nullptr, *EditMaterialGreen = nullptr, *EditMaterialBlue = nullptr,
            *EditMaterialShininess = nullptr;
  // Texture page.
  QCheckBox* CheckBoxTexture = nullptr;
  QWidget* TexturePreviewPanel = nullptr;
  QLabel* ImageTexture = nullptr;
  QLabel* LabelTextureLoadResult = nullptr;
  QLineEdit* EditTextureFileName = nullptr;
  QToolButton* SpeedButtonTextureLoad = nullptr;
  QToolButton* PasteBtn = nullptr;
  QScrollBar *ScrollBarTextureRotZ = nullptr, *ScrollBarTextureScaleX = nullptr,
             *ScrollBarTextureScaleY = nullptr;
  QLineEdit *EditTextureRotZ = nullptr, *EditTextureScaleX = nullptr, *EditTextureScaleY = nullptr;
  TOpenGraphicDialog* PictureDlg = nullptr;
  // Options page.
  QGroupBox* QualityRadioGroup = nullptr;
  std::array<QRadioButton*, 3> QualityButtons{};
  QCheckBox* CoordinatesCheckBox = nullptr;
  TBitmapButton* BackgroundColorButton = nullptr;
  // Bottom bar.
  QPushButton* OkBtn = nullptr;
  QPushButton* CancelBtn = nullptr;
  QPushButton* HelpBtn = nullptr;
  QTimer* ZoomTimer = nullptr;

  // The 3D objects and their renderer.
  TVisScene Scene;
  TOffscreenRenderer Renderer;

  // Set by the module before it shows the window: placement then comes from the records.
  bool DrivenByCaller = false;
  T3DTextSettingsRecord Settings;
  T3DTextOptionsRecord Options;
  // The value scale of positions, directions and scales in the controls.
  double PositionScale = 100.0;
  bool Busy = false;
  QPointF MoveAnchor, RotateAnchor;
  bool DragArmed = false;
  // The texture picture as loaded, before it was laid on the text.
  QImage TexturePicture;
  // The work image: the render, then the crop.
  QImage TmpImage1;

  // Puts every value of the records into the controls, in the module's order.
  void LoadRecords(const T3DTextSettingsRecord& settings, const T3DTextOptionsRecord& options);
  // A redraw of the view with the current objects.
  void Redraw();
  QImage VisView1Render(int width, int height);

  void FormCreate();
  void FormShow();
  void FormActivate();
  void FormClose();
  void EditNewTextChange();
  void ComboBoxDepthChange();
  void FontsListChange();
  void Bold_TextButtonClick();
  void Italic_Font_ButtonClick();
  void SpeedButtonFontSelectClick();
  void LightTypeClick(int light);
  void LightColorButtonClick(int light);
  void MaterialColorButtonClick();
  void CheckBoxMaterialClick();
  void CheckBoxTextureClick();
  void SpeedButtonTextureLoadClick();
  void EditTextureFileNameChange();
  void PasteBtnClick();
  void ImageTextureClick();
  void CameraZoomButtonClick();
  void VisView1MouseDown(QMouseEvent* event);
  void VisView1MouseMove(QMouseEvent* event);
  void VisView1MouseUp(QMouseEvent* event);
  void ZoomTimerTimer();
  void QualityRadioGroupClick();
  void CoordinatesCheckBoxClick();
  void BackgroundColorButtonClick();
  void HelpBtnClick();
  void ClipboardChanged();
  // Renders the view off screen, lets the user crop it and, when confirmed, hands the picture
  // and both records over and closes the window as confirmed.
  void OkBtnClick();
  // The settings record as the live objects and controls hold them now.
  T3DTextSettingsRecord SettingsFromObjects() const;

  // Takes the BMP file image of a confirmed picture.
  std::function<void(std::unique_ptr<TMemoryStream>)> OnResultImage;
  // The image-size dialog while it is open.
  TFormRectangle* FormRectangle = nullptr;

  // The light's kind from its buttons: 0 Omni, 1 Direct, 2 Spot, -1 Off.
  int LightKindShown(int light) const;
  // Told when the window is shown and whenever it becomes the active one.
  std::function<void(QWidget*)> OnFormActivate;
  // Colour dialogs (tests answer them).
  std::function<bool(QColor& color)> ChooseColor;

protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool event(QEvent* event) override;

private:
  void BuildTopBar(QWidget* bar);
  QWidget* BuildLightPage(int light);
  QWidget* BuildTextPage();
  QWidget* BuildCameraPage();
  QWidget* BuildMaterialPage();
  QWidget* BuildTexturePage();
  QWidget* BuildOptionsPage();
  void ApplyLightColor(int light);
  void ApplyMaterialColor();
  void SetSwatch(TBitmapButton* button, const QColor& color);
  void EnableLightControls(int light, int kind);
  void ShowTexturePreview();

  Qt::MouseButtons Held;
  bool Shown = false;
};

} // namespace vm
