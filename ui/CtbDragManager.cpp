#include "ui/CtbDragManager.h"

#include "ui/CtbToolEvent.h"
#include "ui/CtbView.h"

void CtbDragObject::SetCursor(int state, int id) {
  if (state >= 0 && state < 4) m_cursors[state] = id;
}

int CtbDragObject::GetCursor(int state) const { return state >= 0 && state < 4 ? m_cursors[state] : -1; }

int CtbDragTool::GetCursorId(CtbToolEvent&) {
  const CtbDragObject* object = CtbDragManager::GetDragObject();
  return object != nullptr ? object->GetCursor(m_accepted) : -1;
}

void CtbDragTool::OnMouseDrag(CtbToolEvent& event) {
  CtbView* target = event.GetPaneView();
  if (target == nullptr) {
    m_accepted = 0;
    return;
  }
  CtbDragEvent drag(&event, CtbDragManager::GetDragObject());
  m_accepted = target->CanAcceptDrop(drag) ? 1 : 0;
}

void CtbDragTool::OnButtonUp(CtbToolEvent& event) {
  if (CtbView* target = event.GetPaneView()) {
    CtbDragEvent drag(&event, CtbDragManager::GetDragObject());
    if (target->CanAcceptDrop(drag)) target->AcceptDrop(drag);
  }
  // The drag ends at the first release, dropped or not.
  CtbDragManager::GetInstance().EndDrag();
}

CtbDragManager::CtbDragManager() : m_tool(std::make_unique<CtbDragTool>()) {}

CtbDragManager& CtbDragManager::GetInstance() {
  static CtbDragManager manager;
  return manager;
}

void CtbDragManager::StartDrag(CtbDragObject* object) {
  m_object.reset(object);
  m_dragging = true;
}

void CtbDragManager::EndDrag() {
  m_dragging = false;
  m_object.reset();
}
