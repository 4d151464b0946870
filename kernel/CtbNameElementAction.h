#pragma once
// Renames one element of the project, undoably. Do remembers the name the element has at that
// moment and gives it the new one through the main kernel, which keeps names unique and announces
// the rename; Undo gives the remembered name back. Redo runs Do again, so it reads the current name
// afresh. The action works on the main kernel it reaches through its owner; with any other owner
// it does nothing.
#include "core/CtbString.h"
#include "database/CtbElement.h"
#include "kernel/CtbAction.h"

class CtbKernel;

class CtbNameElementAction : public CtbAction {
 public:
  CtbNameElementAction(CtbElementId elementId, const CtbString& newName);

  void Do() override;
  void Undo() override;
  void Redo() override;

  CtbElementId GetElementId() const { return m_elementId; }
  const CtbString& GetOldName() const { return m_oldName; }
  const CtbString& GetNewName() const { return m_newName; }

 private:
  CtbKernel* GetKernel() const;

  CtbElementId m_elementId;
  // Empty until the first Do; empty also when the element did not exist then.
  CtbString m_oldName;
  CtbString m_newName;
};
