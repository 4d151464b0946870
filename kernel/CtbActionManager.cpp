/*
 * Submit stamps an action with the current group and macro ids, then commits it at once or holds
 * it in m_pending for repeated runs; Commit carries it from state to state until it lies on the
 * undo stack or is deleted. Undo and Redo pass actions between the backs of the two deques, and
 * the group and macro calls repeat them while the id at the back matches. Actions are held by raw
 * pointer, so each path that drops one notifies first, where it notifies at all, and deletes last.
 */
#include "kernel/CtbActionManager.h"

#include <algorithm>

#include "kernel/CtbAction.h"

CtbActionManager::CtbActionManager(uint32_t limit) : m_limit(limit) {}

CtbActionManager::~CtbActionManager() {
  Clear();
  delete m_pending;
}

// Leaves the action in state 4 whatever it started in, so the next Submit of a continuous action
// takes the branch that repeats Do without Prepare.
void CtbActionManager::Run(CtbAction* action) {
  action->Prepare(false);
  action->SetState(kCtbActionPrepared);
  action->Do();
  action->SetState(kCtbActionDone);
}

int CtbActionManager::Submit(CtbAction* action, bool immediate) {
  if (!action) return 0;
  if (immediate) {
    action->SetOwner(m_owner);
    Run(action);
    // The filed state is not used here, but ApplyKind calls GetKind(false), from which a subclass
    // may announce its change.
    action->ApplyKind();
    delete action;
    return 0;
  }
  const int32_t state = action->GetState();
  if (state == kCtbActionNew || state == kCtbActionNewContinuous) {
    // A pending action that its creator neither committed nor cancelled has run: file it rather
    // than lose both the object and the chance to undo it.
    if (m_pending && m_pending != action) CommitPending();
    // Outside a group each action takes a fresh id: with the counter at 4, two lone actions get 5
    // and 6. Inside one, BeginGroup has already raised the counter and its actions share that id.
    if (m_groupDepth == 0) ++m_groupCounter;
    action->SetGroupId(m_groupCounter);
    action->SetMacroId(m_macroCounter);
    action->SetOwner(m_owner);
    m_pending = action;
  }
  if (!m_pending) return 0;
  switch (m_pending->GetState()) {
    case kCtbActionNew:
      return CommitPending();
    case kCtbActionNewContinuous:
      Run(m_pending);
      break;
    case kCtbActionPrepared:
    case kCtbActionDone:
      m_pending->Do();
      m_pending->SetState(kCtbActionDone);
      break;
    default:
      break;
  }
  return 0;
}

// Each call moves the action one stage on and calls again: a new action is run and filed as 5, 6
// or 7, and the second call stacks or deletes it.
int CtbActionManager::Commit(CtbAction* action) {
  switch (action->GetState()) {
    case kCtbActionNew:
      Run(action);
      action->ApplyKind();
      return Commit(action);
    case kCtbActionPrepared:
    case kCtbActionDone:
      action->ApplyKind();
      return Commit(action);
    case kCtbActionUndoable:
      // The undone actions were made on a state that this edit has now replaced, so they can't be
      // redone.
      DeleteAll(m_redo);
      m_undo.push_back(action);
      TrimAfterCommit(action);
      Notify(action);
      return 1;
    case kCtbActionIrreversible:
      DeleteAll(m_redo);
      DeleteAll(m_undo);
      Notify(action);
      delete action;
      return 1;
    case kCtbActionTransient:
    case 0:
    case kCtbActionNewContinuous:
      delete action;
      return 1;
    default:
      return 0;
  }
}

// Drops at most one group per commit. With limit 3 and groups 5, 5, 6, 7 on the stack, both
// actions of 5 go and two remain. The committed action itself survives, which Commit needs because
// it notifies with it afterwards.
void CtbActionManager::TrimAfterCommit(const CtbAction* committed) {
  if (m_undo.size() <= m_limit) return;
  const CtbAction* oldest = m_undo.front();
  const int32_t group = oldest->GetGroupId();
  if (group == 0) {
    if (oldest != committed) PopFront(m_undo, 1);
    return;
  }
  if (group == committed->GetGroupId()) return;  // the group being built is never cut
  while (!m_undo.empty() && m_undo.front()->GetGroupId() == group) PopFront(m_undo, 1);
}

int CtbActionManager::CommitPending() {
  if (!m_pending) return 0;
  CtbAction* action = m_pending;
  // Cleared first, so that a call back into the manager while the action runs or is announced
  // doesn't find it pending and file it twice.
  m_pending = nullptr;
  return Commit(action);
}

void CtbActionManager::CancelPending() {
  if (!m_pending) return;
  CtbAction* action = m_pending;
  m_pending = nullptr;
  action->Undo();
  delete action;
}

void CtbActionManager::RevertPending() {
  if (!m_pending) return;
  CtbAction* action = m_pending;
  m_pending = nullptr;
  const int32_t state = action->GetState();
  if (state == kCtbActionPrepared || state == kCtbActionDone) action->Undo();
  delete action;
}

void CtbActionManager::BeginGroup(const CtbString& name) {
  if (m_groupDepth == 0) ++m_groupCounter;
  ++m_groupDepth;
  if (!name.IsEmpty() && !HasGroupName(m_groupCounter)) SetGroupName(m_groupCounter, name);
}

void CtbActionManager::EndGroup() {
  if (m_groupDepth > 0) --m_groupDepth;
}

void CtbActionManager::CancelGroup() {
  if (m_groupDepth <= 0) return;
  // With the depth at 0, UndoMacro returns at once, so CancelMacro below just closes the macro and
  // UndoGroup undoes its actions with the rest of the group.
  m_groupDepth = 0;
  // The pending action is the newest edit, so it must be reverted before the stacked ones.
  RevertPending();
  if (m_macroOpen) CancelMacro();
  UndoGroup(m_groupCounter, true);
}

int CtbActionManager::BeginMacro() {
  m_macroOpen = true;
  return ++m_macroCounter;
}

void CtbActionManager::EndMacro() { m_macroOpen = false; }

void CtbActionManager::CancelMacro() {
  m_macroOpen = false;
  RevertPending();
  UndoMacro(m_macroCounter, true);
}

void CtbActionManager::Clear() {
  m_groupCounter = 0;
  m_macroCounter = 0;
  m_groupDepth = 0;
  m_macroOpen = false;
  DeleteAll(m_undo);
  DeleteAll(m_redo);
  // Ids restart from 1, so a name left here would attach itself to a new group.
  m_groupNames.clear();
}

void CtbActionManager::SetLimit(uint32_t n) {
  if (m_undo.size() > n) PopFront(m_undo, m_undo.size() - n);
  // The front of the redo stack holds what was undone first, so the actions next to redo are kept.
  if (m_redo.size() > n) PopFront(m_redo, m_redo.size() - n);
  m_limit = n;
}

void CtbActionManager::Undo(int n, bool discard) {
  n = std::min(n, GetUndoCount());
  for (int i = 0; i < n; ++i) {
    CtbAction* action = m_undo.back();
    m_undo.pop_back();
    action->Undo();
    Notify(action);
    if (discard) {
      delete action;
    } else {
      m_redo.push_back(action);
    }
  }
}

// Acts only on a group at the back of the stack: with groups 5, 6, 6, id 0 undoes both actions of
// 6, while id 5 undoes nothing.
void CtbActionManager::UndoGroup(int groupId, bool discard) {
  if (m_undo.empty()) return;
  if (groupId == 0) {
    groupId = m_undo.back()->GetGroupId();
    if (groupId == 0) {
      Undo(1, discard);
      return;
    }
  }
  // Taken before the loop, so that it ends even if an Undo puts further actions on the stack.
  const size_t bound = m_undo.size();
  for (size_t i = 0; i < bound && !m_undo.empty() && m_undo.back()->GetGroupId() == groupId; ++i) {
    Undo(1, discard);
  }
}

void CtbActionManager::UndoMacro(int macroId, bool discard) {
  if (m_undo.empty() || m_groupDepth != 1) return;
  if (macroId == 0) macroId = m_undo.back()->GetMacroId();
  const size_t bound = m_undo.size();
  for (size_t i = 0; i < bound && !m_undo.empty() && m_undo.back()->GetMacroId() == macroId &&
                     m_undo.back()->GetGroupId() == m_groupCounter;
       ++i) {
    Undo(1, discard);
  }
}

void CtbActionManager::Redo(int n) {
  n = std::min(n, GetRedoCount());
  for (int i = 0; i < n; ++i) {
    CtbAction* action = m_redo.back();
    m_redo.pop_back();
    action->Redo();
    Notify(action);
    // Pushed directly, since Commit would delete the actions still waiting to be redone.
    m_undo.push_back(action);
  }
}

void CtbActionManager::RedoGroup() {
  if (m_redo.empty()) return;
  const int32_t group = m_redo.back()->GetGroupId();
  if (group == 0) {
    Redo(1);
    return;
  }
  while (!m_redo.empty() && m_redo.back()->GetGroupId() == group) Redo(1);
}

void CtbActionManager::RedoMacro() {
  if (m_redo.empty()) return;
  const int32_t macro = m_redo.back()->GetMacroId();
  while (!m_redo.empty() && m_redo.back()->GetMacroId() == macro) Redo(1);
}

void CtbActionManager::GetUndoNames(std::vector<CtbString>& list, int max) const {
  CollectNames(m_undo, list, max);
}

void CtbActionManager::GetRedoNames(std::vector<CtbString>& list, int max) const {
  CollectNames(m_redo, list, max);
}

// Appends to `list` without clearing it, hence the separate count of entries. Groups 5, 5, 6 with
// only 6 named give two entries: the two display names of 5 joined, then the name of 6.
void CtbActionManager::CollectNames(const std::deque<CtbAction*>& stack,
                                    std::vector<CtbString>& list, int max) const {
  int entries = 0;
  for (size_t i = 0; i < stack.size();) {
    if (max > 0 && entries >= max) break;
    const int32_t group = stack[i]->GetGroupId();
    size_t end = i;
    while (end < stack.size() && stack[end]->GetGroupId() == group) ++end;
    auto named = m_groupNames.find(group);
    if (named != m_groupNames.end()) {
      list.push_back(named->second);
    } else {
      CtbString joined;
      for (size_t j = i; j < end; ++j) {
        if (j > i) joined += CtbString(" + ");
        joined += stack[j]->GetDisplayName();
      }
      list.push_back(joined);
    }
    ++entries;
    i = end;
  }
}

void CtbActionManager::PopFront(std::deque<CtbAction*>& stack, size_t n) {
  for (size_t i = 0; i < n && !stack.empty(); ++i) {
    delete stack.front();
    stack.pop_front();
  }
}

void CtbActionManager::DeleteAll(std::deque<CtbAction*>& stack) { PopFront(stack, stack.size()); }

void CtbActionManager::Notify(CtbAction* action) {
  CtbActionNotifier notifier(action);
  CtbPublisher::Publish(&notifier);
}
