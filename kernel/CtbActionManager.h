#pragma once
// Undo and redo of the project's edits. The manager runs every action submitted to it and files it
// by the kind the action reports: an undoable action goes on the undo stack and clears the redo
// stack, an irreversible one clears both stacks, a transient one leaves no trace.
//
// Actions are gathered into groups, the steps that Undo and Redo take: an action submitted outside
// any group is a group of its own, and BeginGroup/EndGroup bracket several actions into one step,
// optionally named. Inside an open group a macro marks a run of actions that can be cancelled
// alone. A drag keeps one pending action that is run again at each movement and filed once at the
// end. The undo stack is trimmed by whole groups, oldest first, once it holds more than its limit;
// the group being built is never cut.
//
// Cancelling a group or a macro reverts everything it did, the pending action included: a pending
// action has always run by the time it can be cancelled, so it is undone before it is deleted.
#include <cstdint>
#include <deque>
#include <map>
#include <vector>

#include "core/CtbString.h"

class CtbAction;
class CtbActionHandler;

class CtbActionManager {
 public:
  explicit CtbActionManager(uint32_t limit);
  CtbActionManager(const CtbActionManager&) = delete;
  CtbActionManager& operator=(const CtbActionManager&) = delete;
  // Clears both stacks and deletes a pending action left uncommitted, without undoing it.
  virtual ~CtbActionManager();

  virtual void SetOwner(CtbActionHandler* owner) { m_owner = owner; }
  virtual CtbActionHandler* GetOwner() const { return m_owner; }
  // Runs `action` and takes ownership of it; a null action is ignored. With `immediate` the action
  // runs at once and is deleted, leaving no trace in the history.
  virtual int Submit(CtbAction* action, bool immediate);
  virtual CtbAction* GetPending() const { return m_pending; }
  // Files the pending action by its kind.
  virtual int CommitPending();
  // Undoes and deletes the pending action.
  virtual void CancelPending();
  // The first non-empty name given while the group is open names it.
  virtual void BeginGroup(const CtbString& name);
  virtual void EndGroup();
  // Closes every open level and undoes and deletes what the current group did.
  virtual void CancelGroup();
  // Returns the new macro's id.
  virtual int BeginMacro();
  virtual void EndMacro();
  // Undoes and deletes what the current macro did (only while exactly one group is open).
  virtual void CancelMacro();

  // Deletes both stacks and forgets groups, macros and names. The pending action, the owner and
  // the limit stay.
  void Clear();
  // Deletes the oldest actions of each stack beyond `n`, whatever their groups.
  void SetLimit(uint32_t n);
  uint32_t GetLimit() const { return m_limit; }
  int GetUndoCount() const { return static_cast<int>(m_undo.size()); }
  int GetRedoCount() const { return static_cast<int>(m_redo.size()); }

  // Undoes the `n` newest actions; each goes to the redo stack, or is deleted with `discard`.
  void Undo(int n, bool discard);
  // Undoes the group (0: the newest action's group), newest action first.
  void UndoGroup(int groupId, bool discard);
  // Undoes the macro (0: the newest action's macro) within the open group.
  void UndoMacro(int macroId, bool discard);
  void Redo(int n);
  // Redoes the group at the back of the redo stack, in the order its actions were first done.
  void RedoGroup();
  void RedoMacro();

  // One entry per run of consecutive actions of one group, oldest first, so the last entry names
  // the next step: the group's name, or its actions' display names joined by " + ". `max` > 0
  // stops after that many entries.
  void GetUndoNames(std::vector<CtbString>& list, int max) const;
  void GetRedoNames(std::vector<CtbString>& list, int max) const;

  int GetGroupDepth() const { return m_groupDepth; }
  bool IsMacroOpen() const { return m_macroOpen; }
  int GetGroupCounter() const { return m_groupCounter; }
  int GetMacroCounter() const { return m_macroCounter; }

 protected:
  int Commit(CtbAction* action);
  static void PopFront(std::deque<CtbAction*>& stack, size_t n);
  void SetGroupName(int groupId, const CtbString& name) { m_groupNames[groupId] = name; }
  bool HasGroupName(int groupId) const { return m_groupNames.count(groupId) != 0; }
  void Notify(CtbAction* action);

 private:
  static void Run(CtbAction* action);
  void TrimAfterCommit(const CtbAction* committed);
  void DeleteAll(std::deque<CtbAction*>& stack);
  // Undoes (when it has run) and deletes the pending action.
  void RevertPending();
  void CollectNames(const std::deque<CtbAction*>& stack, std::vector<CtbString>& list,
                    int max) const;

  uint32_t m_limit;
  int32_t m_groupDepth = 0;
  bool m_macroOpen = false;
  int32_t m_groupCounter = 0;  // id of the current (or latest) group
  int32_t m_macroCounter = 0;  // id of the latest macro
  CtbActionHandler* m_owner = nullptr;
  CtbAction* m_pending = nullptr;  // owned
  std::map<int32_t, CtbString> m_groupNames;
  std::deque<CtbAction*> m_undo;  // owned; oldest at the front, next to undo at the back
  std::deque<CtbAction*> m_redo;  // owned; next to redo at the back
};
