#pragma once
// What a window hands its tool events to: a widget answers its own tool, a view of the application
// its tool controller.
class CtbTool;
class CtbToolController;

class CtbToolHandler {
 public:
  CtbToolHandler() = default;
  virtual ~CtbToolHandler() = default;

  // The tool that receives this handler's events; null when there is none yet.
  virtual CtbTool* GetTool() = 0;
  // That tool when it is a tool controller, else null.
  CtbToolController* GetToolController();
};
