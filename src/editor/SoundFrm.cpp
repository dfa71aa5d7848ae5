/*
 * Edits the scene's sound tracks and the step ranges of each. Rows of the two lists match
 * AudioFiles and the selected track's Ranges by index, so code that adds or removes a track or
 * range does the same to the list. Field edits go to the selected track through ApplySoundSource
 * and ApplyRange, while clicking a row loads the fields; UpdatingTrack and UpdatingRange keep that
 * loading from being taken for an edit. Playing goes through the main form's media player, which a
 * timer polls to update the Stop button and the play marks.
 */
#include "editor/SoundFrm.h"

#include "controls/ToolButton.h"
#include "editor/MainForm.h"
#include "editor/RecordingOff.h"
#include "engine/AudioFile.h"
#include "engine/Scene.h"
#include "engine/Undo.h"
#include "platform/MediaPlayer.h"
#include "platform/MessageBox.h"
#include "platform/MimePicture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QSplitter>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <filesystem>
#include <optional>

namespace vm {

namespace {

// The order is that of the item numbers in DeviceItemOf and DeviceTypeOf: 0, 1 and 2.
const char* const DeviceTexts[] = {"Auto select", "Wave Audio (*.wav)", "MIDI (*.rmi;*.mid)"};
const char* const PlayMark = "-> ";

// Indexed by a widget's tag less one, so tag 1 shows the first text and tag 4 the last.
const char* const Tips[] = {
    "You are welcome to add any volume of voice and sound to your animation.",
    "Please choose an appropriate sound track by pressing \"Add new audio file\" or \"Browse\" "
    "button.",
    "Check the \"Auto Select\" for the program to determine automatically the type of the audio "
    "or sound file.",
    "If you do not mark start/stop position, the file will be played all time through the "
    "animation."};

QString PlainName(const std::string& fileName)
{
  // Stored names may come from Windows.
  const std::size_t slash = fileName.find_last_of("/\\");
  // A name without a separator comes back whole; one that ends in a separator gives an empty text.
  return QString::fromStdString(slash == std::string::npos ? fileName : fileName.substr(slash + 1));
}

} // namespace

// Builds the widgets first and connects them last, so values set on the way, such as the spin
// boxes rising from 0 to 1 in setRange, reach no handler. The child widgets belong to their Qt
// parents.
TSoundFrm::TSoundFrm(TMainForm& form) : QWidget(&form, Qt::Tool), Form(form)
{
  setWindowTitle(QStringLiteral("Sound"));
  auto* layout = new QVBoxLayout(this);

  auto* tools = new QHBoxLayout;
  AddFile = ToolButton(this, QStringLiteral("Add new audio file"), QStyle::SP_FileDialogNewFolder);
  DelFile = ToolButton(this, QStringLiteral("Delete current audio file"), QStyle::SP_TrashIcon);
  PlayBtn = ToolButton(this, QStringLiteral("Play"), QStyle::SP_MediaPlay);
  StopBtn = ToolButton(this, QStringLiteral("Stop"), QStyle::SP_MediaStop);
  DelFile->setEnabled(false);
  PlayBtn->setEnabled(false);
  StopBtn->setEnabled(false);
  for (QToolButton* b : {AddFile, DelFile, PlayBtn, StopBtn})
    tools->addWidget(b);
  tools->addStretch(1);
  HideHelp =
      ToolButton(this, QStringLiteral("Show/hide tips panel"), QStyle::SP_MessageBoxInformation);
  // HideHelpClick reads the checked state, so the button must be checkable and start checked for
  // the tips to show at first.
  HideHelp->setCheckable(true);
  HideHelp->setChecked(true);
  tools->addWidget(HideHelp);
  layout->addLayout(tools);

  auto* splitter = new QSplitter(Qt::Vertical, this);
  FileNamesList = new QTreeWidget(splitter);
  FileNamesList->setHeaderLabels({QStringLiteral("File name"), QStringLiteral("Device")});
  FileNamesList->setRootIsDecorated(false);
  FileNamesList->setIconSize(QSize(16, 16));
  auto* rangePanel = new QWidget(splitter);
  auto* rangeLayout = new QVBoxLayout(rangePanel);
  rangeLayout->setContentsMargins(0, 0, 0, 0);
  auto* fileRow = new QHBoxLayout;
  FileNameLabel = new QLabel(QStringLiteral("File name:"), rangePanel);
  FileNameEdit = new QLineEdit(rangePanel);
  BrowseBtn = new QPushButton(QStringLiteral("&Browse..."), rangePanel);
  fileRow->addWidget(FileNameLabel);
  fileRow->addWidget(FileNameEdit, 1);
  fileRow->addWidget(BrowseBtn);
  rangeLayout->addLayout(fileRow);
  auto* deviceRow = new QHBoxLayout;
  DeviceLabel = new QLabel(QStringLiteral("Type:"), rangePanel);
  DeviceTypesBox = new QComboBox(rangePanel);
  for (const char* text : DeviceTexts)
    DeviceTypesBox->addItem(QString::fromUtf8(text));
  deviceRow->addWidget(DeviceLabel);
  deviceRow->addWidget(DeviceTypesBox, 1);
  rangeLayout->addLayout(deviceRow);
  auto* rangeTools = new QHBoxLayout;
  AddStartStop = ToolButton(rangePanel, QStringLiteral("Add new Start/Stop position"),
                            QStyle::SP_FileDialogNewFolder);
  DelStartStop = ToolButton(rangePanel, QStringLiteral("Delete current Start/Stop position"),
                            QStyle::SP_TrashIcon);
  AddStartStop->setEnabled(false);
  DelStartStop->setEnabled(false);
  rangeTools->addWidget(AddStartStop);
  rangeTools->addWidget(DelStartStop);
  rangeTools->addStretch(1);
  rangeLayout->addLayout(rangeTools);
  auto* rangeRow = new QHBoxLayout;
  StartStopList = new QTreeWidget(rangePanel);
  StartStopList->setHeaderLabels({QStringLiteral("Start"), QStringLiteral("Stop")});
  StartStopList->setRootIsDecorated(false);
  rangeRow->addWidget(StartStopList, 1);
  auto* spins = new QVBoxLayout;
  StartLabel = new QLabel(QStringLiteral("Start step:"), rangePanel);
  StartSpin = new QSpinBox(rangePanel);
  StopPlayCheckBox = new QCheckBox(QStringLiteral("Stop the playing on the step:"), rangePanel);
  FinishSpin = new QSpinBox(rangePanel);
  // The spin boxes clamp to this range, so a stored step of 0 would show as 1.
  for (QSpinBox* s : {StartSpin, FinishSpin})
    s->setRange(1, 100000000);
  for (QWidget* w :
       std::initializer_list<QWidget*>{StartLabel, StartSpin, StopPlayCheckBox, FinishSpin})
    spins->addWidget(w);
  spins->addStretch(1);
  rangeRow->addLayout(spins);
  rangeLayout->addLayout(rangeRow, 1);
  layout->addWidget(splitter, 1);

  PanelHint = new QWidget(this);
  auto* hintLayout = new QHBoxLayout(PanelHint);
  Hints1 = new QLabel(QStringLiteral("This screen allows you to customize the sprite parameters."),
                      PanelHint);
  Hints1->setWordWrap(true);
  hintLayout->addWidget(Hints1);
  layout->addWidget(PanelHint);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  CancelBtn = new QPushButton(QStringLiteral("&Close"), this);
  HelpBtn = new QPushButton(QStringLiteral("&Help"), this);
  buttons->addWidget(CancelBtn);
  buttons->addWidget(HelpBtn);
  layout->addLayout(buttons);

  OpenDialog1 = new QFileDialog(this);
  OpenDialog1->setOption(QFileDialog::DontUseNativeDialog);
  OpenDialog1->setFileMode(QFileDialog::ExistingFile);
  OpenDialog1->setNameFilters(
      {QStringLiteral("Sound files (*.wav; *.rmi; *.mid;*.midi;*.snd;*.ram;*.mod;*.au;*.aiff;"
                      "*.mp2;*.mp3) (*.wav *.rmi *.mid *.midi *.snd *.ram *.mod *.au *.aiff "
                      "*.mp2 *.mp3)"),
       QStringLiteral("All files (*.*) (*)")});

  // Tags group the widgets by tip: 1 the track list, 2 the choice of file, 3 device and playback,
  // 4 the ranges.
  Tag(FileNamesList, 1);
  for (QWidget* w :
       std::initializer_list<QWidget*>{AddFile, DelFile, FileNameLabel, FileNameEdit, BrowseBtn})
    Tag(w, 2);
  for (QWidget* w : std::initializer_list<QWidget*>{DeviceLabel, PlayBtn, StopBtn})
    Tag(w, 3);
  for (QWidget* w :
       std::initializer_list<QWidget*>{StartStopList, StartLabel, StartSpin, StopPlayCheckBox,
                                       FinishSpin, AddStartStop, DelStartStop})
    Tag(w, 4);

  connect(BrowseBtn, &QPushButton::clicked, this, [this] { BrowseBtnClick(); });
  connect(AddFile, &QToolButton::clicked, this, [this] { AddFileClick(); });
  connect(DelFile, &QToolButton::clicked, this, [this] { DelFileClick(); });
  connect(PlayBtn, &QToolButton::clicked, this, [this] { PlayBtnClick(); });
  connect(StopBtn, &QToolButton::clicked, this, [this] { StopBtnClick(); });
  connect(AddStartStop, &QToolButton::clicked, this, [this] { AddStartStopClick(); });
  connect(DelStartStop, &QToolButton::clicked, this, [this] { DelStartStopClick(); });
  connect(HideHelp, &QToolButton::clicked, this, [this] { HideHelpClick(); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
  connect(HelpBtn, &QPushButton::clicked, this, [this] { HelpBtnClick(); });
  // itemClicked comes from the user, so selecting a row in code does not run these handlers and
  // the caller has to refresh what depends on it.
  connect(FileNamesList, &QTreeWidget::itemClicked, this, [this] { FileNamesListClick(); });
  connect(FileNamesList, &QTreeWidget::itemDoubleClicked, this, [this] { BrowseBtnClick(); });
  connect(StartStopList, &QTreeWidget::itemClicked, this, [this] { StartStopListClick(); });
  // Each change of name or device is applied at once, also when code makes it; code that merely
  // loads the fields has to set UpdatingTrack first.
  connect(FileNameEdit, &QLineEdit::textChanged, this, [this] { ApplySoundSource(); });
  connect(DeviceTypesBox, &QComboBox::currentIndexChanged, this, [this] { ApplySoundSource(); });
  connect(StartSpin, &QSpinBox::valueChanged, this, [this] { StartSpinChange(); });
  connect(StopPlayCheckBox, &QCheckBox::toggled, this, [this] { StartSpinChange(); });
  connect(FinishSpin, &QSpinBox::valueChanged, this, [this] { FinishSpinChange(); });

  // Five polls a second, running from construction on, whether or not the window is shown.
  CheckPlayTimer.SetInterval(200);
  CheckPlayTimer.OnTimer = [this] { CheckPlayTimerTimer(); };
  CheckPlayTimer.SetEnabled(true);
  FormCreate();
}

void TSoundFrm::Tag(QWidget* w, int tag)
{
  w->setProperty("Tag", tag);
  // Without tracking, move events arrive only while a mouse button is held.
  w->setMouseTracking(true);
  w->installEventFilter(this);
}

bool TSoundFrm::eventFilter(QObject* watched, QEvent* event)
{
  // The event is just watched: the base filter returns false, so the widget still gets it. A
  // missing tag reads as 0, which shows no tip.
  if (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter)
    ShowTopicOnMouseMove(watched->property("Tag").toInt());
  return QWidget::eventFilter(watched, event);
}

void TSoundFrm::FormCreate()
{
  resize(sizeHint().expandedTo(QSize(360, 420)));
  // right() is the last column inside the area, hence the + 1: with an area 1920 wide from 0, a
  // window 400 wide lands at 1920 - 400 = 1520, flush with the edge.
  if (const QScreen* s = QGuiApplication::primaryScreen()) {
    const QRect g = s->availableGeometry();
    move(g.right() + 1 - frameGeometry().width(), g.bottom() + 1 - frameGeometry().height());
  }
  WasPlaying = 0;
}

void TSoundFrm::showEvent(QShowEvent* event)
{
  QWidget::showEvent(event);
  FormShow();
}

void TSoundFrm::FormShow()
{
  // Without the flag, resetting the device box would write auto select into the selected track.
  UpdatingTrack = 1;
  DeviceTypesBox->setCurrentIndex(0);
  UpdatingTrack = 0;
  setAcceptDrops(true);
  HideHelpClick();
  // The scene may have gained or lost tracks while the window was hidden, so the list is rebuilt
  // at each show.
  RefreshSoundList();
}

TVistamorScene* TSoundFrm::Scene() const
{
  // Fetched anew at each use, so no pointer to a replaced scene is kept. Callers have to allow for
  // null.
  return Form.Scene.get();
}

int TSoundFrm::DeviceItemOf(uint8_t deviceType)
{
  // Other device types fall to item 0, so for them the way back through DeviceTypeOf ends at
  // dtAutoSelect.
  return deviceType == dtSequencer ? 2 : deviceType == dtWaveAudio ? 1 : 0;
}

uint8_t TSoundFrm::DeviceTypeOf(int item)
{
  return item == 2 ? dtSequencer : item == 1 ? dtWaveAudio : dtAutoSelect;
}

int TSoundFrm::SelectedTrackIndex() const
{
  QTreeWidgetItem* item = FileNamesList->currentItem();
  // Qt can have a current item that is not selected; that counts as no choice and gives -1.
  return item && item->isSelected() ? FileNamesList->indexOfTopLevelItem(item) : -1;
}

TAudioFile* TSoundFrm::SelectedTrack() const
{
  const int i = SelectedTrackIndex();
  TVistamorScene* scene = Scene();
  // The index comes from the list, so it is checked against the scene. Null covers no scene, no
  // selection and a row without a track.
  return scene && i >= 0 && i < scene->AudioFiles.Count() ? scene->AudioFiles[i] : nullptr;
}

int TSoundFrm::SelectedRangeIndex() const
{
  QTreeWidgetItem* item = StartStopList->currentItem();
  return item && item->isSelected() ? StartStopList->indexOfTopLevelItem(item) : -1;
}

void TSoundFrm::AppendSelectedItem(QTreeWidget* list)
{
  // Clearing first leaves the new row as the only one selected. It goes in last, so the track or
  // range it stands for has to be last in its own list too.
  auto* item = new QTreeWidgetItem;
  list->addTopLevelItem(item);
  list->clearSelection();
  list->setCurrentItem(item);
  item->setSelected(true);
}

void TSoundFrm::SelectTrackItem(int i)
{
  // An index without a row, as in an empty list, changes nothing.
  if (QTreeWidgetItem* item = FileNamesList->topLevelItem(i)) {
    FileNamesList->setCurrentItem(item);
    item->setSelected(true);
  }
}

void TSoundFrm::RefreshSoundList()
{
  FileNamesList->clear();
  if (TVistamorScene* scene = Scene()) {
    for (int i = 0; i < scene->AudioFiles.Count(); ++i) {
      FileNamesList->addTopLevelItem(new QTreeWidgetItem);
      FillTrackItem(i);
    }
  }
  // FileNamesListClick returns at once for an empty list; the separate RefreshRanges then clears
  // the ranges of the former track.
  FileNamesListClick();
  RefreshRanges();
}

// Device type and name are set before Open, on the player shared with the main form. False stands
// for no player, no file to play or a failed Open.
bool TSoundFrm::OpenOnPlayer(TAudioFile& track)
{
  IMediaPlayer* player = Form.MediaPlayer1.get();
  if (!player)
    return false;
  // A sound the scene carries is written out here, when it is played, and not before.
  const std::string file = track.PlayFileName();
  if (file.empty())
    return false;
  player->SetDeviceType(track.DeviceType);
  player->SetFileName(file);
  return player->Open();
}

// Finds out whether the track can be played by opening and closing it, and sets the Play button by
// the result. A pending sound counts as playable until PlayBtnClick tries it.
void TSoundFrm::TrialOpen(TAudioFile& track)
{
  PlayBtn->setEnabled(true);
  // A sound still in memory is tried when it is played: a trial must not write it out.
  if (track.SoundPending())
    return;
  if (!OpenOnPlayer(track)) {
    PlayBtn->setEnabled(false);
    StopBtn->setEnabled(false);
  }
  // Closed after failure as well as success, so the trial leaves nothing open.
  if (IMediaPlayer* player = Form.MediaPlayer1.get())
    player->Close();
}

void TSoundFrm::FillTrackItem(int i)
{
  TVistamorScene* scene = Scene();
  QTreeWidgetItem* item = FileNamesList->topLevelItem(i);
  if (!scene || !item || i >= scene->AudioFiles.Count())
    return;
  TAudioFile& track = *scene->AudioFiles[i];
  item->setText(0, PlainName(track.FileName));
  item->setText(1, QString::fromUtf8(DeviceTexts[DeviceItemOf(track.DeviceType)]));
  static QFileIconProvider icons;
  item->setIcon(0, icons.icon(QFileInfo(QString::fromStdString(track.FileName))));
  DelFile->setEnabled(FileNamesList->topLevelItemCount() > 0);
  AddStartStop->setEnabled(scene->AudioFiles.Count() > 0);
  // The Play button shows the result for the row filled last; after a rebuild, FileNamesListClick
  // tries the selected track again.
  TrialOpen(track);
}

void TSoundFrm::FileNamesListClick()
{
  if (FileNamesList->topLevelItemCount() == 0)
    return;
  // Loading the fields fires their change signals. Without the flag, a device change would store
  // the former track's file name in the newly selected one, as the name field still holds it.
  UpdatingTrack = 1;
  if (SelectedTrackIndex() < 0)
    SelectTrackItem(0);
  TAudioFile* track = SelectedTrack();
  if (track) {
    DeviceTypesBox->setCurrentIndex(DeviceItemOf(track->DeviceType));
    FileNameEdit->setText(QString::fromStdString(track->FileName));
  }
  UpdatingTrack = 0;
  if (track)
    TrialOpen(*track);
  RefreshRanges();
}

void TSoundFrm::ApplySoundSource()
{
  TVistamorScene* scene = Scene();
  if (UpdatingTrack || !scene)
    return;
  // Filled only when a track is made here: AddAudioFile runs with recording as it was, then
  // SetSource runs with it off until the method returns. Typing a name into an empty list is
  // enough to create the track.
  std::optional<TRecordingOff> pause;
  if (FileNamesList->topLevelItemCount() == 0) {
    scene->AddAudioFile();
    pause.emplace();
    FileNamesList->addTopLevelItem(new QTreeWidgetItem);
  }
  if (SelectedTrackIndex() < 0)
    SelectTrackItem(0);
  // Read after the selection above, which may have moved it from -1 to 0.
  const int i = SelectedTrackIndex();
  if (TAudioFile* track = SelectedTrack()) {
    track->SetSource(FileNameEdit->text().toStdString(),
                     DeviceTypeOf(DeviceTypesBox->currentIndex()));
    FillTrackItem(i);
  }
}

bool TSoundFrm::RunOpenDialog(std::string& fileName)
{
  // fileName is left as it was when the dialog is cancelled.
  if (OpenDialog1->exec() != QDialog::Accepted || OpenDialog1->selectedFiles().isEmpty())
    return false;
  fileName = OpenDialog1->selectedFiles().front().toStdString();
  return true;
}

bool TSoundFrm::ChooseFile(std::string& fileName)
{
  const std::string current = FileNameEdit->text().toStdString();
  if (!current.empty()) {
    // The dialog is reused, so folder and file are set each time: /snd/a.wav gives the folder /snd
    // and the file a.wav.
    const std::filesystem::path p(current);
    OpenDialog1->setDirectory(QString::fromStdString(p.parent_path().string()));
    OpenDialog1->selectFile(QString::fromStdString(p.filename().string()));
  } else {
    OpenDialog1->setDirectory(QString::fromStdString(Form.SoundDirectory));
  }
  return RunOpenDialog(fileName);
}

void TSoundFrm::BrowseBtnClick()
{
  std::string fileName;
  if (!ChooseFile(fileName))
    return;
  FileNameEdit->setText(QString::fromStdString(fileName));
  // setText signals only when the text differs. This call covers choosing the same file again,
  // which in an empty list still has to create the track.
  ApplySoundSource();
}

void TSoundFrm::AddFileClick()
{
  TVistamorScene* scene = Scene();
  if (!scene)
    return;
  std::optional<TRecordingOff> pause;
  if (FileNamesList->topLevelItemCount() == 0) {
    // With no tracks this does the whole job: its ApplySoundSource creates the first one.
    BrowseBtnClick();
  } else {
    std::string fileName;
    if (ChooseFile(fileName)) {
      // The track is made after a file was chosen, so cancelling adds nothing. Recording goes off
      // right afterwards, and setting the source runs unrecorded.
      scene->AddAudioFile();
      pause.emplace();
      // The former row is still selected here, and without the flag the reset would change its
      // device.
      UpdatingTrack = 1;
      DeviceTypesBox->setCurrentIndex(0);
      UpdatingTrack = 0;
      // The new row has to be selected before setText, whose signal writes to the selected track.
      AppendSelectedItem(FileNamesList);
      FileNameEdit->setText(QString::fromStdString(fileName));
      ApplySoundSource();
    }
  }
  RefreshRanges();
}

void TSoundFrm::DelFileClick()
{
  TVistamorScene* scene = Scene();
  const int i = SelectedTrackIndex();
  if (!scene || i < 0)
    return;
  // The same index leaves scene and list, which keeps them matched. takeTopLevelItem gives up
  // ownership of the item, hence the delete.
  scene->DeleteAudioFile(i);
  delete FileNamesList->takeTopLevelItem(i);
  DelFile->setEnabled(scene->AudioFiles.Count() > 0);
  AddStartStop->setEnabled(scene->AudioFiles.Count() > 0);
  RefreshRanges();
}

void TSoundFrm::DropFiles(const std::vector<std::string>& fileNames)
{
  TVistamorScene* scene = Scene();
  if (!scene)
    return;
  {
    std::optional<TRecordingOff> pause;
    for (const std::string& name : fileNames) {
      const QString text = QString::fromStdString(name);
      if (text.size() > MaxDroppedNameLength) {
        // Too long for the system to hand over whole: the user learns why nothing came of it.
        const QString shown = text.left(40) + QStringLiteral("...") + text.right(40);
        MessageBox("The name of the dropped file is longer than " +
                       std::to_string(MaxDroppedNameLength) + " characters:\r\r" +
                       shown.toStdString(),
                   "Error", MB_OK | MB_ICONERROR);
        // Only this name is skipped; the other files are still added.
        continue;
      }
      // In an empty list ApplySoundSource makes the track itself; adding one here too would give
      // two.
      if (FileNamesList->topLevelItemCount() > 0) {
        scene->AddAudioFile();
        if (!pause)
          pause.emplace();
        AppendSelectedItem(FileNamesList);
      }
      FileNameEdit->setText(QString::fromStdString(name));
      // Setting the name may already have applied the former device, so it is reset to auto
      // select. The last call covers the case where neither field changed.
      DeviceTypesBox->setCurrentIndex(0);
      ApplySoundSource();
    }
    RefreshRanges();
  }
}

void TSoundFrm::dragEnterEvent(QDragEnterEvent* event)
{
  // Qt sends no drop event for a drag that was not accepted on entry.
  if (event->mimeData()->hasUrls())
    event->acceptProposedAction();
}

void TSoundFrm::dropEvent(QDropEvent* event)
{
  DropFiles(DroppedFileNames(*event->mimeData()));
  event->acceptProposedAction();
}

void TSoundFrm::SetRangeControlsEnabled()
{
  // AddStartStop is left out: it depends on there being a track, not a range.
  const bool on = StartStopList->topLevelItemCount() > 0;
  for (QWidget* w : std::initializer_list<QWidget*>{DelStartStop, StartLabel, StartSpin,
                                                    StopPlayCheckBox, FinishSpin})
    w->setEnabled(on);
}

void TSoundFrm::RefreshRanges()
{
  StartStopList->clear();
  SetRangeControlsEnabled();
  if (TAudioFile* track = SelectedTrack()) {
    for (int i = 0; i < track->Ranges.Count(); ++i) {
      StartStopList->addTopLevelItem(new QTreeWidgetItem);
      FillRangeItem(i);
    }
  }
  // Selects the first range and loads it. With no ranges the spin boxes keep their values, which
  // ApplyRange then uses for a first range.
  StartStopListClick();
}

void TSoundFrm::FillRangeItem(int i)
{
  TAudioFile* track = SelectedTrack();
  QTreeWidgetItem* item = StartStopList->topLevelItem(i);
  if (!track || !item || i >= track->Ranges.Count())
    return;
  const TAudioItem& range = *track->Ranges[i];
  item->setText(0, QString::number(range.StartStep));
  // Dashes stand for a range that has no stop, though its StopStep still holds a number.
  item->setText(1, range.StopEnabled ? QString::number(range.StopStep) : QStringLiteral("-----"));
  SetRangeControlsEnabled();
}

void TSoundFrm::StartStopListClick()
{
  if (StartStopList->topLevelItemCount() == 0)
    return;
  if (FileNamesList->topLevelItemCount() == 0) {
    StartStopList->clear();
    return;
  }
  // Without the flag, setting StartSpin would write the former stop values into this range, and
  // setting FinishSpin would check the stop box for a range that has no stop.
  UpdatingRange = 1;
  if (SelectedRangeIndex() < 0) {
    StartStopList->setCurrentItem(StartStopList->topLevelItem(0));
    StartStopList->topLevelItem(0)->setSelected(true);
  }
  if (SelectedTrackIndex() < 0)
    SelectTrackItem(0);
  TAudioFile* track = SelectedTrack();
  const int r = SelectedRangeIndex();
  if (track && r >= 0 && r < track->Ranges.Count()) {
    const TAudioItem& range = *track->Ranges[r];
    StartSpin->setValue(range.StartStep);
    FinishSpin->setValue(range.StopStep);
    StopPlayCheckBox->setChecked(range.StopEnabled != 0);
  }
  UpdatingRange = 0;
}

void TSoundFrm::ApplyRange()
{
  TAudioFile* track = SelectedTrack();
  if (UpdatingRange || !track)
    return;
  // A track may have no range yet; the range and its row are made first, since ChangeRange needs
  // an index.
  if (track->Ranges.Count() == 0) {
    track->Ranges.Emplace(track);
    StartStopList->addTopLevelItem(new QTreeWidgetItem);
  }
  if (SelectedRangeIndex() < 0) {
    StartStopList->setCurrentItem(StartStopList->topLevelItem(0));
    StartStopList->topLevelItem(0)->setSelected(true);
  }
  const int r = SelectedRangeIndex();
  track->ChangeRange(r, StartSpin->value(), StopPlayCheckBox->isChecked() ? 1 : 0,
                     FinishSpin->value());
  FillRangeItem(r);
}

void TSoundFrm::StartSpinChange()
{
  ApplyRange();
}

// Editing the stop step also turns the stop on; the guard keeps loading a range from doing so.
void TSoundFrm::FinishSpinChange()
{
  if (UpdatingRange)
    return;
  // Setting the box runs the apply once; a box already checked leaves it to this call.
  if (!StopPlayCheckBox->isChecked())
    StopPlayCheckBox->setChecked(true);
  else
    ApplyRange();
}

void TSoundFrm::AddStartStopClick()
{
  TAudioFile* track = SelectedTrack();
  // AppendSelectedItem runs no click handler, so the boxes keep their values and ApplyRange passes
  // those to ChangeRange for the new row. With no ranges, ApplyRange creates the first one itself.
  if (track && track->Ranges.Count() > 0) {
    track->AddRange(2, 5, 0);
    AppendSelectedItem(StartStopList);
  }
  ApplyRange();
}

void TSoundFrm::DelStartStopClick()
{
  TAudioFile* track = SelectedTrack();
  const int r = SelectedRangeIndex();
  if (!track || r < 0)
    return;
  // Both lists lose index r, so the rows after it still match their ranges.
  track->DeleteRange(r);
  delete StartStopList->takeTopLevelItem(r);
  SetRangeControlsEnabled();
}

void TSoundFrm::PlayBtnClick()
{
  if (FileNamesList->topLevelItemCount() == 0)
    return;
  if (SelectedTrackIndex() < 0)
    SelectTrackItem(0);
  TAudioFile* track = SelectedTrack();
  IMediaPlayer* player = Form.MediaPlayer1.get();
  // The order matters: OpenOnPlayer is false without a player, so Play is not called on null. On
  // success the Stop button waits for the timer, which enables it once the player reports playing.
  if (!track || !OpenOnPlayer(*track) || !player->Play()) {
    PlayBtn->setEnabled(false);
    StopBtn->setEnabled(false);
  }
}

void TSoundFrm::StopBtnClick()
{
  IMediaPlayer* player = Form.MediaPlayer1.get();
  if (!player)
    return;
  // Close runs in any mode, so a file that has played to its end is closed too.
  if (player->Mode() == mpPlaying)
    player->Stop();
  player->Close();
}

void TSoundFrm::CheckPlayTimerTimer()
{
  IMediaPlayer* player = Form.MediaPlayer1.get();
  TVistamorScene* scene = Scene();
  if (!player || !scene)
    return;
  const bool playing = player->Mode() == mpPlaying;
  StopBtn->setEnabled(playing);
  // List and scene can differ in length until the next refresh, so just the rows they share are
  // touched.
  const int count = std::min(FileNamesList->topLevelItemCount(), scene->AudioFiles.Count());
  if (playing) {
    for (int i = 0; i < count; ++i) {
      QTreeWidgetItem* item = FileNamesList->topLevelItem(i);
      const TAudioFile& track = *scene->AudioFiles[i];
      // The player's mode tells that something plays, the track's own flag which row to mark.
      // Checking for the mark first avoids setting the same text at each tick.
      if (track.Playing) {
        if (!item->text(0).contains(QLatin1String(PlayMark)))
          item->setText(0, QLatin1String(PlayMark) + PlainName(track.FileName));
      } else if (item->text(0).contains(QLatin1String(PlayMark))) {
        item->setText(0, PlainName(track.FileName));
      }
    }
    WasPlaying = 1;
  } else if (WasPlaying) {
    // Runs once, at the first tick after playing ended, and takes the marks off.
    WasPlaying = 0;
    for (int i = 0; i < count; ++i)
      FileNamesList->topLevelItem(i)->setText(0, PlainName(scene->AudioFiles[i]->FileName));
  }
}

void TSoundFrm::HelpBtnClick()
{
  if (OnHelp)
    OnHelp("Addvoice");
}

void TSoundFrm::ShowTopicOnMouseMove(int tag)
{
  if (tag >= 1 && tag <= 4)
    Hints1->setText(QString::fromUtf8(Tips[tag - 1]));
}

void TSoundFrm::HideHelpClick()
{
  // FormShow calls this as well, so the panel agrees with the button from the first show.
  PanelHint->setVisible(HideHelp->isChecked());
}

void TSoundFrm::keyPressEvent(QKeyEvent* event)
{
  // A plain widget does not close on Escape by itself, as a dialog does.
  if (event->key() == Qt::Key_Escape)
    close();
  else if (event->key() == Qt::Key_F1)
    HelpBtnClick();
  else
    QWidget::keyPressEvent(event);
}

} // namespace vm
