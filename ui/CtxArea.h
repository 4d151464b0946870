#pragma once
// The drawing surface of a window: the 2D and the OpenGL areas attach to a window, follow its
// size, paint (alone or with tools drawing over them) and let the window go again.
#include <vector>

class CtbRect;
class CtbTool;
class CtxWnd;

class CtxArea {
 public:
  using Tools = std::vector<CtbTool*>;

  CtxArea() = default;
  CtxArea(const CtxArea&) = delete;
  CtxArea& operator=(const CtxArea&) = delete;
  virtual ~CtxArea() = default;

  // Takes the window as the surface to paint on; clears the detached flag. False when the
  // surface could not be prepared.
  virtual bool Attach(CtxWnd* window) = 0;
  // Follows a size change; sizes that are not positive change nothing.
  virtual void Resize(int width, int height) = 0;
  // Paints the rectangle, then lets each tool draw over it.
  virtual void PaintWithTools(const CtbRect& rect, const Tools& tools) = 0;
  // Paints the rectangle without tools.
  virtual void Paint(const CtbRect& rect) { PaintWithTools(rect, Tools()); }
  // Lets the window go: releases what the area holds for it and sets the detached flag. A
  // second call does nothing, so destructors may call it freely.
  virtual void Detach() = 0;

  bool IsDetached() const { return m_detached; }

 protected:
  bool m_detached = false;
};
