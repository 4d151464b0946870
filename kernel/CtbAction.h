#pragma once
// One undoable edit of the project. A subclass does, undoes and redoes its edit on the kernel it
// reaches through its owner; the action manager runs it, files it by the kind it reports and owns
// it from submission on.
#include <cstdint>

#include "core/CtbNotifier.h"
#include "core/CtbString.h"

class CtbActionHandler;

// Where an action is in its life.
enum CtbActionState : int32_t {
  kCtbActionNew = 1,            // run and committed as soon as it is submitted
  kCtbActionNewContinuous = 2,  // run when submitted and kept pending (a drag)
  kCtbActionPrepared = 3,       // Prepare has returned, Do is running
  kCtbActionDone = 4,           // Do has returned
  kCtbActionUndoable = 5,       // on the undo or the redo stack
  kCtbActionIrreversible = 6,   // its commit erases the history; about to be deleted
  kCtbActionTransient = 7,      // leaves no trace; about to be deleted
};

// What GetKind answers.
enum CtbActionKind : int32_t {
  kCtbActionKindUndoable = 0,
  kCtbActionKindIrreversible = 1,
  kCtbActionKindTransient = 2,
};

class CtbAction {
 public:
  CtbAction() = default;
  CtbAction(const CtbAction&) = delete;
  CtbAction& operator=(const CtbAction&) = delete;
  virtual ~CtbAction() = default;

  // The name of the action's dynamic class, without namespaces.
  virtual CtbString GetClassName() const;
  // The name shown in the Edit menu: the text of the message id when there is one; otherwise the
  // class name without its three-letter layer prefix and its closing "Action", with a blank before
  // each further capital letter ("CtbNameElementAction" shows "Name Element").
  virtual CtbString GetDisplayName() const;
  // Runs before the first Do (redo false) and, in the base Redo, before Do again (redo true).
  virtual void Prepare(bool redo);
  virtual void Do();
  // Asked once when the action is committed (redo false) and once after each base Redo (redo
  // true), so a subclass may announce its change from here.
  virtual CtbActionKind GetKind(bool redo);
  virtual void Undo();
  // Prepare(true), Do, GetKind(true).
  virtual void Redo();

  // Marks a new action as continuous: submitting it runs it and keeps it pending.
  void SetContinuous() { m_state = kCtbActionNewContinuous; }
  // Files the kind: state 5, 6 or 7 for kind 0, 1 or 2.
  void ApplyKind();

  CtbActionHandler* GetOwner() const { return m_owner; }
  void SetOwner(CtbActionHandler* owner) { m_owner = owner; }
  int32_t GetState() const { return m_state; }
  void SetState(int32_t state) { m_state = state; }
  int32_t GetGroupId() const { return m_groupId; }
  void SetGroupId(int32_t id) { m_groupId = id; }
  int32_t GetMacroId() const { return m_macroId; }
  void SetMacroId(int32_t id) { m_macroId = id; }
  int32_t GetMessageId() const { return m_messageId; }

 protected:
  // A subclass names itself by a message text.
  void SetMessageId(int32_t id) { m_messageId = id; }

 private:
  CtbActionHandler* m_owner = nullptr;
  int32_t m_state = kCtbActionNew;
  int32_t m_groupId = 0;
  int32_t m_macroId = 0;
  int32_t m_messageId = -1;
};

// The display name made from a class name (see GetDisplayName); empty for nine characters or fewer.
CtbString MakeActionDisplayName(const CtbString& className);

// Announces an action that was committed, undone or redone. No domain is subscribed to for these,
// so the notice carries -1 and reaches nobody; it is there for a later listener.
class CtbActionNotifier : public CtbNotifier {
 public:
  explicit CtbActionNotifier(CtbAction* action) : m_action(action) {}
  CtbAction* GetAction() const { return m_action; }

 private:
  CtbAction* m_action;
};
