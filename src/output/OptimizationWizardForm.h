#pragma once

// "Optimize GIF file size Wizard": makes a smaller GIF from the export window's image list. It
// works on a copy of the list: fewer colours, images cut to what changed, repeated images
// dropped, unchanged pixels made transparent. The results page compares the sizes; the result
// can be previewed, saved, or taken over as the export window's list by Finish. A result that
// came out no smaller than the plain export is never handed over or saved: the current images
// and their GIF stay.

#include "engine/imaging/CreatePalette.h"

#include <QDialog>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;

namespace vm {

class TExportFrm;
class TGIFPreviewForm;
class TGifFile;
class TProgressFrm;

class TOptimizationWizardForm : public QDialog {
public:
  explicit TOptimizationWizardForm(TExportFrm& exportFrm);
  ~TOptimizationWizardForm() override;

  TSetOfBitmaps WorkList;
  uint8_t Finishing = 0;

  QStackedWidget* Notebook1 = nullptr;
  // Page 1.
  QSpinBox* ColorsSpinEdit = nullptr;
  QLabel* CurrentColorsLabel = nullptr;
  QRadioButton* BrowserRadio = nullptr;
  QRadioButton* OptimizedRadio = nullptr;
  QRadioButton* AdaptiveRadio = nullptr;
  // Page 2.
  QCheckBox* ShrinkCheckBox = nullptr;
  QCheckBox* IdenticalFramesCheckBox = nullptr;
  QCheckBox* IdenticalPixelsCheckBox = nullptr;
  // Page 3.
  QLabel* CurrentSizeLabel = nullptr;
  QLabel* OptimizedSizeLabel = nullptr;
  QLabel* ChangeLabel = nullptr;
  QLabel* CurrentTimeLabel = nullptr;
  QLabel* OptimizedTimeLabel = nullptr;
  QPushButton* SpeedButton1 = nullptr; // "&Preview Results..."
  QPushButton* SaveAsSpeedButton = nullptr;
  // The buttons below the pages.
  QPushButton* BackButton = nullptr;
  QPushButton* NextButton = nullptr;
  QPushButton* CancelButton = nullptr;
  QPushButton* HelpButton = nullptr;

  // The last job's sizes (-1: not measured) and whether its result is the one to hand over.
  int64_t CurrentSize = -1;
  int64_t OptimizedSize = -1;
  bool ResultSmaller = false;

  void FormShow();
  void NextButtonClick();
  void BackButtonClick();
  void Notebook1PageChanged();
  void SpeedButton1Click();
  void SaveAsSpeedButtonClick();
  void HelpButtonClick();
  void FormClose();
  // The job run by the progress dialog (mode 2).
  void Optimize();
  // The palette kind chosen on the first page.
  TPaletteKind ChosenKind() const;

  // Replace the modal runs (tests); by default exec().
  std::function<void(TProgressFrm&)> RunProgressDialog;
  std::function<void(TGIFPreviewForm&)> RunPreview;
  // Replaces the save dialog (tests): the starting folder in, the chosen name (empty:
  // cancelled) out.
  std::function<std::string(const std::string& folder)> OnChooseSaveName;

protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;

private:
  void RunJob();
  void ClearResults();
  TExportFrm& Export;
  TProgressFrm* Progress = nullptr; // while the job runs
  // The export window's GIF when the wizard opened, given back unless Finish takes the result;
  // and the plain export of the last job.
  std::unique_ptr<TGifFile> OriginalGif;
  std::unique_ptr<TGifFile> PlainGif;
  bool Shown = false;
};

} // namespace vm
