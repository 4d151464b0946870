#pragma once
// Drag and drop between the program's own views. A tool starts a drag from its OnMouseDrag by
// handing a drag object to the one drag manager; from then on every window hands its input to the
// manager's drag tool instead of its own tool (and hover tracking is suspended). The drag tool asks
// the view under the mouse whether it accepts the object, shows the object's cursor for that
// answer, and at the first button release drops the object there (when accepted) and ends the drag.
#include <memory>

#include "ui/CtbTool.h"

class CtbDragObject;
class CtbToolEvent;

// What is dragged; subclasses carry the payload. Cursor ids by drop state: 0 no view under the
// mouse accepts the object, 1 the view under the mouse accepts it (2 and 3 are kept but unused).
class CtbDragObject {
 public:
  CtbDragObject() = default;
  virtual ~CtbDragObject() = default;
  CtbDragObject(const CtbDragObject&) = delete;
  CtbDragObject& operator=(const CtbDragObject&) = delete;

  // States outside 0..3 are ignored (and read as -1).
  void SetCursor(int state, int id);
  int GetCursor(int state) const;

 private:
  int m_cursors[4] = {-1, -1, -1, -1};
};

// What a drop target is shown: the tool event being handled and the object dragged.
class CtbDragEvent {
 public:
  CtbDragEvent() = default;
  CtbDragEvent(CtbToolEvent* event, CtbDragObject* object) : m_event(event), m_object(object) {}
  virtual ~CtbDragEvent() = default;

  CtbToolEvent* GetToolEvent() const { return m_event; }
  CtbDragObject* GetDragObject() const { return m_object; }

 private:
  CtbToolEvent* m_event = nullptr;
  CtbDragObject* m_object = nullptr;
};

// Holds every event while a drag is in progress; keys do nothing.
class CtbDragTool : public CtbTool {
 public:
  int GetCursorId(CtbToolEvent& event) override;
  void OnMouseDrag(CtbToolEvent& event) override;
  void OnButtonUp(CtbToolEvent& event) override;
  void OnKeyDown(CtbToolEvent&) override {}
  void OnKeyUp(CtbToolEvent& event) override { OnKeyDown(event); }

  // 1 while the view under the mouse accepts the object, else 0.
  int GetAccepted() const { return m_accepted; }

 private:
  int m_accepted = 1;
};

class CtbDragManager {
 public:
  virtual ~CtbDragManager() = default;
  CtbDragManager(const CtbDragManager&) = delete;
  CtbDragManager& operator=(const CtbDragManager&) = delete;

  // The process-wide manager (user-interface thread only).
  static CtbDragManager& GetInstance();

  // Shorthands for the process-wide manager, as the translation of window messages asks.
  static bool IsDragging() { return GetInstance().m_dragging; }
  static CtbDragTool* GetDragTool() { return GetInstance().m_tool.get(); }
  static CtbDragObject* GetDragObject() { return GetInstance().m_object.get(); }

  // The manager takes the object; a drag already in progress loses its object.
  void StartDrag(CtbDragObject* object);
  // Deletes the object.
  void EndDrag();

 private:
  CtbDragManager();

  bool m_dragging = false;
  std::unique_ptr<CtbDragObject> m_object;
  std::unique_ptr<CtbDragTool> m_tool;
};
