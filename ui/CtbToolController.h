#pragma once
// The tool of a view that hosts several interactions. It owns the view's registered tools, in
// three sets keyed by the tools' run-time types, plus a default tool:
//   - event tools, which take a gesture whenever one of their event descriptions matches it;
//   - override tools, which take a gesture that no event tool takes, ahead of the selection;
//   - selectable tools, one of which the user selects;
//   - the default tool, used when nothing else takes the gesture.
// At every press, wheel turn or key press the controller chooses the one active tool and forwards
// the gesture's events to it until the gesture ends.
//
// Each set is ordered by the tools' class names, compared byte by byte; among several tools of a
// set that accept an event, the one whose class name sorts first wins.
//
// Gesture states: 0 at rest, 2 button pressed, 3 double-clicked, 4 wheel, 5 key pressed, 6 a
// temporary tool is in force (until popped), 7 a one-shot tool is in force (until the gesture
// ends).
#include <map>
#include <string>
#include <typeindex>
#include <typeinfo>

#include "ui/CtbTool.h"

class CtbPane;

class CtbToolController : public CtbTool {
 public:
  enum : int {
    kStateRest = 0,
    kStatePressed = 2,
    kStateDoubleClicked = 3,
    kStateWheel = 4,
    kStateKey = 5,
    kStateTemporary = 6,
    kStateOneShot = 7,
  };

  CtbToolController() = default;
  // Deletes the default tool and every registered tool.
  ~CtbToolController() override;

  // The first selectable tool that accepts the event, else the default tool's answer.
  bool MatchEvent(CtbToolEvent& event) override;
  int GetCursorId(CtbToolEvent& event) override;
  int GetContextMenuId(CtbToolEvent& event) override;
  // Chooses the active tool for the gesture the event starts.
  void OnPrePress(CtbToolEvent& event) override;
  void OnButtonDown(CtbToolEvent& event) override;
  void OnAutoRepeat(CtbToolEvent& event) override;
  void OnButtonUp(CtbToolEvent& event) override;
  void OnDoubleClick(CtbToolEvent& event) override;
  void OnMouseMove(CtbToolEvent& event) override;
  void OnMouseDrag(CtbToolEvent& event) override;
  void OnMouseWheel(CtbToolEvent& event) override;
  void OnKeyDown(CtbToolEvent& event) override;
  void OnKeyRepeat(CtbToolEvent& event) override;
  void OnKeyUp(CtbToolEvent& event) override;
  int OnActivateApp(CtbView* view) override;
  void OnDeactivateApp(CtbView* view) override;
  void OnAppActivated(CtbView*) override {}
  void OnAppDeactivated(CtbView*) override {}
  CtbTool* GetHandlingTool(CtbView* view) override;
  CtbTool* GetSelectedViewTool(CtbView* view) override;
  bool HasAutoRepeat() const override;
  int GetRepeatDelay() const override;
  int GetRepeatInterval() const override;
  bool IsCapturing() const override;
  void Release() override;

  // The first override tool that accepts the event becomes the override (cleared first).
  virtual void PickOverride(CtbToolEvent& event);
  // The first event tool that accepts the event becomes the event tool (cleared first).
  virtual void PickEventTool(CtbToolEvent& event);
  // At most one event tool accepts the event.
  virtual bool IsEventUnambiguous(CtbToolEvent& event);
  virtual void DeleteTool(CtbTool* tool);

  // Registration: refused (false, nothing changes, the caller keeps the tool) when a tool of the
  // same type is registered in that set; otherwise the controller owns the tool.
  bool RegisterSelectableTool(CtbTool* tool);
  bool RegisterToolType(CtbTool* tool);
  bool RegisterOverrideTool(CtbTool* tool);
  // Deletes the tool of that type and forgets every reference to it; false when none.
  bool RemoveSelectableTool(const std::type_info& type);
  bool RemoveEventTool(const std::type_info& type);
  bool RemoveOverrideTool(const std::type_info& type);
  bool HasSelectableTool(const std::type_info& type) const;
  bool HasSelectableTool(const CtbTool* tool) const { return tool && HasSelectableTool(typeid(*tool)); }
  bool HasEventTool(const std::type_info& type) const;
  bool HasEventTool(const CtbTool* tool) const { return tool && HasEventTool(typeid(*tool)); }
  bool HasOverrideTool(const std::type_info& type) const;
  bool HasOverrideTool(const CtbTool* tool) const { return tool && HasOverrideTool(typeid(*tool)); }
  // The default tool when it has the type, else the selectable, override or event tool of it.
  CtbTool* FindTool(const std::type_info& type) const;

  // Takes ownership of the tool (the previous default tool is deleted) and ends the interaction.
  void SetDefaultTool(CtbTool* tool);
  CtbTool* GetDefaultTool() const { return m_default; }
  bool IsDefaultTool(const CtbTool* tool) const { return tool != nullptr && tool == m_default; }
  bool IsDefaultToolOfType(const std::type_info& type) const;
  bool DeleteDefaultTool();

  bool SelectTool(const std::type_info& type);
  bool SelectTool(const CtbTool* tool);
  // Fails when nothing is selected or the selected tool is not enabled.
  bool DeselectTool();
  CtbTool* GetSelectedTool() const { return m_selected; }
  bool IsSelectedToolOfType(const std::type_info& type) const;
  void ActivateSelectedTool();

  void SetOverride(CtbTool* tool) { m_override = tool; }
  bool SetOverrideByType(const std::type_info& type);
  void ClearOverride() { m_override = nullptr; }
  CtbTool* GetOverride() const { return m_override; }
  bool IsOverrideOfType(const std::type_info& type) const;
  void SaveOverride() { m_savedOverride = m_override; }
  void RestoreOverride();

  bool SetEventToolByType(const std::type_info& type);
  bool SetEventToolByType(const CtbTool* tool);
  void ClearEventTool() { m_eventTool = nullptr; }
  CtbTool* GetEventTool() const { return m_eventTool; }
  bool IsEventToolOfType(const std::type_info& type) const;

  CtbTool* GetActiveTool() const { return m_active; }
  void SetActiveTool(CtbTool* tool) { m_active = tool; }
  void ActivateToolByType(const std::type_info& type) { m_active = FindTool(type); }
  bool IsActiveToolOfType(const std::type_info& type) const;
  // The override, else the selected tool, else the active tool.
  CtbTool* GetEffectiveTool() const;

  bool PushTemporaryTool(const std::type_info& type);
  void PopTemporaryTool();
  bool PushOneShotTool(const std::type_info& type);
  void PopOneShotTool();
  // Back to rest: the selected tool, else the default tool, becomes active. Nothing while a
  // temporary tool is in force.
  void EndInteraction();

  // With cursor preview, the cursor over an idle view shows what a left click would do.
  void SetCursorPreview(bool on) { m_cursorPreview = on; }
  bool GetCursorPreview() const { return m_cursorPreview; }
  void SetSaveOverrideOnKeys(bool on) { m_saveOverrideOnKeys = on; }
  // The pane (view) that hosts the controller, set by its owner.
  void SetOwnerPane(CtbPane* pane) { m_ownerPane = pane; }
  CtbPane* GetOwnerPane() const { return m_ownerPane; }

  int GetState() const { return m_state; }
  CtbView* GetInteractionView() const { return m_interactionView; }
  int GetHeldKey() const { return m_heldKey; }

 private:
  // Tools of one set, ordered by class name (the type breaks ties between equal names).
  struct TypeKey {
    std::string name;
    std::type_index type;
    bool operator<(const TypeKey& o) const { return name != o.name ? name < o.name : type < o.type; }
  };
  using ToolMap = std::map<TypeKey, CtbTool*>;

  static TypeKey KeyOf(const std::type_info& type);
  static CtbTool* Find(const ToolMap& map, const std::type_info& type);
  bool Register(ToolMap& map, CtbTool* tool);
  bool Remove(ToolMap& map, const std::type_info& type);
  // Clears every reference to a tool that is about to go.
  void Forget(const CtbTool* tool);
  bool InGesture() const { return m_state >= kStatePressed && m_state <= kStateKey; }
  bool InTemporary() const { return m_state == kStateTemporary || m_state == kStateOneShot; }

  ToolMap m_selectable;
  ToolMap m_eventTools;
  ToolMap m_overrides;
  CtbTool* m_default = nullptr;
  CtbTool* m_selected = nullptr;
  CtbTool* m_override = nullptr;
  CtbTool* m_savedOverride = nullptr;
  CtbTool* m_eventTool = nullptr;
  CtbTool* m_active = nullptr;
  CtbView* m_interactionView = nullptr;
  int m_heldKey = 0;
  int m_state = kStateRest;
  bool m_saveOverrideOnKeys = true;
  bool m_cursorPreview = false;
  CtbPane* m_ownerPane = nullptr;
};
