/*
 * Shares the input of one view among the tools it owns. OnPrePress chooses m_active, the later
 * events of the gesture go to that tool, and EndInteraction puts the selected or default tool
 * back. Wheel and key events call OnPrePress themselves, while OnButtonDown relies on the caller
 * having done so. m_state records the kind of gesture and decides which events may change the
 * active tool.
 */
#include "ui/CtbToolController.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

#include "ui/CtbDragManager.h"
#include "ui/CtbToolEvent.h"

namespace {

// The class name as written in the source, so that the order of tools follows their names.
std::string ClassName(const std::type_info& type) {
  // type.name() would give a different order: CtbTool is mangled as 7CtbTool and CtbToolController
  // as 17CtbToolController, so the longer name would sort first, while the plain names sort the
  // other way. The demangled buffer comes from malloc, hence std::free. When demangling fails, the
  // mangled name serves as the key.
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                              std::free);
  return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

constexpr uint32_t kButtons = CtbToolEvent::kLeft | CtbToolEvent::kRight | CtbToolEvent::kMiddle;

}  // namespace

CtbToolController::~CtbToolController() {
  // Ownership lies with m_default and the three sets; the other pointers just refer to tools and
  // are cleared without a delete. A tool object must therefore be handed over once, to one set or
  // as the default, or it would be deleted twice.
  delete m_default;
  m_default = nullptr;
  m_override = nullptr;
  m_savedOverride = nullptr;
  m_selected = nullptr;
  m_active = nullptr;
  m_eventTool = nullptr;
  for (ToolMap* map : {&m_selectable, &m_eventTools, &m_overrides}) {
    for (auto& entry : *map) delete entry.second;
    map->clear();
  }
}

CtbToolController::TypeKey CtbToolController::KeyOf(const std::type_info& type) {
  return TypeKey{ClassName(type), std::type_index(type)};
}

CtbTool* CtbToolController::Find(const ToolMap& map, const std::type_info& type) {
  const auto it = map.find(KeyOf(type));
  return it != map.end() ? it->second : nullptr;
}

bool CtbToolController::Register(ToolMap& map, CtbTool* tool) {
  if (tool == nullptr) return false;
  // The key is the run-time type, so two objects of one class cannot share a set. The owner is set
  // after the duplicate check, which leaves a refused tool untouched.
  const TypeKey key = KeyOf(typeid(*tool));
  if (map.count(key) != 0) return false;
  tool->SetOwner(this);
  map.emplace(key, tool);
  return true;
}

bool CtbToolController::RegisterSelectableTool(CtbTool* tool) { return Register(m_selectable, tool); }
bool CtbToolController::RegisterToolType(CtbTool* tool) { return Register(m_eventTools, tool); }
bool CtbToolController::RegisterOverrideTool(CtbTool* tool) { return Register(m_overrides, tool); }

// Leaves m_default alone; the callers that delete the default tool clear it themselves.
void CtbToolController::Forget(const CtbTool* tool) {
  if (m_selected == tool) m_selected = nullptr;
  if (m_active == tool) m_active = nullptr;
  if (m_eventTool == tool) m_eventTool = nullptr;
  if (m_override == tool) m_override = nullptr;
  if (m_savedOverride == tool) m_savedOverride = nullptr;
}

bool CtbToolController::Remove(ToolMap& map, const std::type_info& type) {
  const auto it = map.find(KeyOf(type));
  if (it == map.end()) return false;
  CtbTool* tool = it->second;
  // Done while the tool still exists, so that it gets its OnDeselect and the default tool takes
  // over if it was active. A tool that is not enabled refuses, and Forget then clears the pointers
  // without that call.
  if (tool == m_selected) DeselectTool();
  if (tool == m_override) ClearOverride();
  Forget(tool);
  map.erase(it);
  DeleteTool(tool);
  return true;
}

bool CtbToolController::RemoveSelectableTool(const std::type_info& type) { return Remove(m_selectable, type); }
bool CtbToolController::RemoveEventTool(const std::type_info& type) { return Remove(m_eventTools, type); }
bool CtbToolController::RemoveOverrideTool(const std::type_info& type) { return Remove(m_overrides, type); }

bool CtbToolController::HasSelectableTool(const std::type_info& type) const {
  return Find(m_selectable, type) != nullptr;
}
bool CtbToolController::HasEventTool(const std::type_info& type) const { return Find(m_eventTools, type) != nullptr; }
bool CtbToolController::HasOverrideTool(const std::type_info& type) const {
  return Find(m_overrides, type) != nullptr;
}

CtbTool* CtbToolController::FindTool(const std::type_info& type) const {
  // The comparison is exact: asking for a base class does not find a tool of a derived class.
  if (m_default != nullptr && typeid(*m_default) == type) return m_default;
  if (CtbTool* tool = Find(m_selectable, type)) return tool;
  if (CtbTool* tool = Find(m_overrides, type)) return tool;
  return Find(m_eventTools, type);
}

void CtbToolController::DeleteTool(CtbTool* tool) { delete tool; }

void CtbToolController::SetDefaultTool(CtbTool* tool) {
  // Setting the present default again must not delete it.
  if (tool != m_default && m_default != nullptr) {
    // The controller owns its default tool: the one replaced goes.
    CtbTool* previous = m_default;
    m_default = nullptr;
    Forget(previous);
    DeleteTool(previous);
  }
  if (tool != nullptr) tool->SetOwner(this);
  m_default = tool;
  // With nothing selected, the new default becomes active at once. While a temporary tool is in
  // force this call changes nothing.
  EndInteraction();
}

bool CtbToolController::IsDefaultToolOfType(const std::type_info& type) const {
  return m_default != nullptr && typeid(*m_default) == type;
}

// Unlike SetDefaultTool with null, this does not end the interaction: the gesture state stays, and
// m_active becomes null if it was the default.
bool CtbToolController::DeleteDefaultTool() {
  if (m_default == nullptr) return false;
  CtbTool* tool = m_default;
  m_default = nullptr;
  Forget(tool);
  DeleteTool(tool);
  return true;
}

bool CtbToolController::SelectTool(const std::type_info& type) {
  if (!HasSelectableTool(type)) {
    m_selected = nullptr;
    return false;
  }
  CtbTool* tool = FindTool(type);
  // Both are read before DeselectTool, which changes them.
  CtbTool* const activeBefore = m_active;
  CtbTool* const selectedBefore = m_selected;
  if (m_selected != nullptr && !DeselectTool()) return false;
  m_selected = tool;
  // The new tool takes over at once only where the old selection was also active, or where both
  // were null. If the default was active with nothing selected, it stays active until the next
  // choice or the end of an interaction.
  if (activeBefore == selectedBefore) m_active = tool;
  tool->OnSelect();
  return true;
}

bool CtbToolController::SelectTool(const CtbTool* tool) {
  if (tool == nullptr) {
    m_selected = nullptr;
    return false;
  }
  // Only the type of the object counts, so it need not be the registered tool itself.
  return SelectTool(typeid(*tool));
}

bool CtbToolController::DeselectTool() {
  if (m_selected == nullptr || !m_selected->IsEnabled()) return false;
  // During OnDeselect the tool is still the selected one, but the default has already replaced it
  // as active.
  if (m_selected == m_active) m_active = m_default;
  CtbTool* tool = m_selected;
  tool->OnDeselect();
  m_selected = nullptr;
  return true;
}

bool CtbToolController::IsSelectedToolOfType(const std::type_info& type) const {
  return m_selected != nullptr && typeid(*m_selected) == type;
}

void CtbToolController::ActivateSelectedTool() {
  if (m_selected != nullptr) m_active = m_selected;
}

// A type that is not registered clears the override.
bool CtbToolController::SetOverrideByType(const std::type_info& type) {
  m_override = Find(m_overrides, type);
  return m_override != nullptr;
}

bool CtbToolController::IsOverrideOfType(const std::type_info& type) const {
  return m_override != nullptr && typeid(*m_override) == type;
}

// The saved value is used up: a second restore without a save in between clears the override.
void CtbToolController::RestoreOverride() {
  m_override = m_savedOverride;
  m_savedOverride = nullptr;
}

bool CtbToolController::SetEventToolByType(const std::type_info& type) {
  m_eventTool = Find(m_eventTools, type);
  return m_eventTool != nullptr;
}

bool CtbToolController::SetEventToolByType(const CtbTool* tool) {
  if (tool == nullptr) {
    m_eventTool = nullptr;
    return false;
  }
  return SetEventToolByType(typeid(*tool));
}

bool CtbToolController::IsEventToolOfType(const std::type_info& type) const {
  return m_eventTool != nullptr && typeid(*m_eventTool) == type;
}

bool CtbToolController::IsActiveToolOfType(const std::type_info& type) const {
  CtbTool* tool = FindTool(type);
  return tool != nullptr && tool == m_active;
}

CtbTool* CtbToolController::GetEffectiveTool() const {
  if (m_override != nullptr) return m_override;
  if (m_selected != nullptr) return m_selected;
  return m_active;
}

// There is no stack: a second push replaces the first, and popping returns to the selected or
// default tool, not to the one active before.
bool CtbToolController::PushTemporaryTool(const std::type_info& type) {
  CtbTool* tool = FindTool(type);
  if (tool == nullptr) return false;
  m_active = tool;
  m_state = kStateTemporary;
  return true;
}

void CtbToolController::PopTemporaryTool() {
  if (m_state != kStateTemporary) return;
  // Must come before EndInteraction, which does nothing in the temporary state.
  m_state = kStateRest;
  EndInteraction();
}

bool CtbToolController::PushOneShotTool(const std::type_info& type) {
  CtbTool* tool = FindTool(type);
  if (tool == nullptr) return false;
  m_active = tool;
  // Differs from a temporary tool in that EndInteraction does not hold back for this state, so the
  // next button release or wheel turn ends it.
  m_state = kStateOneShot;
  return true;
}

void CtbToolController::PopOneShotTool() {
  if (m_state != kStateOneShot) return;
  m_state = kStateRest;
  EndInteraction();
}

void CtbToolController::EndInteraction() {
  if (m_state == kStateTemporary) return;
  m_state = kStateRest;
  if (m_selected != nullptr) {
    // m_interactionView is kept here, so GetHandlingTool still returns the selected tool for the
    // view it last worked in. With just the default tool left, the view is cleared.
    m_active = m_selected;
  } else {
    m_active = m_default;
    m_interactionView = nullptr;
  }
}

// --- choosing and forwarding ---------------------------------------------------------------

bool CtbToolController::MatchEvent(CtbToolEvent& event) {
  for (auto& entry : m_selectable)
    if (entry.second->MatchEvent(event)) return true;
  return m_default != nullptr && m_default->MatchEvent(event);
}

void CtbToolController::PickOverride(CtbToolEvent& event) {
  m_override = nullptr;
  for (auto& entry : m_overrides) {
    if (entry.second->MatchEvent(event)) {
      m_override = entry.second;
      return;
    }
  }
}

void CtbToolController::PickEventTool(CtbToolEvent& event) {
  m_eventTool = nullptr;
  for (auto& entry : m_eventTools) {
    if (entry.second->MatchEvent(event)) {
      // The base MatchEvent has just stored the command id in this tool, so its handlers can read
      // which description matched.
      m_eventTool = entry.second;
      return;
    }
  }
}

// No accepting tool also counts as unambiguous. The question itself runs MatchEvent, which in the
// base overwrites the matched command of the tools asked.
bool CtbToolController::IsEventUnambiguous(CtbToolEvent& event) {
  int accepting = 0;
  for (auto& entry : m_eventTools)
    if (entry.second->MatchEvent(event) && ++accepting > 1) return false;
  return true;
}

void CtbToolController::OnPrePress(CtbToolEvent& event) {
  // A gesture of an event tool or an override keeps its tool until it ends.
  if (InGesture() && m_active != m_default && m_active != m_selected) return;
  PickEventTool(event);
  // Overrides are tried only when no event tool matched; otherwise m_override keeps its earlier
  // value.
  if (m_eventTool == nullptr) PickOverride(event);
  m_interactionView = event.GetView();
  // A temporary or one-shot tool stays active, though the picks and the interaction view above
  // have been updated.
  if (InTemporary()) return;
  if (m_eventTool != nullptr) {
    m_active = m_eventTool;
  } else if (m_override != nullptr) {
    // Without a default tool the selected one takes the gesture unasked. With one, it must match:
    // if the selected tool accepts left presses and the default the wheel, a wheel turn goes to
    // the default and a right press to neither.
    m_active = m_override;
  } else if (m_selected != nullptr && (m_default == nullptr || m_selected->MatchEvent(event))) {
    m_active = m_selected;
  } else if (m_default != nullptr && m_default->MatchEvent(event)) {
    m_active = m_default;
  } else {
    // With no active tool, the events of this gesture are dropped until EndInteraction sets one
    // again.
    m_active = nullptr;
    m_state = kStateRest;
    m_interactionView = nullptr;
  }
}

void CtbToolController::OnButtonDown(CtbToolEvent& event) {
  // Only a controller at rest changes state: 0 becomes 2, while 5, 6 and 7 stay, so a press does
  // not cancel a key gesture or a pushed tool.
  if (m_state < kStatePressed || m_state > kStateOneShot) m_state = kStatePressed;
  if (m_active != nullptr) m_active->OnButtonDown(event);
}

void CtbToolController::OnAutoRepeat(CtbToolEvent& event) {
  if (m_active != nullptr) m_active->OnAutoRepeat(event);
}

void CtbToolController::OnButtonUp(CtbToolEvent& event) {
  if (m_active != nullptr) m_active->OnButtonUp(event);
  // Comes after the tool's handler, which still sees the state and view of its gesture.
  EndInteraction();
}

void CtbToolController::OnDoubleClick(CtbToolEvent& event) {
  // No tool is chosen here; the double click goes to whichever is active.
  if (!InTemporary()) m_state = kStateDoubleClicked;
  if (m_active != nullptr) m_active->OnDoubleClick(event);
  EndInteraction();
}

void CtbToolController::OnMouseMove(CtbToolEvent& event) {
  if (m_active != nullptr) m_active->OnMouseMove(event);
}

void CtbToolController::OnMouseDrag(CtbToolEvent& event) {
  // A pushed tool gets drags only while the left button is held.
  if (InTemporary() && (event.GetModifiers() & CtbToolEvent::kLeft) == 0) return;
  if (m_active == nullptr) return;
  m_active->OnMouseDrag(event);
  // A tool that started a drag and drop hands the rest of the gesture to the drag tool.
  if (CtbDragManager::IsDragging()) EndInteraction();
}

// A wheel turn has no release, so choosing, forwarding and ending all happen in this one call.
void CtbToolController::OnMouseWheel(CtbToolEvent& event) {
  OnPrePress(event);
  if (!InTemporary()) m_state = kStateWheel;
  if (m_active != nullptr) m_active->OnMouseWheel(event);
  EndInteraction();
}

void CtbToolController::OnKeyDown(CtbToolEvent& event) {
  // Keys pressed during a mouse gesture are ignored unless the default tool is running it.
  if (m_state >= kStatePressed && m_state <= kStateWheel && m_active != m_default) return;
  // Likewise a second key cannot take a key gesture away from an event tool or override; with the
  // default or selected tool active it starts a new choice.
  if (m_state == kStateKey && m_active != m_default && m_active != m_selected) return;
  m_heldKey = event.GetKeyCode();
  // Must precede OnPrePress, whose PickOverride replaces m_override; OnKeyUp puts the saved one
  // back.
  if (m_saveOverrideOnKeys) SaveOverride();
  OnPrePress(event);
  if (m_active != nullptr) m_active->OnKeyDown(event);
  // Set after the handler, so a tool pushed from within it keeps its state 6 or 7.
  if (m_state < kStatePressed || m_state > kStateOneShot) m_state = kStateKey;
}

void CtbToolController::OnKeyRepeat(CtbToolEvent& event) {
  if (m_active != nullptr && event.GetKeyCode() == m_heldKey) m_active->OnKeyRepeat(event);
}

void CtbToolController::OnKeyUp(CtbToolEvent& event) {
  // Only the key pressed last ends the gesture: after A and then B were accepted, releasing A does
  // nothing. Zero means that no key is held.
  if (m_heldKey == 0 || event.GetKeyCode() != m_heldKey) return;
  if (m_active != nullptr) m_active->OnKeyUp(event);
  // If a mouse button is still down, the interaction goes on until that button is released.
  if ((event.GetModifiers() & kButtons) == 0) EndInteraction();
  m_heldKey = 0;
  if (m_saveOverrideOnKeys) RestoreOverride();
}

int CtbToolController::OnActivateApp(CtbView* view) {
  OnAppActivated(view);
  return m_active != nullptr ? m_active->OnActivateApp(view) : 0;
}

void CtbToolController::OnDeactivateApp(CtbView* view) {
  OnAppDeactivated(view);
  if (m_active != nullptr) m_active->OnDeactivateApp(view);
  // A gesture cut short by deactivation is not resumed afterwards.
  EndInteraction();
}

int CtbToolController::GetCursorId(CtbToolEvent& event) {
  if (m_cursorPreview && (event.GetModifiers() & kButtons) == 0 && (m_active == nullptr || m_active == m_default)) {
    // Shows what a left click here would do.
    const uint32_t modifiers = event.GetModifiers();
    // A trial run: the left button is added, OnPrePress chooses as for a real press, and the
    // chosen tool names its cursor. The modifiers are then restored and the interaction ended, so
    // the fallback below asks the resting tool with the real event.
    event.SetModifiers(modifiers | CtbToolEvent::kLeft);
    OnPrePress(event);
    const int id = m_active != nullptr ? m_active->GetCursorId(event) : -1;
    event.SetModifiers(modifiers);
    EndInteraction();
    if (id >= 0) return id;
  }
  return m_active != nullptr ? m_active->GetCursorId(event) : -1;
}

int CtbToolController::GetContextMenuId(CtbToolEvent& event) {
  return m_active != nullptr ? m_active->GetContextMenuId(event) : -1;
}

CtbTool* CtbToolController::GetHandlingTool(CtbView* view) {
  // After the default tool's gesture the interaction view is null, so at rest it draws in a view
  // only if its GetFlag2 is set.
  if (m_active != nullptr && (m_active->GetFlag2() || view == m_interactionView)) return m_active;
  return nullptr;
}

CtbTool* CtbToolController::GetSelectedViewTool(CtbView* view) {
  // Leaves out the tool that GetHandlingTool already returns, so that it is not drawn twice.
  if (m_selected == nullptr || m_selected == GetHandlingTool(view)) return nullptr;
  if (m_selected->GetFlag4() && (m_selected->GetFlag2() || view == m_interactionView)) return m_selected;
  return nullptr;
}

bool CtbToolController::HasAutoRepeat() const {
  // The controller's own repeat settings count only while no tool is active.
  return m_active != nullptr ? m_active->HasAutoRepeat() : CtbTool::HasAutoRepeat();
}
int CtbToolController::GetRepeatDelay() const {
  return m_active != nullptr ? m_active->GetRepeatDelay() : CtbTool::GetRepeatDelay();
}
int CtbToolController::GetRepeatInterval() const {
  return m_active != nullptr ? m_active->GetRepeatInterval() : CtbTool::GetRepeatInterval();
}
// Has no such fallback: without an active tool the mouse is not captured, although the
// controller's own flag starts out set.
bool CtbToolController::IsCapturing() const { return m_active != nullptr && m_active->IsCapturing(); }

void CtbToolController::Release() {
  // Reaches the registered tools whether selected or not, so a tool may get OnDeselect without an
  // earlier OnSelect. The controller's own pointers stay as they are.
  for (ToolMap* map : {&m_selectable, &m_eventTools, &m_overrides})
    for (auto& entry : *map) entry.second->Release();
  if (m_default != nullptr) m_default->Release();
}
