#pragma once
// The process-wide drag state: while an object is being dragged, every window hands its input to
// the drag tool instead of its own, and hover tracking is suspended.
class CtbTool;

class CtbDragManager {
 public:
  static bool IsDragging() { return s_tool != nullptr; }
  // The tool that receives every window's input during the drag; null when none is in progress.
  static CtbTool* GetDragTool() { return s_tool; }
  static void BeginDrag(CtbTool* tool) { s_tool = tool; }
  static void EndDrag() { s_tool = nullptr; }

 private:
  static inline CtbTool* s_tool = nullptr;
};
