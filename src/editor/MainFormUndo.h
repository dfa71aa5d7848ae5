#pragma once

// The builder's undo journal: TUndo plus what the main window shows of it (the Undo tool
// button's hint and enabling, the Edit menu's "&Undo" item, the modified flag) and the refresh
// of the window an undone edit came from.
//
// The modified flag only goes back to unchanged when that is true: an undo that empties the
// journal clears it only when the journal held every edit since the document was last new,
// loaded or saved (not after the memory bound or a switch-off dropped records, nor after edits
// made while undo was off), and only when that starting point is in no danger of being lost (a
// scene built in memory is in no file until it is saved). ClearForDocument is the emptying of
// New, a load, an import and a successful save; Clear (undo switched off) keeps the flag.

#include "engine/Undo.h"

namespace vm {

class TMainForm;
class TVistamorScene;

// One undo step of the scene's settings (scope 3, action 5) under the caption; nothing without a
// journal. Before a new background picture the step also keeps the picture shown now.
void RecordSceneSettings(TVistamorScene& scene, const std::string& caption,
                         bool withBackgroundPicture = false);

class TMainFormUndo : public TUndo {
public:
  explicit TMainFormUndo(TMainForm& form);

  void AddRecord(int32_t scope, const std::string& caption, uint8_t replace, int32_t index,
                 int32_t objectId, int32_t action,
                 const TStateWriter& writeState = nullptr) override;
  void UndoLast() override;
  void Clear() override;
  // The document is new, loaded or saved: empty journal, unmodified.
  void ClearForDocument();
  // The document as it stands now is in no file: undoing back to it leaves it modified.
  void MarkUnsaved() { Complete = false; }

  // False once an edit since the last new, load or save is missing from the journal, or when
  // the document was never stored.
  bool HoldsEveryEdit() const { return Complete; }

private:
  void AfterUndo(int32_t scope);
  void ShowEmpty();
  void Refresh(int32_t scope);

  TMainForm& Form;
  bool Complete = true;
};

} // namespace vm
