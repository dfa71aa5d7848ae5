#pragma once

#include <QComboBox>
#include <functional>

class QLineEdit;
class QPainter;

namespace vm {

class TPForm;

// A combo box of the system's font names with a preview window beside the open list. Fonts
// once chosen move to the top of the list, above a separator line (MoveUsedToTop).
class TWPopOutFntCBox : public QComboBox {
  Q_OBJECT

public:
  explicit TWPopOutFntCBox(QWidget* parent = nullptr);
  ~TWPopOutFntCBox() override;

  QString FontName() const { return FontNameValue; }
  // Selects the item of that name (none when absent), previews it and fires OnChange.
  void SetFontName(const QString& name);
  int PopUpWidth() const { return PopUpW; }
  void SetPopUpWidth(int w);
  int PopUpHeight() const { return PopUpH; }
  void SetPopUpHeight(int h);
  bool MoveUsedToTop = true;
  bool TrueTypeOnly = false;
  // The edit whose selected text is previewed; nullptr for none.
  QLineEdit* AttachedEdit = nullptr;
  QString PreviewText() const { return PreviewTextValue; }
  void SetPreviewText(const QString& text);

  std::function<void(TWPopOutFntCBox* sender)> OnFontChange;
  std::function<void(TWPopOutFntCBox* sender)> OnChange;
  std::function<void(TWPopOutFntCBox* sender)> OnClick;
  std::function<void(TWPopOutFntCBox* sender, int index, QPainter& p, const QRect& r, bool focused)>
      OnDrawItem;

  // Where the font names come from and which of them are outline (TrueType) fonts; the
  // system's font database unless replaced.
  std::function<QStringList()> FontFamilies;
  std::function<bool(const QString& family)> IsTrueType;

  // Fills the list when it is empty, shows the preview and drops the list down.
  void showPopup() override;
  void hidePopup() override;
  void DrawItem(QPainter& p, int index, const QRect& r, bool focused);

  bool DroppedDown() const { return IsDroppedDown; }
  // The last item of the recently used block at the top, -1 when none was chosen yet.
  int LastUsedIndex() const { return LastUsed; }
  TPForm* Preview() const { return PreviewForm; }
  QLineEdit* Overlay() const { return OverlayEdit; }

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  void CloseUp();
  void Activated();
  void PlaceOverlay();

  QString FontNameValue;
  QString PreviewTextValue;
  int PopUpW = 300;
  int PopUpH = 75;
  int LastUsed = -1;
  bool IsDroppedDown = false;
  TPForm* PreviewForm = nullptr;
  QLineEdit* OverlayEdit = nullptr;
};

} // namespace vm
