#pragma once
// The kernel of one open project: it holds the project database and the action manager that every
// kernel component edits through, offers undo and redo by whole groups, and answers the data ids of
// its block (1000000): the undo and redo history, the Undo and Redo commands and their menu texts.
//
// The project commands (new, load, save, revert), the selection operations and the renaming of
// elements work on the database and join this class with it.
#include <cstdint>
#include <vector>

#include "core/CtbString.h"
#include "kernel/CtbActionManager.h"
#include "kernel/CtbSubKernel.h"

class CtbDatabase;

class CtbKernel : public CtbSubKernel {
 public:
  // Data ids of the block.
  enum : CtbDataId {
    kProjectNameId = 1000003,
    kProjectTitleId = 1000004,
    kUndoRedoStepsId = 1000005,
    kHistoryId = 1000006,
    kElementNameId = 1000007,
    kSaveCommandId = 1000010,
    kRevertCommandId = 1000011,
    kUndoCommandId = 1000012,
    kRedoCommandId = 1000013,
  };
  // Caller data of the history ids: which stack is meant.
  enum : intptr_t { kUndoHistory = 0, kRedoHistory = 1 };

  explicit CtbKernel(bool exclusiveSelection);
  ~CtbKernel() override;

  void RegisterIds() override;
  void SetValue(CtbDataControl& control) override;
  void GetValue(CtbDataControl& control) override;
  void Execute(CtbDataControl& control) override;
  void UpdateCommand(CtbDataControl& control) override;

  // True only inside UndoGroups/UndoMacros and RedoGroups/RedoMacros.
  virtual bool IsUndoing() const { return m_undoing; }
  virtual bool IsRedoing() const { return m_redoing; }

  CtbDatabase* GetDatabase() const { return m_database; }
  CtbActionManager& GetActionManager() { return m_actionManager; }
  const CtbActionManager& GetActionManager() const { return m_actionManager; }
  CtbString GetProjectName() const { return m_projectPath; }

  // With menu texts on, the Undo and Redo commands also answer their Edit-menu texts.
  void SetMenuTexts(bool on) { m_menuTexts = on; }
  void SetActionOwner(CtbActionHandler* owner) { m_actionManager.SetOwner(owner); }
  bool HasExclusiveSelection() const { return m_exclusiveSelection; }

  void SetUndoLimit(uint32_t n) { m_actionManager.SetLimit(n); }
  uint32_t GetUndoLimit() const { return m_actionManager.GetLimit(); }
  // The number of actions on the undo stack: non-zero when undo is possible.
  int CanUndo() const { return m_actionManager.GetUndoCount(); }
  int GetRedoCount() const { return m_actionManager.GetRedoCount(); }
  void ClearUndoBuffer() { m_actionManager.Clear(); }

  // n steps; nothing for n <= 0.
  void UndoGroups(int n);
  void RedoGroups(int n);
  void UndoMacros(int n);
  void RedoMacros(int n);

  // The name and version written into saved projects: "Name", "Name a.b", "Name a.b.c" or
  // "Name a.b.c.d", dropping trailing zero parts; empty without a name.
  void SetVersionInfo(const CtbString& name, uint32_t major, uint32_t minor, uint32_t third,
                      uint32_t fourth);
  CtbString FormatVersionString() const;

 private:
  // The history list: the i-th entry from the oldest becomes item m - i, so the latest is item 1.
  void GetHistory(CtbDataControl& control);
  void UpdateUndoRedoCommand(CtbDataControl& control, bool undo);

  // The project database; held by pointer so that components can name it without its definition.
  CtbDatabase* m_database = nullptr;
  CtbActionManager m_actionManager;
  CtbString m_projectPath;
  bool m_menuTexts = false;
  bool m_exclusiveSelection;
  bool m_undoing = false;
  bool m_redoing = false;
  CtbString m_applicationName;
  uint32_t m_version[4] = {0, 0, 0, 0};
};
