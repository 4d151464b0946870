/*
 * Supplies the neutral behaviour that derived tools override piece by piece. Matching rests on the
 * event descriptions, and the Dispatch, Release and application calls lead into the matching On
 * handlers.
 */
#include "ui/CtbTool.h"

#include "ui/CtbToolController.h"

bool CtbTool::MatchEvent(CtbToolEvent& event) {
  // Cleared before the search, so a failed match cannot leave the command of an earlier event
  // behind.
  m_matchedCommand = -1;
  for (const auto& [commandId, description] : m_descriptions) {
    if (description.Matches(event)) {
      m_matchedCommand = commandId;
      return true;
    }
  }
  return false;
}

int CtbTool::GetCursorId(CtbToolEvent&) { return -1; }
int CtbTool::GetContextMenuId(CtbToolEvent&) { return -1; }
void CtbTool::OnPrePress(CtbToolEvent&) {}
void CtbTool::OnButtonDown(CtbToolEvent&) {}
void CtbTool::OnAutoRepeat(CtbToolEvent&) {}
void CtbTool::OnButtonUp(CtbToolEvent&) {}
void CtbTool::OnDoubleClick(CtbToolEvent&) {}
void CtbTool::OnMouseMove(CtbToolEvent&) {}
void CtbTool::OnMouseDrag(CtbToolEvent&) {}
void CtbTool::OnMouseWheel(CtbToolEvent&) {}
void CtbTool::OnKeyDown(CtbToolEvent&) {}
void CtbTool::OnSysKeyDown(CtbToolEvent& event) { OnKeyDown(event); }
void CtbTool::OnKeyRepeat(CtbToolEvent&) {}
void CtbTool::OnKeyUp(CtbToolEvent&) {}
void CtbTool::OnChar(CtbToolEvent&) {}
void CtbTool::OnCharRepeat(CtbToolEvent&) {}
void CtbTool::OnSelect() {}
void CtbTool::OnDeselect() {}
bool CtbTool::IsEnabled() { return true; }
CtbTool* CtbTool::GetHandlingTool(CtbView*) { return nullptr; }
CtbTool* CtbTool::GetSelectedViewTool(CtbView*) { return nullptr; }
void CtbTool::Release() { OnDeselect(); }
void CtbTool::DispatchKeyDown(CtbToolEvent& event) { OnKeyDown(event); }
// Leads through DispatchKeyDown to OnKeyDown; an override of OnSysKeyDown is not reached from
// here.
void CtbTool::DispatchSysKeyDown(CtbToolEvent& event) { DispatchKeyDown(event); }
void CtbTool::DispatchKeyRepeat(CtbToolEvent& event) { OnKeyRepeat(event); }
void CtbTool::DispatchKeyUp(CtbToolEvent& event) { OnKeyUp(event); }

// Not virtual: a call through a CtbTool pointer asks the owner even when the object is a
// controller, which has its own GetOwnerPane for the pane set on it.
CtbPane* CtbTool::GetOwnerPane() const {
  return m_owner != nullptr ? m_owner->GetOwnerPane() : nullptr;
}
// A tool that overrides just OnAppActivated still answers 0 here.
int CtbTool::OnActivateApp(CtbView* view) {
  OnAppActivated(view);
  return 0;
}
void CtbTool::OnDeactivateApp(CtbView* view) { OnAppDeactivated(view); }
void CtbTool::OnAppActivated(CtbView*) {}
void CtbTool::OnAppDeactivated(CtbView*) {}
void CtbTool::Draw2D(Ctb2DDraw&) {}
void CtbTool::DrawGL(CtbView*) {}
