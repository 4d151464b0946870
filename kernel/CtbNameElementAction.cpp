/*
 * Renames an element and takes the rename back through the kernel that owns the action, looked up
 * afresh on each call.
 */
#include "kernel/CtbNameElementAction.h"

#include "kernel/CtbActionHandler.h"
#include "kernel/CtbKernel.h"

CtbNameElementAction::CtbNameElementAction(CtbElementId elementId, const CtbString& newName)
    : m_elementId(elementId), m_newName(newName) {}

CtbKernel* CtbNameElementAction::GetKernel() const {
  return dynamic_cast<CtbKernel*>(GetOwner());
}

void CtbNameElementAction::Do() {
  CtbKernel* kernel = GetKernel();
  if (kernel == nullptr) return;
  // Must come before the set: read afterwards, m_oldName would hold the new name and Undo would
  // restore nothing.
  kernel->GetElementName(m_elementId, m_oldName);
  kernel->SetElementName(m_elementId, m_newName);
}

void CtbNameElementAction::Undo() {
  CtbKernel* kernel = GetKernel();
  if (kernel == nullptr) return;
  kernel->SetElementName(m_elementId, m_oldName);
}

void CtbNameElementAction::Redo() { Do(); }
